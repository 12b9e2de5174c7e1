// Support routines of the type compiler: the macro table that binds a
// procedure's formal parameters to the arguments of a call, and the path of a
// structure's primary key through record-typed keys.
//
//   std::string msg;
//   TQYMacro* t = BindMacroArgs(pro, args, msg);   // always a table; msg empty when all bound
//   ...  delete t;
#pragma once

#include <string>

#include "script/core/macros.h"
#include "script/core/nodes.h"

// Each formal parameter (upper case) becomes a macro whose value is a copy of
// the matching comma-separated part of args; faults are appended to message and
// stop the binding. The caller owns the table.
TQYMacro* BindMacroArgs(QYOPR* procedure, const QYVEL* args, std::string& message);

// From the type's primary-key declaration through record-typed keys to a key
// of a base type: pkn (names joined by "_"), pkp (joined by "."), pme (the last
// declaration) and epk (the path as names and field points). A path that ends
// without a base type, or runs longer than kKeyPathMax, leaves pkn empty and is
// logged.
void PrimaryKeyPath(QYOPR* type);
inline constexpr int kKeyPathMax = 100;
