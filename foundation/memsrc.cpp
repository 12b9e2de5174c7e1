// Memory sources of the containers.
#include "foundation/memsrc.h"

#include <cstring>

void* MemGet(const TMemSrc& src, std::size_t n) { return CountedAlloc(*src.Rec, n); }

void MemFree(const TMemSrc& src, void* p, std::size_t n) { CountedFree(*src.Rec, p, n); }

void WipeMem(void* p, std::size_t n) {
  if (n) explicit_bzero(p, n);
}
