// Data sources of a form class (project mode): every open statement of the
// class body becomes the form's data plumbing. A handle named like a control
// binds the source to that control (usually a grid, whose missing columns are
// written as settings text into the source-edit table of the settings module);
// the handle "Self" makes the form's autonomous record (its buffers, a
// transaction, the insert and update texts and the loader methods); a handle
// without a control gets a grid of its own. A second open of the same handle
// merges into the first.
//
//   if (!Sur(m, frame)) ...;   // a structure that must be defined is not
//   Guiders(m, frame);         // then the lookup buttons of the autonomous record
#pragma once

#include "script/compiler/formcno.h"

struct QYOPN;

// One bound source, kept in the form-class part's list (fsf, fsl): the open
// node, the declaration of the bound control and the if node inside which
// statements run after a successful open.
struct QYDSR {
  QYDSR *prv, *nxt;
  QYOPN* opn;
  QYOPR* ctd;
  QYOPR* grd;
};

bool Sur(QYFRE* m, QYFRM& f);
// Lookup buttons: «LookupForm Field» statements of a form with an autonomous
// record attach a handler that opens the lookup form and copies the picked key.
void Guiders(QYFRE* m, QYFRM& f);
