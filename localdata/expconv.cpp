// Value conversion, code pages, cell-format list and protocol lines of the
// export (see expconv.h).
#include "localdata/expconv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/fieldtext.h"
#include "foundation/logfile.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "localdata/valtext.h"

namespace {

// 866 -> 1251 for the upper half; -1 drops the character.
constexpr std::array<int, 128> Make866To1251() {
  std::array<int, 128> t{};
  // A target of -1 means the character has no counterpart, and ByTable then drops it. The entries
  // set below overwrite this default, so a byte left out of them, such as 0xB0, is lost in
  // conversion.
  for (int i = 0; i < 128; ++i) t[i] = -1;
  for (int i = 0; i < 48; ++i) t[i] = 0xC0 + i;          // А..п
  for (int i = 0; i < 16; ++i) t[0x60 + i] = 0xF0 + i;   // р..я
  for (int b : {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xBB, 0xBC, 0xBD, 0xBE}) t[b - 0x80] = b;  // shades keep their bytes
  // These pairs pick single characters out of 0xF0 to 0xFF; 0xF9 and 0xFB are absent and stay at
  // -1. The targets must differ from each other and from those set above, because Make1251To866
  // inverts this table and a repeated target would keep just its last source.
  const int pairs[][2] = {{0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF}, {0xF5, 0xBF},
                          {0xF6, 0xA1}, {0xF7, 0xA2}, {0xF8, 0xB0}, {0xFA, 0xB7}, {0xFC, 0xB9}, {0xFD, 0xA4},
                          {0xFE, 0x95}, {0xFF, 0xA0}};
  for (const auto& p : pairs) t[p[0] - 0x80] = p[1];
  return t;
}
constexpr auto k866To1251 = Make866To1251();

constexpr std::array<int, 128> Make1251To866() {
  std::array<int, 128> t{};
  for (int i = 0; i < 128; ++i) t[i] = -1;
  // Inverts k866To1251: a source i with target b gives entry b - 0x80 the value 0x80 + i. For
  // example 0x80 went to 0xC0, so entry 0x40 becomes 0x80. Dropped characters (-1) fail the test
  // and cannot index before the array.
  for (int i = 0; i < 128; ++i)
    if (k866To1251[i] >= 0x80) t[k866To1251[i] - 0x80] = 0x80 + i;
  // Typographic characters become plain ones.
  const int folds[][2] = {{0x91, '\''}, {0x92, '\''}, {0x93, '"'}, {0x94, '"'}, {0x96, '-'}, {0x97, '-'},
                          {0x8B, '<'},  {0xAB, '<'},  {0x9B, '>'}, {0xBB, '>'}, {0x82, ','}, {0xA3, 'J'},
                          {0x98, ' '}};
  // The folds run after the inversion and win over it: 0xBB, which the loop above mapped to
  // itself, ends as '>'.
  for (const auto& f : folds) t[f[0] - 0x80] = f[1];
  return t;
}
constexpr auto k1251To866 = Make1251To866();

// Bytes below 0x80 pass unchanged and the upper half goes through the table. A dropped character
// leaves no placeholder, so the result can be shorter than the text and positions in the two need
// not match.
std::string ByTable(std::string_view text, const std::array<int, 128>& t) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed; without the cast an upper-half byte would be negative, pass the
    // test below and be copied unconverted.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else if (t[c - 0x80] >= 0) out += static_cast<char>(t[c - 0x80]);
  }
  return out;
}

// Program fields lie at arbitrary byte offsets in a record, so the value is copied out instead of
// being read through a possibly misaligned pointer.
template <class T> T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> t{};
  // The two digits of i stand at 2 * i: 42 has '4' at 84 and '2' at 85.
  for (int i = 0; i < 100; ++i) t[2 * i] = static_cast<char>('0' + i / 10), t[2 * i + 1] = static_cast<char>('0' + i % 10);
  return t;
}
constexpr auto kDigitPairs = MakeDigitPairs();

// The decimal digits of u, written so that they end right before end; their start.
char* DigitsBefore(char* end, std::uint64_t u) {
  // Two digits are taken per division, from the right: 12345 writes "45", then "23", and the rest,
  // 1, is written below. Zero skips the loop and still gives one digit, "0".
  while (u >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (u % 100)], 2);
    u /= 100;
  }
  if (u >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * u], 2);
  } else {
    *--end = static_cast<char>('0' + u);
  }
  return end;
}

constexpr int kQuickDecimals = 15;
constexpr double kPow10[kQuickDecimals + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// decimals zeros, or the digits of frac padded with zeros to decimals, and the
// separator before them: the part after the integer digits.
char* DecimalsBefore(char* end, std::uint64_t frac, int decimals, char sep) {
  // Without decimals there is no separator either, and frac is ignored.
  if (decimals == 0) return end;
  // The value of frac must have at most decimals digits, otherwise the separator would land too
  // far left. With frac 5 and two decimals "5" is written, padded to "05" and preceded by the
  // separator.
  char* p = DigitsBefore(end, frac);
  while (p > end - decimals) *--p = '0';
  *--p = sep;
  return p;
}

char* IntBefore(std::int64_t v, int decimals, char sep, char* end) {
  // The negation is done in unsigned arithmetic because the lowest 64-bit integer has no positive
  // counterpart and negating it as signed would overflow.
  const std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char* p = DigitsBefore(DecimalsBefore(end, 0, decimals, sep), u);
  if (v < 0) *--p = '-';
  return p;
}

// FixedText's text of v, the separator in place of its point, when it is
// certain without the general conversion: v times 10^decimals below 2^52 (so
// at most 16 digits, all significant) and not so near a half that the
// product's rounding could change the last digit; null otherwise, with nothing
// written. The product s is within |s| * 2^-53 of the exact one, so a fraction
// farther than |s| * 2^-52 from a half rounds the exact value the same way.
char* FixedBefore(double v, int decimals, char sep, char* end) {
  // Scaling turns the decimals into integer digits: 1234.5 with two decimals becomes 123450, split
  // below into whole 1234 and part 50. The caller keeps decimals within 0 to kQuickDecimals, the
  // range of kPow10.
  const double s = v * kPow10[decimals], a = s < 0 ? -s : s;
  if (!(a < 0x1p52)) return nullptr;  // NaN and infinities too
  std::uint64_t n = static_cast<std::uint64_t>(a);
  const double frac = a - static_cast<double>(n);  // exact below 2^52
  const double off = frac - 0.5;
  // Near a half the rounded product cannot tell which way the exact value goes. For 0.125 with two
  // decimals s is 12.5 and off is 0, so null is returned and NumberChars turns to FixedText.
  if ((off < 0 ? -off : off) <= a * 0x1p-52) return nullptr;
  // Rounding up before the split lets the carry reach the integer digits: 999999.996 with two
  // decimals gives n = 100000000, hence "1000000.00".
  if (frac > 0.5) ++n;
  // n and 10^decimals lie below 2^53, so the quotient in doubles truncates to the
  // integer one, without an integer division by a variable.
  const auto whole = static_cast<std::uint64_t>(static_cast<double>(n) / kPow10[decimals]);
  const std::uint64_t part = n - whole * static_cast<std::uint64_t>(kPow10[decimals]);
  char* p = DigitsBefore(DecimalsBefore(end, part, decimals, sep), whole);
  if (v < 0 && n != 0) *--p = '-';  // a value that rounds to zero has no sign
  return p;
}

// False means the type is not a real, and v is then left as it was.
bool FloatValue(const std::uint8_t* p, FINBAT t, double& v) {
  switch (t) {
    case fbtSing: v = Load<float>(p); return true;
    case fbtDoub: v = Load<double>(p); return true;
    case fbtExtd: v = ExtendedToDouble(p); return true;
    case fbtReal: v = Real48ToDouble(p); return true;
    default: return false;
  }
}

// The number mask of Letters and Decimal shows no group separators and at least
// one integer digit, so only the decimals shape the text: the one text of a
// real (FixedText), the separator in place of its point.
std::size_t FixedChars(double v, int decimals, char sep, char* buf, std::size_t size) {
  const std::string s = FixedText(v, decimals);
  // A text longer than the buffer is refused whole; 0 characters is the sign of failure that
  // PutDbfNumber tests.
  if (s.size() > size) return 0;
  std::memcpy(buf, s.data(), s.size());
  if (auto* point = static_cast<char*>(std::memchr(buf, '.', s.size()))) *point = sep;
  return s.size();
}

// NumberChars gets here when decimals lies outside 0 to kQuickDecimals, since IntBefore serves
// integers within it. A negative count adds nothing, and zeros that would overrun the buffer are
// left out together with their separator.
std::size_t IntChars(std::int64_t v, int decimals, char sep, char* buf, std::size_t size) {
  char* end = std::to_chars(buf, buf + size, v).ptr;
  if (decimals > 0 && static_cast<std::size_t>(end - buf) + 1 + static_cast<std::size_t>(decimals) <= size) {
    *end++ = sep;
    end = std::fill_n(end, decimals, '0');
  }
  return static_cast<std::size_t>(end - buf);
}

}  // namespace

// Each type is widened with its own signedness: the byte 0xFF is 255 as fbtByte and -1 as fbtSint.
// Other types return false and leave v alone.
bool IntegerValue(const std::uint8_t* p, FINBAT t, std::int64_t& v) {
  switch (t) {
    case fbtByte: v = p[0]; return true;
    case fbtSint: v = static_cast<std::int8_t>(p[0]); return true;
    case fbtWord: v = Load<std::uint16_t>(p); return true;
    case fbtIntr: v = Load<std::int16_t>(p); return true;
    case fbtLint: v = Load<std::int32_t>(p); return true;
    case fbtInt8: case fbtComp: v = Load<std::int64_t>(p); return true;
    default: return false;
  }
}

bool IsNumberType(FINBAT t) {
  switch (t) {
    case fbtByte: case fbtWord: case fbtSint: case fbtIntr: case fbtLint: case fbtInt8:
    case fbtSing: case fbtDoub: case fbtExtd: case fbtReal: return true;
    default: return false;
  }
}

// The text is written backwards and ends right before end, with no check of the room in front of
// it. A caller must provide at least QuickNumberWidth characters. Null means that nothing was
// written: the decimals are out of range, the type is not a number, or FixedBefore could not be
// certain of the rounding.
char* QuickNumberBefore(const std::uint8_t* p, FINBAT t, int decimals, char sep, char* end) {
  if (decimals < 0 || decimals > kQuickDecimals) return nullptr;
  std::int64_t i = 0;
  if (IntegerValue(p, t, i)) return IntBefore(i, decimals, sep, end);
  double v = 0;
  return FloatValue(p, t, v) ? FixedBefore(v, decimals, sep, end) : nullptr;
}

std::size_t QuickNumberWidth(FINBAT t, int decimals) {
  // Zero stands for "no bound known", so PutDbfNumber tests for it before comparing the width with
  // the field.
  if (decimals < 0 || decimals > kQuickDecimals || !IsNumberType(t)) return 0;
  // Sign and integer digits: the widest integer of the type, or the product's
  // bound 2^52 (16 digits) less the decimals.
  std::size_t head = 0;
  switch (t) {
    case fbtByte: head = 3; break;    // 255
    case fbtSint: head = 4; break;    // -128
    case fbtWord: head = 5; break;    // 65535
    case fbtIntr: head = 6; break;    // -32768
    case fbtLint: head = 11; break;   // -2147483648
    case fbtInt8: head = 20; break;   // -9223372036854775808
    // For a real with two decimals this is a sign and 14 integer digits; the separator and
    // decimals added below make 18. The maximum of 1 keeps room for the leading zero.
    default: head = 1 + static_cast<std::size_t>(std::max(1, 16 - decimals)); break;
  }
  return head + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
}

std::size_t NumberChars(const std::uint8_t* p, FINBAT t, int decimals, char sep, char (&buf)[kNumberChars]) {
  char* const end = buf + kNumberChars;
  if (const char* s = QuickNumberBefore(p, t, decimals, sep, end)) {
    const auto n = static_cast<std::size_t>(end - s);
    // The quick text sits at the tail of buf and callers read from its start. The two ranges may
    // overlap, which is why this is memmove.
    std::memmove(buf, s, n);
    return n;
  }
  std::int64_t i = 0;
  if (IntegerValue(p, t, i)) return IntChars(i, decimals, sep, buf, sizeof buf);
  double v = 0;
  return FloatValue(p, t, v) ? FixedChars(v, decimals, sep, buf, sizeof buf) : 0;
}

// Right-aligns the number in the field, padding with blanks on the left. When it returns false the
// field keeps its bytes and text holds the refused value, ready for a message; after the direct
// route text is not touched. The direct route needs the type's widest text to fit, as it would
// otherwise write in front of the field. A 32-bit integer in six characters (bound 11) is
// therefore measured first: -99999 goes in, 1234567 does not.
bool PutDbfNumber(const std::uint8_t* p, FINBAT t, int decimals, std::uint8_t* at, std::size_t len, std::string& text) {
  // Written straight into the field when it surely fits.
  if (const std::size_t w = QuickNumberWidth(t, decimals); w > 0 && w <= len)
    if (const char* s = QuickNumberBefore(p, t, decimals, '.', reinterpret_cast<char*>(at + len))) {
      std::memset(at, ' ', static_cast<std::size_t>(s - reinterpret_cast<const char*>(at)));
      return true;
    }
  // Infinities and NaN are turned away before formatting, so their text never reaches the field
  // even if it would fit.
  if (NotFiniteValue(p, t, text)) return false;
  char buf[kNumberChars];
  const std::size_t n = NumberChars(p, t, decimals, '.', buf);
  text.assign(buf, n);
  // The length is checked before the first write, so a refused value cannot leave the field half
  // overwritten.
  if (n == 0 || n > len) return false;
  std::memset(at, ' ', len - n);
  std::memcpy(at + len - n, buf, n);
  return true;
}

// Text is left-aligned and padded with blanks. A text that is too long is refused before anything
// is written, not cut.
bool PutDbfText(std::string_view text, std::uint8_t* at, std::size_t len) {
  if (text.size() > len) return false;
  std::memcpy(at, text.data(), text.size());
  std::memset(at + text.size(), ' ', len - text.size());
  return true;
}

bool PutDbfDate(const BZDATEL& date, std::uint8_t* at) {
  // An empty date succeeds without writing, so the bytes already at the field remain; a caller
  // that wants blanks must put them there beforehand.
  if (date.dates() == 0) return true;
  // A year above 9999 would need a ninth digit.
  if (!IsCalendarDate(date) || date.j > 9999) return false;
  std::uint32_t ymd = date.j * 10000u + date.m * 100u + date.d;  // YYYYMMDD
  // Digits are filled from the last to the first: 5 March 2021 is 20210305, whose 5 goes to at[7]
  // first.
  for (int i = 7; i >= 0; --i, ymd /= 10) at[i] = static_cast<std::uint8_t>('0' + ymd % 10);
  return true;
}

// Reads text such as "5.03.2021", where leading zeros are optional but all three parts are
// required. The calendar is not consulted, so "31.02.2021" is accepted. On failure date is left
// zeroed.
bool ReadDayMonthYear(std::string_view text, BZDATEL& date) {
  date = {};
  unsigned part[3] = {};
  // The year may have five digits because its field is 16 bits wide; the check against 65535 below
  // then turns away 65536 to 99999, which the cast would wrap.
  const std::size_t widest[3] = {2, 2, 5};
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (p == end || *p++ != '.')) return false;
    const char* from = p;
    while (p != end && *p >= '0' && *p <= '9') ++p;
    if (p == from || static_cast<std::size_t>(p - from) > widest[i]) return false;
    std::from_chars(from, p, part[i]);
  }
  if (p != end || part[2] > 65535) return false;
  date = {static_cast<std::uint8_t>(part[0]), static_cast<std::uint8_t>(part[1]), static_cast<std::uint16_t>(part[2])};
  return true;
}

// True just for a real that is infinite or NaN; in other cases, integers included, text stays as
// it was.
bool NotFiniteValue(const std::uint8_t* p, FINBAT t, std::string& text) {
  double v = 0;
  if (!FloatValue(p, t, v) || std::isfinite(v)) return false;
  text = RealToStrF(0, 0, v);
  return true;
}

std::string NoFitDetail(std::string_view field, std::int32_t recNo, const std::string& value) {
  return "поле "_w + std::string(field) + ", запись "_w + std::to_string(recNo) + ", значение ["_w + value + "]";
}

std::string TypFldCaption(TEnumTYPFLD t) {
  // The enum value is the index, so the names must keep the order of TEnumTYPFLD.
  static const std::string names[] = {"тип не указан"_w, "Строковый"_w, "Целочисленный"_w, "Вещественный"_w,
                                      "Логический"_w,    "Дата"_w,      "Время"_w,         "Момент"_w,
                                      "Memo",            "Blob",        "Enum",            "тип не определен"_w};
  return t <= tfFind ? names[t] : std::string();
}

void TListFieldFormat::AddRec(const sFieldFormat& f) {
  // Names are stored in upper case, which SearchByName relies on. Duplicates are not rejected; the
  // search returns the earliest.
  items_.push_back({f.SerNum, UpStrS(f.FormatName)});
}

bool TListFieldFormat::SearchByName(std::string_view name, const sFieldFormat*& found) const {
  const ShortStr up = UpStrS(name);
  for (const sFieldFormat& f : items_)
    if (f.FormatName == up.view()) {
      // The result points into the list itself, not to a copy.
      found = &f;
      return true;
    }
  found = nullptr;
  return false;
}

void ExpProt::Line(std::string_view tag, const std::string& text, bool isError) const {
  // Nothing is written without a file name. Full mode lets every line through, error mode just
  // those flagged isError, and other modes none.
  if (FProtErrorFile.empty() || !(FMode == mopFull || (FMode == mopErr && isError))) return;
  std::string line = text;
  if (FyOutNameFunction) {
    std::string t(tag);
    // Short tags are padded so that the bars line up; a longer tag is kept whole.
    if (t.size() < static_cast<std::size_t>(tagWidth)) t.resize(static_cast<std::size_t>(tagWidth), ' ');
    line = t + " | " + text;
  }
  LogToFileA(line, FProtErrorFile);
}

void ExpProt::Error(std::string_view tag, std::int32_t code) const {
  Line(tag, "Ошибка ["_w + std::to_string(code) + "]: " + ErrorText(code), true);
}

void ExpProt::Created(std::string_view tag) const {
  Line(tag, "Объект создан: Режим ["_w + ModeOutProtCaption(FMode) + "] [" + FProtErrorFile + "]", false);
}

void ExpProt::Destroyed(std::string_view tag) const { Line(tag, "Объект разрушен"_w, false); }

// The storage type gives the class, but the logical kind can veto it: a 32-bit integer with a kind
// not listed here becomes tfFind.
TEnumTYPFLD FieldClass(const FIPRA& fld) {
  const LOGBAT k = fld.logf;
  switch (fld.tfbs) {
    case fbtChar: case fbtStrn: return k == lbtNONE ? tfStrg : tfFind;
    case fbtByte: return k == lbtNONE || k == lbtKEY || k == lbtCLASS ? tfIntg : tfFind;
    case fbtWord: case fbtSint: case fbtIntr: return k == lbtNONE || k == lbtKEY ? tfIntg : tfFind;
    case fbtLint: return k == lbtNONE || k == lbtKEY || k == lbtGDRKEY ? tfIntg : tfFind;
    // Unlike the other integers, a 64-bit one with an unlisted kind still counts as an integer;
    // the memo and blob kinds give it their own class.
    case fbtInt8: return k == lbtMEMOF ? tfMemo : k == lbtBLOBS ? tfBlob : tfIntg;
    case fbtSing: case fbtDoub: case fbtExtd: return k == lbtNONE ? tfExtd : tfFind;
    case fbtBool: return k == lbtNONE ? tfBool : tfFind;
    case fbtDate: return k == lbtNONE ? tfDate : tfFind;
    case fbtTime: return k == lbtNONE ? tfTime : tfFind;
    case fbtDaTi: return k == lbtNONE ? tfDaTi : tfFind;
    case fbtMemo: return k == lbtNONE ? tfMemo : tfFind;
    case fbtBlob: return k == lbtNONE ? tfBlob : tfFind;
    default: return tfFind;
  }
}

bool ValueToTextX(const std::uint8_t* rec, const FIPRA& fld, std::int32_t&, const std::string&, TEnumModeOutProt,
                  sOUTDATA& out, std::string& text) {
  // Empty settings get defaults, and the formats are stored back into out, so the caller's
  // structure changes and later calls see them filled.
  const char sep = out.DecimalSeparator.empty() ? '.' : out.DecimalSeparator[0];
  if (out.DateFormat.empty()) out.DateFormat = "DD.MM.YYYY";
  if (out.TimeFormat.empty()) out.TimeFormat = "HH:II:SS";
  // Built from the two formats above, so it must come after their defaults; with both defaults it
  // is "DD.MM.YYYY HH:II:SS", 19 characters.
  if (out.MomentFormat.empty()) out.MomentFormat = (out.DateFormat.str() + " " + out.TimeFormat.str()).substr(0, 20);
  text.clear();
  // Field offsets count from 1.
  const std::uint8_t* p = rec + fld.ofset - 1;
  if (IsNumberType(fld.tfbs)) {
    char buf[kNumberChars];
    text.assign(buf, NumberChars(p, fld.tfbs, out.Decimal > 0 ? out.Decimal : 0, sep, buf));
    return true;
  }
  switch (fld.tfbs) {
    case fbtChar: text.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), fld.lenf)); return true;
    case fbtStrn: {
      // The first byte holds the length, and lenf includes that byte: a field of 11 holds up to 10
      // characters. The cap keeps a corrupt length from reading into the next field, and the zero
      // test keeps lenf - 1 from wrapping.
      const std::size_t n = fld.lenf ? std::min<std::size_t>(p[0], fld.lenf - 1u) : 0;
      text.assign(reinterpret_cast<const char*>(p) + 1, n);
      return true;
    }
    case fbtBool: text = (p[0] ? out.yTRUE : out.yFALSE).str(); return true;
    case fbtDate: FmtDatel(Load<BZDATEL>(p), out.DateFormat.view(), text); return true;
    case fbtTime: FmtTimel(Load<BZTIMEL>(p), out.TimeFormat.view(), text); return true;
    case fbtDaTi: FmtDaTi(Load<BZDATIM>(p), out.MomentFormat.view(), text); return true;
    case fbtNone:
      // A set: every bit of the field, as the grid shows its members.
      if (fld.logf != lbtBITSET) return false;
      text = BitsetText({reinterpret_cast<const char*>(p), fld.lenf}, std::size_t{fld.lenf} * 8);
      return true;
    default: return false;
  }
}

std::string Cp866ToWin1251(std::string_view text) { return ByTable(text, k866To1251); }
std::string Win1251ToCp866(std::string_view text) { return ByTable(text, k1251To866); }

void Recode(std::string_view text, TEnumEncodings from, TEnumEncodings to, std::string& out) {
  // Equal code pages are tested first, so encNone to encNone still copies the text.
  if (from == to) { out = text; return; }
  // With one side unnamed out is left untouched; InvertBoolText makes up for this itself.
  if (from == encNone || to == encNone) return;
  if (from == encCP866 && to == encWIN1251) { out = Cp866ToWin1251(text); return; }
  if (from == encWIN1251 && to == encCP866) { out = Win1251ToCp866(text); return; }
  // The conversions with UTF-8 were never made; their text stands for the value.
  if (from == encCP866) out = "[cp866] to [UTF] не реализовано"_w;
  else if (from == encWIN1251) out = "[win1251] to [UTF] не реализовано"_w;
  else if (to == encCP866) out = "[encUTF8] to [cp866] не реализовано"_w;
  else out = "[encUTF8] to [win1251] не реализовано"_w;
}

void InvertBoolText(std::string_view text, TEnumEncodings enc, TEnumEncodings encOut, std::string& out) {
  std::string t;
  Recode(text, enc, encWIN1251, t);
  if (enc == encNone) t = text;  // no code page named: the text is taken as it is
  // The system folds case on 866 bytes.
  const std::string up = UpStr(Win1251ToCp866(t));
  // The listed words take the same route to upper-case 866 as the input, so both sides compare in
  // one form.
  auto in = [&](std::initializer_list<std::string> list) {
    for (const std::string& s : list)
      if (up == UpStr(Win1251ToCp866(s))) return true;
    return false;
  };
  if (in({"true", "истина"_w, "1", "t", "и"_w, "y", "да"_w})) t = "F";
  else if (in({"false", "ложь"_w, "0", "f", "л"_w, "n", "нет"_w})) t = "T";
  // A word in neither list passes through uninverted. This assignment also supplies the result
  // when encOut is encNone.
  out = t;
  if (encOut != encNone) Recode(t, encWIN1251, encOut, out);
}

namespace {
// Characters after the number are ignored. Text without a leading number, or a number beyond 32
// bits, gives 0, because from_chars then leaves v alone.
std::int32_t IntOf(std::string_view s) {
  s = TrimView(s);
  std::int32_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}
}  // namespace

// Without a separator find_first_of gives npos and the whole text is read.
std::int32_t IntPartOf(std::string_view text) { return IntOf(text.substr(0, text.find_first_of(".,"))); }

// The digits after the separator are read as an integer of their own: "10.2" gives 2, and "10.02"
// gives 2 as well.
std::int32_t FracPartOf(std::string_view text) {
  const std::size_t p = text.find_first_of(".,");
  return p == std::string_view::npos ? 0 : IntOf(text.substr(p + 1));
}

bool ReformatDate(std::string& text, std::string_view fromFormat, std::string_view toFormat, std::int32_t& err) {
  BZDATEL d;
  // The variable text is both source and target, so it is parsed into d before being overwritten.
  ParseDatelF(fromFormat, text, d);
  FmtDatel(d, toFormat, text);
  return err == 0;
}
