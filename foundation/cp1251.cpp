// Conversions between 1251 bytes and UTF-8 at the system's boundaries.
#include "foundation/cp1251.h"

namespace cp1251 {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Я, U+042F, becomes 0xC0 | 0x10 = 0xD0, then 0x80 | 0x2F = 0xAF.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8To1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The header has no increment because NextCodePoint moves i on by at least one byte, even for
  // malformed input.
  for (std::size_t i = 0; i < utf8.size();) {
    const int b = FromUnicode(NextCodePoint(utf8, i));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  // Two bytes suit Cyrillic letters; a character such as € takes three, and the string then grows
  // as needed.
  out.reserve(text.size() * 2);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, b < 0x80 ? b : kHigh[b - 0x80]);
  }
  return out;
}

}  // namespace cp1251
