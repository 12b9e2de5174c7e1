/*
 * Exercises the entry pools through their public calls and then the small helpers. The pool tests
 * share the global pools, so a fixture sets them up before each test and releases the chunks after
 * it. They check reuse and zeroing of a returned block, carving of two pools from one chunk, and
 * the counts after four threads have worked at once. The helper tests compare results with fixed
 * values, mostly at the edges of a range.
 */
#include "foundation/blkpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

class EntryPoolsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitEntryPools(); }
  // Also brings the chunk count back to 0, which ChunksAreSharedAndAdded expects at its start.
  void TearDown() override { DoneEntryPools(); }
};

TEST_F(EntryPoolsTest, ReturnedBlockComesBackZeroed) {
  BLKPOOL& p = EntryPools[plEBES];
  ASSERT_EQ(p.Size, 90);
  void* b[3];
  for (auto& x : b) {
    x = GetPoolBlk(p);
    // Dirties the whole record, so the zeros found later must come from GetPoolBlk.
    std::memset(x, 0xAB, 90);
  }
  FreePoolBlk(p, b[1]);
  auto* again = static_cast<unsigned char*>(GetPoolBlk(p));
  // The free chain is used before carving, so the same address comes back.
  EXPECT_EQ(again, b[1]);
  for (int i = 0; i < 90; ++i) ASSERT_EQ(again[i], 0);
  // Four taken and one returned leave 3; the maximum is also 3 because the fourth was taken after
  // the return.
  EXPECT_EQ(PoolStatText(p), "size=  90,  in=        4,  out=        1,  delta=    3,  max=     3");
  EXPECT_EQ(PoolStatText(EntryPools[plTECUR]),
            "size=  12,  in=        0,  out=        0,  delta=    0,  max=     0");
}

TEST_F(EntryPoolsTest, ChunksAreSharedAndAdded) {
  EXPECT_EQ(PoolChunkCount(), 0);
  std::vector<unsigned char*> blocks;
  while (PoolChunkCount() < 2) blocks.push_back(static_cast<unsigned char*>(GetPoolBlk(EntryPools[plEBES])));
  // (8192-8)/96 is 85 blocks in the first chunk, plus the one that opened the second.
  EXPECT_EQ(blocks.size(), static_cast<std::size_t>((kPoolChunk - 8) / PoolBlockBytes(plEBES) + 1));
  // Another pool carves from the same chunk.
  auto* small = static_cast<unsigned char*>(GetPoolBlk(EntryPools[plENREN]));
  EXPECT_EQ(small, blocks.back() + PoolBlockBytes(plEBES));
  EXPECT_EQ(PoolChunkCount(), 2);
  for (auto* b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
}

TEST_F(EntryPoolsTest, ConcurrentTakeAndReturn) {
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([t] {
      BLKPOOL& p = EntryPools[t % 2 ? plEUSR : plTETRA];
      std::vector<void*> mine;
      for (int i = 0; i < 300; ++i) {
        auto* b = static_cast<unsigned char*>(GetPoolBlk(p));
        b[0] = static_cast<unsigned char>(t);
        mine.push_back(b);
        // True for i = 0, 3, ... 297, so 100 returns per thread; two threads per pool make 600
        // taken and 200 returned.
        if (i % 3 == 0) {
          FreePoolBlk(p, mine.front());
          mine.erase(mine.begin());
        }
      }
      // A block handed to two threads at once could show the other thread's number here.
      for (void* b : mine) EXPECT_EQ(*static_cast<unsigned char*>(b), t);
    });
  for (auto& t : ts) t.join();
  for (TPoolNo n : {plEUSR, plTETRA}) {
    EXPECT_EQ(EntryPools[n].In, 600);
    EXPECT_EQ(EntryPools[n].Out, 200);
  }
}

TEST(LogDateCode, LettersOfTheDate) {
  struct Case {
    int y, m, d;
    const char* want;
  };
  const Case cases[] = {
      {2026, 12, 13, "ZLB-"}, {2026, 12, 31, "ZLC-"}, {2027, 1, 1, "0AA-"},  {2001, 1, 10, "AAA-"},
      {2001, 1, 11, "AAB-"},  {2001, 1, 21, "AAB-"},  {2001, 1, 22, "AAC-"}, {2036, 6, 30, "9FC-"},
      {2037, 6, 1, "AFA-"},   {2062, 2, 28, "ZBC-"},  {2063, 3, 5, "0CA-"},  {2072, 3, 5, "9CA-"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogDateCode(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(LogDateCode().size(), 4u);
  // One past the digits: 242+73-1=314, masked to 58, the character after '9'.
  EXPECT_EQ(LogDateCode(2073, 1, 1)[0], ':');
}

TEST(PoolHelpers, ChannelLeapYearAndZeroStruct) {
  EXPECT_EQ(ChannelName("SRV"), "SRV_Channel");
  for (int y : {2000, 2024}) EXPECT_TRUE(IsLeapYear(y)) << y;
  for (int y : {1900, 2026}) EXPECT_FALSE(IsLeapYear(y)) << y;
  BZSTRUPAR par;
  par.zStruct = 5;
  par.nStruct = "OLD";
  par.RelsFields = "x";
  std::int32_t count = 9;
  EXPECT_EQ(ZeroStructProc(par, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(par.zStruct, 0);
  EXPECT_EQ(par.nStruct, "ZERO_STRUCT");
  EXPECT_EQ(par.RelsFields, "");
}

}  // namespace
