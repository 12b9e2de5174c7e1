// Record-structure descriptors: the field-type tables, key access and the texts of
// the older field descriptors.
#include "foundation/fisa.h"

#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/strings.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view kUnknown = "???";

// Per base type: identifier, caption, size, FbtToConst text, FbtToSqlType text.
struct FbtRow {
  // A size of 0 means that the type alone does not fix the length.
  std::string_view id, caption;
  int size;
  std::string_view konst, sql;
};

// Indexed directly by the FINBAT value, so rows must stay in the order of that enumeration. The
// SQL text of fbtStrn is left open for FbtToSqlType to finish.
constexpr FbtRow kFbt[kFinbatCount] = {
    {"fbtNone", "???", 0, "fbt_None", "fbt_None"},
    {"fbtVirt", "virtual", 0, "???", "???"},
    {"fbtChar", "char", 1, "fbt_Char", "char"},
    {"fbtByte", "byte", 1, "fbt_Byte", "byte"},
    {"fbtWord", "word", 2, "fbt_Word", "word"},
    {"fbtSint", "shortint", 1, "fbt_Sint", "fbt_Sint"},
    {"fbtIntr", "integer", 2, "fbt_Intr", "fbt_Intr"},
    {"fbtLint", "longint", 4, "fbt_Lint", "longint"},
    {"fbtReal", "real", 6, "fbt_Real", "fbt_Real"},
    {"fbtStrn", "string", 0, "fbt_Strn", "string("},
    {"fbtBool", "boolean", 1, "fbt_Bool", "boolean"},
    {"fbtSing", "sigle", 4, "fbt_Sing", "single"},
    {"fbtDoub", "double", 8, "fbt_Doub", "double"},
    {"fbtExtd", "extended", 10, "fbt_Extd", "fbt_Extd"},
    {"fbtComp", "comp", 8, "fbt_Comp", "fbt_Comp"},
    {"fbtInt8", "Int64", 8, "fbt_Int8", "int64"},
    {"fbtCard", "cardinal", 4, "fbt_Card", "fbt_Card"},
    {"fbtCurr", "currency", 8, "???", "???"},
    {"fbtLStr", "LongString", 0, "fbt_LStr", "fbt_LStr"},
    {"fbtAddr", "pointer", 4, "fbt_Addr", "fbt_Addr"},
    {"fbtRez3", "rezerved3", 0, "???", "???"},
    {"fbtRez4", "rezerved4", 0, "???", "???"},
    {"fbtRez5", "rezerved5", 0, "???", "???"},
    {"fbtRez6", "rezerved6", 0, "???", "???"},
    {"fbtRez7", "rezerved7", 0, "???", "???"},
    {"fbtRez8", "rezerved8", 0, "???", "???"},
    {"fbtDate", "Date", 4, "fbt_Date", "date"},
    {"fbtTime", "Time", 4, "fbt_Time", "time"},
    {"fbtDaTi", "TimeStamp", 4, "fbt_DaTi", "timestamp"},
    {"fbtNums", "Class", 1, "fbt_Nums", "???"},
    {"fbtBits", "BitSet", 0, "fbt_Bits", "???"},
    {"fbtMemo", "Memo", 8, "fbt_Memo", "fbt_Memo"},
    {"fbtBlob", "Blob", 8, "fbt_Blob", "fbt_Blob"},
    {"fbtObjc", "TObject", 4, "fbt_Objc", "fbt_Objc"},
    {"fbtProc", "Procedure", 4, "fbt_Proc", "fbt_Proc"},
};

// The identifiers' tails after "lbt"; empty for the three xx values.
constexpr std::string_view kLbtTail[kLogbatCount] = {
    "NONE",   "KEY",    "MOMINP", "HOST",   "MOMEDT", "LINK",  "MOMDLT", "DINK",  "SECKEY",
    "GDRKEY", "SECFLD", "SECFLV", "BITSET", "DATE",   "TIME",  "CLASS",  "",      "MULFIL",
    "TYPS",   "NIO",    "BUT",    "REL",    "KIND",   "MEMO",  "IMAGE",  "",      "",
    "MEMOF",  "BLOBS",  "WEBBRW", "RAD",    "RowID",  "UpdUM", "UpdID"};

bool InFbt(int t) { return t >= 0 && t < kFinbatCount; }
bool IsReserved(int t) { return t >= fbtRez3 && t <= fbtRez8; }
// Values the short-string routines give no name: no constant exists for them.
bool NoShortName(int t) {
  return !InFbt(t) || t == fbtVirt || t == fbtCurr || IsReserved(t) || t == fbtNums || t == fbtBits;
}

// One text column of the table as an array, for the enumeration descriptor.
template <std::string_view FbtRow::*M>
constexpr std::array<std::string_view, kFinbatCount> Column() {
  std::array<std::string_view, kFinbatCount> out{};
  for (int i = 0; i < kFinbatCount; ++i) out[i] = kFbt[i].*M;
  return out;
}
// FinbatEnum keeps bare pointers to these two arrays, so they need static lifetime.
constexpr auto kIds = Column<&FbtRow::id>();
constexpr auto kCaptions = Column<&FbtRow::caption>();

// Borrowed bytes, neither copied nor freed here; SetNamesImage replaces pointer and size together.
const unsigned char* gImage = nullptr;
std::size_t gImageSize = 0;

}  // namespace

const HENUM FinbatEnum = {nullptr, kFinbatCount, kIds.data(), kCaptions.data(), "FINBAT", ""};

int FbtSize(int t) { return InFbt(t) ? kFbt[t].size : 0; }

std::int64_t GetKeyValue(const void* rec, const FISA& x) {
  const FIPRA* k = x.kem;
  // -1 stands for a missing key or an unsupported key type. A signed key that holds -1 reads the
  // same, so the result alone does not tell them apart.
  if (!k) return -1;
  // Positions count from 1: a key with ofset 5 starts at rec + 4. The position is not checked
  // against the record size.
  const unsigned char* p = static_cast<const unsigned char*>(rec) + k->ofset - 1;
  switch (k->tfbs) {
    case fbtWord: return GetU16(p);
    case fbtLint: return GetI32(p);
    case fbtInt8: return GetI64(p);
    default: return -1;
  }
}

bool SetKeyValue(void* rec, const FISA& x, std::int64_t value) {
  const FIPRA* k = x.kem;
  if (!k) return false;
  unsigned char* p = static_cast<unsigned char*>(rec) + k->ofset - 1;
  switch (k->tfbs) {
    // The value is narrowed to the key's width and the call still returns true: 65537 put into a
    // word key is stored as 1.
    case fbtWord: PutU16(p, static_cast<std::uint16_t>(value)); return true;
    case fbtLint: PutI32(p, static_cast<std::int32_t>(value)); return true;
    case fbtInt8: PutI64(p, value); return true;
    default: return false;
  }
}

// Fills only the record size and the name, cut to 32 characters; the key size and key position
// keep what the caller had in them.
void FisaToStruPar(BZSTRUPAR& par, const FISA& x) {
  par.zStruct = x.siz;
  par.nStruct = std::string_view(x.tit).substr(0, 32);
}

void SetNamesImage(const void* data, std::size_t size) {
  gImage = static_cast<const unsigned char*>(data);
  // Null data forces the size to 0, and the range check in ImageText then turns down every
  // position.
  gImageSize = data ? size : 0;
}

namespace {

// The stored text of a part, or empty when it lies outside the image.
std::string_view ImageText(const UNISTRSTAT& s, int part) {
  // The four texts lie one after another from tih, and the descriptor gives the sizes of the first
  // three. With tih = 100, tzp = 4, tzs = 0 and tzl = 6, part 3 starts at 110.
  std::size_t pos = s.tih;
  std::size_t stored = 0;  // bytes stored, length byte included
  switch (part) {
    case 0: stored = s.tzp; break;
    case 1: pos += s.tzp; stored = s.tzs; break;
    case 2: pos += s.tzp + s.tzs; stored = s.tzl; break;
    case 3:
      pos += s.tzp + s.tzs + s.tzl;
      // The fourth text has no size in the descriptor, only its own length byte, so the position
      // must be proved inside the image before that byte is read.
      if (pos >= gImageSize) return {};
      stored = gImage[pos] + 1u;
      break;
    default: return {};
  }
  // The order matters: once pos is known to be below gImageSize, the unsigned subtraction cannot
  // wrap.
  if (stored == 0 || pos >= gImageSize || stored > gImageSize - pos) return {};
  // A length byte that claims more than was stored gives only what was stored.
  const std::size_t n = std::min<std::size_t>(gImage[pos], stored - 1);
  return {reinterpret_cast<const char*>(gImage + pos + 1), n};
}

}  // namespace

void GetUNISTRText(const BZUNISTR& d, int part, ShortStr& out) {
  out = ImageText(d.usta, part);
  // Part 0 carries the prefix even when the image yields nothing; the result is then pat alone.
  if (part == 0) {
    ShortStr named(d.pat);
    named += out.view();
    out = named;
  }
}

void UNISTRtoFLD(const BZUNISTR& d, FIPRA& f) {
  ShortStr name;
  GetUNISTRText(d, 3, name);
  name = UpStrS(name.view());
  ShortStr named(d.pat);
  named += name.view();
  // The prefix is folded only here, together with the name, so the field name is folded as a
  // whole.
  f.tit = UpStr(named.view());
  f.typ = d.usta.typ;
  f.ofset = d.usta.ofset;
  f.lenf = d.usta.len;
  f.tfbs = d.usta.tfbs;
  f.logf = d.usta.logf;
  // Only the pointer is taken over, so field and descriptor share one domain.
  f.doma = d.mera;
}

bool CmpUNISTRFld(const BZUNISTR& d, const FIPRA& f, std::string& text) {
  text.clear();
  FIPRA t;
  // The descriptor goes through the same conversion as a real field, so f.tit must already be
  // folded to match. Length, letter, logical kind and domain are not compared.
  UNISTRtoFLD(d, t);
  if (t.tit == f.tit && t.ofset == f.ofset && t.tfbs == f.tfbs) return true;
  // All three lines are written even if one value differs. Positions 5 and 7 give "[5] ~ [7]", and
  // types appear as numbers.
  auto line = [&text](std::string_view what, const std::string& a, const std::string& b) {
    text.append(what).append(" [").append(a).append("] ~ [").append(b).append("]\r\n");
  };
  line("Поле"_w, t.tit, f.tit);
  line("Смещение"_w, std::to_string(t.ofset), std::to_string(f.ofset));
  line("Тип"_w, std::to_string(t.tfbs), std::to_string(f.tfbs));
  return false;
}

void FbtToStr(int t, std::string& s) { s = InFbt(t) && !IsReserved(t) ? kFbt[t].id : kUnknown; }

void FbtToConst(int t, std::string& s) { s = InFbt(t) ? kFbt[t].konst : kUnknown; }

ShortStr FbtToConstS(int t) { return NoShortName(t) ? ShortStr("fbt_????") : ShortStr(kFbt[t].konst); }

ShortStr FbtToStrS(int t) { return NoShortName(t) ? ShortStr("fbt????") : ShortStr(kFbt[t].id); }

void FbtToSqlType(int t, int len, std::string& s) {
  if (!InFbt(t)) {
    s = kUnknown;
    return;
  }
  s = kFbt[t].sql;
  // Closes the bracket left open in the table: length 20 gives "string(20)". For other types len
  // is ignored.
  if (t == fbtStrn) s += std::to_string(len) + ")";
}

ShortStr LbtToConstS(int t) {
  // The range test must come first, as it guards the table access. An empty tail marks a value
  // without a name, while value 1 gives "lbt_KEY".
  if (t < 0 || t >= kLogbatCount || kLbtTail[t].empty()) return "lbt_???";
  ShortStr s("lbt_");
  s += kLbtTail[t];
  return s;
}
