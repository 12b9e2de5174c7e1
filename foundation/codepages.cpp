// DOS 866 <-> Windows 1251 tables and UTF-16 to 1251.
#include "foundation/codepages.h"

#include <array>

#include "foundation/cp1251.h"

namespace {

using Table = std::array<unsigned char, 256>;  // A byte-to-byte conversion table.

// The identity, then the pairs (866, 1251) of the bytes that change.
constexpr Table MakeTable(bool dosToWin) {
  Table t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  // Stores one direction only: pair(0x80, 0xC0) sets t[0x80] to 0xC0 for 866 to 1251, and t[0xC0]
  // to 0x80 for the way back.
  auto pair = [&](int dos, int win) {
    if (dosToWin) t[dos] = static_cast<unsigned char>(win);
    else t[win] = static_cast<unsigned char>(dos);
  };
  // Two runs are needed because 866 puts other bytes, 0xB0..0xDF, between п (0xAF) and р (0xE0),
  // while in 1251 п (0xEF) and р (0xF0) are neighbours.
  for (int i = 0; i < 0x30; ++i) pair(0x80 + i, 0xC0 + i);  // А-Я, а-п
  for (int i = 0; i < 0x10; ++i) pair(0xE0 + i, 0xF0 + i);  // р-я
  pair(0xF0, 0xA8);                                         // Ё
  pair(0xF1, 0xB8);                                         // ё
  pair(0xFC, 0xB9);                                         // №
  pair(0xFE, 0x95);                                         // small square as the bullet
  return t;
}

constexpr Table kDosToWin = MakeTable(true);
constexpr Table kWinToDos = MakeTable(false);

void Convert(char* buf, std::size_t n, const Table& t) {
  // The index goes through unsigned char because a plain char may be signed, and 0x80 would then
  // index before the table.
  for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<char>(t[static_cast<unsigned char>(buf[i])]);
}

std::string Converted(std::string_view s, const Table& t) {
  std::string r(s);
  Convert(r.data(), r.size(), t);
  return r;
}

}  // namespace

void ConvChar(char& c, int direction) {
  if (direction == 1) Convert(&c, 1, kDosToWin);
  else if (direction == 2) Convert(&c, 1, kWinToDos);
}

void DosToWinCh(char& c) { ConvChar(c, 1); }
void WinToDosCh(char& c) { ConvChar(c, 2); }
void DosToWinBuf(char* buf, std::size_t n) { Convert(buf, n, kDosToWin); }
void WinToDosBuf(char* buf, std::size_t n) { Convert(buf, n, kWinToDos); }
std::string DosToWinStr(std::string_view s) { return Converted(s, kDosToWin); }
std::string DosToWinStr2(std::string_view s) { return Converted(s, kDosToWin); }
std::string WinToDosStr(std::string_view s) { return Converted(s, kWinToDos); }

char WCharTo1251(char16_t w) {
  const int b = (w >= 0xD800 && w <= 0xDFFF) ? -1 : cp1251::FromUnicode(w);
  // The sign is tested before the cast: -1 cast to char would be 0xFF, the letter я.
  return b < 0 ? '?' : static_cast<char>(b);
}

std::string WStrTo1251(std::u16string_view w) {
  std::string out;
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    // The bound on i + 1 comes before w[i + 1] is read, so a high half at the very end counts as
    // unpaired.
    const bool pair = w[i] >= 0xD800 && w[i] <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF;
    // Steps onto the low half, which WCharTo1251 turns into the pair's single "?".
    if (pair) ++i;
    out += WCharTo1251(w[i]);
  }
  return out;
}
