// The selection generator of data structures: for a record type whose data
// aliases name database tables, each SQL alias gets its select list (one field
// per record field, foreign keys and link paths joined as FROM entries) and the
// constant name "Select" + alias; the type gets its flat co-structure, the
// descriptors of genfisa.h and the procedure extractKern S that copies a
// co-structure record into a record of the type.
//
//   GenSelectTYP(m, type);   // the type compiler, once per compiled type
//
// Nothing fails: missing links, keys and sources are logged ("Warning *
// GenSelectTYP. [M.S] ..."; in a program also its error text) and leave the
// incomplete marks dcaBDS on the alias and typBDS on the type.
#pragma once

#include "script/core/program.h"

void GenSelectTYP(QYFRE* m, QYOPR* type);
// Link paths of a field are followed at most this many links.
inline constexpr int kSelectLinkMax = 100;
