// Code page 1251, the system's one text encoding.
//
// Text inside the system is single-byte 1251 in std::string. Russian literals are
// written in UTF-8 in the source and turned into 1251 bytes at compile time with
// the `_w` literal:  std::string caption = "Ошибка"_w;
// At the boundaries (Qt, file names, a terminal) Cp1251ToUtf8 and Utf8To1251 convert.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code point of each byte 0x80..0xFF. 0x98 has no letter; it maps to
// U+0098 so that every byte survives a round trip through UTF-8.
inline constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The 1251 byte of a code point, or -1 when the code page has none. The letters
// А..я lie in order at 0xC0..0xFF and with Ё and ё make most of any Russian text,
// so they are found without the search (which "..."_w repeats at run time
// wherever clang 14 leaves a literal to run time).
constexpr int FromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(c - 0x0410) + 0xC0;
  if (c == 0x0401) return 0xA8;
  if (c == 0x0451) return 0xB8;
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input gives 0xFFFD.
constexpr char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int more = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  char32_t c = b & (0x3F >> more);
  for (; more > 0; --more) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

// Appends the UTF-8 bytes of code point c (below 0x10000) to out.
void AppendUtf8(std::string& out, char32_t c);
// UTF-8 text to 1251 bytes; a character the code page lacks becomes '?'.
std::string Utf8To1251(std::string_view utf8);
// 1251 bytes to UTF-8.
std::string Cp1251ToUtf8(std::string_view text);

// A UTF-8 string literal usable as a template argument (tables of texts in static
// storage: kText<"...">).
template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

constexpr std::size_t CodePointCount(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++n) NextCodePoint(utf8, i);
  return n;
}

// The 1251 bytes of a literal, made at compile time: up to Cap bytes and a zero.
template <std::size_t Cap>
struct Literal {
  char bytes[Cap + 1]{};
  std::size_t size = 0;
  constexpr operator std::string_view() const { return {bytes, size}; }
  operator std::string() const { return {bytes, size}; }
  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr const char* c_str() const { return bytes; }
};

// clang 14 leaves immediate calls inside templates unevaluated (it emits a call
// to a function it never defines), so there the conversion is constexpr: still
// made at compile time wherever the result is a constant, and refused at compile
// time by every gcc build.
#if defined(__clang__) && __clang_major__ < 15
#define CP1251_EVAL constexpr
#else
#define CP1251_EVAL consteval
#endif

// Converts at compile time: a character outside the code page, or a text longer
// than Cap, is not a constant expression and so does not compile.
template <std::size_t Cap>
CP1251_EVAL Literal<Cap> Convert(std::string_view utf8) {
  Literal<Cap> out{};
  for (std::size_t i = 0; i < utf8.size();) {
    const int b = FromUnicode(NextCodePoint(utf8, i));
    if (b < 0) throw "character outside code page 1251";
    if (out.size == Cap) throw "literal too long";
    out.bytes[out.size++] = static_cast<char>(b);
  }
  return out;
}

// Exactly sized 1251 text of a literal in static storage, for tables of views.
template <Utf8Literal L>
inline constexpr auto kText = Convert<CodePointCount(L.view())>(L.view());

// Operators at namespace scope (found by argument lookup): clang 14 does not emit
// hidden friends of a class met only in compile-time evaluation.
template <std::size_t C>
std::string operator+(const std::string& a, const Literal<C>& b) { return a + std::string(b.view()); }
template <std::size_t C>
std::string operator+(const Literal<C>& a, const std::string& b) { return std::string(a.view()) + b; }
template <std::size_t C>
constexpr bool operator==(const Literal<C>& a, std::string_view b) { return a.view() == b; }
// Printed as its text (test failure messages print through this).
template <class Os, std::size_t C>
auto operator<<(Os& os, const Literal<C>& l) -> decltype(os << l.view()) { return os << l.view(); }

// The capacity of a "..."_w literal (1251 bytes).
inline constexpr std::size_t kLiteralCap = 511;

}  // namespace cp1251

// "Текст"_w: the 1251 bytes of a UTF-8 literal; a character outside the code page
// does not compile. The plain (pointer, length) form is used because clang 14
// crashes on a literal template with a class parameter inside brace-init lists.
CP1251_EVAL cp1251::Literal<cp1251::kLiteralCap> operator""_w(const char* s, std::size_t n) {
  return cp1251::Convert<cp1251::kLiteralCap>(std::string_view(s, n));
}
