// A cursor's record frame on the server: positions, moves and the frame block.
#include "server/frame.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "dbclient/wire/protocol.h"
#include "foundation/lebytes.h"

namespace {

constexpr std::size_t kStateSize = 24;

}  // namespace

bool TSrvFrame::Init(std::int32_t qal, std::int32_t dz, std::size_t maxBytes) {
  const std::uint64_t most = std::min<std::uint64_t>(maxBytes, INT32_MAX);
  if (qal < 1 || dz < 0 || 16 + 2 * static_cast<std::uint64_t>(qal) * static_cast<std::uint64_t>(dz) > most)
    return false;
  qal_ = qal;
  dz_ = dz;
  ron_ = 1;
  qnt_ = dfu_ = 0;
  Check();
  return true;
}

void TSrvFrame::Check() const {
  // A frame of no rows is one never made; a made one's block says its size in 32 bits.
  assert(qal_ >= 1 || (qal_ == 0 && dz_ == 0 && ron_ == 1 && qnt_ == 0));
  assert(dz_ >= 0 && 16 + 2 * static_cast<std::int64_t>(qal_) * dz_ <= INT32_MAX);
  // The frame lies within the rows a cursor can count, and holds no more rows than it has.
  assert(ron_ >= 1 && std::int64_t{ron_} + qal_ - 1 <= kMaxFrameRow);
  assert(qnt_ >= 0 && qnt_ <= qal_);
}

void TSrvFrame::MoveTo(std::int64_t first) {
  dfu_ = static_cast<std::int32_t>(ron_ - first);
  ron_ = static_cast<std::int32_t>(first);
  Check();
}

bool TSrvFrame::Fill(std::int32_t n) {
  if (n < 1) return MoveTo(ron_), true;
  if (std::int64_t{n} + qal_ - 1 > kMaxFrameRow) return false;
  MoveTo(n);
  return true;
}

std::int64_t TSrvFrame::StepRows(FRACUC step) const {
  switch (step) {
    case frcuBOT: return std::numeric_limits<std::int64_t>::max();
    case frcuARU: return std::int64_t{ron_} + qal_;  // is there a row after the frame?
    case frcuPGU: return std::int64_t{ron_} + 2 * std::int64_t{qal_} - 2;  // a whole frame after this one's last row?
    default: return 0;
  }
}

bool TSrvFrame::Move(FRACUC step, std::int64_t count) {
  if (step == frcuNIL) return MoveTo(ron_), true;
  std::int64_t first = 0;
  if (!FrameStepFirst(step, ron_, qal_, count, first)) return false;
  if (step != frcuPGU) return MoveTo(first), true;
  // A page on: dfu counts the rows of the new frame that the old one already held, less one.
  const std::int64_t held = std::max<std::int64_t>(0, std::int64_t{ron_} + qal_ - first - 1);
  ron_ = static_cast<std::int32_t>(first);
  dfu_ = static_cast<std::int32_t>(held);
  Check();
  return true;
}

void TSrvFrame::Hold(std::int64_t count) {
  const std::int64_t left = std::max<std::int64_t>(0, count - ron_ + 1);
  qnt_ = static_cast<std::int32_t>(std::min<std::int64_t>(qal_, left));
  Check();
}

void TSrvFrame::Walk(const RowAt& row, const Put& put) const {
  static const unsigned char kZeros[64 << 10] = {};
  unsigned char head[kFrameHead];
  PutI32(head, qnt_);
  PutI32(head + 4, dfu_);
  PutI32(head + 8, dz_);
  PutI32(head + 12, ron_);
  put(head, sizeof head);
  // Rows that lie one after another go as one piece.
  const auto dz = static_cast<std::size_t>(dz_);
  const unsigned char* run = nullptr;
  std::size_t len = 0;
  for (std::int32_t r = 0; r < qnt_; ++r) {
    const unsigned char* p = row(std::int64_t{ron_} + r);
    if (run && p == run + len) {
      len += dz;
      continue;
    }
    if (len) put(run, len);
    run = p, len = dz;
  }
  if (len) put(run, len);
  for (std::size_t left = static_cast<std::size_t>(qal_ - qnt_) * dz, n; left > 0; left -= n)
    put(kZeros, n = std::min(left, sizeof kZeros));
}

std::string TSrvFrame::Save(std::int64_t position) const {
  std::string s(kStateSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  PutI32(p, ron_);
  PutI32(p + 4, qal_);
  PutI32(p + 8, qnt_);
  PutI32(p + 12, dz_);
  PutI64(p + 16, position);
  return s;
}

bool TSrvFrame::Restore(const std::string& state, std::int32_t dz, std::size_t maxBytes, std::int64_t& position) {
  if (state.size() != kStateSize) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(state.data());
  const std::int32_t ron = GetI32(p), qal = GetI32(p + 4), qnt = GetI32(p + 8), sdz = GetI32(p + 12);
  const std::int64_t pos = GetI64(p + 16);
  TSrvFrame f;
  if (sdz != dz || !f.Init(qal, dz, maxBytes) || ron < 1 || std::int64_t{ron} + qal - 1 > kMaxFrameRow || qnt < 0 ||
      qnt > qal || pos < 0 || pos > kMaxFrameRow)
    return false;
  f.ron_ = ron;
  f.qnt_ = qnt;
  *this = f;
  position = pos;
  Check();
  return true;
}
