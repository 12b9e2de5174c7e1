// The field budget of a load (see fieldwalk.h): the reach of a walk over
// nested records, counted with an early stop, and its payment.
#include "script/core/fieldwalk.h"

#include <string>

#include "foundation/cp1251.h"
#include "script/core/nodes.h"

namespace {

// A field whose type is a record the walks follow into.
const QYOPR* NestedRecord(const QYDEC* d) {
  return !d->fbt && d->abt && d->abt->typ == oprTYP ? d->abt : nullptr;
}

// Adds the reach of the list from first to n; false once n has passed limit.
// The recursion is at most levels deep.
bool Reach(const QYOPR* first, int levels, std::int64_t limit, std::int64_t& n) {
  for (const QYOPR* c = first; c; c = c->nxtO) {
    if (c->typ != oprDEC || IsOprOff(c)) continue;
    if (++n > limit) return false;
    const QYOPR* r = NestedRecord(As<QYDEC>(c));
    if (r && levels > 0 && !Reach(As<QYTYP>(r)->fir, levels - 1, limit, n)) return false;
  }
  return true;
}

}  // namespace

std::int64_t FieldReach(const QYOPR* first, int levels, std::int64_t limit) {
  std::int64_t n = 0;
  Reach(first, levels, limit, n);
  return n;
}

bool SpendFieldWalk(QYFRE* m, const QYOPR* first, int levels, std::string_view record, std::string& why) {
  const std::int64_t covered = InSet(m->frc, frcBADS) || m->exb < 0 ? 0 : m->exb / kWyxFieldCost;
  const std::int64_t reach = FieldReach(first, levels, covered);
  m->exb -= reach * kWyxFieldCost;
  if (reach <= covered && !InSet(m->frc, frcBADS)) return true;
  Incl(m->frc, frcBADS);
  why = "Полей записи ["_w + std::string(record) + "] больше "_w + std::to_string(covered);
  return false;
}
