// Field values to and from text; see valtext.h.
//
// The integer and real forms are the fixed-width number forms of numtext.h; this
// unit adds the signed narrow integers, the record's real formats, dates, times
// and moments, and the readers.
#include "localdata/valtext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/dosdate.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"

namespace {

// Goes through memcpy because a field may start at any offset in a packed record, where a direct
// typed read could be misaligned.
template <class T> T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T> void Store(void* p, T v) { std::memcpy(p, &v, sizeof v); }

// Pads on the left only; a text already longer than width comes back whole, so width is a minimum.
std::string RightAlign(std::string s, int width) {
  if (s.size() < static_cast<std::size_t>(width)) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// Keeps only the last two decimal digits (107 gives "07"); v must not be negative.
std::string TwoDigits(int v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

// Signed bytes and words: only the decimal forms, zero fill when width < fmt.
std::string NarrowSigned(std::int32_t v, int width, int fmt) {
  // With fmt below width a zero shows as an empty text. A fmt of 0 also drops the padding, so 7 at
  // width 3 is "7", but "  7" with fmt 1.
  if (fmt < width) {
    if (v == 0) return {};
    return fmt ? RightAlign(std::to_string(v), width) : std::to_string(v);
  }
  // From here a zero is written out. At width 3 the value 7 gives "  7" for fmt 3 and "007" for
  // fmt 4.
  std::string s = RightAlign(std::to_string(v), width);
  if (width < fmt)
    for (char& c : s)
      if (c == ' ') c = '0';
  return s;
}

// Every letter other than q, r and y is read as the 10-byte form, so callers must pass real
// letters only.
double RealValue(char letter, const void* p) {
  switch (letter) {
    case 'q': return Load<float>(p);
    case 'r': return Real48ToDouble(static_cast<const std::uint8_t*>(p));
    case 'y': return Load<double>(p);
    default: return ExtendedToDouble(static_cast<const std::uint8_t*>(p));
  }
}

// dd.mm.yyyy hh:mm:ss (width 19) or dd.mm.yy hh:mm:ss; empty without day, month and time.
std::string MomentText(const BZDATEL& d, const BZTIMEL& t, int width) {
  // The year is left out of this test: a moment holding nothing but a year is also empty.
  if (d.d == 0 && d.m == 0 && t.h == 0 && t.m == 0 && t.s == 0) return {};
  ShortStr date, time;
  DateText(d, width == 19 ? 10 : 8, date);
  TimeText(t, 8, time);
  // TimeText gives nothing for a zero time, so such a moment ends in the blank; MomOfText trims it
  // and reads the date alone as midnight.
  std::string s = std::string(date.view()) + " " + std::string(time.view());
  // DateText pads the day with a blank, while a moment shows two digits: " 5.03.2024" becomes
  // "05.03.2024".
  if (!s.empty() && s[0] == ' ') s[0] = '0';
  return s;
}

// The letter alone decides how many bytes are read at p, so p must point at a field of that kind.
// An unknown letter gives an empty text.
std::string Text(char letter, int width, int fmt, const void* p) {
  switch (letter) {
    case 'b': return ByteToStrF(Load<std::uint8_t>(p), width, fmt);
    case 'i': return NarrowSigned(Load<std::int8_t>(p), width, fmt);
    case 'w':
    case 'g': return WordToStrF(Load<std::uint16_t>(p), width, fmt);
    case 'I': return NarrowSigned(Load<std::int16_t>(p), width, fmt);
    case 'l':
    case 'G': return IntToStrF(Load<std::int32_t>(p), width, fmt);
    case 'n': return Int64ToStrF(Load<std::int64_t>(p), width, fmt);
    case 'k': return StrInt64W(width, Load<std::int64_t>(p));
    case 'q':
    case 'r':
    case 'y':
    case 'z': return RealToStrF(width, fmt, RealValue(letter, p));
    case 'c': return std::string(1, Load<char>(p));
    case 's': {
      const auto* b = static_cast<const std::uint8_t*>(p);
      // The first byte is the length. It is capped by width, so a length byte of 200 in a field
      // shown at width 20 reads 20 characters.
      return std::string(reinterpret_cast<const char*>(b + 1), std::min<std::size_t>(b[0], static_cast<std::size_t>(width)));
    }
    case 'D':
    case 'j':
    case 'T':
    case 'h': {
      ShortStr s;
      if (letter == 'D') DateText(Load<BZDATEL>(p), static_cast<std::uint8_t>(width), s);
      if (letter == 'j') DateText(DosToDatel(Load<std::uint16_t>(p)), static_cast<std::uint8_t>(width), s);
      if (letter == 'T') TimeText(Load<BZTIMEL>(p), static_cast<std::uint8_t>(width), s);
      if (letter == 'h') TimeText(DosToTimel(Load<std::uint16_t>(p)), static_cast<std::uint8_t>(width), s);
      return std::string(s.view());
    }
    case 'M': {
      // Works on a copy because MomParts takes the moment by non-const reference; mode 0 only
      // unpacks it.
      BZDATIM m = Load<BZDATIM>(p);
      BZTIDAT parts;
      MomParts(m, parts, 0);
      return MomentText(parts.d, parts.t, width);
    }
    case 'f': {
      // Straight from the DOS fields, so that years the packed moment cannot hold still show.
      const auto v = Load<std::uint32_t>(p);
      // The date is the high word and the time the low word, the same layout DosMomOfText packs.
      return MomentText(DosToDatel(static_cast<std::uint16_t>(v >> 16)), DosToTimel(static_cast<std::uint16_t>(v)), width);
    }
    default: return {};
  }
}

// ---- Readers -------------------------------------------------------------------

// Decimal digits only; err is the 1-based position of the first other character
// (1 for an empty text).
bool ReadDigits(std::string_view s, std::int64_t& v, std::int32_t& err) {
  v = 0;
  if (s.empty()) return err = 1, false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The size test comes before the multiplication, so v stays within nine digits and cannot
    // overflow. A tenth significant digit is refused at its own position; leading zeros do not
    // count towards the limit.
    if (s[i] < '0' || s[i] > '9' || v > 99999999) return err = static_cast<std::int32_t>(i + 1), false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

// An integer with an optional sign.
bool ReadInteger(std::string_view s, std::int64_t& v) {
  bool neg = false;
  // Takes off one sign at most. The unsigned from_chars below accepts none, so "--5" is refused.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) neg = s[0] == '-', s.remove_prefix(1);
  if (s.empty()) return false;
  std::uint64_t mag = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
  // The whole text must be used up. The limit is 2^63 - 1, or 2^63 after a minus, which lets the
  // lowest 64-bit value through.
  if (ec != std::errc() || end != s.data() + s.size() || mag > (std::uint64_t{1} << 63) - (neg ? 0 : 1)) return false;
  // Negates while still unsigned, since 2^63 has no positive signed counterpart to negate.
  v = neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
  return true;
}

bool ReadReal(std::string_view s, double& v) {
  // The character filter keeps out "inf" and "nan", which from_chars would otherwise accept.
  if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
  // from_chars takes a minus but no plus.
  if (s[0] == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// "a<sep>b<sep>c" (three parts; the last takes the rest) or, with two, "a<sep>b".
bool Split(std::string_view s, char sep, std::string_view* parts, int n) {
  for (int i = 0; i < n - 1; ++i) {
    const std::size_t k = s.find(sep);
    if (k == std::string_view::npos) return false;
    parts[i] = s.substr(0, k);
    s.remove_prefix(k + 1);
  }
  parts[n - 1] = s;
  return true;
}

// Clears the date on failure, so no half-read value reaches the caller. The code is passed by
// value, which lets callers hand in err itself.
bool DateFail(BZDATEL& d, std::int32_t& err, std::int32_t code) {
  d = BZDATEL{};
  err = code;
  return false;
}

bool TimeFail(BZTIMEL& t, std::int32_t& err, std::int32_t code) {
  t = BZTIMEL{};
  err = code;
  return false;
}

// A date and a time: "date time", "date/time" or a date alone (midnight).
bool PartsOfText(std::string_view text, BZDATEL& d, BZTIMEL& t, std::int32_t& err) {
  // A blank takes precedence over a slash. Callers trim the text first, as a leading blank would
  // be taken for the end of an empty date.
  std::size_t k = text.find(' ');
  if (k == std::string_view::npos) k = text.find('/');
  const std::string_view date = k == std::string_view::npos ? text : text.substr(0, k);
  const std::string_view time = k == std::string_view::npos ? std::string_view("0:00:00") : TrimView(text.substr(k + 1));
  return DateOfText(date, d, err) && TimeOfText(time, t, err);
}

// A DOS date has seven bits for the year, counted from 1980, hence 1980 + 127 = 2107. A zero date
// passes as "no date".
bool DosYearOK(const BZDATEL& d) { return d.dates() == 0 || (d.j >= 1980 && d.j <= 2107); }

}  // namespace

// The sizes must match the types that Text loads and ValOfTyp stores. 's' has no fixed size and
// gives 0 like an unknown letter, so ValOfTyp handles it before asking here.
std::size_t TypSize(char letter) {
  switch (letter) {
    case 'b': case 'i': case 'c': return 1;
    case 'w': case 'g': case 'I': case 'j': case 'h': return 2;
    case 'l': case 'G': case 'q': case 'D': case 'T': case 'M': case 'f': return 4;
    case 'r': return 6;
    case 'n': case 'k': case 'y': return 8;
    case 'z': return 10;
    default: return 0;
  }
}

void TextOfTyp(char letter, std::uint8_t width, std::uint8_t fmt, ShortStr& text, const void* value) {
  text = Text(letter, width, fmt, value);
}

// A refused letter or a size too small leaves value untouched; a text that cannot be read leaves
// the field zero.
bool ValOfTyp(std::string_view text, char letter, void* value, std::size_t size) {
  if (letter == 's') {
    if (size == 0) return false;
    // One byte of size goes to the length, so a field of 9 bytes holds 8 characters. Longer text
    // is cut and still counts as read; bytes behind the text keep their old contents.
    const std::string_view t = TrimView(text).substr(0, std::min<std::size_t>(size - 1, ShortStr::kMax));
    auto* b = static_cast<std::uint8_t*>(value);
    b[0] = static_cast<std::uint8_t>(t.size());
    std::memcpy(b + 1, t.data(), t.size());
    return true;
  }
  const std::size_t n = TypSize(letter);
  if (n == 0 || size < n || letter == 'c') return false;
  std::int32_t err = 0;
  bool ok = false;
  switch (letter) {
    // The result is stored even on failure, because each of these readers has zeroed it by then.
    case 'D': { BZDATEL d; ok = DateOfText(text, d, err); Store(value, d); return ok; }
    case 'T': { BZTIMEL t; ok = TimeOfText(text, t, err); Store(value, t); return ok; }
    case 'M': { BZDATIM m = 0; ok = MomOfText(text, m, err); Store(value, m); return ok; }
    case 'j': { std::uint16_t v = 0; ok = DosDateOfText(text, v, err); Store(value, v); return ok; }
    case 'h': { std::uint16_t v = 0; ok = DosTimeOfText(text, v, err); Store(value, v); return ok; }
    case 'f': { std::uint32_t v = 0; ok = DosMomOfText(text, v, err); Store(value, v); return ok; }
    default: break;
  }
  std::memset(value, 0, n);
  // An empty text reads as 0, but one made of blanks alone is refused below.
  std::string_view s = text.empty() ? std::string_view("0") : text;
  const std::size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  s.remove_prefix(start);
  // Only the first word counts: "  12 pcs" reads as 12.
  s = s.substr(0, s.find(' '));
  std::int64_t i = 0;
  double x = 0;
  switch (letter) {
    case 'n':
      if (!ReadInteger(s, i)) return false;
      Store(value, i);
      return true;
    case 'q':
    case 'r':
    case 'y':
    case 'z':
    case 'k':
      if (!ReadReal(s, x)) return false;
      if (letter == 'q') {
        // Checked before the cast, as converting a double beyond the float range is undefined.
        if (std::fabs(x) > std::numeric_limits<float>::max()) return false;
        Store(value, static_cast<float>(x));
      }
      if (letter == 'r' && !DoubleToReal48(x, static_cast<std::uint8_t*>(value))) return false;
      if (letter == 'y') Store(value, x);
      if (letter == 'z') DoubleToExtended(x, static_cast<std::uint8_t*>(value));
      if (letter == 'k') {
        // Keeps llround inside the 64-bit range, which ends near 9.22e18. Halves round away from
        // zero, so "12.5" stores 13.
        if (!(std::fabs(x) < 9.2e18)) return false;
        Store(value, static_cast<std::int64_t>(std::llround(x)));
      }
      return true;
    default:
      // A 32-bit reading, stored in the field's width.
      if (!ReadInteger(s, i) || i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        return false;
      // Keeps the low n bytes: -1 in a two-byte field is stored as 0xFFFF.
      std::memcpy(value, &i, n);  // little-endian: the low bytes
      return true;
  }
}

// A width other than 8 or 10 gives day and month only.
void DateText(const BZDATEL& d, std::uint8_t width, ShortStr& text) {
  if (d.dates() == 0) return void(text = "");
  std::string s = RightAlign(std::to_string(d.d), 2) + "." + TwoDigits(d.m);
  if (width == 8) {
    // Two-digit year: 1998 gives 98, and 2005 gives 105, then 5, padded to "05".
    int y = d.j - 1900;
    if (y >= 100) y -= 100;
    std::string yy = std::to_string(y);
    s += "." + (yy.size() < 2 ? std::string(2 - yy.size(), '0') + yy : yy);
  } else if (width == 10) {
    s += "." + RightAlign(std::to_string(d.j), 4);
  }
  text = s;
}

// The width is ignored: the form is hh:mm:ss, or empty for a zero time.
void TimeText(const BZTIMEL& t, std::uint8_t, ShortStr& text) {
  if (t.times() == 0) return void(text = "");
  text = TwoDigits(t.h) + ":" + TwoDigits(t.m) + ":" + TwoDigits(t.s);
}

bool DateOfText(std::string_view text, BZDATEL& d, std::int32_t& err) {
  err = 1000;
  std::string_view p[3];
  if (!Split(text, '.', p, 3)) return DateFail(d, err, 1000);
  std::string part[3];
  for (int i = 0; i < 3; ++i) part[i] = std::string(TrimView(p[i]));
  // Blank parts are filled with zeros so that an unfilled mask such as "  .  .    " reads as no
  // date. The comparison is textual: "0.0.0" does not match and fails on the day.
  if (part[0].empty()) part[0] = "00";
  if (part[1].empty()) part[1] = "00";
  if (part[2].empty()) part[2] = "0000";
  if (part[0] + "." + part[1] + "." + part[2] == "00.00.0000") {
    d = BZDATEL{};
    err = 0;
    return true;
  }
  std::int64_t v[3];
  for (int i = 0; i < 3; ++i)
    if (!ReadDigits(part[i], v[i], err)) return DateFail(d, err, err);
  if (v[0] == 0 || v[0] > 31) return DateFail(d, err, 1);
  if (v[1] == 0 || v[1] > 12) return DateFail(d, err, 2);
  if (v[1] == 2 && v[0] > 29) return DateFail(d, err, 3);
  // Years 0 to 49 become 2000 to 2049 and 50 to 99 become 1950 to 1999; from 100 on they stand as
  // written.
  if (v[2] < 50) v[2] += 2000;
  else if (v[2] < 100) v[2] += 1900;
  // The year is stored in 16 bits.
  if (v[2] > 65535) return DateFail(d, err, 1001);
  d.d = static_cast<std::uint8_t>(v[0]);
  d.m = static_cast<std::uint8_t>(v[1]);
  d.j = static_cast<std::uint16_t>(v[2]);
  err = 0;
  return true;
}

bool TimeOfText(std::string_view text, BZTIMEL& t, std::int32_t& err) {
  err = 1000;
  // The preset "0" supplies the seconds of "12:30": the split into three fails before it writes
  // the last part, and the split into two never touches it.
  std::string_view p[3] = {{}, {}, "0"};
  if (!Split(text, ':', p, 3) && !Split(text, ':', p, 2)) return TimeFail(t, err, 1000);
  std::int64_t v[3];
  for (int i = 0; i < 3; ++i)
    if (!ReadDigits(TrimView(p[i]), v[i], err)) return TimeFail(t, err, err);
  if (v[0] > 23) return TimeFail(t, err, 1);
  if (v[1] > 59) return TimeFail(t, err, 2);
  if (v[2] > 59) return TimeFail(t, err, 3);
  t = BZTIMEL{0, static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[0])};
  err = 0;
  return true;
}

bool MomOfText(std::string_view text, BZDATIM& m, std::int32_t& err) {
  m = 0;
  err = 0;
  const std::string_view s = TrimView(text);
  if (s.empty()) return true;
  BZTIDAT parts;
  if (!PartsOfText(s, parts.d, parts.t, err)) return false;
  // No date and no time is the zero moment. This must precede the year check, which would refuse
  // year 0, as it does for a time without a date.
  if (parts.d.dates() == 0 && parts.t.times() == 0) return true;
  // The packed form holds the years 1998-2061 only; others would wrap.
  if (parts.d.j < kDaTiFirstYear || parts.d.j > kDaTiLastYear) return err = kDaTiErrYear, false;
  MomParts(m, parts, 1);
  return true;
}

bool DosDateOfText(std::string_view text, std::uint16_t& d, std::int32_t& err) {
  d = 0;
  BZDATEL date;
  if (!DateOfText(text, date, err)) return false;
  // A zero date passes and is no error, but an empty text has already failed in DateOfText.
  if (!DosYearOK(date)) return err = kDaTiErrYear, false;
  d = DatelToDos(date);
  return true;
}

bool DosTimeOfText(std::string_view text, std::uint16_t& t, std::int32_t& err) {
  t = 0;
  BZTIMEL time;
  if (!TimeOfText(text, time, err)) return false;
  t = TimelToDos(time);
  return true;
}

bool DosMomOfText(std::string_view text, std::uint32_t& m, std::int32_t& err) {
  m = 0;
  err = 0;
  const std::string_view s = TrimView(text);
  if (s.empty()) return true;
  BZDATEL d;
  BZTIMEL t;
  if (!PartsOfText(s, d, t, err)) return false;
  // A zero date passes here, so a time alone can be read, unlike in MomOfText.
  if (!DosYearOK(d)) return err = kDaTiErrYear, false;
  m = static_cast<std::uint32_t>(DatelToDos(d)) << 16 | TimelToDos(t);
  return true;
}

// Mode 0 unpacks m into parts and mode 1 packs parts into m; any other mode changes neither.
void MomParts(BZDATIM& m, BZTIDAT& parts, std::uint8_t mode) {
  if (mode == 0) DaTiToRec(m, parts);
  else if (mode == 1) m = RecToDaTi(parts);
}

// ---- Reals of the records ------------------------------------------------------

// 6-byte real: exponent byte (bias 129, 0 for zero), 39 mantissa bits with an
// implied leading 1, the sign in the top bit of the last byte.
double Real48ToDouble(const std::uint8_t* r) {
  if (r[0] == 0) return 0.0;
  std::uint64_t mant = 0;
  // The mantissa is stored low byte first. For example, bytes 130, 0, 0, 0, 0, 0xA0 give mantissa
  // 2^37, so 1.25 * 2^1 with the sign set: -2.5.
  for (int i = 4; i >= 1; --i) mant = mant << 8 | r[i];
  mant |= static_cast<std::uint64_t>(r[5] & 0x7F) << 32;
  const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(mant), -39), r[0] - 129);
  return (r[5] & 0x80) ? -v : v;
}

bool DoubleToReal48(double x, std::uint8_t* r) {
  std::memset(r, 0, 6);
  if (x == 0.0) return true;
  if (!std::isfinite(x)) return false;
  int e = 0;
  const double f = std::frexp(std::fabs(x), &e);  // |x| = f * 2^e, f in [0.5, 1)
  // 2f lies in [1, 2), so 2f - 1 drops the implied leading 1; the factor is 2^39. For 1.0, f is
  // 0.5 and e is 1, giving mantissa 0 and exponent byte 129.
  auto mant = static_cast<std::uint64_t>(std::llround((2 * f - 1) * 549755813888.0));
  int ex = e + 128;
  // Rounding can carry the mantissa up to 2^39, which is the next power of two with an empty
  // mantissa.
  if (mant >> 39) mant = 0, ++ex;
  if (ex <= 0) return true;  // too small: zero
  if (ex > 255) return false;
  r[0] = static_cast<std::uint8_t>(ex);
  // The mantissa has 39 bits, so the top bit of the last byte is still free for the sign.
  for (int i = 1; i <= 5; ++i, mant >>= 8) r[i] = static_cast<std::uint8_t>(mant);
  if (x < 0) r[5] |= 0x80;
  return true;
}

// 10-byte extended: 64-bit mantissa with an explicit integer bit, then 15 bits of
// exponent (bias 16383) and the sign.
double ExtendedToDouble(const std::uint8_t* r) {
  const auto mant = Load<std::uint64_t>(r);
  const int se = r[8] | r[9] << 8;
  const int e = se & 0x7FFF;
  double v;
  // The shift drops the explicit integer bit: what remains tells NaN from infinity. In the other
  // branch, exponent 0 scales like exponent 1, as denormals require.
  if (e == 0x7FFF) v = (mant << 1) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  else v = std::ldexp(static_cast<double>(mant), (e ? e : 1) - 16383 - 63);
  return (se & 0x8000) ? -v : v;
}

void DoubleToExtended(double x, std::uint8_t* r) {
  std::memset(r, 0, 10);
  // signbit, unlike a comparison with 0, also keeps the sign of negative zero.
  int se = std::signbit(x) ? 0x8000 : 0;
  std::uint64_t mant = 0;
  if (std::isnan(x)) {
    mant = 0xC000000000000000ULL, se |= 0x7FFF;
  } else if (std::isinf(x)) {
    mant = 0x8000000000000000ULL, se |= 0x7FFF;
  } else if (x != 0.0) {
    int e = 0;
    const double f = std::frexp(std::fabs(x), &e);
    // f is in [0.5, 1), so scaling by 2^64 puts its leading 1 in bit 63, the explicit integer bit,
    // without losing any of the double's bits. For 1.0 the mantissa is 2^63 and the exponent 1 - 1
    // + 16383.
    mant = static_cast<std::uint64_t>(std::ldexp(f, 64));
    se |= e - 1 + 16383;
  }
  Store(r, mant);
  r[8] = static_cast<std::uint8_t>(se);
  r[9] = static_cast<std::uint8_t>(se >> 8);
}
