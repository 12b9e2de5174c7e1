// Typed text fitted to 1251: any bytes as typed UTF-8, any length limit and
// caret. Every character the input decodes to either stays or is listed once
// as replaced or taken out, the limit and the caret hold, and the fitted text
// fits again unchanged.
// fuzz-deps: foundation
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "foundation/textfit.h"

namespace {

std::u32string Decode(std::string_view utf8) {
  std::u32string s;
  for (std::size_t i = 0; i < utf8.size();) s += cp1251::NextCodePoint(utf8, i);
  return s;
}

bool Once(const std::u32string& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list.find(list[i], i + 1) != std::u32string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 4096) return 0;
  const std::size_t maxLen = data[0] % 32;
  const std::size_t caret = data[1];
  const bool lookAlikes = data[2] & 1;
  const std::string_view typed(reinterpret_cast<const char*>(data + 3), size - 3);
  const TTextFit fit = FitTo1251(typed, maxLen, caret, lookAlikes);
  const std::u32string chars = Decode(typed);

  if (!Once(fit.replaced) || !Once(fit.removed)) std::abort();
  if (!lookAlikes && !fit.replaced.empty()) std::abort();
  for (char32_t c : chars) {
    const bool held = cp1251::FromUnicode(c) >= 0;
    const bool listed = fit.replaced.find(c) != std::u32string::npos || fit.removed.find(c) != std::u32string::npos;
    if (held == listed) std::abort();
  }
  if (!fit.Changed() && fit.text != cp1251::Utf8To1251(typed)) std::abort();
  if (fit.caret > fit.text.size()) std::abort();
  if (maxLen > 0 && fit.text.size() > std::max(maxLen, chars.size())) std::abort();

  const TTextFit again = FitTo1251(cp1251::Cp1251ToUtf8(fit.text), maxLen, fit.caret, lookAlikes);
  if (again.Changed() || again.text != fit.text || again.caret != fit.caret) std::abort();
  return 0;
}
