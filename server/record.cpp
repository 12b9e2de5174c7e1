// Records in the client's layout: field encoding and decoding by base type.
#include "server/record.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "server/sqlfold.h"

namespace {

// Flips the sign bit of an n-byte number and subtracts it again, which carries the sign upward:
// for one byte, 0xFF becomes 0x7F, and less 0x80 that is -1, while 0x7F comes back as 127. v must
// have no bits above its n bytes.
std::int64_t SignExtend(std::uint64_t v, int n) {
  if (n >= 8) return static_cast<std::int64_t>(v);
  std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
  return static_cast<std::int64_t>((v ^ sign) - sign);
}

std::int64_t AsInt(const TSqlValue& v) {
  switch (v.kind) {
    case TSqlValue::Int: return v.i;
    // Halves round away from zero (2.5 gives 3, -2.5 gives -3). NaN and infinity have no integer,
    // so they give 0.
    case TSqlValue::Real: return std::isfinite(v.r) ? static_cast<std::int64_t>(std::llround(v.r)) : 0;
    case TSqlValue::Text: {
      std::int64_t x = 0;
      // Reads the leading integer and stops there: "12.7" gives 12. Text that starts with a space
      // or a letter, or a number too large for 64 bits, leaves x at 0.
      std::from_chars(v.s.data(), v.s.data() + v.s.size(), x);
      return x;
    }
    default: return 0;
  }
}

double AsReal(const TSqlValue& v) {
  switch (v.kind) {
    case TSqlValue::Int: return static_cast<double>(v.i);
    case TSqlValue::Real: return v.r;
    case TSqlValue::Text: {
      double x = 0;
      // As in AsInt, only the leading number counts; the decimal sign is a point whatever the
      // locale.
      std::from_chars(v.s.data(), v.s.data() + v.s.size(), x);
      return x;
    }
    default: return 0;
  }
}

std::string AsText(const TSqlValue& v) {
  switch (v.kind) {
    case TSqlValue::Int: return std::to_string(v.i);
    case TSqlValue::Real: {
      char buf[32];
      // Writes the shortest text that reads back as the same double, 0.1 as "0.1". It adds no
      // closing zero, so the length comes from r.ptr.
      auto r = std::to_chars(buf, buf + sizeof buf, v.r);
      return std::string(buf, r.ptr);
    }
    case TSqlValue::Text:
    case TSqlValue::Blob: return v.s;
    default: return {};
  }
}

// Turbo Pascal's 6-byte real: exponent byte (bias 129), 39 bits of fraction, sign.
void PutReal48(unsigned char* p, double v) {
  // An exponent byte of 0 means zero, so each early return below leaves a valid 0.
  std::memset(p, 0, 6);
  if (!std::isfinite(v) || v == 0) return;
  int e = 0;
  double m = std::frexp(std::fabs(v), &e);  // |v| = m * 2^e, m in [0.5, 1)
  // The leading 1 of the mantissa is implied and not stored. For 1.5, frexp gives m = 0.75 and e =
  // 1, so the fraction is 0.5 * 2^39.
  auto frac = static_cast<std::uint64_t>(std::llround((m * 2 - 1) * std::ldexp(1.0, 39)));
  if (frac >> 39) {  // rounded up to the next power of two
    frac = 0;
    ++e;
  }
  // frexp's mantissa is half of the stored form 1.x, so the bias of 129 becomes 128 here: 1.5 with
  // e = 1 gets 129.
  int biased = e + 128;
  // Too small for the format: the value becomes 0.
  if (biased <= 0) return;
  // Too large for the format: the value becomes the greatest magnitude it can hold, with its sign
  // kept below.
  if (biased > 255) biased = 255, frac = (std::uint64_t{1} << 39) - 1;
  p[0] = static_cast<unsigned char>(biased);
  PutUN(p + 1, frac, 5);
  // The 39 bits of fraction leave the top bit of the fifth fraction byte free for the sign.
  if (v < 0) p[5] |= 0x80;
}

double GetReal48(const unsigned char* p) {
  if (p[0] == 0) return 0;
  // The mask takes off the sign, which shares the last byte with the fraction.
  std::uint64_t frac = GetUN(p + 1, 5) & ((std::uint64_t{1} << 39) - 1);
  double m = 1 + std::ldexp(static_cast<double>(frac), -39);
  double v = std::ldexp(m, p[0] - 129);
  return (p[5] & 0x80) ? -v : v;
}

// The 10-byte extended real: 64-bit mantissa with its integer bit, 15-bit exponent (bias 16383), sign.
void PutExtended(unsigned char* p, double v) {
  std::memset(p, 0, 10);
  if (!std::isfinite(v) || v == 0) return;
  int e = 0;
  double m = std::frexp(std::fabs(v), &e);
  // m is at least 0.5, so scaling by 2^64 sets the top bit, the integer bit this format stores
  // openly. A double has 53 significant bits, so nothing is rounded.
  auto mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
  PutUN(p, mant, 8);
  // The exponent is that of the 1.x form, one less than frexp's: 1.0 has m = 0.5 and e = 1 and is
  // stored with 16383.
  PutUN(p + 8, static_cast<std::uint64_t>(e - 1 + 16383) | (v < 0 ? 0x8000u : 0u), 2);
}

double GetExtended(const unsigned char* p) {
  std::uint64_t mant = GetUN(p, 8);
  auto se = static_cast<unsigned>(GetUN(p + 8, 2));
  if (mant == 0) return 0;
  // The mantissa is taken as a whole 64-bit number, so 63 more is subtracted to put the point
  // after its top bit. The conversion to double rounds it to 53 bits.
  double v = std::ldexp(static_cast<double>(mant), static_cast<int>(se & 0x7FFF) - 16383 - 63);
  return (se & 0x8000) ? -v : v;
}

// "YYYY-MM-DD", "HH:MM:SS" and "YYYY-MM-DD HH:MM:SS" as SQLite keeps them.
struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

Moment ParseMoment(const std::string& s) {
  Moment m;
  // A dash at index 4 marks a date; other text is read as a time alone. sscanf stops at the first
  // part that does not match, so parts not reached stay 0, as the time does for a bare date.
  if (s.size() >= 10 && s[4] == '-') {
    std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &m.year, &m.month, &m.day, &m.hour, &m.minute, &m.second);
  } else {
    std::sscanf(s.c_str(), "%d:%d:%d", &m.hour, &m.minute, &m.second);
  }
  return m;
}

std::string DateText(int y, int mo, int d) {
  // The largest values DecodeField passes, a two-byte year and one-byte month and day, give
  // 65535-255-255, 13 characters, which fits.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  return buf;
}

std::string TimeText(int h, int mi, int s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  return buf;
}

}  // namespace

namespace {

// Unicode of each code page 866 byte 0x80..0xFF: the letters, the box drawing
// and the signs after them. Every byte has its own character, so a record's
// text goes into the store and comes back byte for byte.
constexpr char16_t k866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The 866 byte of a code point, or -1. The letters А..я, most of any Russian
// text, are found without the search.
int From866(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x043F) return static_cast<int>(c - 0x0410) + 0x80;
  // The small letters are split in two by the box drawing: 0x0430 to 0x043F end at byte 0xAF, and
  // 0x0440 goes on at 0xE0.
  if (c >= 0x0440 && c <= 0x044F) return static_cast<int>(c - 0x0440) + 0xE0;
  for (int i = 0; i < 128; ++i)
    if (k866High[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace

std::string RecTextToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    // char may be signed, and a byte of 0x80 or more would then give a negative index.
    const auto b = static_cast<unsigned char>(ch);
    cp1251::AppendUtf8(out, b < 0x80 ? b : k866High[b - 0x80]);
  }
  return out;
}

std::string Utf8ToRecText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The loop has no step of its own: NextCodePoint moves i past what it read.
  for (std::size_t i = 0; i < s.size();) {
    const int b = From866(cp1251::NextCodePoint(s, i));
    // A character that code page 866 lacks becomes a question mark, so such text does not come
    // back as it was.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string MemoTextToUtf8(std::string_view s) { return cp1251::Cp1251ToUtf8(s); }
std::string Utf8ToMemoText(std::string_view s) { return cp1251::Utf8To1251(s); }

TFieldMap MapFields(const FISA& fi, const std::vector<std::string>& columns) {
  std::map<std::string, int> byName;  // the first column of each folded name
  // emplace keeps an entry already there, so of two columns with the same folded name the first
  // wins.
  for (std::size_t c = 0; c < columns.size(); ++c) byName.emplace(FoldUpperUtf8(columns[c]), static_cast<int>(c));
  TFieldMap map(fi.paf.size(), -1);
  for (std::size_t f = 0; f < fi.paf.size(); ++f) {
    // Field titles are in code page 1251 and column names in UTF-8, so each is folded by its own
    // routine before they are compared. A field without a column keeps -1, and two fields with one
    // title share a column.
    const auto it = byName.find(FoldUpper1251(fi.paf[f].tit));
    if (it != byName.end()) map[f] = it->second;
  }
  return map;
}

bool FisaFitsRecord(const FISA& fi) {
  if (fi.paf.size() != fi.qfl) return false;
  for (const FIPRA& f : fi.paf) {
    // Offsets count from 1: a field at 1 of length 4 just fits a record of 4 bytes.
    if (f.ofset < 1 || f.lenf < 1 || f.ofset - 1 + f.lenf > fi.siz) return false;
    int fixed = FbtSize(FipraBaseType(f));
    // The codec moves all bytes of a fixed-size type whatever lenf says, so a shorter field would
    // spill into its neighbour or past the record.
    if (fixed > f.lenf) return false;
  }
  return true;
}

namespace {

// The record text of a value. Both code pages keep ASCII as it is, so ASCII
// text, nearly every key and name, goes in without a conversion.
std::string_view RecText(const TSqlValue& v, std::string& buf) {
  if (v.kind == TSqlValue::Text && std::all_of(v.s.begin(), v.s.end(), [](char c) { return (c & 0x80) == 0; }))
    return v.s;
  // The view returned leads into v or into buf, so both must outlive its use.
  buf = Utf8ToRecText(AsText(v));
  return buf;
}

// Writes one value into its field of the record rec of size bytes.
void EncodeFieldAt(const FIPRA& f, const TSqlValue& v, unsigned char* rec, std::size_t size) {
  if (f.ofset < 1 || static_cast<std::size_t>(f.ofset - 1 + f.lenf) > size) return;
  unsigned char* p = rec + (f.ofset - 1);
  // Cleared first, so that a null leaves zeros and a short text leaves no tail of an older value.
  std::memset(p, 0, f.lenf);
  std::string buf;
  if (v.kind == TSqlValue::Null) return;
  FINBAT t = FipraBaseType(f);
  switch (t) {
    // Signed and unsigned types share a case because the low bytes are the same for both: -1 is
    // stored as 0xFF. DecodeField tells them apart.
    case fbtByte: case fbtSint: case fbtBool: case fbtNums: PutUN(p, static_cast<std::uint64_t>(AsInt(v)), 1); break;
    case fbtWord: case fbtIntr: PutUN(p, static_cast<std::uint64_t>(AsInt(v)), 2); break;
    case fbtLint: case fbtCard: PutUN(p, static_cast<std::uint64_t>(AsInt(v)), 4); break;
    case fbtInt8: case fbtComp: PutUN(p, static_cast<std::uint64_t>(AsInt(v)), 8); break;
    // Currency is kept as a whole number of ten-thousandths: 12.34 is stored as 123400.
    case fbtCurr: PutUN(p, static_cast<std::uint64_t>(std::llround(AsReal(v) * 10000)), 8); break;
    case fbtReal: PutReal48(p, AsReal(v)); break;
    case fbtSing: {
      float x = static_cast<float>(AsReal(v));
      std::uint32_t bits;
      std::memcpy(&bits, &x, 4);
      PutUN(p, bits, 4);
      break;
    }
    case fbtDoub: {
      double x = AsReal(v);
      std::uint64_t bits;
      std::memcpy(&bits, &x, 8);
      PutUN(p, bits, 8);
      break;
    }
    case fbtExtd: PutExtended(p, AsReal(v)); break;
    case fbtChar: {
      const std::string_view s = RecText(v, buf);
      // No length is stored: text that is too long is cut and shorter text ends in zeros, which
      // DecodeField strips.
      std::memcpy(p, s.data(), std::min<std::size_t>(s.size(), f.lenf));
      break;
    }
    case fbtStrn: {
      const std::string_view s = RecText(v, buf);
      // The first byte holds the length, so a field of 11 bytes takes 10 characters, and no field
      // takes more than 255, the most that byte can tell.
      std::size_t n = std::min<std::size_t>({s.size(), static_cast<std::size_t>(f.lenf - 1), 255});
      p[0] = static_cast<unsigned char>(n);
      std::memcpy(p + 1, s.data(), n);
      break;
    }
    case fbtDate: {
      Moment m = ParseMoment(AsText(v));
      // Layout: day, month, then the year in two bytes. Text that gives no date leaves all four
      // zero, which DecodeField reads as no value.
      p[0] = static_cast<unsigned char>(m.day);
      p[1] = static_cast<unsigned char>(m.month);
      PutUN(p + 2, static_cast<std::uint64_t>(m.year), 2);
      break;
    }
    case fbtTime: {
      Moment m = ParseMoment(AsText(v));
      p[1] = static_cast<unsigned char>(m.second);
      p[2] = static_cast<unsigned char>(m.minute);
      p[3] = static_cast<unsigned char>(m.hour);
      break;
    }
    case fbtDaTi: {
      Moment m = ParseMoment(AsText(v));
      if (m.year < 1998 || m.year > 1998 + 63) break;  // outside the packed range: no moment
      // Packed from the low bit up: year 6 bits, month 4, day 5, second 6, minute 6, hour 5, 32 in
      // all. For 2001-02-03 the date part is 3 + 128 + 3072 = 3203. DecodeField must use the same
      // shifts.
      std::uint32_t x = static_cast<std::uint32_t>(m.year - 1998) | static_cast<std::uint32_t>(m.month) << 6 |
                        static_cast<std::uint32_t>(m.day) << 10 | static_cast<std::uint32_t>(m.second) << 15 |
                        static_cast<std::uint32_t>(m.minute) << 21 | static_cast<std::uint32_t>(m.hour) << 27;
      PutUN(p, x, 4);
      break;
    }
    case fbtNone:  // a set over a domain: its members' bits
      if (f.logf == lbtBITSET) PutUN(p, static_cast<std::uint64_t>(AsInt(v)), std::min<int>(f.lenf, 8));
      break;
    // The record carries only the length of a memo, counted in the bytes of its own code page and
    // not in those of the stored UTF-8.
    case fbtMemo: PutUN(p, v.kind == TSqlValue::Text ? Utf8ToMemoText(v.s).size() : v.s.size(), 8); break;
    case fbtBlob: PutUN(p, v.s.size(), 8); break;
    default: break;  // pointers and the rest carry nothing across the wire
  }
}

}  // namespace

void EncodeField(const FIPRA& f, const TSqlValue& v, std::string& rec) {
  EncodeFieldAt(f, v, reinterpret_cast<unsigned char*>(rec.data()), rec.size());
}

// Fields without a column are left untouched, so the caller must have cleared rec, and rec must
// have fi.siz bytes, the bound each field is checked against.
void EncodeRecordAt(const FISA& fi, const TFieldMap& map, const TSqlRow& row, unsigned char* rec) {
  for (std::size_t f = 0; f < fi.paf.size() && f < map.size(); ++f) {
    if (map[f] >= 0 && static_cast<std::size_t>(map[f]) < row.size()) EncodeFieldAt(fi.paf[f], row[map[f]], rec, fi.siz);
  }
}

void EncodeRecord(const FISA& fi, const TFieldMap& map, const TSqlRow& row, std::string& rec) {
  rec.assign(fi.siz, '\0');
  EncodeRecordAt(fi, map, row, reinterpret_cast<unsigned char*>(rec.data()));
}

// Reads back what EncodeFieldAt writes. A field that does not lie within rec gives a default value
// and reads nothing.
TSqlValue DecodeField(const FIPRA& f, const std::string& rec) {
  if (f.ofset < 1 || static_cast<std::size_t>(f.ofset - 1 + f.lenf) > rec.size()) return {};
  auto p = reinterpret_cast<const unsigned char*>(rec.data()) + (f.ofset - 1);
  switch (FipraBaseType(f)) {
    case fbtByte: case fbtBool: case fbtNums: return TSqlValue::MakeInt(p[0]);
    case fbtSint: return TSqlValue::MakeInt(SignExtend(p[0], 1));
    case fbtWord: return TSqlValue::MakeInt(static_cast<std::int64_t>(GetUN(p, 2)));
    case fbtIntr: return TSqlValue::MakeInt(SignExtend(GetUN(p, 2), 2));
    case fbtLint: return TSqlValue::MakeInt(SignExtend(GetUN(p, 4), 4));
    case fbtCard: return TSqlValue::MakeInt(static_cast<std::int64_t>(GetUN(p, 4)));
    case fbtInt8: case fbtComp: return TSqlValue::MakeInt(static_cast<std::int64_t>(GetUN(p, 8)));
    // Made signed before the division, so that negative amounts survive: -15000 gives -1.5.
    case fbtCurr: return TSqlValue::MakeReal(static_cast<double>(static_cast<std::int64_t>(GetUN(p, 8))) / 10000);
    case fbtReal: return TSqlValue::MakeReal(GetReal48(p));
    case fbtSing: {
      auto bits = static_cast<std::uint32_t>(GetUN(p, 4));
      float x;
      std::memcpy(&x, &bits, 4);
      return TSqlValue::MakeReal(x);
    }
    case fbtDoub: {
      std::uint64_t bits = GetUN(p, 8);
      double x;
      std::memcpy(&x, &bits, 8);
      return TSqlValue::MakeReal(x);
    }
    case fbtExtd: return TSqlValue::MakeReal(GetExtended(p));
    case fbtNone:
      if (f.logf != lbtBITSET) return {};
      return TSqlValue::MakeInt(static_cast<std::int64_t>(GetUN(p, std::min<int>(f.lenf, 8))));
    case fbtChar: {
      // Zero bytes at the end are padding and go; spaces stay, as they may belong to the text.
      std::size_t n = f.lenf;
      while (n > 0 && p[n - 1] == 0) --n;
      return TSqlValue::MakeText(RecTextToUtf8(std::string_view(reinterpret_cast<const char*>(p), n)));
    }
    case fbtStrn: {
      // A length byte larger than the field is held to the field: 200 in a field of 11 bytes reads
      // 10 characters.
      std::size_t n = std::min<std::size_t>(p[0], f.lenf - 1u);
      return TSqlValue::MakeText(RecTextToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), n)));
    }
    case fbtDate:
      if (GetUN(p, 4) == 0) return {};
      return TSqlValue::MakeText(DateText(static_cast<int>(GetUN(p + 2, 2)), p[1], p[0]));
    // Midnight is all zeros, as a null is, so a null time comes back as 00:00:00.
    case fbtTime: return TSqlValue::MakeText(TimeText(p[3], p[2], p[1]));
    case fbtDaTi: {
      auto x = static_cast<std::uint32_t>(GetUN(p, 4));
      // A real moment has a month of at least 1, so 0 can stand for no value.
      if (x == 0) return {};
      // Undoes the packing in EncodeFieldAt: 3203 gives 3, 2 and 3, that is 2001-02-03. The hour
      // is in the top bits and needs no mask.
      return TSqlValue::MakeText(DateText(1998 + (x & 63), (x >> 6) & 15, (x >> 10) & 31) + " " +
                                 TimeText(x >> 27, (x >> 21) & 63, (x >> 15) & 63));
    }
    default: return {};
  }
}
