// The use-module loader of the project mode: makes a module that another module
// uses available in the program, loading, scanning and parsing it once, and
// refuses a use that would make a module use itself through a chain of uses.
//
//   QYUSM* u = AddUsm(m, m->ulp, ctx);  u->nam = name;  u->namO = upName;
//   if (!Luse(m, u, nullptr, 0)) ...;   // recursion, missing source, failed load
#pragma once

#include <cstdint>

#include "script/core/program.h"

// options bit 0: the parse time counts as form-settings parse time.
bool Luse(QYFRE* m, QYUSM* entry, PSTR path, std::uint32_t options);
// Connects the SYSTEM module: true at once without a program; false when SYSTEM
// is already declared in the module.
bool ConnSystem(QYFRE* m);
