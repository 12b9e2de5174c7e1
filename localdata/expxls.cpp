// The spreadsheet export writer (see expxls.h).
#include "localdata/expxls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "localdata/expsource.h"
#include "localdata/rowstack.h"

namespace {

constexpr const char* kTagExport = "TEXCEL.ExportExcel";
constexpr const char* kTagHead = "TEXCEL.WriteHead";
constexpr const char* kTagBody = "TEXCEL.WriteBody";
constexpr std::size_t kNoFitShown = 40;  // characters of a text too long for its cell that a message shows

// A format text as the number format of a cell format.
std::string NumberFormatOf(const std::string& text) {
  if (text == "DD\\/MM\\/YYYY") return "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy";
  if (text == "DD\\/MM\\/YYYY HH:MM:SS") return kRegionalMomentFormat;
  if (text == "HH:MM:SS") return "[$-F400]h:mm:ss\\ AM/PM";
  return UpStr(text);
}

const char* FormatNameOf(TEnumTYPFLD c) {
  switch (c) {
    case tfIntg: return "fmtInt";
    case tfExtd: return "fmtExt";
    case tfBool: return "fmtLog";
    case tfDate: return "fmtDate";
    case tfTime: return "fmtTime";
    case tfDaTi: return "fmtDati";
    default: return "fmtStr";
  }
}

// The bool texts of one value, folded as the system folds case (on 866 bytes).
std::vector<std::string> BoolTexts(bool value) {
  std::vector<std::string> out;
  auto add = [&](const std::string& s) { out.push_back(UpStr(Win1251ToCp866(s))); };
  add(value ? "T" : "F");
  add(value ? "TRUE" : "FALSE");
  add(value ? std::string("И"_w) : std::string("Л"_w));
  add(value ? std::string("ИСТИНА"_w) : std::string("ЛОЖЬ"_w));
  add(value ? "1" : "0");
  return out;
}
bool In(const std::string& folded, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), folded) != list.end();
}

// A float or double as the shortest text that reads back as the same value,
// with the decimal comma of the workbook's numbers: a number cell keeps the
// whole value, and its format shows the decimals. False for other types and
// for a value that is no number.
bool WholeReal(const std::uint8_t* p, FINBAT t, std::string& text) {
  char buf[64];
  std::to_chars_result r{};
  if (t == fbtSing) {
    float v;
    std::memcpy(&v, p, sizeof v);
    if (!std::isfinite(v)) return false;
    r = std::to_chars(buf, buf + sizeof buf, v);
  } else if (t == fbtDoub) {
    double v;
    std::memcpy(&v, p, sizeof v);
    if (!std::isfinite(v)) return false;
    r = std::to_chars(buf, buf + sizeof buf, v);
  } else {
    return false;
  }
  text.assign(buf, r.ptr);
  std::replace(text.begin(), text.end(), '.', ',');
  return true;
}

}  // namespace

TEXCEL::TEXCEL(TEnumModeOutProt mode, const std::string& protFile) : FProt{mode, protFile, true, 25} {
  FProt.Created("TEXCEL.Create");
}

TEXCEL::~TEXCEL() { FProt.Destroyed("TEXCEL.Destroy"); }

bool TEXCEL::Fail(const char* tag, std::int32_t code) {
  if (code) FError = code;
  FProt.Error(tag, FError);
  return false;
}

bool TEXCEL::ExportToFile(BDSK* pDat, const FISA* pFis, bool reWrite, const std::string& destination) {
  return ExportExcel(pDat, pFis, reWrite, destination);
}

bool TEXCEL::ExportExcel(BDSK* pDat, const FISA* pFis, bool reWrite, const std::string& destination) {
  FError = 0;
  FErrorDetail.clear();
  // The old file stays until the new workbook is complete; Save renames over it.
  if (FileExist(destination) && !reWrite) return Fail(kTagExport, 80);
  if (!pDat || !pDat->jes || !pDat->jes->fids) return Fail(kTagExport, kNoExportReader);
  if (!WriteHead(pFis) || !WriteBody(*pDat, pFis)) return Fail(kTagExport, 0);
  std::uint32_t err = 0;
  if (!Save(destination, err)) return Fail(kTagExport, static_cast<std::int32_t>(err));
  return true;
}

void TEXCEL::RegisterFormat(const char* name, const std::string& formatText, bool head) {
  XlsFormat f = GetDefaultFormat();
  f.numFormat = NumberFormatOf(formatText);
  f.fontSize = 10;
  f.thinBorders = true;
  if (head) {
    f.bold = true;
    f.fillRgb = WinColorToRgb(kHeadFillWinColor);
  }
  sFieldFormat ff;
  ff.SerNum = AddFormat(f);
  ff.FormatName = name;
  FListFieldFormat.AddRec(ff);
}

bool TEXCEL::WriteHead(const FISA* pFis) {
  TEnumEncodings enc = FSettingsTree.GETENCODING();
  if (pFis && enc == encNone) enc = encWIN1251;
  const std::int32_t cols = pFis ? pFis->qfl : FSettingsTree.FieldCount();
  if (cols >= 256) return Fail(kTagHead, 400115);
  NewFile(1);
  SetActiveSheet(1);
  RegisterFormat("fmtHead", "@", true);
  const sFieldFormat* head = nullptr;
  FListFieldFormat.SearchByName("fmtHead", head);
  std::int32_t col = 1;
  std::string text;
  if (pFis) {
    for (const FIPRA& f : pFis->paf) {
      Recode(f.tit, encCP866, enc, text);
      SetCellFromString(1, col++, head->SerNum, text);
    }
  } else {
    for (TObjeList* e = FSettingsTree.FIELDS()->FirstObjek(); e; e = FSettingsTree.FIELDS()->NextObjek()) {
      const STRUFieldsRellation r = FSettingsTree.GETREC(e->Name());
      Recode(r.NAMFLDDST, encCP866, enc, text);
      SetCellFromString(1, col, head->SerNum, text);
      Recode(r.CAPFLDDST, encCP866, enc, text);
      SetComment(1, col++, text);
    }
  }
  return true;
}

bool TEXCEL::WriteBody(BDSK& dat, const FISA* pFis) {
  TEnumEncodings enc = FSettingsTree.GETENCODING();
  if (enc == encNone) enc = encWIN1251;
  RegisterFormat("fmtStr", "@", false);
  RegisterFormat("fmtDate", "DD\\/MM\\/YYYY", false);
  RegisterFormat("fmtDati", "DD\\/MM\\/YYYY HH:MM:SS", false);
  RegisterFormat("fmtTime", "HH:MM:SS", false);
  RegisterFormat("fmtLog", "@", false);
  RegisterFormat("fmtInt", "0", false);
  RegisterFormat("fmtExt", "0.0000", false);
  const FISA& src = *dat.jes->fids;
  const std::int32_t rows = ExportRecordCount(dat);
  if (rows < 0) return Fail(kTagBody, 200002);
  if (rows >= kXlsMaxRows) return Fail(kTagBody, static_cast<std::int32_t>(kXlsSaveError));

  // The destination columns: the structure's fields or the settings entries.
  struct Column {
    std::string srcName;
    TEnumTYPFLD dstClass;
    const FIPRA* src;
    STRUFieldsRellation rel;
    sOUTDATA out;
    int format = 0;     // the cell format of the column's class
    bool isBool = false;
  };
  std::vector<Column> columns;
  const bool tree = pFis == nullptr;
  if (!tree) {
    for (const FIPRA& f : pFis->paf) columns.push_back({f.tit, FieldClass(f), nullptr, {}, {}});
  } else {
    for (TObjeList* e = FSettingsTree.FIELDS()->FirstObjek(); e; e = FSettingsTree.FIELDS()->NextObjek()) {
      STRUFieldsRellation r = FSettingsTree.GETREC(e->Name());
      columns.push_back({r.NAMFLDSRC.str(), r.TYPFLDDST, nullptr, r, {}});
    }
  }
  const bEnumCorrectionErrorWrite dst = FSettingsTree.GETSETTINGSDST();
  for (Column& c : columns) {
    for (const FIPRA& f : src.paf)
      if (CmpSSI(f.tit, c.srcName) == 0) c.src = &f;
    if (c.src || c.srcName == "...") continue;
    FProt.Line(kTagBody, "Ошибка не найдено поле ["_w + Cp866ToWin1251(c.srcName) + "] в источнике данных"_w, true);
    if (!InSet(dst, eDisregardNotExistsField)) return Fail(kTagBody, 400013);
    FProt.Line(kTagBody, "Включен режим: [Пропускать несуществующие поля источника]"_w, false);
  }

  const std::string yTrue = "TRUE", yFalse = "FALSE";
  static const std::vector<std::string> trues = BoolTexts(true), falses = BoolTexts(false);
  // Value settings by the source field's type, or from the settings tree.
  for (Column& c : columns) {
    const sFieldFormat* ff = nullptr;
    if (FListFieldFormat.SearchByName(FormatNameOf(c.dstClass), ff)) c.format = ff->SerNum;
    c.isBool = (c.src && FieldClass(*c.src) == tfBool) || c.dstClass == tfBool;
    if (!c.src) continue;
    if (tree) {
      c.out = FSettingsTree.GETOUTDATA();
      c.out.Letters = IntPartOf(c.rel.SIZFLDDST);
      c.out.Decimal = FracPartOf(c.rel.SIZFLDDST);
    } else {
      const FINBAT t = c.src->tfbs;
      c.out.DecimalSeparator = ",";
      c.out.yTRUE = yTrue;
      c.out.yFALSE = yFalse;
      c.out.Decimal = t == fbtSing || t == fbtDoub || t == fbtExtd ? 4 : 0;
    }
  }
  std::string text, folded;
  std::vector<std::string> cells(columns.size());
  // Read in order, as a cursor that keeps no count can be read, while the last
  // record goes to the first row and the workbook takes its rows in order: the
  // rows wait in a stack that keeps memory flat. A record short of the count
  // fails the export.
  TextRowStack stack;
  std::uint32_t err = 0;
  // A value its cell cannot take stops the export at its record, its field named.
  const auto noFit = [&](const Column& c, std::int32_t n, const std::string& value) {
    FErrorDetail = NoFitDetail(tree ? c.rel.NAMFLDDST.str() : c.srcName, n, value);
    FProt.Line(kTagBody, "[" + c.srcName + "] " + std::to_string(n) + ": [" + value + "]", true);
    return Fail(kTagBody, 400215);
  };
  ExportScan scan(dat, 100);
  if (scan.Size() < src.siz) return Fail(kTagBody, 200002);
  for (std::int32_t n = 1; n <= rows; ++n) {
    const std::uint8_t* rec = scan.Next();
    if (!rec) return Fail(kTagBody, 200002);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      Column& c = columns[i];
      std::string& recoded = cells[i];
      text.clear();
      if (!c.src) {
        text = c.rel.DFLVAL.str();
      } else if (IsStoredField(*c.src)) {
        if (!ExportStoredText(dat, *c.src, rec, text, FError)) return Fail(kTagBody, 0);
      } else if (NotFiniteValue(rec + c.src->ofset - 1, c.src->tfbs, text)) {
        return noFit(c, n, text);
      } else if (tree || !WholeReal(rec + c.src->ofset - 1, c.src->tfbs, text)) {
        std::int32_t e = 0;
        ValueToTextX(rec, *c.src, e, FProt.FProtErrorFile, FProt.FMode, c.out, text);
      }
      Recode(text, encCP866, enc, recoded);
      // A cell holds kXlsMaxText characters; a longer text (a memo) is never
      // cut. The message names it by its beginning.
      if (recoded.size() > kXlsMaxText) return noFit(c, n, recoded.substr(0, kNoFitShown) + "...");
      if (c.isBool) {
        const std::string& t = tree ? c.rel.INVERT ? yFalse : yTrue : yTrue;
        const std::string& f = tree ? c.rel.INVERT ? yTrue : yFalse : yFalse;
        folded = UpStr(Win1251ToCp866(recoded));
        if (In(folded, trues)) recoded = t;
        else if (In(folded, falses)) recoded = f;
      }
    }
    if (!stack.Push(cells, err)) return Fail(kTagBody, static_cast<std::int32_t>(err));
  }
  for (std::int32_t row = 2; stack.Pop(cells, err); ++row)
    for (std::size_t i = 0; i < columns.size(); ++i)
      WriteCell(row, static_cast<std::int32_t>(i) + 1, columns[i].format, columns[i].dstClass, cells[i]);
  return err == 0 || Fail(kTagBody, static_cast<std::int32_t>(err));
}

void TEXCEL::WriteCell(std::int32_t row, std::int32_t col, int format, TEnumTYPFLD cls, const std::string& text) {
  if (format == 0) {
    const sFieldFormat* f = nullptr;
    if (FListFieldFormat.SearchByName(FormatNameOf(cls), f)) format = f->SerNum;
  }
  SetCellFromString(row, col, format, text);
}
