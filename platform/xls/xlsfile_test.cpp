#include "platform/xls/xlsfile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "testing/foundation/testdir.h"
#include "testing/localdata/testenv.h"

namespace {

class Xls : public ScratchTest {};

TEST(XlsDateSerial, ReadsDatesTimesAndMoments) {
  struct Case { const char* text; bool date, time, ok; double serial; };
  const Case cases[] = {
      {"05.03.2021", true, false, true, 44260},       {"5.3.2021", true, false, true, 44260},
      {"12:00:00", false, true, true, 0.5},           {"06:00", false, true, true, 0.25},
      {"05.03.2021 12:00:00", true, true, true, 44260.5}, {"05.03.2021", true, true, true, 44260},
      {"31.02.x", true, false, false, 0},             {"25:00:00", false, true, false, 0},
      {"05.03.2021 x", true, true, false, 0},         {"01.01.1900", true, false, false, 0},
      // A day its month has, and none past it: date entry stores 31.04.2021 too.
      {"30.04.2021", true, false, true, 44316},       {"31.04.2021", true, false, false, 0},
      {"29.02.1996", true, false, true, 35124},       {"29.02.2021", true, false, false, 0},
      {"31.12.2099", true, false, true, 73050},       {"32.01.2021", true, false, false, 0},
      {"31.04.2021 10:00:00", true, true, false, 0},  {"01.13.2021", true, false, false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(XlsDateSerial(c.text, c.date, c.time, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.serial) << c.text;
    }
  }
}

TEST_F(Xls, CellsTypedByTheirFormatAndSavedOverTheOldFile) {
  TXlsFile x;
  x.NewFile(1);
  XlsFormat f = x.GetDefaultFormat();
  f.numFormat = "@";
  const int text = x.AddFormat(f);
  f.numFormat = "0.0000";
  const int num = x.AddFormat(f);
  f.numFormat = "dd.mm.yyyy h:mm";
  const int moment = x.AddFormat(f);
  x.SetCellFromString(1, 1, text, "12");
  x.SetCellFromString(1, 2, num, "-2,5");
  x.SetCellFromString(1, 3, num, "2,5x");
  x.SetCellFromString(1, 4, moment, "05.03.2021 12:30:00");
  x.SetCellFromString(1, 5, num, "");
  x.SetCellFromString(1, 6, text, std::string("a\0b\x01\xC0_x0041_", 12));
  x.SetComment(1, 1, "\xEF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8\xE5");  // "примечание"
  Spit(P("w.xlsx"), "old");
  std::uint32_t err = 1;
  ASSERT_TRUE(x.Save(P("w.xlsx"), err));
  EXPECT_EQ(err, 0u);
  // The text cell is read as the file format defines it: an escape _xHHHH_
  // stands for the character HHHH (ECMA-376, ST_Xstring), which openpyxl leaves
  // as it is. NUL bytes are not taken into a cell; text that reads as an escape stays text.
  EXPECT_EQ(Py(R"(
import re, sys, zipfile, openpyxl
import xml.etree.ElementTree as ET
ws = openpyxl.load_workbook(sys.argv[1]).active
print([(c.value, c.data_type) for c in ws[1][:5]], ws['F1'].data_type)
print(ws['A1'].comment.text)
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
cell = ET.fromstring(z.read('xl/worksheets/sheet1.xml')).find(".//m:c[@r='F1']", ns)
raw = ''.join(t.text or '' for t in cell.iter('{%s}t' % ns['m']))
print(repr(re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), raw)))
)", P("w.xlsx")),
            "[('12', 's'), (-2.5, 'n'), ('2,5x', 's'), (datetime.datetime(2021, 3, 5, 12, 30), 'd'), (None, 'n')] s\n"
            "примечание\n'ab\\x01А_x0041_'\n");
  EXPECT_FALSE(x.Save(P("none/w.xlsx"), err));
  EXPECT_EQ(err, 3u);
  x.SetCellFromString(kXlsMaxRows + 1, 1, text, "x");  // the library refuses the row
  EXPECT_FALSE(x.Save(P("w.xlsx"), err));
  EXPECT_EQ(err, kXlsSaveError);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);  // w.xlsx, check.py, run
}

// The sheet's last row and column take a cell, one past either is refused; a
// text of the length limit is written whole, and one character more is
// refused rather than cut, as is one that the escape of its underscore takes
// past the limit.
TEST_F(Xls, CellsAndTextsAtTheSheetsLimits) {
  const std::string full(kXlsMaxText, 'a');
  TXlsFile x;
  x.NewFile(1);
  XlsFormat f = x.GetDefaultFormat();
  f.numFormat = "@";
  const int text = x.AddFormat(f);
  x.SetCellFromString(1, 1, text, full);
  x.SetCellFromString(2, 1, text, full);
  x.SetCellFromString(kXlsMaxRows, kXlsMaxCols, text, "corner");
  std::uint32_t err = 1;
  ASSERT_TRUE(x.Save(P("l.xlsx"), err));
  EXPECT_EQ(Py(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.cell(1048576, 16384).value, ws.max_row, ws.max_column)
print(len(ws['A1'].value), len(ws['A2'].value), sorted(set(ws['A1'].value + ws['A2'].value)))
)", P("l.xlsx")),
            "corner 1048576 16384\n32767 32767 ['a']\n");
  const struct {
    std::int32_t row, col;
    std::string text;
  } refused[] = {{kXlsMaxRows + 1, 1, "x"}, {1, kXlsMaxCols + 1, "x"}, {1, 1, full + "b"},
                 {1, 1, "_x0041_" + full.substr(7)}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.row + r.col);
    x.NewFile(1);
    x.SetCellFromString(r.row, r.col, x.AddFormat(f), r.text);
    EXPECT_FALSE(x.Save(P("r.xlsx"), err));
    EXPECT_EQ(err, kXlsSaveError);
  }
}

// Rows stream to the file in order: a cell of the row being written or of a
// later one is taken, in any column order, while a cell or a comment above it
// would be lost and so fails the save, leaving the old file.
TEST_F(Xls, RowsGoInOrderAndACellAboveTheRowBeingWrittenFailsTheSave) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;  // row, column, in the order set
    bool saved;
  } cases[] = {
      {"rows in order, columns in any", {{1, 2}, {1, 1}, {2, 1}, {4, 3}, {4, 1}}, true},
      {"a row above", {{1, 1}, {2, 1}, {1, 2}}, false},
  };
  {
    SCOPED_TRACE("a comment above");
    TXlsFile x;
    x.NewFile(1);
    x.SetCellFromString(2, 1, x.AddFormat(x.GetDefaultFormat()), "1");
    x.SetComment(1, 1, "c");
    std::uint32_t err = 0;
    EXPECT_FALSE(x.Save(P("o.xlsx"), err));
    EXPECT_EQ(err, kXlsSaveError);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXlsFile x;
    x.NewFile(1);
    const int text = x.AddFormat(x.GetDefaultFormat());
    x.SetComment(1, 1, "c");
    for (const auto& [row, col] : c.cells) x.SetCellFromString(row, col, text, std::to_string(row * 10 + col));
    Spit(P("o.xlsx"), "old");
    std::uint32_t err = 0;
    EXPECT_EQ(x.Save(P("o.xlsx"), err), c.saved);
    if (!c.saved) {
      EXPECT_EQ(err, kXlsSaveError);
      EXPECT_EQ(Slurp(P("o.xlsx")), "old");
      continue;
    }
    EXPECT_EQ(Py(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print([[c.value for c in r] for r in ws.iter_rows()], ws['A1'].comment.text)
)", P("o.xlsx")),
              "[['11', '12', None], ['21', None, None], [None, None, None], ['41', None, '43']] c\n");
  }
}

// The library keeps the sheet in temporary files while it writes; a workbook
// any of whose files could not be written or read back whole fails its save
// with the system's code and leaves the old file, whichever step fails.
class XlsTempFolder : public TmpFolderTest {
 protected:
  // A workbook of rows x five cells, saved over an old file at w.xlsx.
  bool SaveRows(int rows, std::uint32_t& err) {
    TXlsFile x;
    x.NewFile(1);
    const int text = x.AddFormat(x.GetDefaultFormat());
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 5; ++c) x.SetCellFromString(r, c, text, Cell(r, c));
    Spit(P("w.xlsx"), "old");
    return x.Save(P("w.xlsx"), err);
  }
  static std::string Cell(int r, int c) { return c == 1 ? std::to_string(r) : "r" + std::to_string(r * 7 + c); }
  // Whether openpyxl reads the whole workbook back, every cell as written.
  bool Whole(int rows) {
    return Py(R"(
import sys, openpyxl
rows = int(sys.argv[2])
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active
got = [[c.value for c in r] for r in ws.iter_rows()]
want = [[str(r)] + ['r%d' % (r * 7 + c) for c in range(2, 6)] for r in range(1, rows + 1)]
print(got == want)
)", P("w.xlsx") + " " + std::to_string(rows)) == "True\n";
  }
  // The files left in the temporary folders: the program's private one and the scratch folder's.
  long Left() const {
    long n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_ / "tmp"))
      n += e.is_regular_file();
    return n;
  }
};

TEST_F(XlsTempFolder, AFailedOpenWriteOrReadOfATemporaryFileFailsTheSaveWithItsCode) {
  const struct {
    FileOp op;
    std::uint32_t code;
  } cases[] = {{FileOp::Open, 5}, {FileOp::Write, 112}, {FileOp::Read, 5}};
  const std::string tmp = (dir_ / "tmp").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    // A work file is opened by its descriptor's name, then read and written as the file in tmp.
    SetFileFault([&](FileOp op, const std::string& path) {
      return op == c.op && (path.rfind(tmp, 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0) ? c.code : 0;
    });
    std::uint32_t err = 0;
    EXPECT_FALSE(SaveRows(3, err));
    SetFileFault(nullptr);
    EXPECT_EQ(err, c.code);
    EXPECT_TRUE(Slurp(P("w.xlsx")) == "old");  // the old file, not a workbook
    EXPECT_EQ(Left(), 0);
  }
}

// The temporary folder fills up (a file-size limit, as a small file system
// would): a save either fails with the system's code, the old file kept, or
// leaves a whole workbook. 4,000 rows take 1.1 MB of sheet text, 0.1 MB of
// it deflated, and a workbook of 0.1 MB: at 16 KiB the rows cannot be kept,
// at 256 KiB they fit deflated where the sheet's text would not. One
// row fits everywhere but in a workbook file of 4 KiB, which the library's
// zip layer reports (EFBIG, unmapped).
TEST_F(XlsTempFolder, AFullTemporaryFolderNeverLeavesACutWorkbook) {
  const struct {
    int rows;
    rlim_t limit;
    std::uint32_t err;  // 0: saved
  } cases[] = {{1, 4096, 20000 + EFBIG}, {4000, 16 << 10, 112}, {4000, 256 << 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::uint32_t err = 0;
    bool saved;
    {
      FileSizeLimit limit(c.limit);
      saved = SaveRows(c.rows, err);
    }
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(saved, c.err == 0);
    EXPECT_EQ(Left(), 0);
    if (!saved) {
      EXPECT_TRUE(Slurp(P("w.xlsx")) == "old");  // the old file, not a workbook
    } else {
      EXPECT_TRUE(Whole(c.rows));
    }
  }
}

}  // namespace
