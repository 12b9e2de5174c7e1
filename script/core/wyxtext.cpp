// Text routines of the script core (see wyxtext.h).
#include "script/core/wyxtext.h"

#include <charconv>

std::string WyxUpStr(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = WyxUpChar(c);
  return r;
}

std::string WyxIntW(int width, std::int64_t n) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  std::string digits(buf, end);
  const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
  if (digits.size() >= w) return digits;
  if (width > 0) return std::string(w - digits.size(), ' ') + digits;
  const bool neg = n < 0;
  // Zeros go between sign and digits: width -5 and -42 give "-0042".
  return (neg ? "-" : "") + std::string(w - digits.size(), '0') + digits.substr(neg ? 1 : 0);
}
