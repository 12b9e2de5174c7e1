// Short pooled strings of the script language and the few text routines the
// script core needs: the system's upper-case fold and zero-padded decimals.
//
// A pooled string (PSTR) is the address of a length byte followed by that many
// bytes, stored in one of a module's string pools; nil means "no name". Module
// text is outside input and may hold NUL bytes, so pooled strings and module text
// are always handled with their lengths (PView), never as C strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using PSTR = const std::uint8_t*;

inline std::string_view PView(PSTR s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}

// The system's fold: Latin a..z, and the lower-case Cyrillic of DOS code page 866
// (0xA0..0xAF to 0x80..0x8F, 0xE0..0xEF to 0x90..0x9F). It is applied to 1251 text
// unchanged, so 1251 Cyrillic names are in effect case-sensitive.
inline char WyxUpChar(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  if (b >= 0xA0 && b <= 0xAF) return static_cast<char>(b - 0x20);
  if (b >= 0xE0 && b <= 0xEF) return static_cast<char>(b - 0x50);
  return c;
}

std::string WyxUpStr(std::string_view s);

// Decimal text of n; a negative width pads with zeros on the left to its absolute
// value, a positive one with blanks; never cut.
std::string WyxIntW(int width, std::int64_t n);
