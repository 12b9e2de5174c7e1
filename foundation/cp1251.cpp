// Conversions between 1251 bytes and UTF-8 at the system's boundaries.
#include "foundation/cp1251.h"

namespace cp1251 {

namespace {

// Reverse table built once: code point -> byte for the upper half.
struct Reverse {
  char32_t cp[128];
  unsigned char byte[128];
  Reverse() {
    for (int i = 0; i < 128; ++i) { cp[i] = kHigh[i]; byte[i] = static_cast<unsigned char>(0x80 + i); }
    // Sort by code point for binary search.
    for (int i = 1; i < 128; ++i)
      for (int j = i; j > 0 && cp[j - 1] > cp[j]; --j) {
        std::swap(cp[j - 1], cp[j]);
        std::swap(byte[j - 1], byte[j]);
      }
  }
  int Find(char32_t c) const {
    const char32_t* p = std::lower_bound(cp, cp + 128, c);
    return (p != cp + 128 && *p == c) ? byte[p - cp] : -1;
  }
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

int ByteOf(char32_t c) {
  static const Reverse reverse;
  return c < 0x80 ? static_cast<int>(c) : reverse.Find(c);
}

std::string Utf8To1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const int b = ByteOf(NextCodePoint(utf8, i));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, b < 0x80 ? b : kHigh[b - 0x80]);
  }
  return out;
}

}  // namespace cp1251
