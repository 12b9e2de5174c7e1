// A cursor's record frame on the server: positions, moves and the frame block.
#include "server/frame.h"

#include <algorithm>
#include <limits>

#include "foundation/lebytes.h"

namespace {

constexpr std::size_t kStateSize = 24;

std::int32_t AtLeastOne(std::int64_t v) { return static_cast<std::int32_t>(std::max<std::int64_t>(1, v)); }

}  // namespace

bool TSrvFrame::Init(std::int32_t qal, std::int32_t dz, std::size_t maxBytes) {
  if (qal < 1 || dz < 0 || 16 + 2 * static_cast<std::uint64_t>(qal) * static_cast<std::uint64_t>(dz) > maxBytes)
    return false;
  qal_ = qal;
  dz_ = dz;
  ron_ = 1;
  qnt_ = dfu_ = 0;
  return true;
}

void TSrvFrame::MoveTo(std::int32_t first) {
  dfu_ = ron_ - first;
  ron_ = first;
}

void TSrvFrame::Fill(std::int32_t n) { MoveTo(n >= 1 ? n : ron_); }

std::int64_t TSrvFrame::StepRows(FRACUC step) const {
  switch (step) {
    case frcuBOT: return std::numeric_limits<std::int64_t>::max();
    case frcuARU: return std::int64_t{ron_} + qal_;  // is there a row after the frame?
    case frcuPGU: return std::int64_t{ron_} + 2 * std::int64_t{qal_} - 2;  // a whole frame after this one's last row?
    default: return 0;
  }
}

bool TSrvFrame::Move(FRACUC step, std::int64_t count) {
  const std::int64_t lastFirst = count - qal_ + 1;  // first row of a frame that ends at the last record
  switch (step) {
    case frcuNIL: MoveTo(ron_); return true;
    case frcuTOP: MoveTo(1); return true;
    case frcuBOT: MoveTo(AtLeastOne(lastFirst)); return true;
    case frcuARD: MoveTo(AtLeastOne(ron_ - 1)); return true;
    case frcuARU: MoveTo(lastFirst < ron_ + 1 ? ron_ : ron_ + 1); return true;
    case frcuPGD: MoveTo(AtLeastOne(ron_ - qal_ + 1)); return true;
    case frcuPGU: {
      const std::int32_t old = ron_;
      std::int64_t to = old + qal_ - 1;
      if (lastFirst < to) to = lastFirst;
      ron_ = AtLeastOne(to);
      // The rows of the new frame that the old one already held, less one.
      dfu_ = std::max<std::int32_t>(0, old + qal_ - ron_ - 1);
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
  for (std::int32_t r = 0; r < qnt_; ++r) read(ron_ + r, data + static_cast<std::size_t>(r) * dz);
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

bool TSrvFrame::Restore(const std::string& state, std::int64_t& position, std::size_t maxBytes) {
  if (state.size() != kStateSize) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(state.data());
  const std::int32_t ron = GetI32(p), qal = GetI32(p + 4), qnt = GetI32(p + 8), dz = GetI32(p + 12);
  const std::int64_t pos = GetI64(p + 16);
  if (ron < 1 || qnt < 0 || qnt > qal || pos < 0 || !Init(qal, dz, maxBytes)) return false;
  ron_ = ron;
  qnt_ = qnt;
  position = pos;
  return true;
}
