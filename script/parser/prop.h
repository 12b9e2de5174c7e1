// Property declarations of classes: «PROPERTY #+Name[a, b : NN] : Type READ x WRITE y».
//
// The plain-statement parser hands the elements after the word PROPERTY to
// PPropWyx, which puts a property node (kind 18) in front of the statement,
// registers the name in the class's member table and reads modifier signs,
// index parameters, the type and the accessor clauses. A failed declaration
// leaves the property node switched off and shows one box.
//
//   if (!PPropWyx(m, stmt, list->nxt, cls)) ...;
#pragma once

#include <string_view>

#include "script/core/nodes.h"

bool PPropWyx(QYFRE* m, QYOPR* stmt, QYVEL* first, QYTYP* cls);
// The index parameters: the contents of the square group; names, commas, one
// colon and the type that all of them get.
bool PPropParams(QYFRE* m, QYVEL* first, QYPOC* prop, std::string_view context);
