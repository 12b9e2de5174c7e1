// Name binding: whenever a compiler meets a name, the node that declares it is
// compiled first, once (CompileOprOnce). Also the look-up of run-time
// procedures by name and the "$" prefix of hexadecimal constants.
//
//   if (QYNME* e = wyxFindO(m, name, nullptr, top, false)) CompileNameX(e);
#pragma once

#include <string_view>

#include "script/core/names.h"

// Compiles what the entry stands for; false for kinds without a node of their own.
bool CompileNameX(QYNME* entry);
bool CompileOprRef(QYOPR* node);
// Finds the name anywhere from the module and compiles it; a miss is logged.
void CompileNameALL(QYFRE* m, std::string_view name);
// The procedure compiler, node kinds 2 and 3 (procomp.cpp): once per procedure.
bool CompilePro(QYFRE* m, QYOPR* node);
// Compiles the public procedure upName of module m; anything else shows a box.
void CompStdProc(QYFRE* m, std::string_view upName);
// Compiles the procedure a pseudo-name stands for and links it across modules;
// in a program a missing procedure is a program error at line.
void CompVisProc(QYFRE* m, std::string_view name, std::int32_t line);
// "$" followed by hexadecimal digits, not after an operand: e takes the next
// element's place as one hexadecimal constant.
bool HexConstVEL(QYVEL* e);
