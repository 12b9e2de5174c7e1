// The type compiler (project mode; a settings type goes to the form-settings
// compiler on every road): a class gets its sections resolved, its published
// properties linked to the ones they redeclare and a chosen set of members
// compiled; a record or data structure gets all its members compiled, its SQL
// query (selctyp.h), its selections and links (the parser's generators).
//
//   SetCmpHook(oprTYP, ...) is installed with the compiler:  CompileOpr(m, type)
//
// The class binding (typytyp.h) runs before and after the members. The field
// widths of declarations (FieldDifFinish, typy.h) and the control protocol of
// project classes (protsyn.h) are steps of their own, installed with the
// compiler through SetTypeSteps (tests may replace them).
#pragma once

#include <cstdint>

#include "script/compiler/typy.h"
#include "script/core/nodes.h"

// A name reserved in a class's own table for a generated method (no node).
inline constexpr std::int32_t PNMT_Known = 39;
// A published procedure of a class.
inline constexpr QYPRC proPSH{22};

// The steps of compiling a record type, each replaceable.
struct TTypeSteps {
  void (*fieldDif)(QYFRE* m, QYOPR* decl);          // field widths of a member
  void (*protocol)(QYFRE* m, QYOPR* type);          // numbering and generated methods of a class
};
TTypeSteps SetTypeSteps(const TTypeSteps& steps);

bool TyprCmp(QYFRE* m, QYOPR* type);
// A published property without a type takes the type of the nearest ancestor's
// property of that name (tpr); ancestors are followed at most kAncestorMax
// levels (typy.h).
bool ProvCmp(QYFRE* m, QYOPR* type, QYOPR* property);
