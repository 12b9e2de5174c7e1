// The dBASE III export writer (see expdbf.h).
#include "localdata/expdbf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/lebytes.h"
#include "foundation/replacefile.h"
#include "foundation/strings.h"
#include "localdata/expsource.h"

namespace {

// Text beyond 799 characters is cut by the buffer size, so a long name shortens a protocol line
// and can't overrun the buffer.
std::string Fmt(const char* fmt, const std::string& a, const std::string& b, const std::string& c) {
  char buf[800];
  std::snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str(), c.c_str());
  return buf;
}

std::string DescLine(const sDBFFLD& d) {
  char buf[80];
  // A zero typ is printed as a blank; a zero byte in the middle would end the returned string
  // right there.
  std::snprintf(buf, sizeof buf, "[%-11s][%3c][%5u][%3u][%3u]", d.tit, d.typ ? d.typ : ' ', d.ofs, d.len, d.decl);
  return buf;
}

// Type letter, length and decimals of a structure field; typ 0 when none fits.
// Every integer fits its field; a float, double or extended beyond its field
// (a float from 10^8 up, or -10^7 down, in its N 13.4) stops the export.
void DbfTypeOf(const FIPRA& f, char& typ, int& len, int& decl) {
  struct Row { FINBAT t; char typ; int len, decl; };
  static constexpr Row rows[] = {
      {fbtByte, 'N', 3, 0},  {fbtSint, 'N', 4, 0},  {fbtWord, 'N', 5, 0},  {fbtIntr, 'N', 7, 0},
      {fbtLint, 'N', 11, 0}, {fbtInt8, 'N', 20, 0}, {fbtSing, 'N', 13, 4}, {fbtDoub, 'N', 23, 5},
      {fbtExtd, 'N', 27, 6}, {fbtBool, 'L', 1, 0},  {fbtDate, 'D', 8, 0},  {fbtTime, 'C', 8, 0},
      {fbtDaTi, 'C', 19, 0}};
  // These zeros stand when no row of the table matches, and a zero typ is how the caller learns
  // that the field has no dBASE type.
  typ = 0, len = 0, decl = 0;
  if (f.tfbs == fbtChar || f.tfbs == fbtStrn || (f.tfbs == fbtNone && f.logf == lbtBITSET)) {
    typ = 'C';
    // A fbtStrn field carries a length byte in front, so lenf 31 gives C 30. A bit set gets one
    // character per bit: 4 bytes give C 32.
    len = f.tfbs == fbtChar ? f.lenf : f.tfbs == fbtStrn ? f.lenf - 1 : f.lenf * 8;
    return;
  }
  for (const Row& r : rows)
    if (r.t == f.tfbs) typ = r.typ, len = r.len, decl = r.decl;
}

constexpr const char* kTagHead = "TDBF.CreateHeaderDBF";
constexpr const char* kTagBody = "TDBF.CreateBodyDBF";
constexpr const char* kTagWHead = "TDBF.WriteHeaderDBF";
constexpr const char* kTagWBody = "TDBF.WriteBodyDBF";
constexpr const char* kTagExport = "TDBF.ExportDBF";

}  // namespace

// How a column's bytes are made, chosen once before the rows: numbers, short
// strings and plain bools go into their fields straight from the record, with the
// same bytes as their value texts; everything else takes the text route.
struct TDBF::ColPlan {
  // Text is the default, so a column that PlanColumns leaves alone goes through PlaceText.
  enum class Way : std::uint8_t { Text, Number, Str, Bool, Date } way = Way::Text;
  FINBAT type = fbtNone;
  std::uint8_t len = 0, decl = 0;
  std::size_t src = 0, at = 0, cap = 0;  // source and row offsets; bytes a string may fill
};

std::array<std::uint8_t, 32> sDBFHDR::Bytes() const {
  // The bytes not set below must be zero on disk, hence the value-initialised array. Numbers go
  // low byte first: a header size of 97 becomes 97, 0.
  std::array<std::uint8_t, 32> b{};
  b[0] = hT, b[1] = hY, b[2] = hM, b[3] = hD;
  PutUN(&b[4], rq, 4);
  PutUN(&b[8], ro, 2);
  PutUN(&b[10], rz, 2);
  b[29] = cpg;
  return b;
}

std::array<std::uint8_t, 32> sDBFFLD::Bytes() const {
  std::array<std::uint8_t, 32> b{};
  // All 11 bytes are copied, the closing zero included; AddDescriptor fills at most 10 of them.
  std::memcpy(&b[0], tit, 11);
  b[11] = static_cast<std::uint8_t>(typ);
  PutUN(&b[12], ofs, 4);
  b[16] = len, b[17] = decl;
  return b;
}

TDBF::TDBF(TEnumModeOutProt mode, const std::string& protFile) : FProt{mode, protFile, true, 20} {
  FProt.Created("TDBF.Create");
}

TDBF::~TDBF() { FProt.Destroyed("TDBF.Destroy"); }

bool TDBF::Fail(const char* tag, std::int32_t code) {
  // Code 0 means that the step which failed has already set FError: the code is kept and logged
  // once more under the outer tag. The result is false so that callers can return the call itself.
  if (code) FError = code;
  FProt.Error(tag, FError);
  return false;
}

bool TDBF::ExportToFile(BDSK* pDat, const FISA* pFis, const std::string& destination, bool reWrite) {
  return ExportDBF(pDat, pFis, destination, reWrite);
}

bool TDBF::ExportDBF(BDSK* pDat, const FISA* pFis, const std::string& destination, bool reWrite) {
  // The object can export more than once, so the error and its detail from the previous run are
  // cleared first.
  FError = 0;
  FErrorDetail.clear();
  FNameFile = destination;
  // The old file stays until the new one is complete; it is replaced by rename.
  if (FileExist(destination) && !reWrite) return Fail(kTagExport, 80);
  // CreateBodyDBF dereferences jes and fids without looking, so a handle lacking either is turned
  // away here.
  if (!pDat || !pDat->jes || !pDat->jes->fids) return Fail(kTagExport, kNoExportReader);
  // The header comes first because it fixes the descriptors and the record size that the rows are
  // laid out by. If it fails, no temporary file has been started.
  const bool ok = CreateHeaderDBF(pFis) && WriteDBF(*pDat, pFis, destination);
  FRows.clear();
  // clear alone would keep the capacity, about a mebibyte, for as long as the object lives.
  FRows.shrink_to_fit();
  return ok || Fail(kTagExport, 0);
}

bool TDBF::AddDescriptor(const std::string& name, char typ, int len, int decl) {
  if (typ == 'C' && (len < 1 || len > 255)) {
    // A length byte would wrap; a longer text stops the export at its record.
    FProt.Line(kTagHead, "[" + name + "] length " + std::to_string(len) + " -> " + (len < 1 ? "1" : "255"), false);
    len = std::clamp(len, 1, 255);
  }
  sDBFFLD d;
  // At most 10 bytes are copied into the zero-filled 11, so the name stays terminated.
  std::memcpy(d.tit, name.data(), std::min<std::size_t>(name.size(), 10));
  d.typ = typ;
  // The offset is the record size so far, taken before this field is added. With an N 11 and then
  // a C 30 the offsets are 1 and 12, and the record ends up 42 bytes long.
  d.ofs = static_cast<std::uint32_t>(FSizeRec);
  d.len = static_cast<std::uint8_t>(len);
  d.decl = static_cast<std::uint8_t>(decl);
  FListDBFFLD.AddRec(d);
  FProt.Line(kTagHead, DescLine(d), false);
  FSizeRec += len;
  FSizeHead += 32;
  return true;
}

bool TDBF::CreateHeaderDBF(const FISA* pFis) {
  FListDBFFLD.Clear();
  FColCount = pFis ? pFis->qfl : FSettingsTree.FieldCount();
  // 255 columns is the limit; together with the 255-byte limit on a field it also keeps the record
  // size within 16 bits.
  if (FColCount >= 256) return Fail(kTagHead, 400200);
  const BZDATEL today = NowDatel();
  FHead = sDBFHDR{};
  FHead.hY = static_cast<std::uint8_t>(today.j - 2000);
  FHead.hM = today.m;
  FHead.hD = today.d;
  const TEnumEncodings enc = FSettingsTree.GETENCODING();
  // Any encoding other than 1251 and UTF-8 is marked as 866, the code page the record texts are
  // in.
  FHead.cpg = enc == encWIN1251 ? kDbfLdid1251 : enc == encUTF8 ? 0 : kDbfLdid866;
  // The record size starts at 1 for the deletion flag in front of every row. Both sizes are set
  // again here because a former export may have raised them.
  FSizeHead = 32, FSizeRec = 1;
  Note(kTagHead, "Список дескрипторов полей"_w);
  FProt.Line(kTagHead, "[Field Name ][typ][  ofs][siz][dec]", false);
  if (pFis) {
    for (const FIPRA& f : pFis->paf) {
      // A name over 10 bytes stops the export instead of being cut, since two cut names could
      // become equal.
      if (f.tit.size() > 10) return Fail(kTagHead, 400201);
      char typ;
      int len, decl;
      DbfTypeOf(f, typ, len, decl);
      // The name is stored in upper case; CreateBodyDBF still finds the source by it, as its
      // comparison takes "NAME" for "Name".
      const std::string name = UpStrS(f.tit).str();
      if (!typ) {
        // A descriptor without a type makes the file unreadable for dBASE readers.
        FProt.Line(kTagHead, "[" + name + "] " + TypFldCaption(FieldClass(f)) + ": skipped", false);
        // A skipped field gets neither a descriptor nor bytes in the row, so from here on columns
        // are numbered by descriptor and not by source field.
        continue;
      }
      AddDescriptor(name, typ, len, decl);
    }
  } else {
    for (TObjeList* e = FSettingsTree.FIELDS()->FirstObjek(); e; e = FSettingsTree.FIELDS()->NextObjek()) {
      const STRUFieldsRellation r = FSettingsTree.GETREC(e->Name());
      const std::string name = r.NAMFLDDST.str();
      if (name.size() > 10) return Fail(kTagHead, 400201);
      int len = IntPartOf(r.SIZFLDDST), decl = FracPartOf(r.SIZFLDDST);
      char typ = 0;
      switch (r.TYPFLDDST) {
        case tfStrg: case tfTime: case tfDaTi: typ = 'C'; break;
        case tfIntg: typ = 'N'; break;
        // The settings count digits before and after the point, while the field width covers the
        // point too: 5.2 becomes 5 + 1 + 2 = 8 wide with 2 decimals. A minus sign uses up one of
        // the digits, so -9999.99 is the widest negative value.
        case tfExtd: typ = 'N', len = len + 1 + decl; break;
        case tfBool: typ = 'L'; break;
        case tfDate: typ = 'D', len = 8, decl = 0; break;  // YYYYMMDD, whatever size the settings name
        // Unlike the structure route, which skips a field without a dBASE type, a type the
        // settings ask for and that can't be made fails the whole export.
        default:
          FProt.Line("TDBF.ExportBDSKToDBF", "Имя поля ["_w + Cp866ToWin1251(name) + "] тип [" +
                                                 TypFldCaption(r.TYPFLDDST) + "]: Не возможно обработать"_w, true);
          return Fail(kTagHead, 400202);
      }
      // Clamping keeps the one-byte length and decimals from wrapping. A text of size 0 is raised
      // to 1 in AddDescriptor.
      AddDescriptor(name, typ, std::clamp(len, 0, 255), std::clamp(decl, 0, 255));
    }
  }
  // 32 bytes of header, 32 for each descriptor and 1 for the 0x0D after them: two fields give 97.
  // It must agree with what WriteHeaderDBF puts out, as readers look for the first row at this
  // offset.
  FHead.ro = static_cast<std::uint16_t>(32 * FListDBFFLD.Count() + 33);
  // 255 fields of 255 bytes and the flag make 65026, which still fits.
  FHead.rz = static_cast<std::uint16_t>(FSizeRec);
  return true;
}

bool TDBF::CreateBodyDBF(BDSK& dat, const FISA* pFis) {
  Note(kTagBody, "Анализ настроек связок полей:"_w);
  FProt.Line(kTagBody, Fmt("[%-11s][%-10s] --> [%s]", "Source", "Статус"_w, "Destination"), false);
  const FISA& src = *dat.jes->fids;
  auto findSrc = [&](std::string_view name) -> const FIPRA* {
    // The name "..." stands for a default value and is never looked up as a field.
    if (name == "...") return nullptr;
    for (const FIPRA& f : src.paf)
      if (CmpSSI(f.tit, name) == 0) return &f;
    return nullptr;
  };
  // One link per descriptor, in the same order; FillRow relies on links, plans and outs sharing
  // their index.
  std::vector<sExpFile> links(FListDBFFLD.Count());
  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::string dst(FListDBFFLD[i].tit);
    sExpFile& l = links[i];
    l.NAMFLDDST = dst;
    l.DBFFLDDST = static_cast<std::int32_t>(i);
    // With a structure given, a column is fed by the source field of the same name; the settings
    // are consulted just when there is none.
    std::string srcName = dst;
    if (!pFis) {
      const STRUFieldsRellation r = FSettingsTree.GETREC(dst);
      l.INVERT = r.INVERT;
      srcName = r.NAMFLDSRC.str();
      if (srcName == "...") {
        l.DFLVAL = r.DFLVAL;
        FProt.Line(kTagBody, Fmt("[%-11s][%-10s] --> [%s]", "...", "DFLVALUE", dst), false);
        continue;
      }
    }
    l.FIPFLDSRC = findSrc(srcName);
    // A source that isn't found is no error: it is logged, and PlaceText then has an empty text
    // for the column.
    l.FNDSRC = l.FIPFLDSRC != nullptr;
    FProt.Line(kTagBody, Fmt("[%-11s][%-10s] --> [%s]", l.FNDSRC ? l.FIPFLDSRC->tit : "",
                             l.FNDSRC ? std::string("Найдено"_w) : std::string("Не найдено"_w), dst), false);
  }
  // Value settings of each link, made once: the decimals follow the descriptor.
  std::vector<sOUTDATA> outs(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    outs[i].DecimalSeparator = ".";
    // Place copies this text into a logical field as it is, so it has to be the letter dBASE
    // expects.
    outs[i].yTRUE = "T";
    outs[i].yFALSE = "F";
    outs[i].Letters = FListDBFFLD[i].len;
    outs[i].Decimal = FListDBFFLD[i].decl;
  }
  // Rows are made in a block of about a mebibyte that goes out whenever it is full,
  // so memory stays small whatever the row count.
  const std::size_t rowsPerBlock = std::max<std::size_t>(1, (1u << 20) / static_cast<std::size_t>(FSizeRec));
  // A small export takes no more than its own rows need, and none at all for zero records. The
  // blanks also serve as content: the flag of a live record, the padding and the empty values are
  // never written separately.
  FRows.assign(std::min<std::size_t>(rowsPerBlock, static_cast<std::size_t>(FRowCount)) * FSizeRec, ' ');
  const std::vector<ColPlan> plans = PlanColumns(links);
  // Read in order, as a cursor that keeps no count can be read; a record short
  // of the count would leave a file whose header promises it.
  ExportScan scan(dat, 100);
  // Fields are read at their offsets with no further check, so a scan with records shorter than
  // the source structure is refused before the first read.
  if (scan.Size() < src.siz) return Fail(kTagBody, 400207);
  std::size_t used = 0;
  for (std::int32_t j = 1; j <= FRowCount; ++j) {
    const std::uint8_t* rec = scan.Next();
    if (!rec) return Fail(kTagBody, 400207);
    // The block goes out when the next row needs room, not when it fills up, so a last block that
    // is exactly full is written once, by the call after the loop.
    if (used == FRows.size()) {
      if (!WriteRows(used)) return false;
      // Rows leave unused bytes untouched, so without new blanks the values of the former block
      // would show through.
      std::fill(FRows.begin(), FRows.end(), ' ');
      used = 0;
    }
    if (!FillRow(dat, plans, links, outs, rec, j, &FRows[used])) return Fail(kTagBody, 0);
    used += static_cast<std::size_t>(FSizeRec);
  }
  return WriteRows(used);
}

bool TDBF::WriteRows(std::size_t bytes) {
  std::uint32_t w = 0;
  // An empty block counts as written, and a write that took fewer bytes than asked counts as
  // failed.
  if (bytes == 0 || (FWrite(FHandle, FRows.data(), static_cast<std::uint32_t>(bytes), w) && w == bytes)) return true;
  return Fail(kTagWBody, 400207);
}

std::vector<TDBF::ColPlan> TDBF::PlanColumns(const std::vector<sExpFile>& links) const {
  std::vector<ColPlan> plans(links.size());
  // Byte 0 of the row is the deletion flag. Adding up the lengths gives the same offsets as the
  // descriptors have.
  std::size_t at = 1;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const sExpFile& l = links[i];
    const sDBFFLD& d = FListDBFFLD[static_cast<std::size_t>(l.DBFFLDDST)];
    ColPlan& c = plans[i];
    c.len = d.len, c.decl = d.decl, c.at = at;
    // This has to come before the continue below, or the columns after a text-route one would
    // overlap it.
    at += d.len;
    if (!l.DFLVAL.empty() || !l.FIPFLDSRC || IsStoredField(*l.FIPFLDSRC)) continue;
    const FIPRA& f = *l.FIPFLDSRC;
    c.type = f.tfbs;
    // ofset counts from 1.
    c.src = f.ofset - 1u;
    if (d.typ == 'N' && IsNumberType(f.tfbs)) {
      c.way = ColPlan::Way::Number;
    } else if (d.typ == 'C' && f.tfbs == fbtStrn && f.lenf > 0) {
      c.way = ColPlan::Way::Str;
      // The length byte takes one of the lenf bytes.
      c.cap = f.lenf - 1u;
    } else if (d.typ == 'L' && f.tfbs == fbtBool && !l.INVERT) {
      c.way = ColPlan::Way::Bool;
    } else if (d.typ == 'D' && f.tfbs == fbtDate) {
      c.way = ColPlan::Way::Date;
    }
  }
  return plans;
}

bool TDBF::FillRow(BDSK& dat, const std::vector<ColPlan>& plans, const std::vector<sExpFile>& links,
                   std::vector<sOUTDATA>& outs, const std::uint8_t* rec, std::int32_t recNo, std::uint8_t* row) {
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const ColPlan& c = plans[i];
    // For a text column src is still 0 and p goes unused.
    const std::uint8_t* p = rec + c.src;
    std::uint8_t* at = row + c.at;
    const sDBFFLD& d = FListDBFFLD[static_cast<std::size_t>(links[i].DBFFLDDST)];
    switch (c.way) {
      case ColPlan::Way::Number:
        if (std::string text; !PutDbfNumber(p, c.type, c.decl, at, c.len, text)) return NoFit(d, text, recNo);
        break;
      case ColPlan::Way::Str: {
        // The string starts after its length byte. A length larger than the field is held to cap:
        // with lenf 6 a length byte of 200 yields 5 characters, not bytes of the next fields.
        const std::string_view text(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], c.cap));
        if (!PutDbfText(text, at, c.len)) return NoFit(d, std::string(text), recNo);
        break;
      }
      case ColPlan::Way::Bool: at[0] = p[0] ? 'T' : 'F'; break;
      case ColPlan::Way::Date: {
        BZDATEL date;
        // Copied out because a field in a packed record may lie at an address unfit for a BZDATEL.
        std::memcpy(&date, p, sizeof date);
        if (PutDbfDate(date, at)) break;
        std::string text;
        FmtDatel(date, "DD.MM.YYYY", text);
        return NoFit(d, text, recNo);
      }
      case ColPlan::Way::Text:
        if (!PlaceText(dat, links[i], outs[i], rec, recNo, at)) return false;
        break;
    }
  }
  return true;
}

bool TDBF::NoFit(const sDBFFLD& d, const std::string& text, std::int32_t recNo) {
  const std::string name(d.tit, strnlen(d.tit, sizeof d.tit));
  FErrorDetail = NoFitDetail(name, recNo, text);
  FProt.Line(kTagBody, "[" + name + "] " + std::to_string(recNo) + ": [" + text + "]", true);
  // Set here so that the Fail calls further up, which pass 0, keep this code. recNo counts from 1.
  FError = 400215;
  return false;
}

// A default value, a stored text or a value text, placed as its column's type wants.
bool TDBF::PlaceText(BDSK& dat, const sExpFile& l, sOUTDATA& out, const std::uint8_t* rec, std::int32_t recNo,
                     std::uint8_t* at) {
  std::string text;
  // A default value wins over a source field.
  if (!l.DFLVAL.empty()) {
    text = l.DFLVAL.str();
  } else if (l.FIPFLDSRC) {
    const FIPRA& f = *l.FIPFLDSRC;
    if (IsStoredField(f)) {
      if (!ExportStoredText(dat, f, rec, text, FError)) return false;
    } else if (NotFiniteValue(rec + f.ofset - 1, f.tfbs, text)) {
      return NoFit(FListDBFFLD[static_cast<std::size_t>(l.DBFFLDDST)], text, recNo);
    } else {
      std::int32_t err = 0;
      ValueToTextX(rec, f, err, FProt.FProtErrorFile, FProt.FMode, out, text);
    }
  }
  return Place(FListDBFFLD[static_cast<std::size_t>(l.DBFFLDDST)], l, text, recNo, at);
}

bool TDBF::Place(const sDBFFLD& d, const sExpFile& l, std::string& text, std::int32_t recNo, std::uint8_t* at) {
  switch (d.typ) {
    case 'D': {
      // No text, or the zero date, is dBASE's empty date (blanks); any other
      // must be a day of the calendar.
      BZDATEL date;
      // Returning without writing is enough, since the row is already blank.
      if (text.find_first_not_of(' ') == std::string::npos) return true;
      return (ReadDayMonthYear(text, date) && PutDbfDate(date, at)) || NoFit(d, text, recNo);
    }
    case 'L':
      if (l.INVERT) InvertBoolText(text, encNone, encNone, text);
      // A logical field takes the first letter of its text.
      std::memcpy(at, text.data(), std::min<std::size_t>(text.size(), d.len));
      return true;
    case 'N':
      // Checked before the copy, whose start would otherwise fall into the preceding field.
      // Numbers sit at the right: "42" in an N 11 follows nine blanks.
      if (text.size() > d.len) return NoFit(d, text, recNo);
      std::memcpy(at + d.len - text.size(), text.data(), text.size());
      return true;
    default: break;
  }
  return PutDbfText(text, at, d.len) || NoFit(d, text, recNo);
}

// The file is written to a temporary file beside the destination as its rows are
// made; a failure anywhere removes it and leaves the destination as it was.
bool TDBF::WriteDBF(BDSK& dat, const FISA* pFis, const std::string& destination) {
  // A failed count is -1: nothing to write.
  FRowCount = ExportRecordCount(dat);
  if (FRowCount < 0) return Fail(kTagBody, 200002);
  // The header goes out ahead of the rows, so the count must be final now; CreateBodyDBF then
  // reads exactly this many records or fails.
  FHead.rq = static_cast<std::uint32_t>(FRowCount);
  FileSave save;
  std::uint32_t err = 0;
  if (!save.Begin(destination, err)) return Fail(kTagExport, static_cast<std::int32_t>(err));
  FHandle = save.Handle();
  // The order of the calls is the order of the parts in the file, and the first failure stops the
  // rest.
  const bool ok = WriteHeaderDBF() && CreateBodyDBF(dat, pFis) && WriteEndDBF();
  // The handle belongs to save, so it is dropped here, before save commits or goes out of scope.
  FHandle = kBadHandle;
  if (!ok) return false;
  if (!save.Commit(err)) return Fail(kTagExport, static_cast<std::int32_t>(err));
  Note(kTagWBody, "Файл создан успешно"_w);
  return true;
}

namespace {
bool WriteAll(FHANDLE h, const void* p, std::size_t n) {
  // The system's code is dropped; each caller reports a code of its own that tells which part
  // failed.
  std::uint32_t err = 0;
  return FWriteAll(h, p, n, err);
}
}  // namespace

bool TDBF::WriteHeaderDBF() {
  const auto head = FHead.Bytes();
  if (!WriteAll(FHandle, head.data(), head.size())) return Fail(kTagWHead, 400203);
  Note(kTagWHead, "Заголовок записан"_w);
  Note(kTagWHead, "Запись дескрипторов полей"_w);
  // Readers match descriptors to row bytes by position, so they go out in list order, the order
  // PlanColumns lays out the columns.
  for (std::size_t i = 0; i < FListDBFFLD.Count(); ++i) {
    const auto b = FListDBFFLD[i].Bytes();
    if (!WriteAll(FHandle, b.data(), b.size())) return Fail(kTagWHead, 400204);
    FProt.Line(kTagWHead, DescLine(FListDBFFLD[i]), false);
  }
  // Marks the end of the descriptors and is the last byte counted in the header size.
  const std::uint8_t cr = 0x0D;
  if (!WriteAll(FHandle, &cr, 1)) return Fail(kTagWHead, 400205);
  Note(kTagWHead, "Запись конца заголовка прошла успешно"_w);
  return true;
}

bool TDBF::WriteEndDBF() {
  // The end mark follows the last row and is counted in neither the header size nor the record
  // count. An empty table with one field is 32 + 32 + 1 + 1 = 66 bytes.
  const std::uint8_t eof = 0x1A;
  if (!WriteAll(FHandle, &eof, 1)) return Fail(kTagWBody, 400206);
  Note(kTagWBody, "Запись завершающего символа 0x1A прошло успешно"_w);
  return true;
}
