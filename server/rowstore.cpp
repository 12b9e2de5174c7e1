// A cursor's rows: records in chunks that never move, kept values in one byte string.
#include "server/rowstore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/lebytes.h"

namespace {

constexpr std::size_t kFirstChunk = 16 << 10;
constexpr std::size_t kHugeChunk = 2 << 20;  // one huge page
constexpr std::size_t kSpareHuge = 32;       // huge chunks kept for the next large result

// Huge chunks that closed cursors gave back. A fresh huge page costs the
// kernel's zeroing of 2 MiB at its first touch, about a quarter of the
// server's time in a scan of a large cursor opened again and again; so up to
// kSpareHuge of them (64 MiB) stay with the process for the next cursor.
// Never destroyed: a cursor may give its chunks back while the process ends.
struct TSpareHuge {
  std::mutex mu;
  std::vector<void*> chunks;
};

TSpareHuge& SpareHuge() {
  static TSpareHuge& spare = *new TSpareHuge;
  return spare;
}

void GiveHugeChunk(void* p) {
  TSpareHuge& s = SpareHuge();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    if (s.chunks.size() < kSpareHuge) return s.chunks.push_back(p);
  }
  std::free(p);
}

void* SpareHugeChunk() {
  TSpareHuge& s = SpareHuge();
  std::lock_guard<std::mutex> lk(s.mu);
  if (s.chunks.empty()) return nullptr;
  void* p = s.chunks.back();
  s.chunks.pop_back();
  return p;
}

unsigned char* NewChunk(std::size_t bytes) {
  void* p = bytes == kHugeChunk ? std::aligned_alloc(kHugeChunk, kHugeChunk) : std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  if (bytes == kHugeChunk) madvise(p, kHugeChunk, MADV_HUGEPAGE);
  return static_cast<unsigned char*>(p);
}

unsigned char* TakeChunk(std::size_t bytes) {
  void* p = bytes == kHugeChunk ? SpareHugeChunk() : nullptr;
  return p ? static_cast<unsigned char*>(p) : NewChunk(bytes);
}

}  // namespace

void TRowStore::Reset(std::size_t recSize, std::size_t values) {
  rec_ = recSize;
  values_ = values;
  rows_ = 0;
  records_.clear();
  kept_.clear();
  if (cap_) cap_->Give(charged_);
  charged_ = 0;
}

bool TRowStore::Grow(std::vector<Chunk>& chunks, std::size_t n) {
  if (!chunks.empty() && chunks.back().size - chunks.back().used >= n) return true;
  std::size_t size = chunks.empty() ? kFirstChunk : std::min(2 * chunks.back().size, kHugeChunk);
  size = std::max(size, n);  // larger than a huge page: a chunk of its own
  if (cap_ && !cap_->TakeCount(size)) return false;
  charged_ += cap_ ? size : 0;
  chunks.push_back(Chunk{rows_, 0, size, {TakeChunk(size), size == kHugeChunk ? GiveHugeChunk : std::free}});
  return true;
}

unsigned char* TRowStore::Room(std::vector<Chunk>& chunks, std::size_t n) {
  Chunk& c = chunks.back();
  unsigned char* p = c.bytes.get() + c.used;
  c.used += n;
  return p;
}

unsigned char* TRowStore::Add(std::initializer_list<const TSqlValue*> values) {
  const auto text = [](const TSqlValue& v) { return v.kind == TSqlValue::Text || v.kind == TSqlValue::Blob; };
  const auto number = [](const TSqlValue& v) { return v.kind == TSqlValue::Int || v.kind == TSqlValue::Real; };
  std::size_t n = 0;
  for (const TSqlValue* v : values) n += 1 + (number(*v) ? 8 : 0) + (text(*v) ? 4 + v->s.size() : 0);
  const std::size_t recBytes = std::max<std::size_t>(rec_, 1);
  if (!Grow(kept_, n) || !Grow(records_, recBytes)) return nullptr;
  unsigned char* at = Room(kept_, n);  // a row's values stay in one chunk
  for (const TSqlValue* p : values) {
    const TSqlValue& v = *p;
    *at++ = static_cast<unsigned char>(v.kind);
    if (v.kind == TSqlValue::Int) PutI64(at, v.i);
    if (v.kind == TSqlValue::Real) std::memcpy(at, &v.r, 8);
    if (text(v)) {
      PutU32(at, static_cast<std::uint32_t>(v.s.size()));
      std::memcpy(at + 4, v.s.data(), v.s.size());
    }
    at += number(v) ? 8 : text(v) ? 4 + v.s.size() : 0;
  }
  unsigned char* rec = Room(records_, recBytes);
  std::memset(rec, 0, rec_);
  ++rows_;
  return rec;
}

const unsigned char* TRowStore::Record(std::int64_t n) const {
  auto c = std::upper_bound(records_.begin(), records_.end(), n,
                            [](std::int64_t r, const Chunk& k) { return r < k.first; });
  --c;
  return c->bytes.get() + static_cast<std::size_t>(n - c->first) * std::max<std::size_t>(rec_, 1);
}

bool TRowStore::TValues::Next() {
  while (chunk_ < s_.kept_.size() && at_ == s_.kept_[chunk_].used) ++chunk_, at_ = 0;
  if (chunk_ == s_.kept_.size()) return false;
  values_.resize(s_.values_);
  const unsigned char* p = s_.kept_[chunk_].bytes.get();
  for (TSqlValue& v : values_) {
    v.kind = static_cast<TSqlValue::Kind>(p[at_++]);
    v.i = 0;
    v.r = 0;
    v.s.clear();
    switch (v.kind) {
      case TSqlValue::Int: v.i = GetI64(p + at_); at_ += 8; break;
      case TSqlValue::Real: std::memcpy(&v.r, p + at_, 8); at_ += 8; break;
      case TSqlValue::Text:
      case TSqlValue::Blob: {
        const std::uint32_t n = GetU32(p + at_);
        v.s.assign(reinterpret_cast<const char*>(p + at_ + 4), n);
        at_ += 4 + n;
        break;
      }
      default: break;
    }
  }
  return true;
}
