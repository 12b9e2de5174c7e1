// Storage kinds, node blocks and string pools of the script language.
#include "script/core/storage.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/shortstr.h"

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

// Node blocks come from regions of 2 MB, aligned so that the kernel may back a
// region with one huge page: a large text's nodes then fault once per region
// instead of once per 4 KB page, and each such fault costs as much as a few
// small ones here. The region's first block slot holds its head; a region goes
// back to the system when its last block does and no thread carves from it.
constexpr std::size_t kRegionSize = std::size_t{2} << 20;
constexpr int kRegionBlocks = static_cast<int>(kRegionSize / kNodeBlockSize) - 1;

// A region of node blocks and the count of its blocks in use.
struct Region {
  std::atomic<int> live;  // blocks out, and one while a thread carves from it
};

Region* RegionOf(QYBSD* b) {
  return reinterpret_cast<Region*>(reinterpret_cast<std::uintptr_t>(b) & ~(kRegionSize - 1));
}

void Drop(Region* r) {
  if (r->live.fetch_sub(1) == 1) munmap(r, kRegionSize);
}

Region* NewRegion() {
  // Twice the size, then the aligned middle kept.
  void* p = mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (at + kRegionSize - 1) & ~(kRegionSize - 1);
  if (start > at) munmap(p, start - at);
  if (start + kRegionSize < at + 2 * kRegionSize) munmap(reinterpret_cast<void*>(start + kRegionSize), at + kRegionSize - start);
  madvise(reinterpret_cast<void*>(start), kRegionSize, MADV_HUGEPAGE);
  return new (reinterpret_cast<void*>(start)) Region{{1}};
}

// The region a thread carves fresh blocks from.
class Carver {
 public:
  ~Carver() {
    if (region_) Drop(region_);
  }
  QYBSD* Take() {
    if (!region_ || next_ == kRegionBlocks) {
      Region* r = NewRegion();
      if (region_) Drop(region_);
      region_ = r;
      next_ = 0;
    }
    region_->live.fetch_add(1);
    return reinterpret_cast<QYBSD*>(reinterpret_cast<std::uint8_t*>(region_) + kNodeBlockSize * ++next_);
  }

 private:
  Region* region_ = nullptr;
  int next_ = 0;
};
thread_local Carver g_carver;

// Node blocks of released modules, kept per thread for the next module: a
// window's settings are loaded into a fresh module each time, and taking
// fresh blocks on every load costs page faults that are dearer than the parse.
class BlockCache {
 public:
  static constexpr int kKeep = 16;
  ~BlockCache() {
    while (QYBSD* b = Take()) Drop(RegionOf(b));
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
  if (!b) b = g_carver.Take();
  b->prv = prv;
  return b;
}

void FreeNodeBlock(QYBSD* b) {
  if (!g_blocks.Keep(b)) Drop(RegionOf(b));
}

void FreeNodeBlocks(QYBSD* newest) {
  while (newest) {
    QYBSD* prv = newest->prv;
    FreeNodeBlock(newest);
    newest = prv;
  }
}

QYBST* GetPoolBlock(QYBST* prv) {
  auto* b = static_cast<QYBST*>(Zeroed(sizeof(QYBST)));
  b->prv = prv;
  return b;
}

void FreePoolBlock(QYBST* b) { std::free(b); }

PSTR PoolText(QYBSL& pool, const void* buf, std::int32_t n) {
  if (n <= 0 || n > static_cast<std::int32_t>(ShortStr::kMax)) return nullptr;
  if (!pool.bst || pool.pnb + n + 1 > kPoolPayload) {
    pool.bst = GetPoolBlock(pool.bst);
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
    FreePoolBlock(pool.bst);
    pool.bst = prv;
    ++count;
  }
  pool.pnb = 0;
  return count;
}

PSTR PoolStr(QYBSL& pool, std::string_view s) {
  return PoolText(pool, s.data(), static_cast<std::int32_t>(std::min(s.size(), ShortStr::kMax + 1)));
}

std::int32_t PoolBlocks(const QYBSL& pool) {
  std::int32_t count = 0;
  for (const QYBST* b = pool.bst; b; b = b->prv) ++count;
  return count;
}
