// Growable arrays and the ring of items.
#include "foundation/karray.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The caller sets the upper bound: Count + 1 for an insertion, which may append, and Count for a
// deletion.
void CheckPos(const char* op, std::int32_t n, std::int32_t last) {
  if (n < 1 || n > last)
    throw std::out_of_range(std::string("TKArray.") + op + ": position " + std::to_string(n) +
                            " outside 1.." + std::to_string(last));
}

}  // namespace

TKArray::TKArray(std::int32_t q, std::int32_t z, TMemSrc mem)
    : FESize(z), FCLim(q < 1 ? 1 : q), mem_(mem), count_(MemKArray) {
  // The block is taken in the body because mem_ is declared after FBody and so is initialized
  // later.
  const auto n = static_cast<std::size_t>(FCLim) * FESize;
  FBody = static_cast<unsigned char*>(MemGet(mem_, n));
  FillMem(FBody, n, 0);
}

TKArray::TKArray(std::string_view, std::int32_t q, std::int32_t z, TMemSrc mem) : TKArray(q, z, mem) {}

TKArray::~TKArray() { MemFree(mem_, FBody, static_cast<std::size_t>(FCLim) * FESize); }

// Runs under the lock held by AddNil. The old block is freed only after the copy, with the size it
// was taken with, so FCLim must change last.
void TKArray::Grow() {
  const auto old = static_cast<std::size_t>(FCLim) * FESize;
  auto* block = static_cast<unsigned char*>(MemGet(mem_, 2 * old));
  std::memcpy(block, FBody, old);
  FillMem(block + old, old, 0);
  MemFree(mem_, FBody, old);
  FBody = block;
  FCLim *= 2;
  ++FQNewMem;
  CntGet(MemKArrayGrow, 1);
}

void* TKArray::AddNil() {
  CSLock l(FTes);
  const std::int32_t n = Count() + 1;
  if (n > FCLim) Grow();
  void* item = GItemA(n);
  // DelNum leaves old bytes behind the last item, so a reused slot has to be cleared here.
  FillMem(item, static_cast<std::size_t>(FESize), 0);
  FCount.store(n, std::memory_order_relaxed);
  return item;
}

void* TKArray::Add(const void* item) {
  CSLock l(FTes);
  // The outer lock keeps other threads from growing the array, and so freeing this address, before
  // the copy is done.
  void* p = AddNil();
  std::memcpy(p, item, static_cast<std::size_t>(FESize));
  return p;
}

void* TKArray::InsNil(std::int32_t n) {
  CSLock l(FTes);
  CheckPos("InsNil", n, Count() + 1);
  const std::int32_t old = Count();
  AddNil();
  // Taken after AddNil, which may have moved the block.
  void* at = GItemA(n);
  // With 5 items and n = 3, items 3 to 5 move to 4 to 6; at n = old + 1 nothing moves.
  std::memmove(GItemA(n + 1), at, static_cast<std::size_t>(old - n + 1) * FESize);
  FillMem(at, static_cast<std::size_t>(FESize), 0);
  return at;
}

void* TKArray::Ins(const void* item, std::int32_t n) {
  CSLock l(FTes);
  void* p = InsNil(n);
  std::memcpy(p, item, static_cast<std::size_t>(FESize));
  return p;
}

void TKArray::DelNum(std::int32_t n) {
  CSLock l(FTes);
  const std::int32_t count = Count();
  CheckPos("DelNum", n, count);
  if (n < count) std::memmove(GItemA(n), GItemA(n + 1), static_cast<std::size_t>(count - n) * FESize);
  FCount.store(count - 1, std::memory_order_relaxed);
}

void* TKArray::GItemA(std::int32_t n) const {
  return FBody + static_cast<std::size_t>(n - 1) * FESize;
}

void PutRingItem(RNGBUF& ring, const void* item) {
  CSLock l(*ring.Cs);
  // Written is still the count before this item: with capacity 3 the fourth item goes to slot 0.
  const auto slot = static_cast<std::size_t>(ring.Written % static_cast<std::uint64_t>(ring.Capacity));
  std::memcpy(ring.Body + slot * ring.ItemSize, item, static_cast<std::size_t>(ring.ItemSize));
  ++ring.Written;
  // Once full, the slot to be overwritten next holds the oldest item: capacity 3 and 5 written
  // give 5 % 3 + 1 = 3.
  if (ring.Written >= static_cast<std::uint64_t>(ring.Capacity))
    ring.Oldest = static_cast<std::int32_t>(ring.Written % static_cast<std::uint64_t>(ring.Capacity)) + 1;
}
