// Conversions between DOS code page 866, Windows code page 1251 and UTF-16.
//
// Record fields of dBASE files and of the export keep their text in 866; the rest
// of the system in 1251. Only the Cyrillic letters, Ё/ё, № and the small square
// (866 0xFE, written as the bullet 0x95) change; every other byte, box drawing
// included, passes unchanged, so a round trip keeps the bytes:
//
//   std::string dos = WinToDosStr(text);     // for a dBASE field
//   std::string win = DosToWinStr(dos);      // == text for every mapped byte
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// direction 1: 866 to 1251, 2: 1251 to 866; any other leaves c.
void ConvChar(char& c, int direction);
void DosToWinCh(char& c);
void WinToDosCh(char& c);
void DosToWinBuf(char* buf, std::size_t n);
void WinToDosBuf(char* buf, std::size_t n);
std::string DosToWinStr(std::string_view s);
std::string DosToWinStr2(std::string_view s);
std::string WinToDosStr(std::string_view s);

// The 1251 byte of one UTF-16 unit; "?" when the code page has none.
char WCharTo1251(char16_t w);
// UTF-16 text to 1251; a character the code page lacks (a surrogate pair
// counts as one) becomes "?".
std::string WStrTo1251(std::u16string_view w);
