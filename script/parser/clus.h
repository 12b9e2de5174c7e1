// Cluster statements: «:CLUSTER KEYS=..., LABS=(1, 2), CONN=Mod`hMain» at a
// module's top level names the labels of the module's data cluster (m->clb) and
// the handle its data are registered through (m->nhd); m->nho := the statement.
//
//   PClusWyx(m, ctx, rest, stmt, restLength);
#pragma once

#include <cstdint>

#include "script/core/nodes.h"

// text: the statement text after "CLUSTER" and its blank. False for an empty
// rest, unbalanced quotes or parentheses, a stray ")" or a module that cannot
// be used; items read before stay in effect.
bool PClusWyx(QYFRE* m, QYUSM* ctx, const char* text, QYOPR* stmt, std::int32_t n);
