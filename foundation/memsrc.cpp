// Memory sources of the containers.
#include "foundation/memsrc.h"

#include <cstring>
#include <new>

void* MemGet(const TMemSrc& src, std::size_t n) {
  if (!src.Heap) return CountedAlloc(*src.Rec, n);
  void* p = KHeapAlloc(src.Heap, static_cast<std::int64_t>(n));
  if (!p) throw std::bad_alloc();
  return p;
}

// n must be the size given to MemGet: the counted path needs it, the private heap ignores it.
void MemFree(const TMemSrc& src, void* p, std::size_t n) {
  if (src.Heap) KHeapFree(src.Heap, p);
  else CountedFree(*src.Rec, p, n);
}

void WipeMem(void* p, std::size_t n) {
  // With n zero, p may be null.
  if (n) explicit_bzero(p, n);
}
