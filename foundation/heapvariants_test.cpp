// The private-heap variants of the list, the array and the key tree.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/aindex.h"
#include "foundation/heaps.h"
#include "foundation/karray.h"
#include "foundation/xlist.h"

namespace {

// Snapshot of the block counters, filled by the member initializers when the object is made. Tests
// compare later readings with it, so blocks counted before that moment, by other tests for
// instance, do not matter.
struct Counts {
  std::uint64_t heap = MemHeapBlocks.BlocksGot.load(), heapFreed = MemHeapBlocks.BlocksFreed.load();
  std::uint64_t eles = MemEles.BlocksGot.load(), general = MemGeneral.BlocksGot.load();
};

class HeapVariants : public ::testing::Test {
 protected:
  void SetUp() override {
    headers_ = KHeapCreate(100000, true);
    bodies_ = KHeapCreate(100000, true);
  }
  // Runs after the test body has returned, so the list, array or tree built there is destroyed
  // while its heaps still exist.
  void TearDown() override {
    KHeapDestroy(headers_);
    KHeapDestroy(bodies_);
  }
  HHEAP headers_ = 0, bodies_ = 0;
};

TEST_F(HeapVariants, ListTakesEverythingFromItsHeaps) {
  const Counts before;
  {
    THList l(headers_, bodies_);
    for (int i = 0; i < 5; ++i) *static_cast<int*>(l.AddMemZ(sizeof(int))) = i;
    // Numbering starts at 1, so number 2 holds the value 1, which the sum below leaves out.
    l.DelMem(l.GetNum(2));
    // Five elements take a header and a body each, 5 * 2 = 10; the deletion does not lower the
    // count of requests.
    EXPECT_EQ(MemHeapBlocks.BlocksGot.load() - before.heap, 10u);
    int sum = 0;
    for (void* p = l.First(); p; p = l.Next()) sum += *static_cast<int*>(p);
    EXPECT_EQ(sum, 0 + 2 + 3 + 4);
  }
  EXPECT_EQ(MemHeapBlocks.BlocksFreed.load() - before.heapFreed, 10u);
  EXPECT_EQ(MemEles.BlocksGot.load(), before.eles);
}

TEST_F(HeapVariants, ArrayFirstBlockAlreadyOnTheHeap) {
  const Counts before;
  THArray a(0, 8, bodies_);
  // The requested capacity 0 becomes 1, and the constructor takes that block before any item is
  // added.
  EXPECT_EQ(MemHeapBlocks.BlocksGot.load() - before.heap, 1u);
  for (std::int64_t v = 1; v <= 9; ++v) a.Add(&v);
  EXPECT_EQ(MemHeapBlocks.BlocksGot.load() - before.heap, 5u);  // capacities 1, 2, 4, 8, 16
  EXPECT_EQ(*static_cast<std::int64_t*>(a.GItemA(9)), 9);
  EXPECT_EQ(MemGeneral.BlocksGot.load(), before.general);
}

class HeapIndex : public THAIndex {
 public:
  HeapIndex(HHEAP e, HHEAP m) : THAIndex(4, sizeof(int), e, m) {}
  int CompareKeys(const void* a, const void* b) override {
    int x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // Comparing instead of subtracting cannot overflow: 3 against 7 gives 0 - 1 = -1.
    return (x > y) - (x < y);
  }
  int CompareKeysShort(const void* a, const void* b) override { return CompareKeys(a, b); }
};

TEST_F(HeapVariants, KeyTreeNodesOnTheHeap) {
  const Counts before;
  HeapIndex t(headers_, bodies_);
  EXPECT_EQ(MemHeapBlocks.BlocksGot.load() - before.heap, 2u);  // the first block and its header
  // Keys go in descending, so an ascending walk proves the ordering and not the insertion order.
  for (int k = 10; k > 0; --k) t.AddKey(&k);
  int prev = 0, n = 0;
  for (void* k = t.First(); k; k = t.Next(), ++n) {
    int v;
    std::memcpy(&v, k, sizeof v);
    EXPECT_GT(v, prev);
    prev = v;
  }
  EXPECT_EQ(n, 10);
  EXPECT_EQ(MemEles.BlocksGot.load(), before.eles);
}

}  // namespace
