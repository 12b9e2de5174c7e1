// Class type compilation (project mode): the preparing phase binds a class to
// its ancestor (following class equivalences), checks its overriding methods,
// takes the ancestor's default property and lists the class in the program;
// for a form class it first builds the constructor, the destructor and the
// control fields of the whole settings chain (formcno.h). The finishing phase
// generates a form's body, clears typBDS and checks the links of the type's
// data aliases.
//
//   TypyTYP(m, type, true);   ... members ...   TypyTYP(m, type, false);
//
// The form steps built in their own units (panel events, data sources, lookup
// buttons, event handlers, menu, the form body) are reached through
// SetFormSteps; each unit installs its fields in bind.cpp. A step not
// installed is passed over.
#pragma once

#include <string>

#include "script/compiler/formcno.h"

// The steps of compiling a form class, each replaceable.
struct TFormSteps {
  void (*panels)(QYFRE* m, QYFRM& f);
  bool (*sources)(QYFRE* m, QYFRM& f);
  void (*lookups)(QYFRE* m, QYFRM& f);
  void (*events)(QYFRE* m, QYFRM& f);
  void (*menu)(QYFRE* m, QYFRM& f);
  void (*body)(QYFRE* m, QYFRM& f);
};
TFormSteps SetFormSteps(const TFormSteps& steps);

bool TypyTYP(QYFRE* m, QYOPR* type, bool preparing);
// An error of compiling type t (a form step's too): logged and added to the
// program's error text.
void TypyError(QYFRE* m, const QYTYP* t, const std::string& text);
