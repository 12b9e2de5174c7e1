// Where a container takes its raw blocks.
//
// Lists, arrays and key trees get their memory source as a constructor argument,
// never from an overridden method, so that blocks taken while the container is
// still being constructed (the first block of an array or a key tree) already
// come from the right place:
//
//   TXList plain;                          // process heap, counted on MemEles
//   TKArray arr(8, 4);                     // process heap, counted on MemGeneral
//   THList onHeap(HeapHDL, HeapHDL);       // private heaps
//
// A source is a small value; copying it copies the reference, not the memory.
#pragma once

#include <cstddef>

#include "foundation/heaps.h"
#include "foundation/qbject.h"

// Where a list takes its memory: a heap and the counter of its blocks.
struct TMemSrc {
  MEMSTAT* Rec = &MemEles;  // process heap, blocks counted on this record
  HHEAP Heap = 0;           // a private heap instead, when not 0
};

inline constexpr TMemSrc ElesMem() { return TMemSrc{&MemEles, 0}; }
inline constexpr TMemSrc GeneralMem() { return TMemSrc{&MemGeneral, 0}; }
inline constexpr TMemSrc HeapMem(HHEAP heap) { return TMemSrc{nullptr, heap}; }

void* MemGet(const TMemSrc& src, std::size_t n);
void MemFree(const TMemSrc& src, void* p, std::size_t n);

// Zero-fills memory that is about to be released; the compiler may not drop it.
void WipeMem(void* p, std::size_t n);
