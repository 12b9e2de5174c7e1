// What a scan builds pays the load's budget: node blocks and string blocks
// alike, counted as they are taken, and a member list, which makes a statement
// of every part, is stopped at the node that spent it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cp1251.h"
#include "script/core/module.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/expshapes.h"

namespace {

// A member call of a name of 250 characters with the given count of parts:
// every part becomes a statement holding the joined name (256 bytes).
std::string MemberCall(int parts) {
  return std::string(250, 'N') + ".(" + expshapes::Repeat("a,", static_cast<std::size_t>(parts - 1)) + "a);";
}

std::int32_t Statements(const QYFRE* m) {
  std::int32_t n = 0;
  for (const QYOPR* o = m->fir; o; o = o->nxtO) ++n;
  return n;
}

std::int64_t BlockBytes(QYFRE* m) {
  std::int64_t bytes = 0;
  for (const QYBSD* b = m->bsd; b; b = b->prv) bytes += static_cast<std::int64_t>(kNodeBlockSize);
  for (const QYBSL* pool : {&m->bsm, &m->bsl, &m->bso})
    bytes += PoolBlocks(*pool) * static_cast<std::int64_t>(kPoolBlockSize);
  return bytes;
}

// 4,000 parts hold about 1 MB of strings, four times the node blocks: the
// module counts every block it takes, string blocks too.
TEST(WyxScanBudget, StringBlocksAreCounted) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  int err;
  ASSERT_TRUE(SetTextFRE(m, MemberCall(4000), err));
  ASSERT_TRUE(ScanWyx(m));
  EXPECT_EQ(Statements(m), 4000);
  EXPECT_GT(PoolBlocks(m->bso) * static_cast<std::int64_t>(kPoolBlockSize), 1000000);
  EXPECT_EQ(m->nbq, BlockBytes(m));
  DoneQYFRE(m);
}

// With nothing free and nothing left to spend, the first block a member list
// takes spends the budget, and the list stops at the node after it instead of
// making its 20,000 statements before the statement's end is checked.
TEST(WyxScanBudget, AMemberListStopsAtTheNodeThatSpentIt) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  int err;
  ASSERT_TRUE(SetTextFRE(m, MemberCall(20000), err));
  m->nbf = m->nbq;
  m->exb = 0;
  EXPECT_FALSE(ScanWyx(m));
  ASSERT_EQ(diag.lines.size(), 2u);
  EXPECT_EQ(diag.lines[0].substr(0, 6), "[M] 1:");
  EXPECT_EQ(diag.lines[1], "   ERROR: слишком много раскрытий макросов ..."_w);
  EXPECT_EQ(Statements(m), 1);
  DoneQYFRE(m);
}

}  // namespace
