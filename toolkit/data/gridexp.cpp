// The grid's export commands: the common dialog steps, the spreadsheet route
// through the export front and the grid's own dBASE writer.
#include "toolkit/data/gridexp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/fieldtext.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"
#include "foundation/replacefile.h"
#include "foundation/syserr.h"
#include "localdata/datafile.h"
#include "localdata/expconv.h"
#include "localdata/frames.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wgrid.h"

namespace {

// The last name chosen by each command, offered again by its next dialog.
std::string gNameXLS, gNameDBF;

constexpr std::int32_t kScanFrame = 50;        // records per frame of the scan and per progress step
constexpr std::size_t kWriteBlock = 64 * 1024;  // rows are written in blocks of about this size

int Box(TWGrid& g, const std::string& text, const std::string& caption, std::uint32_t style) {
  return MesBox(g.FFrm ? g.FFrm->Handle() : 0, text, caption, style);
}

// The columns of the visible slots that have a field, in slot order.
std::vector<const TColumn*> SlotColumns(const TWGrid& g) {
  std::vector<const TColumn*> out;
  for (std::int32_t i = 0; i < g.Clq(); ++i)
    if (const TColumn* c = g.Slot(i).cld; c && c->FFipa) out.push_back(c);
  return out;
}

// "1_234_567".
std::string Grouped(std::int32_t n) {
  std::string s = std::to_string(n);
  for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3) s.insert(static_cast<std::size_t>(at), "_");
  return s;
}

// The steps both commands share: the dialog, the overwrite question, the
// progress label. Its end enables the grid again and refreshes it.
class ExportRun {
 public:
  explicit ExportRun(TWGrid& g) : g_(&g) { g.SetEnabled(false); }
  ~ExportRun() {
    if (lab_) delete lab_.get();
    if (TWGrid* g = g_.get()) {
      g->SetEnabled(true);
      g->SetFocus();
      g->RegenSelf();
    }
  }
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

  // Steps 2 to 5: true with the name when the export goes ahead.
  bool Ask(std::string& remembered, std::string_view filter, std::string_view ext, std::string& name) {
    const std::string folder = GetCurDir();
    TSaveDialog d;
    d.Filter = filter;
    d.DefaultExt = ext;
    d.FileName = remembered;
    const bool chosen = d.Execute();
    SetCurDir(folder);
    if (!chosen || !g_) return false;
    name = d.FileName;
    if (FileExist(name) &&
        Box(*g_.get(), "Файл          \r\n"_w + name + "          \r\n" + "существует. Заменить его ?"_w + "          \r\n",
            "", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    remembered = name;
    ShowLabel();
    return Pump();
  }
  // Lets pending window messages run; false when the grid went meanwhile.
  bool Pump() {
    if (Application) Application->ProcessMessages();
    return static_cast<bool>(g_);
  }
  void Progress(std::int32_t n) {
    if (lab_) lab_->SetCaption(" EXPORT " + Grouped(n) + " ... ");
  }
  TWGrid* Grid() const { return g_.get(); }

 private:
  void ShowLabel() {
    TWGrid& g = *g_.get();
    auto* lab = new TStaticText(g.FFrm ? static_cast<TComponent*>(g.FFrm) : g.Owner());
    lab->Font().SetStyle(fsBold);
    lab->SetCaption(" EXPORT 999_999");
    lab->SetParent(g.Parent());
    lab->SetLeft(g.Left() + (g.Width() - lab->Width()) / 2);
    lab->SetTop(g.Top() + (g.Height() - lab->Height()) / 2 - lab->Height());
    lab_ = lab;
  }

  TGuarded<TWGrid> g_;
  TGuarded<TStaticText> lab_;
};

// ---- the dBASE route --------------------------------------------------------------------

// The file being written: rows gather in a block that goes out when full.
struct DbfSink {
  FHANDLE h = kBadHandle;
  std::vector<std::uint8_t> block;
  std::uint32_t err = 0;

  bool Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    block.insert(block.end(), b, b + n);
    return block.size() < kWriteBlock || Flush();
  }
  bool Flush() {
    if (!err) FWriteAll(h, block.data(), block.size(), err);
    block.clear();
    return err == 0;
  }
};

// A dBASE field as the file's descriptor gives it.
struct DbfCol {
  char type = 0;
  int len = 0, dec = 0, at = 0;  // at: place in the row, the deletion mark at 0
};

void Hook(TWGrid& g, const void* rec, const FIPRA* f, std::string& text) {
  if (!g.FTextCell) return;
  try {
    g.FTextCell(g, rec, f, text);
  } catch (const std::exception&) {
  }
}

// Both put a text into its field, right- or left-aligned; false when it does
// not fit, which the export must not hide by a blank or a cut field.
bool Right(const std::string& text, const DbfCol& d, std::uint8_t* at) {
  if (text.size() > static_cast<std::size_t>(d.len)) return false;
  std::memcpy(at + d.len - text.size(), text.data(), text.size());
  return true;
}
bool Left(const std::string& text, const DbfCol& d, std::uint8_t* at) {
  if (text.size() > static_cast<std::size_t>(d.len)) return false;
  std::memcpy(at, text.data(), text.size());
  return true;
}

template <class T> T Get(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Puts the text of the column's field of rec into its place of the row
// (already blank); false with the text when it does not fit the field.
bool PlaceField(TWGrid& g, const void* rec, const TColumn& col, const DbfCol& d, std::uint8_t* at, std::string& text) {
  const FIPRA* f = col.FFipa;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(rec) + (f->ofset - 1);
  text.clear();
  auto number = [&](auto v) {
    text = std::to_string(v);
    Hook(g, rec, f, text);
    return Right(text, d, at);
  };
  switch (f->tfbs) {
    case fbtNone: {
      if (f->logf != lbtBITSET || d.type != 'C') return true;
      // The members the grid shows, or every bit of a set it has no names for.
      const std::size_t all = std::size_t{f->lenf} * 8;
      text = BitsetText({reinterpret_cast<const char*>(p), f->lenf},
                        col.FHEnum ? static_cast<std::size_t>(std::max(col.FHEnum->qel, 0)) : all);
      Hook(g, rec, f, text);
      return Left(text, d, at);
    }
    case fbtByte: return number(unsigned{*p});
    case fbtWord: return number(unsigned{Get<std::uint16_t>(p)});
    case fbtSint: return number(int{Get<std::int8_t>(p)});
    case fbtIntr: return number(int{Get<std::int16_t>(p)});
    case fbtLint: return number(Get<std::int32_t>(p));
    case fbtInt8: return number(Get<std::int64_t>(p));
    case fbtStrn:
      text.assign(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(*p, f->lenf > 0 ? f->lenf - 1 : 0));
      Hook(g, rec, f, text);
      return Left(text, d, at);
    case fbtChar:
      text.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), f->lenf));
      return Left(text, d, at);
    case fbtBool: return Right(*p ? "T" : "F", d, at);
    case fbtSing:
    case fbtDoub: {
      // A value that is no number has no text a dBASE reader takes.
      if (NotFiniteValue(p, f->tfbs, text)) return false;
      char digits[kNumberChars];  // rounded to the field's decimals as every dBASE number field is
      text.assign(digits, NumberChars(p, f->tfbs, d.dec, '.', digits));
      Hook(g, rec, f, text);
      text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
      return Right(text, d, at);
    }
    case fbtDate: {
      const auto v = Get<BZDATEL>(p);
      if (v.j == 0 && v.m == 0 && v.d == 0) return true;
      char b[32];
      std::snprintf(b, sizeof b, "%04u%02u%02u", unsigned{v.j}, unsigned{v.m}, unsigned{v.d});
      text = b;
      return Left(text, d, at);
    }
    case fbtTime:
    case fbtDaTi:
      if (d.type != 'C') return true;
      SqlValueText(p, f->tfbs == fbtTime ? "TP" : "UMP", text);
      return Left(text, d, at);
    default: return true;
  }
}

// The box of a value that does not fit its field: the field, the record and the value.
void WarnNoFit(TWGrid& g, const FIPRA& f, std::int32_t record, const DbfCol& d, const std::string& text) {
  Box(g,
      "Экспорт не выполнен: значение ["_w + text + "] поля "_w + f.tit + " записи "_w + std::to_string(record) +
          " не помещается в "_w + std::to_string(d.len) + " знаков поля DBF-файла"_w,
      "", MB_OK | MB_ICONWARNING);
}

// Reads back the header and descriptors of the new file and writes the rows
// of the scan after them; the count goes into the header at the end.
// A value that does not fit its field stops the export after its box (noFit).
bool WriteRows(ExportRun& run, BDSK& dat, const std::vector<const TColumn*>& columns, DbfSink& out, bool& noFit) {
  std::uint8_t head[32];
  if (!FReadAll(out.h, head, sizeof head, out.err)) return false;
  const int hl = Get<std::uint16_t>(head + 8), rl = Get<std::uint16_t>(head + 10);
  const int nd = hl < 32 ? (hl - 1) / 32 : (hl - 32) / 32;
  std::vector<DbfCol> cols(static_cast<std::size_t>(std::max(nd, 0)));
  int pos = 1;
  for (DbfCol& c : cols) {
    std::uint8_t d[32];
    if (!FReadAll(out.h, d, sizeof d, out.err)) return false;
    c = {static_cast<char>(d[11]), d[16], d[17], pos};
    pos += c.len;
  }
  if (FSeek(out.h, static_cast<std::uint32_t>(hl)) == 0xFFFFFFFF) {
    out.err = SysLastError();
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(std::max(rl, pos));
  const std::size_t n = std::min(cols.size(), columns.size());
  std::vector<std::uint8_t> row(size);
  std::int32_t count = 0;
  std::string text;
  while (const std::uint8_t* rec = NextScanUbn(dat)) {
    ++count;
    std::fill(row.begin(), row.end(), ' ');
    for (std::size_t i = 0; i < n; ++i) {
      if (PlaceField(*run.Grid(), rec, *columns[i], cols[i], row.data() + cols[i].at, text)) continue;
      noFit = true;
      WarnNoFit(*run.Grid(), *columns[i]->FFipa, count, cols[i], text);
      return false;
    }
    if (!out.Put(row.data(), row.size())) return false;
    if (count % kScanFrame == 0) {
      run.Progress(count);
      if (!run.Pump()) return false;
    }
  }
  if (dat.jes->eFrame != 0) {  // the rows ended on a failed read, not at the end of the data
    out.err = static_cast<std::uint32_t>(dat.jes->eFrame);
    return false;
  }
  const std::uint8_t end = 26;
  std::memcpy(head + 4, &count, 4);
  if (!out.Put(&end, 1) || !out.Flush()) return false;
  if (FSeek(out.h, 0) != 0) out.err = SysLastError();
  else FWriteAll(out.h, head, sizeof head, out.err);
  return out.err == 0;
}

// The number fields keep the widths FisaToDbf gives them, which the file's
// readers rely on (many refuse an N field wider than 19 or 20), but a float's
// own would refuse an order's sum of five whole digits, well inside what a
// float holds, so it takes the double's. A value wider than its field stops
// the export with its box.
std::string FloatWidths(const FISA& fis) {
  FIPRA real;
  real.tfbs = fbtDoub;
  const DbfField width = DbfFieldOf(real);
  std::string options;
  for (const FIPRA& f : fis.paf)
    if (f.tfbs == fbtSing) options += (options.empty() ? "" : ",") + DbfOptionItem(f.tit, width);
  return options;
}

// A destination that someone holds open cannot be replaced.
bool DestinationFree(const std::string& dest, std::uint32_t& err) {
  FHANDLE h;
  if (!FileExist(dest)) return true;
  if (!FOpen(h, dest, err)) return false;
  FClose(h);
  return true;
}

void WarnNotCreated(TWGrid& g, std::uint32_t err) {
  std::string text = "Ошибка создания файла, "_w;
  text += err == 32 ? std::string("файл кем-то используется (открыт)"_w) : "код ошибки: "_w + std::to_string(err);
  Box(g, text, "", MB_OK | MB_ICONWARNING);
}

void WriteDbf(ExportRun& run, BDSK& dat, const std::string& dest) {
  TWGrid& g = *run.Grid();
  FISA fis;
  GridExportFisa(g, fis);
  const std::vector<const TColumn*> columns = SlotColumns(g);
  FileSave save;
  std::uint32_t err = 0;
  std::int32_t made = 0;
  bool ok = DestinationFree(dest, err) && save.Begin(dest, err), noFit = false;
  // The descriptors are written by name into the file the save made; the rows
  // follow through the save's own handle.
  if (ok && !FisaToDbf(save.Temp(), FloatWidths(fis), fis, made)) ok = false, err = static_cast<std::uint32_t>(made);
  DbfSink out;
  out.h = save.Handle();
  if (ok) {
    ok = WriteRows(run, dat, columns, out, noFit);
    if (!ok && out.err) err = out.err;
    if (!run.Grid()) return;
  }
  if (ok) ok = save.Commit(err);
  if (!ok && !noFit) WarnNotCreated(g, err);
}

}  // namespace

void GridExportFisa(const TWGrid& grid, FISA& fis) {
  fis = FISA();
  for (const TColumn* c : SlotColumns(grid)) fis.paf.push_back(*c->FFipa);
  fis.qfl = static_cast<std::uint16_t>(fis.paf.size());
  if (const FISA* src = grid.GSourceFids()) fis.siz = src->siz;
}

void ClearGridExportNames() {
  gNameXLS.clear();
  gNameDBF.clear();
}

void pupExportXLS(TWGrid& grid) {
  if (!grid.FSource) return;
  ExportRun run(grid);
  std::string name;
  if (!run.Ask(gNameXLS,
               "Формат файла DataBase (*.dbf)|*.dbf|Формат файла Excel 2007 XLSX (*.xlsx)|*.xlsx|"
               "Формат Excel 97-2000-XP-2003 (*.xls)|*.xls|Формат файла Excel 2007 XLSM (*.xlsm)|*.xlsm"_w,
               "xlsx", name))
    return;
  FISA fis;
  GridExportFisa(grid, fis);
  TDATAFILE f(mopNone, "");
  const std::string caption = "Статус"_w;
  if (f.ExportToFile(grid.FSource, &fis, name, true)) {
    Box(grid, "Экспорт в файл \""_w + name + "\" выполнен"_w, caption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  Box(grid,
      "Экспорт в файл \""_w + name + "\" не выполнен. Код ошибки ["_w + std::to_string(f.Error()) + "]: " +
          ErrorText(f.Error()) + (f.ErrorDetail().empty() ? "" : ": " + f.ErrorDetail()),
      caption, MB_OK | MB_ICONWARNING);
}

void pupExport(TWGrid& grid) {
  if (!grid.FSource) return;
  ExportRun run(grid);
  std::string name;
  if (!run.Ask(gNameDBF, "DBase files (*.dbf)|*.dbf", "dbf", name)) return;
  BDSK& dat = *grid.FSource;
  if (!BegScanUbn(dat, kScanFrame)) return WarnNotCreated(grid, static_cast<std::uint32_t>(kScanMoveFailed));
  WriteDbf(run, dat, name);
  if (run.Grid()) EndScanUbn(dat);
}
