// Record conversion between the kernel and the application layouts.
#include "dbclient/fcums.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/lebytes.h"
#include "foundation/msgbox.h"
#include "foundation/numtext.h"

// Moves one row at a time between two record layouts, driven by the field pairs a map holds.
// FromKern and ToKern walk the same entries in opposite directions, passing each through Fits and
// then ConvertItem, which copies equal fields, cuts or extends short strings and hands differing
// types to ConvertFieldValue. That function reads numbers and texts into a Value, an integer or an
// extended real, and writes it in the destination type, so no routine per pair is needed. SetMem
// must come before the first conversion, and the row number kept by FromKern decides whether
// ToKern writes at all.
MEMSTAT MemFCums;

// ReadReal and WriteReal copy the raw bytes of a long double, so a platform with another layout
// must fail to compile.
static_assert(LDBL_MANT_DIG == 64, "the extended real is the x87 80-bit format");

namespace {

constexpr int kExtdSize = 10;

bool IsInt(FINBAT t) {
  return t == fbtByte || t == fbtWord || t == fbtSint || t == fbtIntr || t == fbtLint || t == fbtInt8;
}
bool IsReal(FINBAT t) { return t == fbtSing || t == fbtDoub || t == fbtExtd; }
bool IsNum(FINBAT t) { return IsInt(t) || IsReal(t); }

// A field value on its way from one type to another.
struct Value {
  enum Kind { kInt, kReal } kind = kInt;  // Whether the value is held as an integer or a real.
  std::int64_t i = 0;
  long double r = 0;
};

// Signed types widen with their sign and unsigned ones with zeros: the byte FF gives 255 as
// fbtByte and -1 as fbtSint.
std::int64_t ReadInt(const unsigned char* p, FINBAT t) {
  switch (t) {
    case fbtByte: return p[0];
    case fbtWord: return GetU16(p);
    case fbtSint: return static_cast<std::int8_t>(p[0]);
    case fbtIntr: return static_cast<std::int16_t>(GetU16(p));
    case fbtLint: return GetI32(p);
    default: return GetI64(p);  // fbtInt8
  }
}

long double ReadReal(const unsigned char* p, FINBAT t) {
  if (t == fbtSing) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
  }
  if (t == fbtDoub) {
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
  }
  long double e = 0;
  std::memcpy(&e, p, kExtdSize);
  return e;
}

// Nearest integer, a half to the even neighbour; NaN gives 0 and values beyond
// 64 bits the nearest 64-bit bound, so that no conversion is undefined.
std::int64_t RoundReal(long double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0L) return INT64_MAX;
  if (x <= -9223372036854775808.0L) return INT64_MIN;
  // nearbyint follows the current rounding mode, so halves go to the even neighbour while the
  // default mode is set: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<std::int64_t>(std::nearbyint(x));
}

void WriteInt(unsigned char* p, FINBAT t, std::int64_t v) {
  // Narrowing keeps the low bytes without a range check, as in 0x12345 becoming 0x2345 in a
  // two-byte field.
  const auto u = static_cast<std::uint64_t>(v);
  switch (t) {
    case fbtByte:
    case fbtSint: p[0] = static_cast<unsigned char>(u); break;
    case fbtWord:
    case fbtIntr: PutU16(p, static_cast<std::uint16_t>(u)); break;
    case fbtLint: PutU32(p, static_cast<std::uint32_t>(u)); break;
    default: PutI64(p, v); break;
  }
}

void WriteReal(unsigned char* p, FINBAT t, long double x) {
  if (t == fbtSing) {
    const float f = static_cast<float>(x);
    std::memcpy(p, &f, sizeof f);
  } else if (t == fbtDoub) {
    const double d = static_cast<double>(x);
    std::memcpy(p, &d, sizeof d);
  } else {
    std::memcpy(p, &x, kExtdSize);
  }
}

// The text of a short-string field, its length clamped to the field.
std::string_view ShortText(const unsigned char* p, std::int32_t size) {
  if (size < 1) return {};
  // Byte 0 is the length, so a field of 4 bytes holds at most 3 characters even if that byte says
  // 200.
  const std::size_t n = p[0] < size ? p[0] : static_cast<std::size_t>(size - 1);
  return {reinterpret_cast<const char*>(p + 1), n};
}

// Reads a whole text as a number for the destination type; false when it does not convert.
bool ParseText(std::string_view s, FINBAT c, Value& v) {
  const char* end = s.data() + s.size();
  if (IsInt(c)) {
    v.kind = Value::kInt;
    // Integers are parsed in 64 bits whatever the destination; WriteInt narrows them later.
    const auto r = std::from_chars(s.data(), end, v.i);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
  }
  v.kind = Value::kReal;
  const auto r = std::from_chars(s.data(), end, v.r, std::chars_format::fixed);
  // The parse must reach the end of the text: "12a" stops before the "a" and is refused. The fixed
  // format refuses "1e5" in the same way, stopping at the "e".
  return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

void ConvertFieldValue(const void* source, FINBAT a, std::int32_t count, std::int32_t b, FINBAT c,
                       void* dest) {
  const auto* src = static_cast<const unsigned char*>(source);
  auto* dst = static_cast<unsigned char*>(dest);
  const bool numeric = IsNum(a) && IsNum(c) && a != c;
  const bool listed = numeric || (a == fbtLint && c == fbtStrn) || (a == fbtStrn && IsNum(c)) ||
                      (a == fbtDate && c == fbtDaTi);
  // Numbers and dates need at least the bytes of their type on both sides, or the access would run
  // past the field. Strings are exempt because their own branches bound them by the field size.
  if (!listed || (a != fbtStrn && count < FbtSize(a)) || (c != fbtStrn && b < FbtSize(c))) return;

  if (a == fbtDate) {
    BZDATEL d;
    d.d = src[0];
    d.m = src[1];
    d.j = GetU16(src + 2);
    PutU32(dst, DatelToDaTi(d));
    return;
  }
  if (c == fbtStrn) {  // from fbtLint: the decimal text, "*" when it does not fit
    if (b < 1) return;
    std::string t = StrInt(GetI32(src));
    // One byte goes to the length, so 123456 needs b = 7; with b = 5 it becomes "*", and with b =
    // 1 only a zero length is written.
    if (static_cast<std::int32_t>(t.size()) > b - 1) t = b >= 2 ? "*" : "";
    dst[0] = static_cast<unsigned char>(t.size());
    std::memcpy(dst + 1, t.data(), t.size());
    return;
  }
  Value v;
  if (a == fbtStrn) {
    if (!ParseText(ShortText(src, count), c, v)) return;
  } else if (IsInt(a)) {
    v.i = ReadInt(src, a);
  } else {
    v.kind = Value::kReal;
    v.r = ReadReal(src, a);
  }
  // Integers pass through long double without loss, since its 64-bit mantissa holds every
  // std::int64_t.
  if (IsInt(c))
    WriteInt(dst, c, v.kind == Value::kInt ? v.i : RoundReal(v.r));
  else
    WriteReal(dst, c, v.kind == Value::kInt ? static_cast<long double>(v.i) : v.r);
}

TFCums::TFCums(std::int32_t q) { items_.reserve(q > 0 ? static_cast<std::size_t>(q) : 0); }

TFCums::~TFCums() {
  if (FApl) CountedFree(MemFCums, FApl, static_cast<std::size_t>(FSzA));
}

void TFCums::SetMem(std::int32_t n) {
  if (FApl) CountedFree(MemFCums, FApl, static_cast<std::size_t>(FSzA));
  // The size changes only after the old row is freed, because CountedFree is given the size of
  // that row. Pointers taken earlier from FromKern or AplR are invalid from here on.
  FSzA = n > 0 ? n : 0;
  FApl = static_cast<unsigned char*>(CountedAlloc(MemFCums, static_cast<std::size_t>(FSzA)));
  std::memset(FApl, 0, static_cast<std::size_t>(FSzA));
}

const FCMEP* TFCums::GItem(std::int32_t n) const {
  return n >= 1 && n <= Count() ? &items_[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Only the application side has a known size, so the caller must pass a kernel row that covers
// each ofx + szx. The sum is taken in 64 bits so that a large offset cannot wrap.
bool TFCums::Fits(const FCMEP& e) const {
  return FApl && e.ofx >= 0 && e.ofs >= 0 && e.szs >= 0 && e.szx >= 0 &&
         static_cast<std::int64_t>(e.ofs) + e.szs <= FSzA;
}

namespace {

// One entry from a source field (type a, size count) into a destination field (type c, size b).
void ConvertItem(const unsigned char* src, FINBAT a, std::int32_t count, unsigned char* dst, FINBAT c,
                 std::int32_t b, bool& warned) {
  if (a == c && count == b) {
    std::memcpy(dst, src, static_cast<std::size_t>(b));
  } else if (a != c) {
    ConvertFieldValue(src, a, count, b, c, dst);
  } else if (a == fbtStrn) {
    if (count < b) {
      std::memcpy(dst, src, static_cast<std::size_t>(count));
    } else if (b > 0) {
      std::memcpy(dst, src, static_cast<std::size_t>(b));
      // The copied length may exceed the cut field: 20 characters put into 11 bytes get the length
      // 10.
      if (dst[0] >= b) dst[0] = static_cast<unsigned char>(b - 1);
    }
  } else if (!warned) {
    warned = true;
    MessageWarning("Длину поменять может только строковое поле"_w + std::string(10, ' ') + "\r\n", "");
  }
}

}  // namespace

unsigned char* TFCums::FromKern(const void* x, std::int32_t n) {
  FPos = n;
  if (!FApl) return nullptr;
  // Without a row number x is not read at all, so it may be null here.
  if (n <= 0) {
    std::memset(FApl, 0, static_cast<std::size_t>(FSzA));
    return FApl;
  }
  const auto* kern = static_cast<const unsigned char*>(x);
  for (const FCMEP& e : items_)
    if (Fits(e)) ConvertItem(kern + e.ofx, e.ftx, e.szx, FApl + e.ofs, e.fts, e.szs, warned_);
  return FApl;
}

void TFCums::ToKern(void* x) {
  // With no row held, going on would overwrite the kernel row with cleared or stale fields.
  if (FPos <= 0) return;
  auto* kern = static_cast<unsigned char*>(x);
  // Unchanged fields go back too, so a lossy conversion shows: a real 2.5 held as the integer 2
  // returns as 2.0.
  for (const FCMEP& e : items_)
    if (Fits(e)) ConvertItem(FApl + e.ofs, e.fts, e.szs, kern + e.ofx, e.ftx, e.szx, warned_);
}
