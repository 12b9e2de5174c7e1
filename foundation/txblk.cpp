// The request text buffer: blocks from the counted allocator, linked both ways.
#include "foundation/txblk.h"

#include <algorithm>
#include <cstring>

#include "foundation/qbject.h"

namespace {

MEMSTAT MemTxBlk;

constexpr std::int32_t kHeader = 8;  // the block header the payload is counted without

}  // namespace

// Block header: links to the older and the newer block; the text follows.
struct TXBLKHDR {
  TXBLKHDR* prev;
  TXBLKHDR* next;
  // The text starts right behind the two links, in the same allocation.
  char* Text() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

void Empty(TXBLK& b) {
  b.first = b.last = nullptr;
  b.cur = nullptr;
  // An empty buffer looks like a full block, so the first byte added takes the ordinary path that
  // links a new block.
  b.used = b.payload;
  b.count = 0;
}

// Counts the real size of the links, so with 8-byte pointers a block size of 512 allocates 504 +
// 16 = 520 bytes.
std::size_t BlockBytes(const TXBLK& b) { return sizeof(TXBLKHDR) + static_cast<std::size_t>(b.payload); }

void FreeBlocks(TXBLK& b) {
  for (TXBLKHDR* p = b.first; p;) {
    // Read before the block is freed, as the link lies inside it.
    TXBLKHDR* next = p->next;
    CountedFree(MemTxBlk, p, BlockBytes(b));
    p = next;
  }
}

}  // namespace

bool InitTxBlk(TXBLK& b, std::int32_t blockSize) {
  // Drops the old pointers without freeing them, so a buffer that holds blocks needs DoneTxBlk
  // first.
  b = TXBLK{};
  if (blockSize <= kHeader) {
    Empty(b);
    return false;
  }
  b.bsize = blockSize;
  b.payload = blockSize - kHeader;
  Empty(b);
  return true;
}

bool AddTxBlk(TXBLK& b, std::string_view text) {
  if (b.payload <= 0) return false;
  // Fills the newest block, then links another until the rest fits. With a payload of 504, 1009
  // bytes go in as 504, 504 and 1. A text that exactly fills a block opens no new one.
  while (b.used + static_cast<std::int64_t>(text.size()) > b.payload) {
    const std::size_t room = static_cast<std::size_t>(b.payload - b.used);
    if (room) {
      std::memcpy(b.cur + b.used, text.data(), room);
      text.remove_prefix(room);
    }
    auto* blk = static_cast<TXBLKHDR*>(CountedAlloc(MemTxBlk, BlockBytes(b)));
    blk->prev = b.last;
    blk->next = nullptr;
    (b.last ? b.last->next : b.first) = blk;
    b.last = blk;
    b.cur = blk->Text();
    b.used = 0;
    ++b.count;
  }
  // An empty text may arrive before there is a block, while cur is null.
  if (!text.empty()) std::memcpy(b.cur + b.used, text.data(), text.size());
  b.used += static_cast<std::int32_t>(text.size());
  return true;
}

// Every block but the newest is full: 3 blocks with 1 byte used in the last give 2 * 504 + 1 =
// 1009.
std::int32_t LenTxBlk(const TXBLK& b) { return b.count ? (b.count - 1) * b.payload + b.used : 0; }

// The caller provides room for LenTxBlk bytes from dest + pos.
void CopyTxBlk(TXBLK& b, void* dest, std::int32_t& pos) {
  char* out = static_cast<char*>(dest);
  for (TXBLKHDR* p = b.first; p; p = p->next) {
    const std::int32_t n = p == b.last ? b.used : b.payload;
    std::memcpy(out + pos, p->Text(), static_cast<std::size_t>(n));
    pos += n;
  }
  FreeBlocks(b);
  Empty(b);
}

void DoneTxBlk(TXBLK& b) {
  FreeBlocks(b);
  Empty(b);
}
