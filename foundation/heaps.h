// Private heaps: groups of blocks that are given back all at once when their
// heap is destroyed, and the four standard heaps of the framework.
//
//   HHEAP h = KHeapCreate(100000, true);
//   void* p = KHeapAlloc(h, 48);  ...  KHeapFree(h, p);   // p becomes null
//   KHeapDestroy(h);                                       // frees what is left
// A heap is a handle of the process-wide table (handles.h), so freeing into a
// heap already destroyed finds no heap and does nothing. Every block is counted
// on MemHeapBlocks. When no block can be had: a heap made with raise throws
// std::bad_alloc; one made without shows the error box and throws
// std::runtime_error("KHeapAlloc"). A size below 0 or above 2 GiB never
// reaches the allocator; it counts as no block.
#pragma once

#include <cstdint>

using HHEAP = std::uint32_t;  // The handle of a private heap; 0 for the general allocator.
// The largest block a heap gives: 2 GiB.
inline constexpr std::int64_t kHeapBlockMax = std::int64_t{1} << 31;

HHEAP KHeapCreate(std::uint32_t initialSize, bool raise);
HHEAP KHeapCreate1M();
bool KHeapDestroy(HHEAP heap);
void* KHeapAlloc(HHEAP heap, std::int64_t size);
// False (and nothing freed) for a null block or a heap that no longer exists.
bool KHeapFree(HHEAP heap, void*& block);

// The standard heaps, made by the application runner at start.
extern HHEAP HeapData, HeapJes, HeapSpare, HeapHDL;
void InitHeapData();
void InitHeapJes();
void InitHeapSpare();
void InitHeapHDL();
void DoneHeapData();
void DoneHeapJes();
void DoneHeapSpare();
void DoneHeapHDL();
