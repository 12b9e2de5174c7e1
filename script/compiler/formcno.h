// Members every generated form class has (project mode): the constructor
// CreateNew, the destructor Destroy with its «inherited Destroy», DoCreate for
// forms built from a DFM setting, one field per control object of the form's
// settings with the statement that creates the control, and the binding of a
// control to the record field its SourceField setting names. All are syntax
// nodes of the class's module.
//
//   QYFRM f{cls, part};
//   if (Cno(m, f)) Ruf(m, settingsType, f);
#pragma once

#include <string>

#include "script/core/forms.h"

// The frame the form-class steps share: the class, its form-class part, the
// procedure the creation statements go to and the insertion point of
// generated declarations.
struct QYFRM {
  QYTYP* cls;
  QYFCP* fcp;
  QYOPR* cre = nullptr;
  QYOPR* ins = nullptr;
};

// Constructor and destructor; false after any error (the rest is still built).
bool Cno(QYFRE* m, QYFRM& f);
// Declares the control objects of one settings type.
void Ruf(QYFRE* m, QYOPR* settings, QYFRM& f);
// One control field and its creation statement; returns the object's name.
std::string Docl(QYFRE* m, QYWOS* obj, const std::string& parent, bool top, QYFRM& f, QYOPR* settings);
