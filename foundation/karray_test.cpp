/*
 * Exercises growth, insertion and deletion, parallel additions and the ring of items. Items and
 * Zeros read the array without its lock, so they serve only while no other thread changes it. Both
 * read 8-byte integers, hence the item size 8 wherever they are used.
 */
#include "foundation/karray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::vector<std::int64_t> Items(const TKArray& a) {
  std::vector<std::int64_t> out;
  for (int i = 1; i <= a.Count(); ++i) out.push_back(*static_cast<std::int64_t*>(a.GItemA(i)));
  return out;
}

// Gives the number of unused slots that are not zero, so 0 is the good result. Slots between count
// and capacity may be addressed because GItemA works up to the capacity.
std::int64_t Zeros(const TKArray& a) {
  std::int64_t bad = 0;
  for (int i = a.Count() + 1; i <= a.Capacity(); ++i) bad += *static_cast<std::int64_t*>(a.GItemA(i)) != 0;
  return bad;
}

// The plain and the named construction (CreateDeb) make the same array.
TEST(KArray, DoublesAndZeroFills) {
  TKArray plain(0, 8), named("Deb", 0, 8);
  for (TKArray* a : {&plain, &named}) {
    const auto grown = MemKArrayGrow.BlocksGot.load();
    EXPECT_EQ(a->Capacity(), 1);
    EXPECT_EQ(a->ItemSize(), 8);
    std::vector<int> caps;
    for (std::int64_t v = 1; v <= 5; ++v) {
      *static_cast<std::int64_t*>(a->AddNil()) = v * 11;
      caps.push_back(a->Capacity());
      EXPECT_EQ(Zeros(*a), 0);
    }
    // The block doubles on adding items 2, 3 and 5, which are the three growths counted below.
    EXPECT_EQ(caps, (std::vector<int>{1, 2, 4, 4, 8}));
    EXPECT_EQ(Items(*a), (std::vector<std::int64_t>{11, 22, 33, 44, 55}));
    EXPECT_EQ(MemKArrayGrow.BlocksGot.load() - grown, 3u);
  }
}

TEST(KArray, InsertAndDeletePositions) {
  TKArray a(2, 8);
  for (std::int64_t v : {1, 2, 3}) a.Add(&v);
  std::int64_t x = 9;
  a.Ins(&x, 1);
  EXPECT_EQ(Items(a), (std::vector<std::int64_t>{9, 1, 2, 3}));
  x = 8;
  a.Ins(&x, a.Count() + 1);
  EXPECT_EQ(Items(a), (std::vector<std::int64_t>{9, 1, 2, 3, 8}));
  EXPECT_EQ(*static_cast<std::int64_t*>(a.InsNil(3)), 0);
  EXPECT_EQ(Items(a), (std::vector<std::int64_t>{9, 1, 0, 2, 3, 8}));
  a.DelNum(a.Count());
  EXPECT_EQ(Items(a), (std::vector<std::int64_t>{9, 1, 0, 2, 3}));
  a.DelNum(1);
  EXPECT_EQ(Items(a), (std::vector<std::int64_t>{1, 0, 2, 3}));
  // The freed slot is zero again when it is used.
  EXPECT_EQ(*static_cast<std::int64_t*>(a.AddNil()), 0);

  // With five items an insertion accepts 1 to 6, so 7 is the first position refused above; a
  // deletion already refuses 6.
  for (int bad : {0, -1, a.Count() + 2}) EXPECT_THROW(a.InsNil(bad), std::out_of_range) << bad;
  for (int bad : {0, a.Count() + 1}) EXPECT_THROW(a.DelNum(bad), std::out_of_range) << bad;
  EXPECT_EQ(a.Count(), 5);
}

TEST(KArray, ConcurrentAddsLoseNothing) {
  // Starting at capacity 1, 8000 additions force 13 doublings up to 8192, so the block moves while
  // the threads compete.
  TKArray a(1, 4);
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&a, t] {
      for (std::int32_t i = 0; i < kEach; ++i) {
        // Each thread has its own range, so all values differ: thread 2 at i = 5 adds 4005.
        const std::int32_t v = t * kEach + i;
        a.Add(&v);
      }
    });
  for (auto& t : ts) t.join();
  ASSERT_EQ(a.Count(), kThreads * kEach);
  std::vector<bool> seen(kThreads * kEach);
  for (int i = 1; i <= a.Count(); ++i) seen[*static_cast<std::int32_t*>(a.GItemA(i))] = true;
  for (bool s : seen) ASSERT_TRUE(s);
}

TEST(RingBuffer, NewestOverwritesOldest) {
  THECSE cs;
  std::int32_t body[3] = {};
  RNGBUF ring{3, 1, sizeof(std::int32_t), reinterpret_cast<unsigned char*>(body), 0, &cs};
  std::vector<int> oldest;
  for (std::int32_t v = 1; v <= 5; ++v) {
    PutRingItem(ring, &v);
    oldest.push_back(ring.Oldest);
  }
  EXPECT_EQ(ring.Written, 5u);
  // The first three items only fill the ring; the fourth overwrites slot 0 and makes position 2
  // the oldest, the fifth makes it 3.
  EXPECT_EQ(oldest, (std::vector<int>{1, 1, 1, 2, 3}));
  EXPECT_EQ(body[0], 4);
  EXPECT_EQ(body[1], 5);
  EXPECT_EQ(body[2], 3);
}

}  // namespace
