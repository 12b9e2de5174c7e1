// Diagnostics recorder (see diag.h).
#include "script/core/testkit/diag.h"

// Installs itself as the log sink and a recorder as the message-box provider, then puts the former
// sink and line count back when destroyed.
TWyxDiag::TWyxDiag(std::uint32_t start) : prev_(SetWyxSink(this)), count_(LogWyxCount()) {
  SetLogWyxCount(start);
  Clear();
}

TWyxDiag::~TWyxDiag() {
  SetWyxSink(prev_);
  SetLogWyxCount(count_);
  SetMesBoxProvider(nullptr);
}

void TWyxDiag::Line(std::string_view text) { lines.emplace_back(text); }

std::vector<WyxBoxRec> TWyxDiag::Boxes() const {
  std::vector<WyxBoxRec> out;
  for (const RecordingBoxes::Box& b : boxes_->Boxes()) {
    const std::uint32_t icon = b.style & MB_ICONMASK;
    const WyxBox kind = icon == MB_ICONINFORMATION ? WyxBox::Info
                        : icon == MB_ICONWARNING   ? WyxBox::Warn
                        : icon == MB_ICONERROR     ? WyxBox::Error
                                                   : WyxBox::Other;
    // A box with other buttons than OK, or with an owner, becomes Other whatever its icon: an
    // error icon with Yes and No is not Error.
    out.push_back({(b.style & MB_BUTTONMASK) == MB_OK && b.owner == 0 ? kind : WyxBox::Other, b.text, b.caption});
  }
  return out;
}

void TWyxDiag::Clear() {
  lines.clear();
  // A fresh recorder drops the boxes so far, so it must also be installed as the provider.
  boxes_ = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes_);
}
