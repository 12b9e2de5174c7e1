/*
 * Checks that the counters stay exact when eight threads create objects and take blocks at once,
 * then covers the memory and text primitives. Shared records are compared with values read
 * beforehand, while a local record can be checked against absolute totals.
 */
#include "foundation/qbject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counted : TQbject {
  InstanceCount count{MemXList};
};

TEST(Counters, ExactUnderConcurrentCreation) {
  const auto got0 = MemXList.BlocksGot.load(), freed0 = MemXList.BlocksFreed.load();
  const auto root0 = MemQbject.BlocksGot.load();
  MEMSTAT rec;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&rec] {
      for (int i = 0; i < 1000; ++i) {
        Counted c;
        // Sizes run from 0 to 6, so zero-byte blocks are counted as well.
        void* p = CountedAlloc(rec, i % 7);
        CountedFree(rec, p, i % 7);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(MemXList.BlocksGot.load() - got0, 8000u);
  EXPECT_EQ(MemXList.BlocksFreed.load() - freed0, 8000u);
  // Only a lower bound, as any other TQbject made meanwhile counts here too.
  EXPECT_GE(MemQbject.BlocksGot.load() - root0, 8000u);
  EXPECT_EQ(rec.BlocksGot.load(), 8000u);
  EXPECT_EQ(rec.BlocksFreed.load(), 8000u);
  std::uint64_t bytes = 0;
  // 142 full rounds of 21 bytes plus 0 to 5 make 2997 bytes per thread.
  for (int i = 0; i < 1000; ++i) bytes += i % 7;
  EXPECT_EQ(rec.BytesGot.load(), 8 * bytes);
  EXPECT_EQ(rec.BytesFreed.load(), 8 * bytes);
}

TEST(Counters, ZeroByteAllocationIsOneBlock) {
  char* p = nullptr;
  const auto blocks = MemGeneral.BlocksGot.load();
  KGetMem(p, 0);
  ASSERT_NE(p, nullptr);
  KFreeMem(p, 0);
  EXPECT_EQ(MemGeneral.BlocksGot.load(), blocks + 1);
}

TEST(Primitives, HexDigMoveFillDup) {
  EXPECT_EQ(HexDig(0), '0');
  EXPECT_EQ(HexDig(9), '9');
  EXPECT_EQ(HexDig(10), 'A');
  EXPECT_EQ(HexDig(15), 'F');
  char buf[8] = "abcdef";
  // A plain forward copy would spread the first 'a' over the whole range.
  MoveMem(buf, buf + 1, 5);  // overlapping
  EXPECT_STREQ(buf, "aabcde");
  FillMem(buf, 3, 'z');
  EXPECT_STREQ(buf, "zzzcde");
  std::string src = "text", copy = DupStr(src);
  copy[0] = 'n';
  EXPECT_EQ(src, "text");
  EXPECT_EQ(DupStr(""), "");
}

}  // namespace
