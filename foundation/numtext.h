// Numbers as text in the system's fixed forms: hexadecimal with an assembler
// suffix, bit strings, right-aligned fields with zero filling and digit grouping,
// parenthesised negatives, compact reals.
//
// Every form is written without the C locale (std::to_chars): the decimal point
// is "." under any locale. Reals carry at most 18 significant digits; further
// decimals are zeros, so StrRealP(0.1) is "0.100000000000000006".
//
// The mode of the fixed-width forms (ByteToStrF ... Int64ToStrF) selects:
//   255            the bit string (width 2: byte 0x97 for a set bit, blank for clear)
//   254            the hexadecimal digits
//   otherwise      decimal in the field; for 32/64-bit values a mode of 100 or more
//                  carries the group size (units digit) and the zero-fill limit
//                  (tens digit): IntToStrF(1234567, 9, 123) == "1'234'567".
// A mode below the width gives the plain right-aligned number and "" for zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/shortstr.h"

ShortStr ByteHex(std::uint8_t b);
ShortStr WordHex(std::uint16_t w);
// Eight digits, a "0" in front of a leading letter, then "H": 0FF000000H.
ShortStr IntHexH(std::int32_t i);
// The same form for an address: sixteen digits on this 64-bit build.
ShortStr PtrHexH(const void* p);
// n characters, folded; 0-9 and A-F add their value, anything else adds
// nothing but still shifts. Only the last eight digits stay.
std::int32_t HexToInt(const char* buf, std::size_t n);

std::string Hex8(std::uint8_t v);
std::string Hex16(std::uint16_t v);
std::string Hex32(std::uint32_t v);
std::string Hex64(std::uint64_t v);

// Most significant bit first; a set bit gives bits[0], a clear bit bits[1].
std::string BitsStr8(std::uint8_t v, std::string_view bits);
std::string BitsStr16(std::uint16_t v, std::string_view bits);
std::string BitsStr32(std::uint32_t v, std::string_view bits);
std::string BitsStr64(std::uint64_t v, std::string_view bits);

// The most decimals a real is written with: more add nothing but zeros and
// length, so a larger count asked for is taken as this one.
inline constexpr int kMaxDecimals = 64;

// The fixed-point text of x with `decimals` decimals (0 to kMaxDecimals): the
// one text of a real that every view, edit and export shows. Rounded on x's
// exact binary value, an exact half away from zero (0.125 at two decimals is
// "0.13", -2.5 at none "-3"), as dBASE programs and spreadsheets round it; at
// most 18 significant digits, further decimals zero; a text that rounds to zero
// has no sign (-0.001 at two decimals is "0.00", as 0.001 is); "Nan", "+Inf"
// and "-Inf" for what is no number.
std::string FixedText(double x, int decimals);

std::string ByteToStrF(std::uint8_t value, int width, int mode);
std::string WordToStrF(std::uint16_t value, int width, int mode);
std::string IntToStrF(std::int32_t value, int width, int mode);
std::string Int64ToStrF(std::int64_t value, int width, int mode);
// Blank for zero at mode >= 50; at mode >= 100 the units digit of mode mod 100 is
// the group size and the tens digit the decimals, else the decimals are mode mod
// 50. Decimals above the width give the exponent form (ExponentText).
std::string RealToStrF(int width, int mode, double x);
// The exponent form in a field of width characters: a blank or "-", one digit,
// ".", the decimals the width leaves (at least 1, at most 17), "E", the
// exponent's sign and four digits; width 23 gives " 1.50000000000000E+0000".
// A narrower field than 10 is overrun, as a number is never cut.
std::string ExponentText(double x, int width);
// Keeps "-", "+", "." and digits, puts "'" between groups of n integer digits,
// drops everything else and fills with blanks in front to the old length.
std::string GroupDigits(std::string_view text, int n);

std::string StrInt(std::int32_t i);
std::string StrInt64(std::int64_t i);
// width > 0: blanks in front up to width; width < 0: "0" in front up to -width
// (in front of a minus sign too: "00-42"); 0: plain.
std::string StrInt64W(int width, std::int64_t i);
// Groups of three joined by "_" (-1_234_567), then padded as StrInt64W.
std::string StrInt64G(int width, std::int64_t i);
// A negative value in parentheses with its sign: (-5).
std::string StrIntP(std::int32_t i);
std::string StrInt64P(std::int64_t i);
// 20 decimals, trailing fraction zeros dropped; a value not >= 0 in parentheses.
std::string StrRealP(double x);
// d decimals, trailing fraction zeros dropped.
std::string StrRealD(int decimals, double x);
std::string StrReal15(double x);
// d decimals, trailing zeros kept.
std::string StrRealT(int decimals, double x);
std::string StrBool(bool b);
std::string StrBoolTF(bool b);
