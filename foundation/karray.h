// Growable arrays of fixed-size items, numbered from 1.
//
//   TKArray arr(16, sizeof(Rec));
//   auto* r = static_cast<Rec*>(arr.AddNil());     // zero-filled, under the lock
//   { ScopedLock l(arr); for (int i = 1; i <= arr.Count(); ++i) use(arr.GItemA(i)); }
//
// The items live in one block that doubles when full, so an item address is good
// only until the next addition. Every change runs under the array's re-entrant
// lock; GItemA and Count do not lock, so a reader of an array that other threads
// change holds Lock for its whole read. A position outside the range an operation
// allows raises std::out_of_range.
//
// RNGBUF is a ring of fixed-size items in which the newest overwrites the oldest.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "foundation/memsrc.h"
#include "foundation/qbject.h"
#include "foundation/threads.h"

// A growable array of fixed-size items, numbered from 1, whose every change takes its own lock.
class TKArray : public TQbject {
 public:
  // Capacity q (1 when q < 1) of items of z bytes; the block comes from mem.
  TKArray(std::int32_t q, std::int32_t z, TMemSrc mem = GeneralMem());
  // CreateDeb: the same; the name is for the reader of the code only.
  TKArray(std::string_view name, std::int32_t q, std::int32_t z, TMemSrc mem = GeneralMem());
  TKArray(const TKArray&) = delete;
  TKArray& operator=(const TKArray&) = delete;
  ~TKArray() override;

  void* AddNil();
  void* Add(const void* item);
  // Opens a zero-filled place n (1 .. Count + 1), moving the items behind it up.
  void* InsNil(std::int32_t n);
  void* Ins(const void* item, std::int32_t n);
  // Removes item n (1 .. Count), moving the items behind it down.
  void DelNum(std::int32_t n);
  // The address of item n (1 .. capacity); no lock.
  void* GItemA(std::int32_t n) const;

  void Lock() { EnterCS(FTes); }
  void UnLock() { LeaveCS(FTes); }
  // Takes the lock only when no other thread holds it; true when taken.
  bool TryLock() { return FTes.Secta.try_lock(); }

  std::int32_t Count() const { return FCount.load(std::memory_order_relaxed); }
  void* Body() const { return FBody; }
  std::int32_t Capacity() const { return FCLim; }
  std::int32_t ItemSize() const { return FESize; }

 protected:
  std::int64_t FDiskTime = 0;  // free for descendants

 private:
  void Grow();

  THECSE FTes;
  std::atomic<std::int32_t> FCount{0};
  std::int32_t FESize;
  std::int32_t FCLim;
  unsigned char* FBody;
  std::int32_t FQNewMem = 0;  // times the block has grown
  TMemSrc mem_;
  InstanceCount count_;
};

// An array whose block lives on a private heap.
class THArray : public TKArray {
 public:
  THArray(std::int32_t q, std::int32_t z, HHEAP heap) : TKArray(q, z, HeapMem(heap)) {}
};

// A ring of Capacity items of ItemSize bytes each in Body; Oldest is the 1-based
// position of the oldest item once the ring has filled.
struct RNGBUF {
  std::int32_t Capacity = 0;
  std::int32_t Oldest = 1;
  std::int32_t ItemSize = 0;
  unsigned char* Body = nullptr;
  std::uint64_t Written = 0;  // items put so far
  THECSE* Cs = nullptr;       // the ring's lock
};

// Copies one item into the ring under its lock.
void PutRingItem(RNGBUF& ring, const void* item);
