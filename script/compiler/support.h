// Support routines of the type compiler: the macro table that binds a
// procedure's formal parameters to the arguments of a call, and the path of a
// structure's primary key through record-typed keys.
//
//   std::string msg;
//   TQYMacro* t = BindMacroArgs(pro, args, msg);   // always a table; msg empty when all bound
//   ...  delete t;
#pragma once

#include <cstddef>
#include <string>

#include "foundation/shortstr.h"
#include "script/core/macros.h"
#include "script/core/nodes.h"

// Each formal parameter (upper case) becomes a macro whose value is a copy of
// the matching comma-separated part of args; faults are appended to message and
// stop the binding. The table's substitutions are paid from the expansion
// budget of payer (the module being compiled; nil: the procedure's module).
// The caller owns the table.
TQYMacro* BindMacroArgs(QYOPR* procedure, const QYVEL* args, std::string& message, QYFRE* payer = nullptr);

// From the type's primary-key declaration through record-typed keys to a key
// of a base type: pkn (names joined by "_"), pkp (joined by "."), pme (the last
// declaration) and epk (the path as names and field points). A path that ends
// without a base type, holds more than kKeyPathMax names or whose joined name
// is longer than kKeyNameMax (what an interned name holds) leaves pkn empty and
// is logged.
void PrimaryKeyPath(QYOPR* type);
inline constexpr int kKeyPathMax = 100;
inline constexpr std::size_t kKeyNameMax = ShortStr::kMax;

// ---- project-mode routines of the statement compilers (supwith.cpp, supcase.cpp)

struct TVMEN;
class TQYNam;

// The record type the first name of a bound list denotes (pointer, field and
// bracket elements before it skipped): its member table, type := the type; nil
// and a log line when the name leads to no record type. Declared type names
// are followed at most kTypeNameChainMax steps (typy.h).
TQYNam* Sean(QYFRE* m, QYOPR* node, QYVEL* list, QYOPR*& type);
// Compiles a with-block's header as an expression; unless the block has
// wthNOP (no member binding) it gets the member table (hnm) and the record
// type (hty) that Sean finds. The block's own table nms is left alone.
bool WithHdrCmp(QYFRE* m, QYOPR* with);
// A case over PROGRAMS in the main procedure becomes a loop over the
// command-line parameters (the case node is hidden).
void ParamCaseLoop(QYFRE* m, QYOPR* caseNode);
// A menu item's condition «E(expr)» or «V(expr)»: cek := expr compiled, yvi :=
// visible; false for another form (logged).
bool CompMVI(QYFRE* m, TVMEN* item);
