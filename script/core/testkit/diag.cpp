// Diagnostics recorder (see diag.h).
#include "script/core/testkit/diag.h"

TWyxDiag::TWyxDiag(std::uint32_t start) : prev_(SetWyxSink(this)), count_(LogWyxCount()) { SetLogWyxCount(start); }

TWyxDiag::~TWyxDiag() {
  SetWyxSink(prev_);
  SetLogWyxCount(count_);
}

void TWyxDiag::Line(std::string_view text) { lines.emplace_back(text); }

void TWyxDiag::Box(WyxBox kind, std::string_view text, std::string_view caption) {
  boxes.push_back({kind, std::string(text), std::string(caption)});
}

void TWyxDiag::Clear() {
  lines.clear();
  boxes.clear();
}
