// Name look-up: which declaration a name means at a place of the tree.
//
// From a node outward through the scopes that hold name tables (procedures,
// TYPE and SCRIPT with-blocks, with-blocks over objects, records and classes
// with their ancestors), then the module's own and public tables; wyxFindO goes
// on to the used modules' public tables, SYSTEM and the program's tables.
// Tables hold upper-case names; wyxFindU wants the name upper-cased already,
// wyxFindO folds it itself.
//
//   bool top;
//   QYNME* e = wyxFindU(m, "ORDERS", nullptr, top, true, true);   // a public type of the module
#pragma once

#include <string_view>

#include "script/core/names.h"

QYNME* wyxFindU(QYFRE* m, std::string_view name, QYOPR* node, bool& moduleLevel, bool skipScopes, bool skipOwn);
// On a miss with a node, the node gets error 324 and the name as its error text.
QYNME* wyxFindO(QYFRE* m, std::string_view name, QYOPR* node, bool& moduleLevel, bool restricted);
QYNME* wyxFindM(QYFRE* m, std::string_view name, bool skipOwn);
QYNME* wyxFindT(QYTYP* type, bool second, QYOPR*& foundClass, std::string_view name);
// The ancestor chain of a class; a repeated type or a broken link ends the walk
// with the internal-fault box.
QYNME* wyxFindI(QYTYP* cls, std::string_view name, QYOPR*& foundClass);
// The ancestor's declaration of the method around node, for an inherited call.
QYNME* wyxFindH(std::string_view name, QYOPR* node, QYOPR*& foundClass);
