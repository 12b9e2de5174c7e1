// The field budget of a load: a walk that follows a record's nested records
// counts the fields it reaches and pays them from the load's expansion budget
// before it begins. Such walks (descriptors, selections, generated controls,
// update terms, grid columns, bindings) reach a field once for every road to
// it, so a few record types of a few fields each, every one holding the next
// several times, would make their work grow with the product of the fan-outs,
// not with the text. The count stops as soon as it passes what is left, a
// field costs kWyxFieldCost units of the budget (module.h), and every walk of
// a load pays, so all of them together stay linear in the text's size. A walk
// the budget does not cover is not made, and the load is refused (frcBADS) as
// when its macros overspend.
//
//   std::string why;
//   if (!SpendFieldWalk(m, rec->fir, kNitNestMax, PView(rec->nam), why)) { report why; stop }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/core/module.h"

struct QYOPR;

// The units of the expansion budget one field reached by a walk costs: about
// the bytes of the name and the line the walk makes for it.
inline constexpr std::int64_t kWyxFieldCost = 8;

// The fields of the list from first, and under each field of a record type the
// fields of that type, at most levels records deep; counting stops once it has
// passed limit.
std::int64_t FieldReach(const QYOPR* first, int levels, std::int64_t limit);

// Pays for a walk over the fields of the list from first (FieldReach). False,
// with the load refused and why set to the report ("Полей записи [record]
// больше N", N the fields still covered), when the budget does not cover it.
bool SpendFieldWalk(QYFRE* m, const QYOPR* first, int levels, std::string_view record, std::string& why);
