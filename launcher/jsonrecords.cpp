// The record-source writer of the JSON text: layouts, field value forms and the
// structure of a handle.
#include "launcher/jsonrecords.h"

#include <algorithm>
#include <cstring>

#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "foundation/fisalist.h"
#include "foundation/numtext.h"
#include "launcher/utf8ansi.h"
#include "localdata/expsource.h"

namespace {

// Turns the records behind a data handle into JSON text in one sequential scan. JsonRecords finds
// the field description, begins the scan and picks the layout; PutRecords then walks the rows,
// PutFields the fields, and JsonFieldValue converts the raw bytes of one field. The structure
// function set here and the structure list are shared by all calls, so the function must be set
// before a handle without its own structure is written.
TStruFuncOf g_struFuncOf = nullptr;

// Indexed by the encode value, so the order must follow TEncodeJsonTbl.
constexpr const char* kEncodeName[] = {"unicode", "ansi", "ascii", "UTF-8"};

TFisaList& Structures() {
  static TFisaList list;
  return list;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A "DP", "TP" or "UMP" literal of the value in quotes.
std::string Dialect(const std::uint8_t* v, std::string_view code) {
  std::string text;
  SqlValueText(v, code, text);
  return Quoted(text);
}

// Copies the bytes rather than casting the pointer, because a byte buffer has no promised
// alignment for T.
template <class T> T As(const std::uint8_t* v) {
  T x;
  std::memcpy(&x, v, sizeof x);
  return x;
}

// The first byte holds the length and counts towards size, so a field of 8 bytes has at most 7
// characters: a stored length of 200 is cut to 7. A size of 0 gives empty text.
std::string ShortText(const std::uint8_t* v, std::size_t size, TEncodeJsonTbl encode) {
  const std::size_t len = size ? std::min<std::size_t>(v[0], size - 1) : 0;
  const std::string_view stored(reinterpret_cast<const char*>(v + 1), len);
  if (encode == jsoncoACI) return std::string(stored);
  const std::string win = DosToWinStr(stored);
  if (encode == jsoncoUNI) return JsonEscapeUnicode(win);
  if (encode == jsoncoANS) return JsonEscapeAnsi(win);
  std::string out;
  AnsiToUtf8(JsonEscapeAnsi(win), out);
  return out;
}

// The handle's own structure wins; the structure function is asked only without one. Null means
// that neither exists, and JsonRecords then writes "{}".
const FISA* StructureOf(BDSK& dat) {
  if (dat.jes && dat.jes->fids) return dat.jes->fids;
  const TStruFunc stru = g_struFuncOf ? g_struFuncOf(dat) : nullptr;
  return stru ? CheckStruFISA(Structures(), stru) : nullptr;
}

// The fields of one record separated by ","; named: each as "name":value.
void PutFields(const FISA& fis, std::string_view rec, TEncodeJsonTbl encode, bool named, std::string& out) {
  for (const FIPRA& f : fis.paf) {
    if (&f != &fis.paf.front()) out += ',';
    if (named) out += Quoted(f.tit) + ":";
    out += JsonFieldValue(f, rec, encode);
  }
}

// Layout 1: "1":{fields},"2":{...}; layout 2: [values],[...].
void PutRecords(ExportScan& scan, const FISA& fis, TFormatJsonTbl layout, TEncodeJsonTbl encode, std::string& out) {
  std::int32_t n = 0;
  for (const std::uint8_t* rec = scan.Next(); rec; rec = scan.Next()) {
    // The test sees the count before this record, so the first gets no comma, and n is already 1
    // when it is used as the name.
    if (n++) out += ',';
    const std::string_view bytes(reinterpret_cast<const char*>(rec), std::min<std::size_t>(fis.siz, scan.Size()));
    const bool named = layout == jsonftFieldNamesARec;
    out += named ? Quoted(std::to_string(n)) + ":{" : "[";
    PutFields(fis, bytes, encode, named, out);
    out += named ? '}' : ']';
  }
}

void PutStructure(const FISA& fis, TEncodeJsonTbl encode, std::string& out) {
  // The bound keeps an encode value above jsoncoUTF from indexing past the name table.
  out += "\"encode\":" + Quoted(encode <= jsoncoUTF ? kEncodeName[encode] : "") + ",\"struct\":[";
  for (const FIPRA& f : fis.paf) {
    if (&f != &fis.paf.front()) out += ',';
    out += "{\"name\":" + Quoted(f.tit) + "}";
  }
  out += "],\"records\":[";
}

}  // namespace

void SetJsonStruFuncOf(TStruFuncOf of) { g_struFuncOf = of; }

std::string JsonFieldValue(const FIPRA& fld, std::string_view rec, TEncodeJsonTbl encode) {
  // The field's bytes, zero beyond the record, so that no read leaves it.
  std::uint8_t v[256] = {};
  // Offsets count from 1, with 0 read as the first byte. A 4-byte field at offset 5 in a 6-byte
  // record starts at index 4: two bytes are copied and the other two stay zero.
  const std::size_t at = fld.ofset ? fld.ofset - 1u : 0u;
  const std::size_t size = std::min<std::size_t>(fld.lenf, sizeof v);
  if (at < rec.size()) std::memcpy(v, rec.data() + at, std::min(size, rec.size() - at));

  switch (fld.tfbs) {
    case fbtChar: return Quoted(std::to_string(v[0]));
    case fbtByte: return std::to_string(v[0]);
    case fbtWord: return std::to_string(As<std::uint16_t>(v));
    // A long integer may hold a date, a time or a moment; the letter in typ decides, and any other
    // letter gives a plain number.
    case fbtLint:
      if (fld.typ == 'D') return Dialect(v, "DP");
      if (fld.typ == 'M') return Dialect(v, "UMP");
      if (fld.typ == 'T') return Dialect(v, "TP");
      return std::to_string(As<std::int32_t>(v));
    case fbtStrn: return Quoted(ShortText(v, size, encode));
    case fbtBool: return v[0] ? "TRUE" : "FALSE";
    case fbtSing: return StrRealT(4, As<float>(v));
    case fbtDoub: return StrRealT(4, As<double>(v));
    case fbtInt8: return std::to_string(As<std::int64_t>(v));
    case fbtDate: return Dialect(v, "DP");
    case fbtTime: return Dialect(v, "TP");
    case fbtDaTi: return Dialect(v, "UMP");
    default: {
      std::string name;
      FbtToConst(fld.tfbs, name);
      return Quoted(name);
    }
  }
}

std::string JsonRecords(BDSK* dat, TFormatJsonTbl layout, TEncodeJsonTbl encode, std::int32_t& err) {
  err = 0;
  const FISA* fis = dat ? StructureOf(*dat) : nullptr;
  if (!fis) return "{}";
  std::string out = "{";
  ExportScan scan(*dat, 100);
  if (scan.Begun() && layout == jsonftFieldNamesARec) {
    PutRecords(scan, *fis, layout, encode, out);
  } else if (scan.Begun() && layout == jsonftStruct) {
    PutStructure(*fis, encode, out);
    PutRecords(scan, *fis, layout, encode, out);
    out += ']';
  }
  // Read only after the records are written, since a scan that began well can still fail part way.
  err = scan.Error();
  return err == 0 ? out + "}" : std::string();
}
