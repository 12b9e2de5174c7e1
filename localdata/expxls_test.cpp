#include "localdata/expxls.h"

#include <limits>

#include "foundation/cp1251.h"
#include "testing/foundation/oddtmp.h"
#include "testing/localdata/exptest.h"

namespace {

class XlsExport : public ExportTest {
 protected:
  std::int32_t Export(const std::string& dest, bool reWrite = true, const FISA* pFis = nullptr) {
    TEXCEL x(mopNone, "");
    const bool ok = x.ExportToFile(Handle(), pFis ? pFis : &fis_, reWrite, dest);
    EXPECT_EQ(ok, x.Error() == 0);
    return x.Error();
  }
};

TEST_F(XlsExport, RowsTypesAndFormatsAsOpenpyxlSeesThem) {
  Field("NAME", fbtStrn, 21);
  Field("I", fbtLint);
  Field("X", fbtDoub);
  Field("B", fbtBool);
  Field("D", fbtDate);
  Field("\x88\x8C\x9F", fbtStrn, 11);  // "ИМЯ" in 866
  // A real goes whole into its cell; the cell's format shows 4 decimals of it.
  const double reals[] = {2.5, -0.000012345678, 1e20};
  for (int i = 0; i < 3; ++i) {
    Rec(), PutStrn(0, std::string(1, char('A' + i))), Put<std::int32_t>(1, 7), Put<double>(2, reals[i]);
    Put<std::uint8_t>(3, 1), PutDate(4, 2021, 3, 5), PutStrn(5, "00123");
  }
  PutStrn(5, "\x8F\xE0\xA8\xA2\xA5\xE2");  // "Привет" in 866
  ASSERT_EQ(Export(P("out.xls")), 0);
  EXPECT_EQ(Py(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active
print(ws.max_row, ws.max_column)
for row in ws.iter_rows():
  print('|'.join('%s:%s:%s' % (c.value, c.data_type, c.number_format) for c in row))
h = ws['A1']
print(h.font.b, h.font.sz, h.fill.fill_type, h.fill.fgColor.rgb[-6:], h.border.left.style, h.border.bottom.style)
d = ws['A2']
print(d.font.b, d.font.sz, d.fill.fill_type, d.border.top.style, d.border.right.style)
)", P("out.xls")),
            "4 6\n"
            "NAME:s:@|I:s:@|X:s:@|B:s:@|D:s:@|ИМЯ:s:@\n"
            "C:s:@|7:n:0|1e+20:n:0.0000|TRUE:s:@|2021-03-05 00:00:00:d:[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy|Привет:s:@\n"
            "B:s:@|7:n:0|-1.2345678e-05:n:0.0000|TRUE:s:@|2021-03-05 00:00:00:d:[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy|00123:s:@\n"
            "A:s:@|7:n:0|2.5:n:0.0000|TRUE:s:@|2021-03-05 00:00:00:d:[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy|00123:s:@\n"
            "True 10.0 solid CFFEFE thin thin\n"
            "False 10.0 None thin thin\n");
}

// More records than the row stack's buffer holds: the rows wait on disk and
// the workbook still gets the last record first, every record once.
TEST_F(XlsExport, RecordsBeyondTheRowBufferComeOutLastFirstAndWhole) {
  Field("ID", fbtLint);
  Field("NAME", fbtStrn, 31);
  constexpr int kRecords = 25000;  // about 1.3 MB of row texts
  for (int i = 1; i <= kRecords; ++i) Rec(), Put<std::int32_t>(0, i), PutStrn(1, "record " + std::to_string(i));
  ASSERT_EQ(Export(P("big.xlsx")), 0);
  EXPECT_EQ(Py(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active
rows = list(ws.iter_rows(min_row=2, values_only=True))
want = [(i, 'record %d' % i) for i in range(len(rows), 0, -1)]
print(len(rows), rows == want)
)", P("big.xlsx")),
            std::to_string(kRecords) + " True\n");
}

// The workbook's work files are made in any temporary folder the system opens:
// one named outside code page 1251, or one where another user took the name
// brenmoor-UID first; nothing is made or left in any of them.
TEST_F(XlsExport, AnyTemporaryFolderServesTheExport) {
  Field("ID", fbtLint);
  Rec(), Put<std::int32_t>(0, 7);
  TmpDirKept kept;
  const std::vector<OddTmp> folders = MakeOddTmpFolders(dir_ / "odd");
  const std::string before = Listing(dir_ / "odd");
  for (const OddTmp& t : folders) {
    SCOPED_TRACE(t.what);
    setenv("TMPDIR", t.dir.c_str(), 1);
    std::filesystem::remove(P("t.xlsx"));
    EXPECT_EQ(Export(P("t.xlsx")), 0);
    EXPECT_EQ(Slurp(P("t.xlsx")).substr(0, 2), "PK");  // a workbook
  }
  EXPECT_EQ(Listing(dir_ / "odd"), before);
}

TEST_F(XlsExport, AnExportToAFifoIsRefusedAndTheFifoKept) {
  Field("ID", fbtLint);
  Rec(), Put<std::int32_t>(0, 1);
  ExpectOnlyAFileReplaced([&](const std::string& dest) { return Export(dest); }, ".xlsx");
}

TEST_F(XlsExport, AnExportThroughALinkReplacesItsTargetClosedToOthers) {
  Field("ID", fbtLint);
  Rec(), Put<std::int32_t>(0, 1);
  ExpectSavedThroughLink([&](const std::string& dest) { return Export(dest); }, ".xlsx");
}

TEST_F(XlsExport, ErrorsLeaveNoFileAndKeepTheOldOne) {
  const auto exportTo = [&](const std::string& dest) { return Export(dest); };
  ExpectFieldLimit(exportTo, ".xlsx", 400115);

  fis_ = FISA{};
  recs_.clear();
  Field("ID", fbtLint);
  Rec();
  FISA other;
  other.paf.push_back(fis_.paf[0]);
  other.paf.push_back(fis_.paf[0]);
  other.paf[1].tit = "GONE";
  other.qfl = 2;
  Spit(P("old.xlsx"), "old");
  EXPECT_EQ(Export(P("old.xlsx"), true, &other), 400013);
  EXPECT_EQ(Export(P("old.xlsx"), false), 80);
  EXPECT_EQ(Slurp(P("old.xlsx")), "old");
  ExpectUnwritableRefused(exportTo, ".xlsx");
}

// An infinity or a NaN has no cell a reader takes (openpyxl refuses the whole
// workbook, others show 0): the export stops at it as at a value that does not
// fit, naming the field, the record and the value, and the old file stays.
TEST_F(XlsExport, AnInfinityOrANaNStopsTheExport) {
  Field("ID", fbtLint);
  Field("X", fbtDoub);
  Field("E", fbtExtd);
  std::uint8_t extInf[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};  // an extended +infinity
  struct Case {
    double x;
    bool extInfinity;
    const char* detail;
  } cases[] = {
      {std::numeric_limits<double>::infinity(), false, "поле X, запись 2, значение [+Inf]"},
      {-std::numeric_limits<double>::infinity(), false, "поле X, запись 2, значение [-Inf]"},
      {std::numeric_limits<double>::quiet_NaN(), false, "поле X, запись 2, значение [Nan]"},
      {1.5, true, "поле E, запись 2, значение [+Inf]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    recs_.clear();
    Rec(), Put<std::int32_t>(0, 1);
    Rec(), Put<std::int32_t>(0, 2), Put<double>(1, c.x);
    if (c.extInfinity) std::memcpy(recs_.back().data() + fis_.paf[2].ofset - 1, extInf, sizeof extInf);
    Spit(P("old.xlsx"), "old");
    TEXCEL x(mopNone, "");
    EXPECT_FALSE(x.ExportToFile(Handle(), &fis_, true, P("old.xlsx")));
    EXPECT_EQ(x.Error(), 400215);
    EXPECT_EQ(x.ErrorDetail(), cp1251::Utf8To1251(c.detail));
    EXPECT_EQ(Slurp(P("old.xlsx")), "old");
  }
}

TEST_F(XlsExport, ControlCharactersNulsAndLongTextsGiveAWellFormedSheet) {
  Field("T", fbtChar, kXlsMaxText);
  Rec();
  std::string text(kXlsMaxText, 'x');
  text[0] = '\x01', text[1] = '\x1F', text[2] = '<', text[3] = '&';
  std::memcpy(recs_.back().data(), text.data(), text.size());
  ASSERT_EQ(Export(P("c.xlsx")), 0);
  EXPECT_EQ(Py(R"(
import sys, zipfile, subprocess
z = zipfile.ZipFile(sys.argv[1])
print('[Content_Types].xml' in z.namelist(), z.testzip())
for n in z.namelist():
  if n.endswith('.xml'):
    r = subprocess.run(['xmllint', '--noout', '-'], input=z.read(n))
    if r.returncode: print('bad', n)
import openpyxl
v = openpyxl.load_workbook(sys.argv[1]).active['A2'].value
print(len(v), repr(v[:20]))  # openpyxl keeps the _xHHHH_ escapes
)", P("c.xlsx")),
            "True None\n32779 '_x0001__x001F_<&xxxx'\n");
}

// A cell holds 32,767 characters: a memo of that many goes whole, and one
// character more stops the export at its record with the field named, the
// old file kept: nothing is cut.
TEST_F(XlsExport, AMemoLongerThanACellHoldsStopsTheExport) {
  Field("ID", fbtLint);
  Field("M", fbtMemo);
  fis_.kem = &fis_.paf[0];
  for (std::int32_t id = 1; id <= 2; ++id) Rec(), Put<std::int32_t>(0, id);
  memos_[1] = std::string(kXlsMaxText - 1, 'm') + "e";
  memos_[2] = "short";
  ASSERT_EQ(Export(P("m.xlsx")), 0);
  EXPECT_EQ(Py(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws['A2'].value, ws['B2'].value, ws['A3'].value, len(ws['B3'].value), ws['B3'].value[-2:])
)", P("m.xlsx")),
            "2 short 1 32767 me\n");
  memos_[2] = std::string(kXlsMaxText + 1, 'n');
  Spit(P("m.xlsx"), "old");
  TEXCEL x(mopNone, "");
  EXPECT_FALSE(x.ExportToFile(Handle(), &fis_, true, P("m.xlsx")));
  EXPECT_EQ(x.Error(), 400215);
  EXPECT_EQ(x.ErrorDetail(), "поле M, запись 2, значение ["_w + std::string(40, 'n') + "...]");
  EXPECT_EQ(Slurp(P("m.xlsx")), "old");
}

// A stored date no calendar has (date entry takes 31.04.2021) goes to its
// cell as the text the grid shows, never as another day; the day before it
// is a date.
TEST_F(XlsExport, AStoredImpossibleDateGoesAsItsText) {
  Field("D", fbtDate);
  Rec(), PutDate(0, 2021, 4, 31);
  Rec(), PutDate(0, 2021, 4, 30);
  Rec(), PutDate(0, 2021, 2, 29);
  ASSERT_EQ(Export(P("d.xlsx")), 0);
  EXPECT_EQ(Py(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print([(str(c.value), c.data_type) for (c,) in ws.iter_rows(min_row=2)])
)", P("d.xlsx")),
            "[('29.02.2021', 's'), ('2021-04-30 00:00:00', 'd'), ('31.04.2021', 's')]\n");
}

}  // namespace
