// A cursor's record frame on the server: positions, moves and the frame block.
#include "server/frame.h"

#include <algorithm>
#include <limits>

#include "foundation/lebytes.h"

namespace {

constexpr std::size_t kStateSize = 24;

std::int64_t AtLeastOne(std::int64_t v) { return std::max<std::int64_t>(1, v); }

}  // namespace

bool TSrvFrame::Init(std::int32_t qal, std::int32_t dz, std::size_t maxBytes) {
  const std::uint64_t most = std::min<std::uint64_t>(maxBytes, INT32_MAX);
  if (qal < 1 || dz < 0 || 16 + 2 * static_cast<std::uint64_t>(qal) * static_cast<std::uint64_t>(dz) > most)
    return false;
  qal_ = qal;
  dz_ = dz;
  ron_ = 1;
  qnt_ = dfu_ = 0;
  return true;
}

// Every caller keeps first within 1 .. kMaxFrameRow - qal_ + 1.
void TSrvFrame::MoveTo(std::int64_t first) {
  dfu_ = static_cast<std::int32_t>(ron_ - first);
  ron_ = static_cast<std::int32_t>(first);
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
  const std::int64_t ron = ron_, qal = qal_;
  // First row of a frame that ends at the last record, or at the last row a frame may hold.
  const std::int64_t lastFirst = std::min(count, kMaxFrameRow) - qal + 1;
  switch (step) {
    case frcuNIL: MoveTo(ron); return true;
    case frcuTOP: MoveTo(1); return true;
    case frcuBOT: MoveTo(AtLeastOne(lastFirst)); return true;
    case frcuARD: MoveTo(AtLeastOne(ron - 1)); return true;
    case frcuARU: MoveTo(lastFirst < ron + 1 ? ron : ron + 1); return true;
    case frcuPGD: MoveTo(AtLeastOne(ron - qal + 1)); return true;
    case frcuPGU: {
      ron_ = static_cast<std::int32_t>(AtLeastOne(std::min(ron + qal - 1, lastFirst)));
      // The rows of the new frame that the old one already held, less one.
      dfu_ = static_cast<std::int32_t>(std::max<std::int64_t>(0, ron + qal - ron_ - 1));
      return true;
    }
    default: return false;
  }
}

void TSrvFrame::Block(std::int64_t count, const RowReader& read, std::string& out) {
  const std::int64_t left = std::max<std::int64_t>(0, count - ron_ + 1);
  qnt_ = static_cast<std::int32_t>(std::min<std::int64_t>(qal_, left));
  out.resize(static_cast<std::size_t>(BlockSize()));
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  PutI32(p, qnt_);
  PutI32(p + 4, dfu_);
  PutI32(p + 8, dz_);
  PutI32(p + 12, ron_);
  const std::size_t dz = static_cast<std::size_t>(dz_), rows = static_cast<std::size_t>(qal_) * dz;
  unsigned char* data = p + 16;
  for (std::int32_t r = 0; r < qnt_; ++r) read(std::int64_t{ron_} + r, data + static_cast<std::size_t>(r) * dz);
  std::fill(data + static_cast<std::size_t>(qnt_) * dz, data + rows, 0);
  std::copy(data, data + rows, data + rows);  // the kern rows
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
  return true;
}
