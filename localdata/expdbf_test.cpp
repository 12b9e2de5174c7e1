#include "localdata/expdbf.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "localdata/blktab.h"
#include "testing/localdata/exptest.h"

namespace {

class DbfExport : public ExportTest {
 protected:
  std::int32_t Export(const std::string& dest, bool reWrite = true) {
    TDBF d(mopNone, "");
    const bool ok = d.ExportToFile(Handle(), &fis_, dest, reWrite);
    EXPECT_EQ(ok, d.Error() == 0);
    return d.Error();
  }
};

TEST_F(DbfExport, SmallFixtureIsByteExactAndReadBack) {
  Field("id", fbtLint);
  Field("Name", fbtStrn, 31);
  Rec(), Put<std::int32_t>(0, 42), PutStrn(1, "AB");
  Rec(), Put<std::int32_t>(0, -7), PutStrn(1, "\x8F\xE0\xA8\xA2\xA5\xE2");  // "Привет" in 866
  ASSERT_EQ(Export(P("a.dbf")), 0);

  const BZDATEL today = NowDatel();
  std::string want = {3, char(today.j - 2000), char(today.m), char(today.d), 2, 0, 0, 0, 97, 0, 42, 0};
  want += std::string(17, '\0') + char(0x65) + std::string(2, '\0');
  want += std::string("ID") + std::string(9, '\0') + "N" + std::string("\x01\0\0\0", 4) + char(11) + '\0' +
          std::string(14, '\0');
  want += std::string("NAME") + std::string(7, '\0') + "C" + std::string("\x0C\0\0\0", 4) + char(30) + '\0' +
          std::string(14, '\0');
  want += "\r";
  want += " " + std::string(9, ' ') + "42" + "AB" + std::string(28, ' ');
  want += " " + std::string(9, ' ') + "-7" + "\x8F\xE0\xA8\xA2\xA5\xE2" + std::string(24, ' ');
  want += "\x1A";
  EXPECT_EQ(Slurp(P("a.dbf")), want);

  EXPECT_EQ(Py(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print(t.encoding, [(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
for r in t: print(r['ID'], r['NAME'])
)", P("a.dbf")),
            "cp866 [('ID', 'N', 11, 0), ('NAME', 'C', 30, 0)]\n42 AB\n-7 Привет\n");
}

// An export over the user's file keeps the mode the user gave it.
TEST_F(DbfExport, ExportOverAFileKeepsItsMode) {
  Field("id", fbtLint);
  Rec(), Put<std::int32_t>(0, 1);
  for (mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    Spit(P("m.dbf"), "old");
    ASSERT_EQ(chmod(P("m.dbf").c_str(), mode), 0);
    ASSERT_EQ(Export(P("m.dbf")), 0);
    struct stat st {};
    ASSERT_EQ(stat(P("m.dbf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_NE(Slurp(P("m.dbf")), "old");
  }
}

// Every value comes out whole: the widest floats of N 13.4, a 255-character
// text. A value its field cannot hold (a double beyond 23 characters) stops
// the export at its record, with neither a cut nor a marked field written.
TEST_F(DbfExport, TypesDatesBoolsAndValuesThatDoNotFit) {
  Field("D", fbtDate);
  Field("L", fbtBool);
  Field("S", fbtSing);
  Field("X", fbtDoub);
  Field("MEMO", fbtMemo);   // no dBASE type: left out of the file
  Field("C1", fbtStrn, 1);  // a zero-length text field would be invalid: one byte
  Field("LONG", fbtStrn, 256);
  Rec(), PutDate(0, 2021, 3, 5), Put<std::uint8_t>(1, 1), Put<float>(2, -9999999.0f), Put<double>(3, -2.5),
      PutStrn(6, std::string(254, 'x') + "y");
  Rec(), Put<std::uint8_t>(1, 0), Put<float>(2, 99999992.0f), Put<double>(3, 1e15);
  ASSERT_EQ(Export(P("t.dbf")), 0);
  EXPECT_EQ(Slurp(P("t.dbf")).size(), 32 + 6 * 32 + 1 + 2 * (1 + 8 + 1 + 13 + 23 + 1 + 255) + 1u);
  EXPECT_EQ(Py(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
for r in t: print(r['D'], r['L'], repr(r['S']), r['X'], len(r['LONG']), r['LONG'][-2:])
)", P("t.dbf")),
            "[('D', 'D', 8, 0), ('L', 'L', 1, 0), ('S', 'N', 13, 4), ('X', 'N', 23, 5), ('C1', 'C', 1, 0), "
            "('LONG', 'C', 255, 0)]\n"
            "2021-03-05 True -9999999.0 -2.5 255 xy\n"
            "None False 99999992.0 1000000000000000.0 0 \n");

  Rec(), Put<double>(3, 1e18);
  Spit(P("t.dbf"), "old");
  TDBF d(mopNone, "");
  EXPECT_FALSE(d.ExportToFile(Handle(), &fis_, P("t.dbf"), true));
  EXPECT_EQ(d.Error(), 400215);
  EXPECT_EQ(d.ErrorDetail(), "поле X, запись 3, значение [1000000000000000000.00000]"_w);
  EXPECT_EQ(Slurp(P("t.dbf")), "old");
}

// Every date a date field can hold reaches the file as it is stored, whatever
// its year (each year of 1900..2099, a leap day, the first and last days the
// four digits hold); the zero date is the empty date. A stored date no
// calendar has (date entry takes 31.04.2021) stops the export at its record.
TEST_F(DbfExport, EveryDateReachesTheFileAsStored) {
  Field("D", fbtDate);
  std::string want;
  const auto add = [&](int y, int m, int d) {
    Rec(), PutDate(0, y, m, d);
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d\n", y, m, d);
    want += iso;
  };
  for (int y = 1900; y <= 2099; ++y) add(y, y % 12 + 1, y % 28 + 1);
  for (const auto& [y, m, d] : {std::tuple{1996, 2, 29}, {1975, 3, 5}, {2062, 1, 1}, {2099, 12, 31}, {1, 1, 1},
                                {9999, 12, 31}})
    add(y, m, d);
  Rec();
  want += "None\n";
  ASSERT_EQ(Export(P("d.dbf")), 0);
  EXPECT_EQ(Py("import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1]): print(r['D'])", P("d.dbf")), want);

  for (const auto& [y, m, d, shown] : {std::tuple{2021, 4, 31, "31.04.2021"}, {2021, 2, 29, "29.02.2021"},
                                       {10000, 1, 1, "01.01.10000"}}) {
    SCOPED_TRACE(shown);
    recs_.clear();
    Rec(), PutDate(0, 2021, 4, 30);
    Rec(), PutDate(0, y, m, d);
    Spit(P("d.dbf"), "old");
    TDBF x(mopNone, "");
    EXPECT_FALSE(x.ExportToFile(Handle(), &fis_, P("d.dbf"), true));
    EXPECT_EQ(x.Error(), 400215);
    EXPECT_EQ(x.ErrorDetail(), "поле D, запись 2, значение ["_w + shown + "]");
    EXPECT_EQ(Slurp(P("d.dbf")), "old");
  }
}

// A text linked to a date field goes as the date it names, whatever its year;
// no text is the empty date, and a text that names no day of the calendar
// stops the export.
TEST_F(DbfExport, ADateTextGoesToADateFieldAsTheDateItNames) {
  Field("T", fbtStrn, 21);
  const auto exportTexts = [&](const std::vector<std::string>& texts) {
    recs_.clear();
    for (const std::string& t : texts) Rec(), PutStrn(0, t);
    TDBF d(mopNone, "");
    TObjeList* e = d.SettingsTree().FIELDS()->GetObjek("D");
    e->SetValue("NAMFLDDST", "D");
    e->SetValue("NAMFLDSRC", "T");
    e->SetValueNN("TYPFLDDST", tfDate);
    const bool ok = d.ExportToFile(Handle(), nullptr, P("t.dbf"), true);
    EXPECT_EQ(ok, d.Error() == 0);
    return std::pair(d.Error(), d.ErrorDetail());
  };
  ASSERT_EQ(exportTexts({"05.03.1975", "29.02.1996", "31.12.2099", "1.1.2062", "", "00.00.0000"}).first, 0);
  EXPECT_EQ(Py("import sys, dbfread\nprint([str(r['D']) for r in dbfread.DBF(sys.argv[1])])", P("t.dbf")),
            "['1975-03-05', '1996-02-29', '2099-12-31', '2062-01-01', 'None', 'None']\n");
  for (const std::string bad : {"31.04.2021", "5.03.75x", "05.03", "1975-03-05", "05.03.1975 10:00"}) {
    SCOPED_TRACE(bad);
    Spit(P("t.dbf"), "old");
    EXPECT_EQ(exportTexts({"01.01.2000", bad}), std::pair(400215, "поле D, запись 2, значение ["_w + bad + "]"));
    EXPECT_EQ(Slurp(P("t.dbf")), "old");
  }
}

// A single-precision field is N 13.4, as readers of the layout expect it: the
// widest floats it holds go out whole, and the next ones stop the export with
// their detail, the destination kept.
TEST_F(DbfExport, AFloatFieldIsN13_4AndAFloatBeyondItStopsTheExport) {
  Field("S", fbtSing);
  struct Case {
    float v;
    const char* text;    // as a dBASE reader reads it back
    const char* detail;  // empty: exported
  } cases[] = {
      {99999992.0f, "99999992.0", ""},  // the widest float below 10^8: 13 characters
      {100000000.0f, "", "поле S, запись 1, значение [100000000.0000]"},
      {-9999999.0f, "-9999999.0", ""},
      {-10000000.0f, "", "поле S, запись 1, значение [-10000000.0000]"},
      {0.125f, "0.125", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    recs_.clear();
    Rec(), Put<float>(0, c.v);
    Spit(P("s.dbf"), "old");
    TDBF d(mopNone, "");
    const bool ok = d.ExportToFile(Handle(), &fis_, P("s.dbf"), true);
    if (*c.detail) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(d.Error(), 400215);
      EXPECT_EQ(d.ErrorDetail(), cp1251::Utf8To1251(c.detail));
      EXPECT_EQ(Slurp(P("s.dbf")), "old");
      continue;
    }
    ASSERT_TRUE(ok) << d.Error() << " " << d.ErrorDetail();
    EXPECT_EQ(Py(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields], [r['S'] for r in t])
)", P("s.dbf")),
              std::string("[('S', 'N', 13, 4)] [") + c.text + "]\n");
  }
}

// A text field wider than the 255 bytes a dBASE field has is made 255 wide: a
// value that needs the 256th byte stops the export; one that ends before it (a
// zero byte) is written whole.
TEST_F(DbfExport, TextFieldOnePastTheWidestIsMadeTheWidest) {
  Field("W", fbtChar, 256);
  for (const bool needsAll : {false, true}) {
    SCOPED_TRACE(needsAll);
    recs_.clear();
    Rec();
    const std::string value = std::string(255, 'w') + (needsAll ? 'z' : '\0');
    std::memcpy(recs_.back().data(), value.data(), value.size());
    Spit(P("w.dbf"), "old");
    TDBF d(mopNone, "");
    const bool ok = d.ExportToFile(Handle(), &fis_, P("w.dbf"), true);
    EXPECT_EQ(ok, !needsAll) << d.Error() << " " << d.ErrorDetail();
    if (needsAll) {
      EXPECT_EQ(d.Error(), 400215);
      EXPECT_EQ(Slurp(P("w.dbf")), "old");
      continue;
    }
    EXPECT_EQ(Py(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print([(f.name, f.type, f.length) for f in t.fields], [len(r['W']) for r in t])
)", P("w.dbf")),
              "[('W', 'C', 255)] [255]\n");
  }
}

// A number field takes its widest value and refuses one character more, by
// every route: a number into an N field of the settings' width, and a
// number's text into a C field. An infinity or a NaN fits no field.
TEST_F(DbfExport, NumberFieldsTakeTheirWidestValueAndRefuseOneMore) {
  Field("Q", fbtLint);
  Field("X", fbtDoub);
  Field("F", fbtSing);
  struct Case {
    std::int32_t q;
    double x;
    float f;
    const char* detail;  // empty: exported
  } cases[] = {
      {999, 99999.99, 1, ""},
      {-99, -9999.99, 1, ""},
      {1234, 0, 1, "поле Q, запись 1, значение [1234]"},
      {-100, 0, 1, "поле Q, запись 1, значение [-100]"},
      {0, 100000, 1, "поле X, запись 1, значение [100000.00]"},
      {0, std::numeric_limits<double>::infinity(), 1, "поле X, запись 1, значение [+Inf]"},
      {0, -std::numeric_limits<double>::infinity(), 1, "поле X, запись 1, значение [-Inf]"},
      {0, std::numeric_limits<double>::quiet_NaN(), 1, "поле X, запись 1, значение [Nan]"},
      {0, 0, std::numeric_limits<float>::infinity(), "поле FT, запись 1, значение [+Inf]"},
      {0, 0, std::numeric_limits<float>::quiet_NaN(), "поле FT, запись 1, значение [Nan]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    recs_.clear();
    Rec(), Put<std::int32_t>(0, c.q), Put<double>(1, c.x), Put<float>(2, c.f);
    Spit(P("w.dbf"), "old");
    TDBF d(mopNone, "");
    // Q as N(3), X as N(8) with 2 decimals, F's text in a C(10) field.
    const struct { const char* dst; const char* src; TEnumTYPFLD typ; const char* size; } links[] = {
        {"Q", "Q", tfIntg, "3"}, {"X", "X", tfExtd, "5.2"}, {"FT", "F", tfStrg, "10"}};
    for (const auto& l : links) {
      TObjeList* e = d.SettingsTree().FIELDS()->GetObjek(l.dst);
      e->SetValue("NAMFLDDST", l.dst);
      e->SetValue("NAMFLDSRC", l.src);
      e->SetValueNN("TYPFLDDST", l.typ);
      e->SetValue("SIZFLDDST", l.size);
    }
    const bool ok = d.ExportToFile(Handle(), nullptr, P("w.dbf"), true);
    if (*c.detail) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(d.Error(), 400215);
      EXPECT_EQ(d.ErrorDetail(), cp1251::Utf8To1251(c.detail));
      EXPECT_EQ(Slurp(P("w.dbf")), "old");
      continue;
    }
    ASSERT_TRUE(ok) << d.Error();
    EXPECT_EQ(Py(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields], [list(r.values()) for r in t])
)", P("w.dbf")),
              "[('Q', 'N', 3, 0), ('X', 'N', 8, 2), ('FT', 'C', 10, 0)] [[" + std::to_string(c.q) + ", " +
                  (c.q > 0 ? "99999.99" : "-9999.99") + ", '1']]\n");
  }
}

// A server cursor opened without a counter keeps 1 for "some records": the
// export writes every record all the same.
TEST_F(DbfExport, ACursorThatKeepsNoCountIsWrittenWhole) {
  Field("ID", fbtLint);
  for (std::int32_t i = 1; i <= 3; ++i) Rec(), Put<std::int32_t>(0, i);
  keptCount_ = 1;
  ASSERT_EQ(Export(P("c.dbf")), 0);
  EXPECT_EQ(Py("import sys, dbfread\nprint([r['ID'] for r in dbfread.DBF(sys.argv[1])])", P("c.dbf")), "[1, 2, 3]\n");
}

TEST_F(DbfExport, AnExportToAFifoIsRefusedAndTheFifoKept) {
  Field("ID", fbtLint);
  Rec(), Put<std::int32_t>(0, 1);
  ExpectOnlyAFileReplaced([&](const std::string& dest) { return Export(dest); }, ".dbf");
}

TEST_F(DbfExport, AnExportThroughALinkReplacesItsTargetClosedToOthers) {
  Field("ID", fbtLint);
  Rec(), Put<std::int32_t>(0, 1);
  ExpectSavedThroughLink([&](const std::string& dest) { return Export(dest); }, ".dbf");
}

TEST_F(DbfExport, ErrorsLeaveNoFileAndKeepTheOldOne) {
  const auto exportTo = [&](const std::string& dest) { return Export(dest); };
  ExpectFieldLimit(exportTo, ".dbf", 400200);

  fis_ = FISA{};
  recs_.clear();
  Field("ELEVENCHARS", fbtLint);
  EXPECT_EQ(Export(P("long.dbf")), 400201);
  EXPECT_FALSE(FileExist(P("long.dbf")));

  fis_ = FISA{};
  Field("ID", fbtLint);
  Rec(), Rec(), Rec();
  Spit(P("old.dbf"), "old");
  EXPECT_EQ(Export(P("old.dbf"), false), 80);
  failAt_ = 2;  // the second record cannot be read
  EXPECT_EQ(Export(P("old.dbf"), true), 400207);
  EXPECT_EQ(Slurp(P("old.dbf")), "old");
  failAt_ = 0;
  ExpectUnwritableRefused(exportTo, ".dbf");
}

// With no reader installed a local block table is read from its own blocks; a
// memo there is empty text, as the keyed reads give it on a local table.
TEST_F(DbfExport, BlockTableIsReadFromItsBlocks) {
  InitHeapData();
  Field("ID", fbtLint);
  Field("NAME", fbtStrn, 6);
  Field("NOTE", fbtInt8).logf = lbtMEMOF;
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys("", fis_.siz, dat, cldBLK, true, false, 1u << opelCreateTmp, 0));
  for (int i = 1; i <= 3; ++i) {
    Rec(), Put<std::int32_t>(0, i * 10), PutStrn(1, "r" + std::to_string(i));
    ASSERT_TRUE(AddBlk(dat, recs_.back().data()));
  }
  dat.jes->fids = &fis_;
  SetExportReaders({});
  TDBF d(mopNone, "");
  EXPECT_TRUE(d.ExportToFile(&dat, &fis_, P("b.dbf"), true)) << d.Error();
  EXPECT_EQ(Py("import sys, dbfread\nprint([(r['ID'], r['NAME'], r['NOTE']) for r in dbfread.DBF(sys.argv[1])])",
               P("b.dbf")),
            "[(10, 'r1', None), (20, 'r2', None), (30, 'r3', None)]\n");
  // Any other kind of handle has no reader of its own.
  dat.jes->tpd = cldNyr;
  EXPECT_FALSE(d.ExportToFile(&dat, &fis_, P("n.dbf"), true));
  EXPECT_EQ(d.Error(), 400207);
  dat.jes->tpd = cldBLK;
  CloseBlkSys(dat, true);
  DoneHeapData();
}

TEST_F(DbfExport, EmptyHandleGivesHeaderOnly) {
  Field("ID", fbtLint);
  ASSERT_EQ(Export(P("e.dbf")), 0);
  const std::string f = Slurp(P("e.dbf"));
  EXPECT_EQ(f.size(), 32 + 32 + 2u);
  EXPECT_EQ(f.substr(64), "\r\x1A");
  EXPECT_EQ(Py("import sys, dbfread\nprint(len(list(dbfread.DBF(sys.argv[1]))))", P("e.dbf")), "0\n");
}

}  // namespace
