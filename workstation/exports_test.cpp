// The grid exports of the workstation's windows over turvsqld with the demo
// data, read back by readers no one here wrote (Python's dbfread and
// openpyxl, LibreOffice for the orders): every value of every shown column arrives whole, none blank and
// none cut, in the grid's own dBASE file, the export front's dBASE file and
// its workbook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "localdata/frames.h"
#include "platform/vcl/dialogs.h"
#include "toolkit/data/gridexp.h"
#include "workstation/viewbuy.h"
#include "workstation/viewdocs.h"
#include "testing/workstation/wswintest.h"

namespace {

// Compares each file with the values the grid's records hold: numbers within
// the 4 decimals the dBASE fields keep (a float also as the float it reads
// back as, the workbook's shortest text of it), texts whole (a dBASE text loses only its
// trailing blanks), flags, dates, and moments present where the record has one.
constexpr const char* kCheck = R"(
import sys, struct, datetime, dbfread, openpyxl
bad = []
def f32(v): return struct.unpack('f', struct.pack('f', v))[0]
def same(kind, want, got, where):
    if kind in 'nf':
        x = float(want)
        if isinstance(got, str): got = float(got) if got.strip() else None
        if got is None or (abs(got - x) > 5e-5 + abs(x) * 1e-12 and not (kind == 'f' and f32(got) == f32(x))):
            bad.append(f'{where}: {got!r} for {x!r}')
    elif kind == 's':
        want = bytes.fromhex(want).decode('cp866')
        if (got or '').rstrip() != want.rstrip(): bad.append(f'{where}: {got!r} for {want!r}')
    elif kind == 'b':
        if got not in ((want == '1'), 'TRUE' if want == '1' else 'FALSE'): bad.append(f'{where}: {got!r} for {want}')
    elif kind == 'd':
        if isinstance(got, datetime.datetime): got = got.date()
        x = datetime.date(int(want[:4]), int(want[4:6]), int(want[6:])) if want else None
        if got != x and not (x is None and got in ('', None)): bad.append(f'{where}: {got!r} for {want!r}')
    elif kind == 't':
        if want not in ('', 'NULL') and got in ('', None): bad.append(f'{where}: blank for {want!r}')
for line in open(sys.argv[1], encoding='utf-8'):
    name, tsv, grid, front, book = line.split()
    want = [r.rstrip('\n').split('\t') for r in open(tsv, encoding='utf-8')]
    for label, rows in (('grid dbf', [list(r.values()) for r in dbfread.DBF(grid, encoding='cp866')]),
                        ('front dbf', [list(r.values()) for r in dbfread.DBF(front, encoding='cp866')]),
                        ('xlsx', [list(r) for r in openpyxl.load_workbook(book).active.iter_rows(min_row=2, values_only=True)][::-1])):
        if len(rows) != len(want): bad.append(f'{name} {label}: {len(rows)} rows for {len(want)}')
        for i, (w, g) in enumerate(zip(want, rows)):
            for j, cell in enumerate(w):
                kind, value = cell.split(':', 1)
                same(kind, value, g[j] if j < len(g) else None, f'{name} {label} record {i + 1} column {j + 1}')
    print(name, len(want))
    if name != 'orders-heads': continue
    # LibreOffice reads the orders' dBASE files too: a cell for every value dbfread sees.
    import csv, os, subprocess
    out = os.path.dirname(tsv) + '/lo'
    # One start of LibreOffice for both files; the test's own time bound is the hang bound.
    subprocess.run(['soffice', '-env:UserInstallation=file://' + out + '/profile', '--headless', '--convert-to',
                    'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', out, grid, front], capture_output=True)
    for dbf in (grid, front):
        sheet = list(csv.reader(open(os.path.join(out, os.path.basename(dbf)[:-4] + '.csv'), encoding='utf-8')))[1:]
        rows = [list(r.values()) for r in dbfread.DBF(dbf, encoding='cp866')]
        if len(sheet) != len(rows): bad.append(f'{dbf}: LibreOffice reads {len(sheet)} rows for {len(rows)}')
        for i, (lo, db) in enumerate(zip(sheet, rows)):
            for j, v in enumerate(db):
                if v not in (None, '') and (j >= len(lo) or lo[j] == ''):
                    bad.append(f'{dbf}: LibreOffice reads record {i + 1} column {j + 1} blank for {v!r}')
print('\n'.join(bad[:20]) or 'all values whole')
)";

// Each export goes through three steps: the seam answers the save dialog with a path in answer_,
// the window's own menu routine writes the file, and the grid's records are dumped beside it as
// the expected values. manifest_ collects a line per grid, so Check belongs after the last Export.
class ExportsTest : public WsWindowTest {
 protected:
  // The dialog is answered at the moment it is executed, with whatever answer_ holds then;
  // returning true stands for the user pressing Save.
  void SetUp() override {
    WsWindowTest::SetUp();
    SetSaveDialogSeam([this](TSaveDialog& d) {
      d.FileName = answer_;
      return true;
    });
  }
  // The seam's lambda holds this fixture's pointer, so it is taken out before the fixture goes; a
  // later dialog would otherwise write through a dead object.
  void TearDown() override {
    SetSaveDialogSeam(nullptr);
    ClearGridExportNames();
    WsWindowTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The three exports of the grid and the values its records hold, one
  // manifest line for the check.
  void Export(TWGrid* g, const std::string& name) {
    const std::string grid = Path(name + "-grid.dbf"), front = Path(name + "-front.dbf"),
                      book = Path(name + ".xlsx"), tsv = Path(name + ".tsv");
    // answer_ has to be set before each call, since the seam reads it while the call runs. The two
    // pupExportXLS calls differ only in that name, .dbf for the front's dBASE file and .xlsx for
    // the workbook.
    answer_ = grid;
    pupExport(*g);
    answer_ = front;
    pupExportXLS(*g);
    answer_ = book;
    pupExportXLS(*g);
    WriteValues(*g, tsv);
    // The script splits this line at white space into exactly five fields, so neither the name nor
    // the test directory may contain a blank.
    manifest_ += name + " " + tsv + " " + grid + " " + front + " " + book + "\n";
  }
  // One line per record, one "kind:value" per shown column.
  static void WriteValues(TWGrid& g, const std::string& tsv) {
    FISA fis;
    // The columns come from the export's own description of the grid, so the position of a value
    // in a line matches the column position in the files.
    GridExportFisa(g, fis);
    std::ofstream out(tsv, std::ios::binary);
    BDSK& dat = *g.FSource;
    // A failed assertion leaves only this function, which is why it returns void.
    ASSERT_TRUE(BegScanUbn(dat, 50));
    while (const std::uint8_t* rec = NextScanUbn(dat)) {
      std::string line;
      for (const FIPRA& f : fis.paf) {
        // Value returns at least a kind letter and a colon, so line is empty only before the first
        // column, and a blank first value still gets its tab after it.
        line += line.empty() ? "" : "\t";
        // ofset counts from 1: a column with ofset 1 starts at rec itself.
        line += Value(rec + f.ofset - 1, f);
      }
      out << line << "\n";
    }
    EndScanUbn(dat);
  }
  // The letter before the colon picks the comparison in the script's same(): n and f numeric, s
  // text, b flag, d date, t presence only.
  static std::string Value(const std::uint8_t* p, const FIPRA& f) {
    // The argument serves only to name the type; memcpy is used because a field inside a packed
    // record need not be aligned for it.
    auto get = [p](auto v) {
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    char b[64];
    switch (f.tfbs) {
      case fbtByte: return "n:" + std::to_string(p[0]);
      case fbtWord: return "n:" + std::to_string(get(std::uint16_t{}));
      case fbtLint: return "n:" + std::to_string(get(std::int32_t{}));
      case fbtInt8: return "n:" + std::to_string(get(std::int64_t{}));
      // Nine digits bring a float back exactly, and the kind f lets the script compare as floats
      // too: 1234567.875 is written 1234567.88, and a workbook's 1234567.9 passes because both
      // round to the same float.
      case fbtSing: return std::snprintf(b, sizeof b, "f:%.9g", double{get(float{})}), b;
      case fbtDoub: return std::snprintf(b, sizeof b, "n:%.17g", get(double{})), b;
      case fbtBool: return std::string("b:") + (p[0] ? "1" : "0");
      case fbtStrn: {
        std::string hex = "s:";
        // p[0] is the length and the text starts at p[1]; lenf includes the length byte, so the
        // second bound keeps a bad length inside the field. Hex keeps tabs and line ends in a text
        // from splitting the line: "AB" becomes s:4142.
        for (int i = 1; i <= p[0] && i < f.lenf; ++i) hex += (std::snprintf(b, sizeof b, "%02x", p[i]), b);
        return hex;
      }
      case fbtDate: {
        const auto d = get(BZDATEL{});
        // A zero year is the empty date; the script then expects a blank cell.
        if (d.j == 0) return "d:";
        // The script cuts this at fixed places, hence the zero padding: 7 March 2024 is 20240307.
        return std::snprintf(b, sizeof b, "d:%04u%02u%02u", unsigned{d.j}, unsigned{d.m}, unsigned{d.d}), b;
      }
      case fbtTime:
      case fbtDaTi: {
        std::string t;
        SqlValueText(p, f.tfbs == fbtTime ? "TP" : "UMP", t);
        return "t:" + t;
      }
      default: return "?:" + std::to_string(f.tfbs);
    }
  }
  // Both streams are temporaries, closed at the end of their statements, so the files are complete
  // before Python starts. Standard error is merged in, so a Python traceback shows up in the
  // result and fails the test.
  std::string Check() {
    std::ofstream(Path("manifest.txt")) << manifest_;
    std::ofstream(Path("check.py")) << kCheck;
    std::string out;
    FILE* f = popen(("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + Path("check.py") + " " + Path("manifest.txt") +
                     " 2>&1")
                        .c_str(),
                    "r");
    char buf[4096];
    // When popen fails the loop is skipped and the empty text fails the expectations on it.
    for (std::size_t n; f && (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    if (f) pclose(f);
    return out;
  }

  std::string answer_, manifest_;
};

TEST_F(ExportsTest, EveryShownValueOfTheDemosWindowsArrivesWhole) {
  const char* kinds[] = {"pricelists", "orders", "invoices", "refusals"};
  for (int k = 2; k <= 5; ++k) {
    TViewDocs* w = k == 2   ? static_cast<TViewDocs*>(new TVIEWPRL(main_, 100))
                   : k == 3 ? static_cast<TViewDocs*>(new TVIEWORD(main_, 100))
                   : k == 4 ? static_cast<TViewDocs*>(new TVIEWINV(main_, 100))
                            : static_cast<TViewDocs*>(new TVIEWREF(main_, 100));
    ASSERT_TRUE(w->ShowList());
    Application->ProcessMessages();
    Paint(w->Heads);
    // The script recognises "orders-heads" by this name to run its LibreOffice pass, so the kinds
    // and suffixes must stay in step with it.
    Export(w->Heads, std::string(kinds[k - 2]) + "-heads");
    if (w->Lines) {
      Paint(w->Lines);
      Export(w->Lines, std::string(kinds[k - 2]) + "-lines");
    }
    delete w;
  }
  auto* b = new TVIEWCLN(main_, 100);
  ASSERT_TRUE(b->ShowList());
  Application->ProcessMessages();
  Paint(b->CLTSELLIST);
  Export(b->CLTSELLIST, "buyers");
  delete b;
  // Every export went without a failure box.
  for (const auto& box : boxes_->Boxes())
    EXPECT_EQ(box.text.find(W("не выполнен")), std::string::npos) << cp1251::Cp1251ToUtf8(box.text);
  const std::string out = Check();
  // The count proves that records were really compared; with empty grids the script would also
  // report no differences.
  EXPECT_NE(out.find("orders-heads 40\n"), std::string::npos) << out;
  // Starting at size - 2 skips the final line end, so rfind finds the one before the last line: in
  // a 21-character output with line ends at 3 and 20, the search starts at 19 and substr at 4.
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "all values whole\n") << out;
}

}  // namespace
