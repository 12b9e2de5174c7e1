// The main menu of a generated form class (project mode): the items the parser
// collected from the class's method MENU become one assignment
//   Menu := NewMenu(Self, '<root>', [NewSubMenu('File', 0, 'V00003', [...], True), ...])
// with a handler method per leaf item (a copy of the item's statements), a
// TMenuItem field and an assignment per named item (inner items assigned
// first), and included menus of other procedures, their parameters replaced
// by the item's arguments. A menu that includes itself is reported, not
// followed.
//
//   GenMenu(m, frame);   // the form step "menu" of TypyTYP
#pragma once

#include "script/compiler/formcno.h"

void GenMenu(QYFRE* m, QYFRM& f);
// Includes are followed this deep.
inline constexpr int kMenuIncludeMax = 64;
