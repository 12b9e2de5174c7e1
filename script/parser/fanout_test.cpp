// Descriptors and selections of records that fan out, each of their types
// holding the next three times: the flattening pays the load's field budget
// before it begins, so that a text of a few declarations cannot make it
// describe millions of fields. Made at the budget, refused one unit past it,
// and refused on the budget of the load for ten levels (59049 fields from 33).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/datadesc.h"
#include "script/core/fieldwalk.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/fanout.h"
#include "script/parser/genfisa.h"
#include "script/parser/genselect.h"
#include "testing/script/parser/parsetest.h"

namespace {

struct Row {
  int levels;
  std::int64_t spare;  // units of budget beyond the walk's cost; kLoaded: the load's own
};
constexpr std::int64_t kLoaded = -1000;
const Row kRows[] = {{2, 0}, {2, -1}, {9, kLoaded}};

std::string Trace(const Row& r) { return std::to_string(r.levels) + "/" + std::to_string(r.spare); }
bool Logged(const TWyxDiag& diag, const std::string& text) {
  for (const std::string& l : diag.lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}
// The declarations of the module: a descriptor makes one for every field it describes.
std::int64_t Declarations(const QYFRE* m) {
  std::int64_t n = 0;
  for (const QYOPR* c = m->fir; c; c = c->nxtO) n += c->typ == oprDEC;
  return n;
}

TEST(WyxFanOut, DescriptorPaysTheFieldBudget) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(Trace(r));
    TWyxDiag diag;
    ProgramModule pm(fanout::FanOutText(r.levels, 3));
    ASSERT_TRUE(pm.Parse());
    QYTYP* top = fanout::BindFanOut(pm.m, r.levels);
    ASSERT_NE(top, nullptr);
    if (r.spare != kLoaded) pm.m->exb = fanout::FanOutReach(r.levels, 3) * kWyxFieldCost + r.spare;
    const std::int64_t before = Declarations(pm.m);
    const bool made = r.spare == 0;
    EXPECT_EQ(GenFisaOnce(pm.m, top), made);
    // m S, af S, cf S, ch S, ff S and one for each of the 27 fields
    EXPECT_EQ(Declarations(pm.m) - before, made ? 5 + 27 : 0);
    EXPECT_EQ(Logged(diag, "Полей записи ["_w + fanout::TypeName(r.levels) + "] больше "_w), !made);
    EXPECT_EQ(InSet(pm.m->frc, frcBADS), !made);  // the load is refused
  }
}

TEST(WyxFanOut, SelectionPaysTheFieldBudget) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(Trace(r));
    TWyxDiag diag;
    ProgramModule pm(fanout::FanOutText(r.levels, 3) + kTyp +
                     "Docs ! ;\r\n  :DATA SQL Orders = \"ORDERS\";\r\n  :ALIAS SQL Main: Orders;\r\n  +" +
                     fanout::TypeName(r.levels) + " r \"r\";\r\n\\;\r\n");
    ASSERT_TRUE(pm.Parse());
    QYTYP* docs = TypeNamed(pm.m, "Docs");
    ASSERT_NE(docs, nullptr);
    QYTYP* top = fanout::BindFanOut(pm.m, r.levels);
    for (QYOPR* c = docs->fir; c; c = c->nxtO)
      if (c->typ == oprDEC && PView(As<QYDEC>(c)->nam) == "r") As<QYDEC>(c)->abt = top;
    Incl(docs->kste, typFSA);  // its descriptor pays for itself (above)
    if (r.spare != kLoaded) pm.m->exb = (1 + fanout::FanOutReach(r.levels, 3)) * kWyxFieldCost + r.spare;
    const bool made = r.spare == 0;
    GenSelectTYP(pm.m, docs);
    const QYDDA* a = docs->aliL;
    ASSERT_NE(a, nullptr);
    std::int64_t selected = 0;
    for (const QYDSF* f = a->sel ? a->sel->fir : nullptr; f; f = f->nxt) ++selected;
    EXPECT_EQ(selected, made ? 27 : 0);
    EXPECT_EQ(InSet(a->flg, dcaBDS), !made);  // an alias left incomplete, not one that looks whole
    EXPECT_EQ(Logged(diag, "Полей записи [Docs] больше "_w), !made);
  }
}

}  // namespace
