// Storage kinds, node blocks and string pools of the script language.
#include "script/core/storage.h"

#include <cstdlib>
#include <cstring>
#include <new>

MEMSTAT MemWyxLst, MemWyxTxt, MemWyxClp, MemWyxFre, MemWyxBop;

namespace {

void* Zeroed(std::size_t n) {
  void* p = std::calloc(1, n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* TakeCounted(MEMSTAT& rec, std::size_t n) {
  void* p = Zeroed(n);
  CntGet(rec, n);
  return p;
}

void GiveCounted(MEMSTAT& rec, void* p, std::size_t n) {
  std::free(p);
  CntFree(rec, n);
}

}  // namespace

void* GetMemLst(std::size_t n) { return TakeCounted(MemWyxLst, n); }
void FreeMemLst(void* p, std::size_t n) { GiveCounted(MemWyxLst, p, n); }
void* GetMemTxt(std::size_t n) { return TakeCounted(MemWyxTxt, n); }
void FreeMemTxt(void* p, std::size_t n) { GiveCounted(MemWyxTxt, p, n); }
void* GetMemClp(std::size_t n) { return TakeCounted(MemWyxClp, n); }
void FreeMemClp(void* p, std::size_t n) { GiveCounted(MemWyxClp, p, n); }
void* GetMemFre(std::size_t n) { return TakeCounted(MemWyxFre, n); }
void FreeMemFre(void* p, std::size_t n) { GiveCounted(MemWyxFre, p, n); }
void* GetMemBop(std::size_t n) { return TakeCounted(MemWyxBop, n); }
void FreeMemBop(void* p, std::size_t n) { GiveCounted(MemWyxBop, p, n); }
void* GetMemTex(std::size_t n) { return Zeroed(n); }
void FreeMemTex(void* p, std::size_t) { std::free(p); }
void* GetMemMac(std::size_t n) { return Zeroed(n); }
void FreeMemMac(void* p, std::size_t) { std::free(p); }

namespace {

// Node blocks of released modules, kept per thread for the next module: a
// window's settings are loaded into a fresh module each time, and giving the
// blocks back to the heap made it shrink and grow again on every load (page
// faults and zero-filling of fresh pages cost more than the parse itself).
class BlockCache {
 public:
  static constexpr int kKeep = 16;
  ~BlockCache() {
    while (QYBSD* b = Take()) std::free(b);
  }
  QYBSD* Take() {
    if (!top_) return nullptr;
    QYBSD* b = top_;
    top_ = b->prv;
    --count_;
    return b;
  }
  bool Keep(QYBSD* b) {
    if (count_ >= kKeep) return false;
    b->prv = top_;
    top_ = b;
    ++count_;
    return true;
  }

 private:
  QYBSD* top_ = nullptr;
  int count_ = 0;
};
thread_local BlockCache g_blocks;

}  // namespace

QYBSD* GetNodeBlock(QYBSD* prv) {
  QYBSD* b = g_blocks.Take();
  if (b) std::memset(b, 0, sizeof(QYBSD));
  else b = static_cast<QYBSD*>(Zeroed(sizeof(QYBSD)));
  b->prv = prv;
  return b;
}

void FreeNodeBlocks(QYBSD* newest) {
  while (newest) {
    QYBSD* prv = newest->prv;
    if (!g_blocks.Keep(newest)) std::free(newest);
    newest = prv;
  }
}

PSTR PoolText(QYBSL& pool, const void* buf, std::int32_t n) {
  if (n <= 0 || n >= 256) return nullptr;
  if (!pool.bst || pool.pnb + n + 1 > kPoolPayload) {
    auto* b = static_cast<QYBST*>(Zeroed(sizeof(QYBST)));
    b->prv = pool.bst;
    pool.bst = b;
    pool.pnb = 0;
  }
  std::uint8_t* s = pool.bst->str + pool.pnb;
  s[0] = static_cast<std::uint8_t>(n);
  std::memcpy(s + 1, buf, static_cast<std::size_t>(n));
  pool.pnb += n + 1;
  return s;
}

std::int32_t FreePool(QYBSL& pool) {
  std::int32_t count = 0;
  while (pool.bst) {
    QYBST* prv = pool.bst->prv;
    std::free(pool.bst);
    pool.bst = prv;
    ++count;
  }
  pool.pnb = 0;
  return count;
}

std::int32_t PoolBlocks(const QYBSL& pool) {
  std::int32_t count = 0;
  for (const QYBST* b = pool.bst; b; b = b->prv) ++count;
  return count;
}
