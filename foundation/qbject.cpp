// Counters, counted allocators and memory primitives of the root unit.
#include "foundation/qbject.h"

#include <cstdlib>
#include <cstring>
#include <new>

// The counters start as constants, before any constructor runs, so static objects in other units
// can already count on them.
MEMSTAT MemGeneral, MemPstr, MemCS, MemEles, MemHeapBlocks;
MEMSTAT MemQbject, MemXList, MemPList, MemArrayList, MemAIndex, MemKArray, MemKArrayGrow,
    MemObjeList, MemSharedMem, MemPause, MemThrItr;
IOSTAT IoStat;

// Relaxed adds lose no count between threads, but a reader may see the bytes of a block before the
// block itself.
void CntGet(MEMSTAT& rec, std::uint64_t n) {
  rec.BytesGot.fetch_add(n, std::memory_order_relaxed);
  rec.BlocksGot.fetch_add(1, std::memory_order_relaxed);
}

void CntFree(MEMSTAT& rec, std::uint64_t n) {
  rec.BytesFreed.fetch_add(n, std::memory_order_relaxed);
  rec.BlocksFreed.fetch_add(1, std::memory_order_relaxed);
}

void* CountedAlloc(MEMSTAT& rec, std::size_t n) {
  // malloc(0) may return null; a zero-byte block is still a block.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // Counted only after malloc succeeded, so a throw leaves the record as it was; n is the size
  // asked for, 0 included.
  CntGet(rec, n);
  return p;
}

// Passing null still counts a freed block and would unbalance the record.
void CountedFree(MEMSTAT& rec, void* p, std::size_t n) {
  std::free(p);
  CntFree(rec, n);
}

void StatIORead(std::uint64_t ns, std::uint64_t n) {
  IoStat.ReadNs.fetch_add(ns, std::memory_order_relaxed);
  IoStat.ReadBytes.fetch_add(n, std::memory_order_relaxed);
  IoStat.Reads.fetch_add(1, std::memory_order_relaxed);
}

void StatIOWrite(std::uint64_t ns, std::uint64_t n) {
  IoStat.WriteNs.fetch_add(ns, std::memory_order_relaxed);
  IoStat.WriteBytes.fetch_add(n, std::memory_order_relaxed);
  IoStat.Writes.fetch_add(1, std::memory_order_relaxed);
}

void MoveMem(const void* source, void* target, std::size_t n) {
  // Skips a zero length because memmove must not be given null pointers, even for no bytes.
  if (n) std::memmove(target, source, n);
}

void FillMem(void* target, std::size_t n, std::uint8_t value) {
  if (n) std::memset(target, value, n);
}

std::string DupStr(const std::string& s) { return std::string(s.data(), s.size()); }

// Only the low four bits count: 26 gives 'A', as 10 does.
char HexDig(unsigned d) { return "0123456789ABCDEF"[d & 15]; }
