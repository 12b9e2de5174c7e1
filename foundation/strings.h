// Comparison, trimming and case folding of the system's single-byte text.
//
// Short strings are ShortStr (at most 255 bytes), long strings std::string; both
// hold code page 1251 bytes. The system folds case its own way, on fixed byte
// ranges (Latin a-z and the Cyrillic letters of DOS code page 866), never through
// the C locale, so that name tables, keywords and parameter names compare alike
// on every machine:
//
//   if (SameKWS(word, "BEGIN")) ...          // kw is given folded
//   int c = CmpSSI(a, b);                    // -1, 0, 1 with both sides folded
//
// A `pstrng` is a short string in a block of exactly its length plus one byte
// (the length byte first), taken from the counted allocator's MemPstr record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/shortstr.h"

// Folds one byte: a-z to A-Z, 0xA0-0xAF to 0x80-0x8F, 0xE0-0xEF to 0x90-0x9F.
constexpr char UpChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  if (b >= 0xA0 && b <= 0xAF) return static_cast<char>(b - 0x20);
  if (b >= 0xE0 && b <= 0xEF) return static_cast<char>(b - 0x50);
  return c;
}

ShortStr UpStrS(std::string_view s);
std::string UpStr(std::string_view s);
void UpStrSP(ShortStr& s);

// Byte order over the common length, then the shorter first: -1, 0 or 1.
int CmpSS(std::string_view a, std::string_view b);
// As CmpSS with b folded; a is taken as already folded.
int CmpSSU(std::string_view a, std::string_view b);
// As CmpSS with both sides folded.
int CmpSSI(std::string_view a, std::string_view b);

// True when the n bytes of buf, folded, equal kw (given folded).
bool SameKW(const char* buf, std::size_t n, std::string_view kw);
bool SameKWS(std::string_view s, std::string_view kw);
bool SameBuf(const void* a, std::size_t na, const void* b, std::size_t nb);
bool SameBufI(const void* a, std::size_t na, const void* b, std::size_t nb);

// s without prefix when s begins with it (exact case), else s.
std::string CutPrefix(std::string_view s, std::string_view prefix);
// The n bytes of buf; empty for a null buf or n 0.
std::string BufToStr(const void* buf, std::size_t n);
// The first min(n, 255) bytes of buf.
void BufToShort(ShortStr& s, const void* buf, std::size_t n);

// Only the blank (32) is trimmed; tabs stay.
ShortStr TrimRS(std::string_view s);
ShortStr TrimS(std::string_view s);
std::string TrimA(std::string_view s);
// The view without leading and trailing blanks (shared by the trims and
// parsers), or without the leading and trailing bytes of set.
std::string_view TrimView(std::string_view s, std::string_view set = " ");

// Line n (from 1) of a text whose lines end with CR (13) or the byte 1; line
// feeds are dropped and the line is cut at 255. Reading stops at the end of the
// text, so a text with fewer lines gives what it holds (an empty line past it).
ShortStr GetLineN(std::string_view text, int n);

// pstrng: the length byte, then the bytes; nullptr is the empty string.
using pstrng = std::uint8_t*;
void NewPstrng(pstrng& p, std::string_view s);
void FreePstrng(pstrng& p);
void SetPstrng(pstrng& p, std::string_view s);
std::string_view PstrView(const std::uint8_t* p);
