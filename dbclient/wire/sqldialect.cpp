// SQL texts of the server's dialect.
#include "dbclient/wire/sqldialect.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/valtext.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/lebytes.h"
#include "foundation/numtext.h"
#include "foundation/patterns.h"
#include "foundation/strings.h"
#include "foundation/syserr.h"

namespace {

// Builds the SQL texts of the dialect and the header of an empty dBASE file. Literals go from
// SqlFieldValue, which picks by base type, through SqlValueText, which picks by type code, to
// SqlEscape for characters and strings. The CREATE texts start from default storage figures and
// let ForEachOption overwrite them item by item. FisaToDbf lays the whole file out in memory in a
// fixed order, first the descriptors, then the option widths, then the field offsets, and writes
// it in one go. Nothing is kept between calls; results go out through reference parameters.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Day stays unpadded while month and year are padded, so 5, 3, 2021 gives 5.03.2021.
std::string DateText(int d, int m, int y) { return StrInt(d) + "." + PadNum(m, 2) + "." + PadNum(y, 4); }

std::string TimeText(int h, int mi, int se) { return StrInt(h) + ":" + PadNum(mi, 2) + ":" + PadNum(se, 2); }

// Only wraps the text and escapes nothing, so string data must have gone through SqlEscape first.
std::string Quote(std::string s) { return "'" + s + "'"; }

std::string Escaped(std::string_view s, std::uint8_t mode) {
  std::string r;
  SqlEscape(s, mode, r);
  return r;
}

// Bytes are written in memory order, lowest address first, so the double 1.5 becomes
// #000000000000F83F.
std::string HexBytes(const unsigned char* p, int n) {
  std::string s = "#";
  for (int i = 0; i < n; ++i) s += ByteHex(p[i]).view();
  return s;
}

// Splits at every `sep`; calls f(key, value, true) for an item of the shape
// "%=%" and f("", item, false) for any other.
template <class F>
void ForEachOption(std::string_view options, char sep, F f) {
  // "U=60,TS1" calls f("U", "60", true) and then f("", "TS1", false). A trailing separator yields
  // no extra item, but an empty item at the front or in the middle is passed on as an empty text.
  while (!options.empty()) {
    const std::size_t at = options.find(sep);
    const std::string_view item = options.substr(0, at);
    // Lives for one round only, so a callback must copy the views it wants to keep.
    PBS caps;
    if (MatchS(item, "%=%", caps))
      f(caps.v[0].view(), caps.v[1].view(), true);
    else
      f(std::string_view(), item, false);
    if (at == std::string_view::npos) break;
    options.remove_prefix(at + 1);
  }
}

// Date and time fields as the record holds them.
BZDATEL DatelAt(const unsigned char* p) {
  // Four bytes: day, month, then the year as 16 bits with the low byte first. 05 03 E5 07 is 5
  // March 2021.
  BZDATEL d;
  d.d = p[0];
  d.m = p[1];
  d.j = GetU16(p + 2);
  return d;
}

}  // namespace

void SqlEscape(std::string_view text, std::uint8_t mode, std::string& result) {
  // Cleared before text is read, so text must not be a view into result.
  result.clear();
  if (mode == sqlQuoted || mode == sqlBare) {
    // True while the last thing written was a numeric escape. A plain digit there would be read
    // back as part of that escape.
    bool afterEscape = false;
    for (const char c : text) {
      if (c == '\'') {
        result += "\\39";
        afterEscape = true;
      } else if (c == '\\') {
        result += "\\\\";
        afterEscape = false;
      } else if (afterEscape && IsDigit(c)) {
        // The digit is written as its character code and the flag stays set, so a whole run of
        // digits is escaped: '12x3 becomes \39\49\50x3, where the x ends the run.
        result += '\\';
        result += StrInt(c);
      } else {
        result += c;
        afterEscape = false;
      }
    }
    if (mode == sqlQuoted) result = Quote(result);
    return;
  }
  // A mode outside the three known ones copies the text unchanged.
  if (mode != sqlDecode) {
    result.assign(text);
    return;
  }
  // Too short to hold two quotes, so the result stays empty.
  if (text.size() < 2) return;
  // The first and last characters are dropped without checking that they are quotes.
  const std::string_view in = text.substr(1, text.size() - 2);
  bool inEscape = false;
  std::string digits;
  // Finishes the pending escape. With no digits collected the backslash stood alone and is kept as
  // itself.
  auto endEscape = [&] {
    result += digits.empty() ? std::string("\\") : SqlCodeChar(digits);
    inEscape = false;
    digits.clear();
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (inEscape) {
      // An escape takes at most three digits, so \0651 is code 65 followed by a plain 1, giving
      // A1.
      if (IsDigit(c) && digits.size() < 3) {
        digits += c;
        continue;
      }
      endEscape();
      if (c != '\\') {
        result += c;
        continue;
      }
      // A backslash ends the escape and is read again as outside one, so that
      // the pair "\\" after an escape is one backslash, as the encoder wrote it.
    }
    if (c == '\\') {
      // Looks ahead one character: a pair is one literal backslash and both are consumed, while a
      // single one opens a numeric escape.
      if (i + 1 < in.size() && in[i + 1] == '\\') {
        result += '\\';
        ++i;
      } else {
        inEscape = true;
      }
    } else {
      result += c;
    }
  }
  // The text may end inside an escape; without this its last character would be lost.
  if (inEscape) endEscape();
}

std::string SqlCodeChar(std::string_view digits) {
  int code = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // The digits must be consumed whole and fit one byte. 65 gives A, while 300 comes back as the
  // text \300.
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code > 255)
    return std::string(1, '\\').append(digits);
  return std::string(1, static_cast<char>(code));
}

// The code decides how many bytes are read behind value, so the caller must pass memory of the
// matching shape. Codes are compared exactly, including case.
void SqlValueText(const void* value, std::string_view code, std::string& text) {
  const auto* p = static_cast<const unsigned char*>(value);
  if (code == "C") {
    text = Escaped(std::string_view(reinterpret_cast<const char*>(p), 1), sqlQuoted);
  } else if (code == "S") {
    // A short string: the first byte is the length and the characters follow it.
    text = Escaped(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]), sqlQuoted);
  } else if (code == "UM" || code == "UMP") {
    // A moment packed into 32 bits; zero means no moment and is written as NULL.
    const BZDATIM v = GetU32(p);
    BZDATEL d;
    BZTIMEL t;
    DaTiToDT(v, d, t);
    text = v == 0 ? "NULL" : DateText(d.d, d.m, d.j) + " " + TimeText(t.h, t.m, t.s);
    if (code == "UM") text = Quote(text);
  } else if (code == "D" || code == "DP") {
    const BZDATEL d = DatelAt(p);
    text = d.dates() == 0 ? "NULL" : DateText(d.d, d.m, d.j);
    if (code == "D") text = Quote(text);
  } else if (code == "T" || code == "TP") {
    // Hour, minute and second lie in bytes 3, 2 and 1, and byte 0 is not used: 00 07 05 09 gives
    // 9:05:07.
    text = TimeText(p[3], p[2], p[1]);
    if (code == "T") text = Quote(text);
  } else if (code == "L") {
    text = p[0] ? "TRUE" : "FALSE";
  } else if (code == "XQL") {
    // A ready SQL expression, put in without quotes or escapes.
    text = *static_cast<const std::string*>(value);
  } else if (code == "RD") {
    text = HexBytes(p, 8);
  } else if (code == "RS") {
    text = HexBytes(p, 4);
  } else {
    text = "unknown";
  }
}

// The two flags have narrow reach: noquotes matters for fbtLStr alone, and parens for numbers
// alone, where a negative value is bracketed, -5 becoming (-5), so that its sign cannot merge with
// an operator before it.
void SqlFieldValue(const void* value, FINBAT t, bool noquotes, bool parens, std::string& text) {
  const auto* p = static_cast<const unsigned char*>(value);
  switch (t) {
    case fbtChar: SqlValueText(value, "C", text); break;
    case fbtByte: text = parens ? StrIntP(p[0]) : StrInt(p[0]); break;
    case fbtWord: text = parens ? StrIntP(GetU16(p)) : StrInt(GetU16(p)); break;
    case fbtLint: text = parens ? StrIntP(GetI32(p)) : StrInt(GetI32(p)); break;
    case fbtInt8: text = parens ? StrInt64P(GetI64(p)) : StrInt64(GetI64(p)); break;
    case fbtStrn: SqlValueText(value, "S", text); break;
    case fbtLStr:
      text = Escaped(*static_cast<const std::string*>(value), noquotes ? sqlBare : sqlQuoted);
      break;
    case fbtBool: text = p[0] ? "TRUE" : "FALSE"; break;
    case fbtSing:
    case fbtDoub: {
      double x;
      if (t == fbtSing) {
        float f;
        // Copied bytewise because a field inside a record need not be aligned for a float or
        // double.
        std::memcpy(&f, p, sizeof f);
        x = f;
      } else {
        std::memcpy(&x, p, sizeof x);
      }
      text = parens ? StrRealP(x) : StrReal15(x);
      break;
    }
    case fbtDate: SqlValueText(value, "D", text); break;
    case fbtTime: SqlValueText(value, "T", text); break;
    case fbtDaTi: SqlValueText(value, "UM", text); break;
    default: text = "?"; break;
  }
}

namespace {

// Each suffix carries its own leading space, so it can be appended directly and a kind without a
// suffix adds nothing.
const char* KindSuffix(LOGBAT k) {
  switch (k) {
    case lbtKEY: return " PRIMARY KEY";
    case lbtMOMINP: return " DEFAULT INSERT_TIME";
    case lbtHOST: return " DEFAULT INSERT_USER";
    case lbtMOMEDT: return " DEFAULT UPDATE_TIME";
    case lbtLINK: return " DEFAULT UPDATE_USER";
    case lbtMOMDLT: return " DEFAULT DELETE_TIME";
    case lbtDINK: return " DEFAULT DELETE_USER";
    case lbtGDRKEY: return " FOREIGN KEY";
    case lbtREL: return " REMOTE KEY";
    case lbtRAD: return " REPLICAS ID";
    case lbtUpdUM: return " DEFAULT UPDATE_SERV";
    case lbtUpdID: return " DEFAULT UPDATE_USID";
    default: return "";
  }
}

// A field without a domain gives an empty name instead of following a null pointer.
std::string DomainName(const FIPRA& f) { return f.doma ? f.doma->nam : std::string(); }

std::string TypeText(const FIPRA& f) {
  std::string s;
  switch (f.tfbs) {
    case fbtChar:
      s = "CHAR";
      if (f.lenf >= 2) s += "(" + StrInt(f.lenf) + ")";
      return s;
    case fbtByte: return f.logf == lbtCLASS ? "CLASS " + DomainName(f) : "BYTE";
    case fbtWord: return "WORD";
    case fbtSint: return "SHORTINT";
    case fbtIntr: return "INTEGER";
    case fbtLint:
      // A 32-bit field can hold a date, moment or time; its type letter tells them apart.
      switch (f.typ) {
        case 'D': return "DATE";
        case 'M': return "TIMESTAMP";
        case 'T': return "TIME";
        default: return "LONGINT";
      }
    // lenf includes the length byte, so a field of 31 bytes declares STRING(30).
    case fbtStrn: return "STRING(" + StrInt(f.lenf - 1) + ")";
    case fbtBool: return "BOOLEAN";
    case fbtSing: return "SINGLE";
    case fbtDoub: return "DOUBLE";
    case fbtExtd: return "EXTENDED";
    case fbtComp: return "COMP";
    // Memo and blob fields share the 64-bit base type with plain integers, so the logical kind
    // decides.
    case fbtInt8: return f.logf == lbtMEMOF ? "MEMO" : f.logf == lbtBLOBS ? "BLOB" : "INT64";
    case fbtDate: return "DATE";
    case fbtTime: return "TIME";
    case fbtDaTi: return "TIMESTAMP";
    case fbtMemo: return "MEMO";
    case fbtBlob: return "BLOB";
    default:
      if (f.logf == lbtBITSET) return "BITSET(" + StrInt(f.lenf) + ") " + DomainName(f);
      return "UNKNOWN";
  }
}

}  // namespace

void SqlTypeName(const FIPRA& field, std::string& text) {
  text = field.tit + " " + TypeText(field) + KindSuffix(field.logf);
}

void SqlCreateTable(std::string_view structure, std::string_view table, std::string_view options,
                    bool temporary, std::string& tablespace, bool& grouped, std::string& text) {
  // Defaults that stand unless an option replaces them. An empty g means no group index.
  std::string f = "10", u = "40", p = "1", l = "1", g;
  tablespace.clear();
  grouped = false;
  // A repeated key takes its last value and an unknown key is ignored. The item without an equals
  // sign is the tablespace, wherever it stands.
  ForEachOption(options, ',', [&](std::string_view key, std::string_view v, bool eq) {
    if (!eq) tablespace = v;
    else if (key == "F") f = v;
    else if (key == "U") u = v;
    else if (key == "P") p = v;
    else if (key == "L") l = v;
    else if (key == "G") g = v;
  });
  text = std::string("CREATE") + (temporary ? " TEMPORARY" : "") + " TABLE " + std::string(table) +
         " STRUCTURE " + std::string(structure) + " TABLESPACE " + tablespace + " PCTFREE " + f +
         " PCTUSED " + u + " INITPAGES " + p + " FREELISTS " + l;
  if (!g.empty()) {
    text += " GROUP-INDEX " + g;
    grouped = true;
  }
}

void SqlCreateIndex(std::string_view index, std::string_view table, std::string_view options,
                    std::string_view defaultTablespace, std::int32_t pages, std::string& tablespace,
                    std::string& fields, std::string& text) {
  // Must be read before the default is filled in. It is true when the caller named no tablespace,
  // and only then may the S option choose one; a name passed in wins over both.
  const bool ownSpace = tablespace.empty();
  if (ownSpace) tablespace = defaultTablespace;
  std::string f = "50", u = "50", p = pages == -1 ? "1" : StrInt(pages), l = "1";
  fields.clear();
  // Items are split at backslashes, which leaves commas free for the field list: S=IX\F=20\NAME,ID
  // gives the fields NAME,ID.
  ForEachOption(options, '\\', [&](std::string_view key, std::string_view v, bool eq) {
    if (!eq) fields = v;
    else if (key == "S") { if (ownSpace) tablespace = v; }
    else if (key == "F") f = v;
    else if (key == "U") u = v;
    else if (key == "P") p = v;
    else if (key == "L") l = v;
  });
  text = "CREATE INDEX " + std::string(index) + " ON " + std::string(table) + " (" + fields + ")" +
         " TABLESPACE " + tablespace + " PCTFREE " + f + " PCTUSED " + u + " INITPAGES " + p +
         " FREELISTS " + l;
}

FINBAT FipraBaseType(const FIPRA& field) { return FinbatOfTyp(field.tfbs, field.typ); }

namespace {

// A length or decimals text of the options: a whole number 0 to 255.
bool ReadSmall(std::string_view s, int& v) {
  // The end pointer check rejects trailing characters such as 12x. On false, v may be unset and
  // must not be used.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() && v >= 0 && v <= 255;
}

}  // namespace

DbfField DbfFieldOf(const FIPRA& f) {
  switch (f.tfbs) {
    case fbtChar: return {'C', f.lenf, 0};
    case fbtByte: return {'N', 3, 0};
    case fbtWord: return {'N', 5, 0};
    case fbtSint:
    case fbtLint: return {'N', 10, 0};
    case fbtIntr: return {'N', 7, 0};
    case fbtStrn: return {'C', f.lenf - 1, 0};
    case fbtBool: return {'L', 1, 0};
    case fbtSing: return {'N', 9, 4};
    case fbtDoub: return {'N', 12, 4};
    case fbtInt8: return {'N', 19, 0};
    case fbtDate: return {'D', 8, 0};
    case fbtTime:
    case fbtDaTi: return {'C', 19, 0};
    default:
      // Eight characters for each byte of the set, so a length of 2 gives 16.
      if (f.logf == lbtBITSET) return {'C', (f.lenf * 8) & 0xFF, 0};
      return {0, 0, 0};
  }
}

std::string DbfOptionItem(std::string_view name, const DbfField& width) {
  // Cut like the descriptor's name, because FisaToDbf compares against the cut form and a longer
  // name would match no field.
  return std::string(name.substr(0, kDbfNameLen)) + ':' + std::to_string(width.len) + ':' + std::to_string(width.dec);
}

bool FisaToDbf(const std::string& fileName, std::string_view options, const FISA& x,
               std::int32_t& err) {
  err = 0;
  const std::size_t nf = x.paf.size();
  // A 32-byte file header, 32 bytes per field and two closing bytes, 98 for two fields. The zero
  // fill supplies the record count and the padding after names.
  std::vector<unsigned char> out(32 + 32 * nf + 2, 0);
  const BZDATEL today = NowDatel();
  out[0] = 3;
  out[1] = static_cast<unsigned char>(today.j - 1900);
  out[2] = today.m;
  out[3] = today.d;
  // Header length up to and including the closing byte 13, which is 97 for two fields.
  PutU16(out.data() + 8, static_cast<std::uint16_t>(nf * 32 + 33));
  for (std::size_t i = 0; i < nf; ++i) {
    unsigned char* d = out.data() + 32 + 32 * i;
    const std::string& name = x.paf[i].tit;
    for (std::size_t k = 0; k < name.size() && k < kDbfNameLen; ++k) d[k] = static_cast<unsigned char>(UpChar(name[k]));
    const DbfField f = DbfFieldOf(x.paf[i]);
    d[11] = static_cast<unsigned char>(f.letter);
    d[16] = static_cast<unsigned char>(f.len);
    d[17] = static_cast<unsigned char>(f.dec);
  }
  std::string_view rest = options;
  while (!rest.empty()) {
    const std::size_t at = rest.find(',');
    std::string item(rest.substr(0, at));
    // Descriptor names are already upper case, so the item is raised too and matching ignores
    // case.
    for (char& c : item) c = UpChar(c);
    std::string_view iv = item;
    const std::size_t c1 = iv.find(':');
    const std::string_view name = iv.substr(0, c1);
    std::string_view lenText = c1 == std::string_view::npos ? "" : iv.substr(c1 + 1), decText = "0";
    const std::size_t c2 = lenText.find(':');
    if (c2 != std::string_view::npos) {
      decText = lenText.substr(c2 + 1);
      lenText = lenText.substr(0, c2);
    }
    int len, dec;
    // An item whose length or decimals cannot be read is skipped without an error. Decimals left
    // out count as 0.
    if (ReadSmall(lenText, len) && ReadSmall(decText, dec)) {
      for (std::size_t i = 0; i < nf; ++i) {
        unsigned char* d = out.data() + 32 + 32 * i;
        // A name that fills all its bytes has no terminating zero, so the search for one is
        // bounded.
        const std::size_t nl = ::strnlen(reinterpret_cast<const char*>(d), kDbfNameLen);
        if (std::string_view(reinterpret_cast<const char*>(d), nl) != name) continue;
        d[16] = static_cast<unsigned char>(len);
        d[17] = static_cast<unsigned char>(dec);
      }
    }
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  // Each field's place in the record follows the lengths the options left.
  int recSize = 1;
  // Offsets start at 1 because the first byte of a dBASE record is its deletion mark. Widths 40
  // and 14 give offsets 1 and 41 and a record of 55 bytes.
  for (std::size_t i = 0; i < nf; ++i) {
    unsigned char* d = out.data() + 32 + 32 * i;
    PutU32(d + 12, static_cast<std::uint32_t>(recSize));
    recSize += d[16];
  }
  PutU16(out.data() + 10, static_cast<std::uint16_t>(recSize));
  out[32 + 32 * nf] = 13;
  out[32 + 32 * nf + 1] = 10;

  FHANDLE h = kBadHandle;
  std::uint32_t code = 0;
  const bool ok = FCreate(h, fileName, code) && FWriteAll(h, out.data(), out.size(), code);
  // The file is closed even after a failed write, but a close error counts only if the earlier
  // steps succeeded, so err keeps the first failure.
  if (h != kBadHandle && !FClose(h) && ok) code = SysLastError();
  err = static_cast<std::int32_t>(code);
  return err == 0;
}
