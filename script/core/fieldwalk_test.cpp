// The field budget of a load: the reach of a walk over records that fan out,
// counted with an early stop whatever the fan-out, and the walk paid at the
// budget, refused one unit past it and refused ever after.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/fieldwalk.h"
#include "script/core/testkit/fanout.h"

namespace {

using fanout::FanOutReach;

struct Records {
  Records() : m(NewQYFRE("MAIN", "")) {}
  ~Records() { DoneQYFRE(m); }
  QYTYP* FanOut(int levels, int fanOut) { return fanout::FanOutIn(m, levels, fanOut); }
  QYFRE* m;
};

TEST(WyxFieldWalk, ReachFollowsEveryRoadToItsLevelsAndStopsPastTheLimit) {
  Records r;
  QYTYP* top = r.FanOut(3, 3);
  struct Row {
    int levels;
    std::int64_t limit, reach;
  };
  for (const Row& row : {Row{3, 1000, FanOutReach(3, 3)}, Row{1, 1000, FanOutReach(1, 3)}, Row{0, 1000, 3},
                         Row{3, FanOutReach(3, 3), FanOutReach(3, 3)}, Row{3, 10, 11}}) {
    SCOPED_TRACE(std::to_string(row.levels) + " " + std::to_string(row.limit));
    EXPECT_EQ(FieldReach(top->fir, row.levels, row.limit), row.reach);
  }
  // sixteen levels of three: some 64 million roads, counted no further than asked
  Records deep;
  EXPECT_EQ(FieldReach(deep.FanOut(16, 3)->fir, 16, 1000), 1001);
  EXPECT_EQ(FieldReach(nullptr, 16, 1000), 0);
}

TEST(WyxFieldWalk, WalkPaidAtTheBudgetAndRefusedOnePast) {
  for (const std::int64_t spare : {0, -1}) {
    SCOPED_TRACE(spare);
    Records r;
    QYTYP* top = r.FanOut(2, 3);
    const std::int64_t cost = FanOutReach(2, 3) * kWyxFieldCost;
    r.m->exb = cost + spare;
    std::string why;
    EXPECT_EQ(SpendFieldWalk(r.m, top->fir, 16, "T2", why), spare == 0);
    EXPECT_EQ(InSet(r.m->frc, frcBADS), spare < 0);
    EXPECT_EQ(why, spare < 0 ? "Полей записи [T2] больше "_w + std::to_string(FanOutReach(2, 3) - 1) : "");
    // once spent, the load pays for no walk however small
    EXPECT_EQ(SpendFieldWalk(r.m, As<QYTYP>(r.m->fir)->fir, 0, "T0", why), false);
    EXPECT_EQ(why, "Полей записи [T0] больше 0"_w);
  }
}

}  // namespace
