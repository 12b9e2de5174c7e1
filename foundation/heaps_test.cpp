/*
 * Checks private heaps through their public calls: counting and freeing of blocks, refusal of
 * blocks from another heap, both ways of failing, the size limit and the four standard heaps. The
 * block counters belong to the whole process, so the first test compares them with values read
 * beforehand. The failure test records message boxes instead of showing them and removes the
 * recorder at the end.
 */
#include "foundation/heaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/qbject.h"

namespace {

TEST(Heaps, BlocksAreCountedFreedAndDestroyedWithTheirHeap) {
  HHEAP h = KHeapCreate(100000, true);
  std::uint64_t got = MemHeapBlocks.BlocksGot, freed = MemHeapBlocks.BlocksFreed;
  void* a = KHeapAlloc(h, 48);
  // A block of size 0 is a real block: it is not null and it counts.
  void* b = KHeapAlloc(h, 0);
  void* c = KHeapAlloc(h, 1000);
  ASSERT_TRUE(a && b && c);
  std::memset(c, 0x5A, 1000);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(MemHeapBlocks.BlocksGot, got + 3);
  EXPECT_TRUE(KHeapFree(h, a));
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(KHeapFree(h, a));  // null block
  EXPECT_TRUE(KHeapDestroy(h));
  EXPECT_EQ(MemHeapBlocks.BlocksFreed, freed + 3);  // b and c went with the heap
  EXPECT_FALSE(KHeapFree(h, b));                   // the heap is gone: nothing touched
  // The refused call leaves the pointer as it was, although its memory went with the heap, so it
  // may be compared but not followed.
  EXPECT_NE(b, nullptr);
  EXPECT_FALSE(KHeapDestroy(h));
}

TEST(Heaps, ABlockFreedIntoAnotherHeapIsRefused) {
  HHEAP h1 = KHeapCreate1M(), h2 = KHeapCreate1M();
  void* p = KHeapAlloc(h1, 16);
  EXPECT_FALSE(KHeapFree(h2, p));
  EXPECT_TRUE(KHeapFree(h1, p));
  KHeapDestroy(h1);
  KHeapDestroy(h2);
}

TEST(Heaps, NoBlockRaisesOrShowsTheBoxFirst) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  HHEAP raising = KHeapCreate(100000, true), quiet = KHeapCreate(100000, false);
  EXPECT_THROW(KHeapAlloc(raising, -1), std::bad_alloc);
  // 2^40 bytes is far above the limit of 2^31, so this fails by the size check on any machine.
  EXPECT_THROW(KHeapAlloc(raising, std::int64_t{1} << 40), std::bad_alloc);
  EXPECT_TRUE(boxes->Boxes().empty());
  try {
    KHeapAlloc(quiet, -5);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "KHeapAlloc");
  }
  // Only the quiet heap shows a box, and it does so before throwing.
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text,
            std::string("Выделение памяти закончилось неудачей.          \r\nПрограмма будет остановлена."_w));
  EXPECT_EQ(boxes->Boxes()[0].caption, "KHeapAlloc");
  EXPECT_EQ(boxes->Boxes()[0].style, MB_ICONERROR | MB_OK);
  KHeapDestroy(raising);
  KHeapDestroy(quiet);
  SetMesBoxProvider(nullptr);
}

// The largest block is given; one byte more is refused before the allocator
// is asked, however much memory there is.
TEST(Heaps, BlockUpToTheLimitIsGiven) {
  HHEAP h = KHeapCreate(100000, true);
  void* big = KHeapAlloc(h, kHeapBlockMax);
  ASSERT_NE(big, nullptr);
  // Only the last byte is written, which proves the block's full length without filling 2 GiB.
  static_cast<char*>(big)[kHeapBlockMax - 1] = 1;  // the last byte is the block's
  EXPECT_TRUE(KHeapFree(h, big));
  EXPECT_THROW(KHeapAlloc(h, kHeapBlockMax + 1), std::bad_alloc);
  KHeapDestroy(h);
}

TEST(Heaps, StandardHeaps) {
  InitHeapData();
  InitHeapJes();
  InitHeapSpare();
  InitHeapHDL();
  // Blocks are left unfreed on purpose of the heaps' contract: destroying each heap below gives
  // them back.
  for (HHEAP h : {HeapData, HeapJes, HeapSpare, HeapHDL}) {
    void* p = KHeapAlloc(h, 900);
    EXPECT_NE(p, nullptr);
  }
  DoneHeapHDL();
  DoneHeapSpare();
  DoneHeapJes();
  DoneHeapData();
  EXPECT_EQ(HeapData, 0u);
}

}  // namespace
