// Numbers as text: hexadecimal, bit strings, fixed-width fields, compact reals.
#include "foundation/numtext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/strings.h"

namespace {

// Significant digits a real carries; further decimals are written as zeros.
constexpr int kRealDigits = 18;
// Characters of the exponent form besides the decimals: sign, digit, point,
// "E", the exponent's sign and four digits.
constexpr int kExponentFrame = 9;

std::string Hex(std::uint64_t v, int digits) {
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[v & 15];
  return s;
}

std::string Bits(std::uint64_t v, int count, std::string_view bits) {
  const char set = bits.size() > 0 ? bits[0] : '1';
  const char clear = bits.size() > 1 ? bits[1] : '0';
  std::string s(static_cast<std::size_t>(count), clear);
  for (int i = count - 1; i >= 0; --i, v >>= 1)
    if (v & 1) s[static_cast<std::size_t>(i)] = set;
  return s;
}

std::string Decimal(std::int64_t v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string RightAlign(std::string s, int width) {
  if (width > 0 && s.size() < static_cast<std::size_t>(width)) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

void BlanksToZeros(std::string& s) { std::replace(s.begin(), s.end(), ' ', '0'); }

// x with at most 18 significant digits in scientific form: sign, the digits
// without the point, and the decimal exponent of the first digit.
struct Scientific {
  bool negative;
  std::string digits;
  int exponent;
};

Scientific ToScientific(double x) {
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, kRealDigits - 1).ptr;
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  Scientific r{s[0] == '-', {}, 0};
  if (r.negative) s.remove_prefix(1);
  const std::size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') r.digits += c;
  std::string_view ex = s.substr(e + 1);
  const bool negExp = ex[0] == '-';
  std::from_chars(ex.data() + 1, ex.data() + ex.size(), r.exponent);
  if (negExp) r.exponent = -r.exponent;
  return r;
}

// True when v lies exactly halfway between two multiples of 10^-decimals
// (decimals below 0 for tens, hundreds, ...). With v = M * 2^E, M odd,
// v * 10^decimals = M * 5^decimals * 2^(E + decimals) is an odd number of
// halves exactly when E = -(decimals + 1) and, for decimals below 0, 5^-decimals
// divides M.
bool IsHalfway(double v, int decimals) {
  if (v == 0 || !std::isfinite(v)) return false;
  int e = 0;
  auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(v), &e), 53));  // exact
  const int zeros = std::countr_zero(m);
  if (e - 53 + zeros != -(decimals + 1)) return false;
  m >>= zeros;
  for (int k = decimals; k < 0; ++k, m /= 5)
    if (m % 5 != 0) return false;
  return true;
}

// s[0, n) is a number's text written to one decimal more than wanted, the last
// digit a 5 that stands for an exact half: drops it and moves the rest one unit
// away from zero. The new length (one more when the carry adds a digit).
std::size_t RoundHalfAway(char* s, std::size_t n, int decimals) {
  n -= decimals == 0 ? 2 : 1;  // the 5, and a point with nothing after it
  std::size_t i = n;
  for (; i > 0 && (s[i - 1] == '9' || s[i - 1] == '.'); --i)
    if (s[i - 1] == '9') s[i - 1] = '0';
  if (i > 0 && s[i - 1] != '-') {
    ++s[i - 1];
    return n;
  }
  std::memmove(s + i + 1, s + i, n - i);
  s[i] = '1';
  return n + 1;
}

// The digits of a in scientific form with `decimals` decimals, "d.ddd" in buf,
// and the decimal exponent; the length of the digits.
std::size_t ScientificChars(double a, int decimals, char* buf, std::size_t size, int& exponent) {
  const char* end = std::to_chars(buf, buf + size, a, std::chars_format::scientific, decimals).ptr;
  const char* e = std::find(static_cast<const char*>(buf), end, 'e');
  std::from_chars(e + 2, end, exponent);
  if (e[1] == '-') exponent = -exponent;
  return static_cast<std::size_t>(e - buf);
}

std::string NonFinite(double x) { return std::isnan(x) ? "Nan" : x > 0 ? "+Inf" : "-Inf"; }

// The fixed-point text of v with `decimals` decimals in buf, rounded on v's
// exact binary value, an exact half away from zero (0.125 at two decimals is
// "0.13", -2.5 at none "-3"), as dBASE programs and spreadsheets round it. Its
// length; 0 when the text does not fit in size bytes.
std::size_t FixedHalfAway(double v, int decimals, char* buf, std::size_t size) {
  const bool half = IsHalfway(v, decimals);
  const auto r = std::to_chars(buf, buf + size - 1, v, std::chars_format::fixed, decimals + half);  // room for a carry
  if (r.ec != std::errc()) return 0;
  const auto n = static_cast<std::size_t>(r.ptr - buf);
  return half ? RoundHalfAway(buf, n, decimals) : n;
}

// The fixed form of a finite x with d decimals (0 to kMaxDecimals), no field,
// the sign as x has it.
std::string SignedFixed(double x, int d) {
  const Scientific sc = ToScientific(x);
  if (sc.exponent + 1 + d <= kRealDigits) {
    // Every written digit is significant: rounded on the exact value.
    char buf[kRealDigits + kMaxDecimals + 8];
    return std::string(buf, FixedHalfAway(x, d, buf, sizeof buf));
  }
  std::string out = sc.negative ? "-" : "";
  const int whole = sc.exponent + 1;
  std::string fraction;
  if (whole <= 0) {
    out += '0';
    fraction = std::string(static_cast<std::size_t>(-whole), '0') + sc.digits;
  } else {
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(whole), sc.digits.size());
    out += sc.digits.substr(0, taken);
    out.append(static_cast<std::size_t>(whole) - taken, '0');
    fraction = sc.digits.substr(taken);
  }
  if (d > 0) {
    fraction.resize(static_cast<std::size_t>(d), '0');
    out += '.' + fraction;
  }
  return out;
}

}  // namespace

std::string ExponentText(double x, int width) {
  x += 0.0;
  if (!std::isfinite(x)) return NonFinite(x);
  const int decimals = std::clamp(width - kExponentFrame, 1, kRealDigits - 1);
  const double a = std::fabs(x);
  // One digit more first: its exponent is exact for a value that lies halfway
  // (it has no more digits), and such a value goes away from zero.
  char buf[48];
  int exponent = 0;
  std::size_t n = ScientificChars(a, decimals + 1, buf, sizeof buf, exponent);
  if (!IsHalfway(a, decimals - exponent)) {
    n = ScientificChars(a, decimals, buf, sizeof buf, exponent);
  } else if ((n = RoundHalfAway(buf, n, decimals)) > static_cast<std::size_t>(decimals) + 2) {
    n = static_cast<std::size_t>(decimals) + 2;  // 9.95 became 10.0: 1.00 and the next power
    std::memcpy(buf, "1.", 2);
    std::fill_n(buf + 2, decimals, '0');
    ++exponent;
  }
  std::string out(1, x < 0 ? '-' : ' ');
  out.append(buf, n);
  out += exponent < 0 ? "E-" : "E+";
  const std::string digits = std::to_string(std::abs(exponent));
  out.append(digits.size() < 4 ? 4 - digits.size() : 0, '0');
  return out + digits;
}

namespace {

// Drops trailing zeros of the fraction and then a bare point.
std::string TrimFraction(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The fixed-width integer forms; wide selects the 32/64-bit mode rules.
std::string IntegerF(std::int64_t value, std::uint64_t pattern, int bits, int width, int mode, bool wide) {
  if (mode < width) {
    if (value == 0) return {};
    return mode != 0 ? RightAlign(Decimal(value), width) : Decimal(value);
  }
  if (mode == 255) return Bits(pattern, bits, width == 2 ? "\x97 " : "10");
  if (mode == 254) return Hex(pattern, bits / 4);
  std::string s = RightAlign(Decimal(value), width);
  if (!wide) {
    if (width < mode) BlanksToZeros(s);
    return s;
  }
  const int group = mode >= 100 ? mode % 10 : 0;
  const int fill = mode >= 100 ? mode % 100 / 10 : mode % 50;
  if (group > 0) s = GroupDigits(s, group);
  if (width < fill) BlanksToZeros(s);
  return s;
}

std::string PadTo(std::string s, int width) {
  if (width > 0) return RightAlign(std::move(s), width);
  const auto n = static_cast<std::size_t>(-static_cast<std::int64_t>(width));
  if (s.size() < n) s.insert(0, n - s.size(), '0');
  return s;
}

std::string Parenthesised(std::string s, bool negative) { return negative ? "(" + s + ")" : s; }

}  // namespace

ShortStr ByteHex(std::uint8_t b) { return ShortStr(Hex(b, 2)); }
ShortStr WordHex(std::uint16_t w) { return ShortStr(Hex(w, 4)); }

ShortStr IntHexH(std::int32_t i) {
  std::string s = Hex(static_cast<std::uint32_t>(i), 8);
  return ShortStr((s[0] >= 'A' ? "0" : "") + s + "H");
}

ShortStr PtrHexH(const void* p) {
  std::string s = Hex(reinterpret_cast<std::uintptr_t>(p), 2 * sizeof(p));
  return ShortStr((s[0] >= 'A' ? "0" : "") + s + "H");
}

std::int32_t HexToInt(const char* buf, std::size_t n) {
  std::uint32_t r = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = UpChar(buf[i]);
    r <<= 4;
    if (c >= '0' && c <= '9') r += static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') r += static_cast<std::uint32_t>(c - 'A' + 10);
  }
  return static_cast<std::int32_t>(r);
}

std::string Hex8(std::uint8_t v) { return Hex(v, 2); }
std::string Hex16(std::uint16_t v) { return Hex(v, 4); }
std::string Hex32(std::uint32_t v) { return Hex(v, 8); }
std::string Hex64(std::uint64_t v) { return Hex(v, 16); }

std::string BitsStr8(std::uint8_t v, std::string_view bits) { return Bits(v, 8, bits); }
std::string BitsStr16(std::uint16_t v, std::string_view bits) { return Bits(v, 16, bits); }
std::string BitsStr32(std::uint32_t v, std::string_view bits) { return Bits(v, 32, bits); }
std::string BitsStr64(std::uint64_t v, std::string_view bits) { return Bits(v, 64, bits); }

std::string ByteToStrF(std::uint8_t value, int width, int mode) {
  return IntegerF(value, value, 8, width, mode, false);
}
std::string WordToStrF(std::uint16_t value, int width, int mode) {
  return IntegerF(value, value, 16, width, mode, false);
}
std::string IntToStrF(std::int32_t value, int width, int mode) {
  return IntegerF(value, static_cast<std::uint32_t>(value), 32, width, mode, true);
}
std::string Int64ToStrF(std::int64_t value, int width, int mode) {
  return IntegerF(value, static_cast<std::uint64_t>(value), 64, width, mode, true);
}

std::string FixedText(double x, int decimals) {
  if (!std::isfinite(x)) return NonFinite(x);
  std::string s = SignedFixed(x, std::clamp(decimals, 0, kMaxDecimals));
  if (s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

std::string RealToStrF(int width, int mode, double x) {
  const bool blankForZero = mode >= 50;
  const int group = mode >= 100 ? mode % 10 : 0;
  const int decimals = mode >= 100 ? mode % 100 / 10 : mode % 50;
  std::string s = RightAlign(decimals > width ? ExponentText(x, width) : FixedText(x, decimals), width);
  if (group > 0) s = GroupDigits(s, group);
  if (blankForZero && s.find_first_not_of(" 0.") == std::string::npos) return {};
  return s;
}

std::string GroupDigits(std::string_view text, int n) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  auto left = std::count_if(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; });
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' || c == '+' || c == '.') {
      out += c;
    } else if (c >= '0' && c <= '9') {
      out += c;
      if (i < point && --left > 0 && n > 0 && left % n == 0) out += '\'';
    }
  }
  if (out.size() < text.size()) out.insert(0, text.size() - out.size(), ' ');
  return out;
}

std::string StrInt(std::int32_t i) { return Decimal(i); }
std::string StrInt64(std::int64_t i) { return Decimal(i); }
std::string StrInt64W(int width, std::int64_t i) { return PadTo(Decimal(i), width); }

std::string StrInt64G(int width, std::int64_t i) {
  // The magnitude as unsigned, so that the lowest value has its digits too.
  const std::uint64_t magnitude = i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
  char buf[24];
  const std::string_view digits(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, magnitude).ptr - buf));
  std::string out;
  for (std::size_t taken = 0; taken < digits.size(); ++taken) {
    if (taken > 0 && taken % 3 == 0) out.insert(out.begin(), '_');
    out.insert(out.begin(), digits[digits.size() - 1 - taken]);
  }
  if (i < 0) out.insert(out.begin(), '-');
  return PadTo(std::move(out), width);
}

std::string StrIntP(std::int32_t i) { return Parenthesised(Decimal(i), i < 0); }
std::string StrInt64P(std::int64_t i) { return Parenthesised(Decimal(i), i < 0); }
std::string StrRealP(double x) { return Parenthesised(TrimFraction(FixedText(x, 20)), !(x >= 0)); }
std::string StrRealD(int decimals, double x) { return TrimFraction(FixedText(x, decimals)); }
std::string StrReal15(double x) { return StrRealD(15, x); }
std::string StrRealT(int decimals, double x) { return FixedText(x, decimals); }
std::string StrBool(bool b) { return b ? "True" : "False"; }
std::string StrBoolTF(bool b) { return b ? "T" : "F"; }
