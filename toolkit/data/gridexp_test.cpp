// The grid's export commands over a local table: the dBASE file read back by a
// reader of its own in Python, the spreadsheet opened with Python's zipfile, and
// the dialog, overwrite and failure paths.
#include "toolkit/data/gridexp.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "foundation/files.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/stdctrls.h"
#include "testing/toolkit/data/gridtest.h"

namespace {

// A reader of dBASE III files written for the test: the header, the
// descriptors, one line per record with every field's bytes.
constexpr const char* kDbfReader = R"(
import sys, struct
b = open(sys.argv[1], 'rb').read()
ver, y, m, d, n, hl, rl = struct.unpack('<BBBBIHH', b[:12])
fl = []
for i in range((hl - 33) // 32):
    f = b[32 + 32 * i: 64 + 32 * i]
    fl.append((f[:11].split(b'\0')[0].decode(), chr(f[11]), struct.unpack('<I', f[12:16])[0], f[16], f[17]))
print(ver, n, hl, rl, b[hl - 1], len(b) == hl + n * rl + 1, b[-1])
print(fl)
for r in range(n):
    rec = b[hl + r * rl: hl + (r + 1) * rl]
    print(repr(rec[:1].decode()) + ''.join('|' + rec[o:o + l].decode('cp866') for (_, _, o, l, _) in fl))
)";

class GridExport : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    ClearGridExportNames();
    SetSaveDialogSeam([this](TSaveDialog& d) {
      asked.push_back(d);
      if (answer.empty()) return false;
      d.FileName = answer;
      return true;
    });
  }
  void TearDown() override {
    SetSaveDialogSeam(nullptr);
    SimulateSavePicks({});
    SetFileFault(nullptr);
    GridTest::TearDown();
  }
  // Every base type the dBASE route writes.
  void AllTypes() {
    fisa_.tit = "ALL";
    fisa_.paf = {GoodsField("B", 1, 1, fbtByte, 1),   GoodsField("W", 2, 2, fbtWord, 2),
                 GoodsField("S", 4, 1, fbtSint, 3),   GoodsField("I", 5, 2, fbtIntr, 4),
                 GoodsField("L", 7, 4, fbtLint, 5),   GoodsField("N", 11, 8, fbtStrn, 6),
                 GoodsField("F", 19, 1, fbtBool, 7),  GoodsField("G", 20, 4, fbtSing, 8),
                 GoodsField("D", 24, 8, fbtDoub, 9),  GoodsField("K", 32, 8, fbtInt8, 10),
                 GoodsField("DT", 40, 4, fbtDate, 11), GoodsField("TM", 44, 4, fbtTime, 12),
                 GoodsField("MO", 48, 4, fbtDaTi, 13), GoodsField("CH", 52, 3, fbtChar, 14)};
    fisa_.qfl = 14;
    fisa_.siz = 54;
    ASSERT_TRUE(OpenFisaBlk("", &fisa_, dat_, 0, 1));
    std::vector<std::uint8_t> r(54);
    auto put = [&](int ofs, auto v) { std::memcpy(r.data() + ofs - 1, &v, sizeof v); };
    put(1, std::uint8_t{200}), put(2, std::uint16_t{650}), put(4, std::int8_t{-5}), put(5, std::int16_t{-300});
    put(7, std::int32_t{123456}), r[10] = 2, r[11] = 'A', r[12] = 'b', r[18] = 1, put(20, 1.5f), put(24, -2.25);
    put(32, std::int64_t{9000000000}), put(40, day), put(44, time), put(48, DTToDaTi(day, time));
    std::memcpy(r.data() + 51, "xyz", 3);
    ASSERT_TRUE(AddBlk(dat_, r.data()));
    // Values as wide as their fields, each in full.
    std::fill(r.begin(), r.end(), 0);
    put(4, std::int8_t{-128}), put(5, std::int16_t{-32768}), put(7, std::int32_t{INT32_MAX}), put(20, -999999.5f),
        put(24, -999999.9999), put(32, std::int64_t{INT64_MAX});
    ASSERT_TRUE(AddBlk(dat_, r.data()));
    // Exact halves at four decimals go away from zero.
    std::fill(r.begin(), r.end(), 0);
    put(20, 0.03125f), put(24, -12345.65625);
    ASSERT_TRUE(AddBlk(dat_, r.data()));
  }
  std::string Boxes() const {
    std::string s;
    for (const auto& b : boxes_->Boxes()) s += "[" + b.caption + "] " + b.text + "\n";
    return s;
  }
  // The files of the scratch folder (temporary files left behind show here).
  std::string Files() const {
    std::string s;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file() && e.path().filename() != "check.py") s += e.path().filename().string() + " ";
    return s;
  }

  std::string answer;
  std::vector<TSaveDialog> asked;
  BZDATEL day{5, 3, 2021};
  BZTIMEL time{0, 8, 5, 14};
};

TEST_F(GridExport, DbfOfEveryTypeReadBackByAnIndependentReader) {
  AllTypes();
  TWGrid* g = Grid(5);
  g->FTextCell = [](TWGrid&, const void*, const FIPRA* f, std::string& text) {
    if (f->tit == "N" || f->tit == "W") text = "<" + text + ">";
  };
  answer = P("all.dbf");
  pupExport(*g);
  EXPECT_EQ(Boxes(), "") << "nothing is shown on success";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Filter, "DBase files (*.dbf)|*.dbf");
  EXPECT_EQ(asked[0].DefaultExt, "dbf");

  std::string moment;
  const BZDATIM mo = DTToDaTi(day, time);
  SqlValueText(&mo, "UMP", moment);
  moment.resize(19, ' ');
  const BZDATEL today = NowDatel();
  EXPECT_EQ(Py(kDbfReader, P("all.dbf")),
            "3 3 481 136 13 True 26\n"
            "[('B', 'N', 1, 3, 0), ('W', 'N', 4, 5, 0), ('S', 'N', 9, 10, 0), ('I', 'N', 19, 7, 0), "
            "('L', 'N', 26, 10, 0), ('N', 'C', 36, 7, 0), ('F', 'L', 43, 1, 0), ('G', 'N', 44, 12, 4), "
            "('D', 'N', 56, 12, 4), ('K', 'N', 68, 19, 0), ('DT', 'D', 87, 8, 0), ('TM', 'C', 95, 19, 0), "
            "('MO', 'C', 114, 19, 0), ('CH', 'C', 133, 3, 0)]\n"
            "' '|200|<650>|        -5|   -300|    123456|<Ab>   |T|      1.5000|     -2.2500|         9000000000"
            "|20210305|14:05:08           |" + moment + "|xyz\n"
            "' '|  0|  <0>|      -128| -32768|2147483647|<>     |F|-999999.5000|-999999.9999|9223372036854775807"
            "|        |0:00:00            |NULL               |   \n"
            "' '|  0|  <0>|         0|      0|         0|<>     |F|      0.0313| -12345.6563|                  0"
            "|        |0:00:00            |NULL               |   \n");
  // A reader no one here wrote takes every number field (the hook's texts are none).
  g->FTextCell = nullptr;
  answer = P("plain.dbf");
  pupExport(*g);
  EXPECT_EQ(Py("import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1]): print(r['L'], r['G'], r['D'], r['K'])\n",
               P("plain.dbf")),
            "123456 1.5 -2.25 9000000000\n2147483647 -999999.5 -999999.9999 9223372036854775807\n"
            "0 0.0313 -12345.6563 0\n");
  const std::string bytes = Slurp(P("all.dbf"));
  EXPECT_EQ(bytes.substr(1, 3), std::string({char(today.j - 1900), char(today.m), char(today.d)}));
  EXPECT_TRUE(Files() == "all.dbf plain.dbf " || Files() == "plain.dbf all.dbf ") << Files();
  EXPECT_TRUE(g->Enabled());
}

// A value no field of its type holds, or a text a hook made longer than its
// field, is neither left blank nor cut: the export stops at it with a box
// naming the field and the record, and the old file stays.
TEST_F(GridExport, AValueThatDoesNotFitStopsTheDbfWithABox) {
  struct Case {
    double price;     // of the second record
    bool longerName;  // a hook gives the names 11 characters
    const char* value;
    const char* field;
    const char* width;
  };
  const Case cases[] = {
      {10000000, false, "10000000.0000", "PRICE", "12"},
      {-1000000, false, "-1000000.0000", "PRICE", "12"},
      {std::numeric_limits<double>::infinity(), false, "+Inf", "PRICE", "12"},
      {1, true, "<g2>1234567", "NAME", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Table(2);
    std::vector<std::uint8_t> r(fisa_.siz);
    ASSERT_TRUE(InpRecBlk(2, dat_, r.data()));
    std::memcpy(r.data() + fisa_.paf[2].ofset - 1, &c.price, sizeof c.price);
    ASSERT_TRUE(OutRecBlk(2, dat_, r.data()));
    TWGrid* g = Grid(5);
    if (c.longerName)
      g->FTextCell = [](TWGrid&, const void*, const FIPRA* f, std::string& text) {
        if (f->tit == "NAME" && text == "g2") text = "<g2>1234567";
      };
    Spit(P("keep.dbf"), "old");
    answer = P("keep.dbf");
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    boxes_->Script({IDYES});
    pupExport(*g);
    EXPECT_EQ(Slurp(P("keep.dbf")), "old");
    EXPECT_EQ(Files(), "keep.dbf ") << "no temporary file is left";
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Экспорт не выполнен: значение ["_w + c.value + "] поля "_w + c.field +
                                 " записи 2 не помещается в "_w + c.width + " знаков поля DBF-файла"_w);
    EXPECT_EQ(boxes[1].style & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(g->Enabled());
    delete g;
    CloseUbn(dat_);
    dat_ = BDSK();
  }
  // The export front's dBASE writer names them as well.
  Table(2);
  std::vector<std::uint8_t> r(fisa_.siz);
  ASSERT_TRUE(InpRecBlk(2, dat_, r.data()));
  const double big = 1e18;
  std::memcpy(r.data() + fisa_.paf[2].ofset - 1, &big, sizeof big);
  ASSERT_TRUE(OutRecBlk(2, dat_, r.data()));
  TWGrid* g = Grid(5);
  answer = P("front.dbf");
  boxes_ = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes_);
  pupExportXLS(*g);
  EXPECT_EQ(Boxes(), "[" + std::string("Статус"_w) + "] " + "Экспорт в файл \""_w + P("front.dbf") +
                         "\" не выполнен. Код ошибки [400215]: Значение не помещается в поле DBF файла: "_w +
                         "поле PRICE, запись 2, значение [1000000000000000000.00000]"_w + "\n");
  EXPECT_FALSE(FileExist(P("front.dbf")));
  // A workbook has no cell for an infinity: the export front stops at it too.
  const double inf = std::numeric_limits<double>::infinity();
  std::memcpy(r.data() + fisa_.paf[2].ofset - 1, &inf, sizeof inf);
  ASSERT_TRUE(OutRecBlk(2, dat_, r.data()));
  answer = P("book.xlsx");
  boxes_ = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes_);
  pupExportXLS(*g);
  EXPECT_EQ(Boxes(), "[" + std::string("Статус"_w) + "] " + "Экспорт в файл \""_w + P("book.xlsx") +
                         "\" не выполнен. Код ошибки [400215]: Значение не помещается в поле DBF файла: "_w +
                         "поле PRICE, запись 2, значение [+Inf]"_w + "\n");
  EXPECT_FALSE(FileExist(P("book.xlsx")));
}

// Every number field holds the widest values of the second record in full; a
// value one character wider, or one that becomes so once rounded to the
// field's decimals, stops the export with the box and writes no file.
TEST_F(GridExport, ANumberOneCharacterPastItsFieldStopsTheDbf) {
  struct Case {
    int ofs;  // the value's place in the record
    FINBAT type;
    double v;
    const char *value, *field, *width;
  } cases[] = {
      {7, fbtLint, INT32_MIN, "-2147483648", "L", "10"},
      {32, fbtInt8, static_cast<double>(INT64_MIN), "-9223372036854775808", "K", "19"},
      {20, fbtSing, 10000000, "10000000.0000", "G", "12"},
      {24, fbtDoub, -1000000, "-1000000.0000", "D", "12"},
      {24, fbtDoub, 9999999.99996, "10000000.0000", "D", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    AllTypes();
    std::vector<std::uint8_t> r(fisa_.siz);
    ASSERT_TRUE(InpRecBlk(2, dat_, r.data()));
    const auto put = [&](auto typed) { std::memcpy(r.data() + c.ofs - 1, &typed, sizeof typed); };
    switch (c.type) {
      case fbtLint: put(static_cast<std::int32_t>(c.v)); break;
      case fbtInt8: put(std::int64_t{INT64_MIN}); break;
      case fbtSing: put(static_cast<float>(c.v)); break;
      default: put(c.v); break;
    }
    ASSERT_TRUE(OutRecBlk(2, dat_, r.data()));
    TWGrid* g = Grid(5);
    answer = P("wide.dbf");
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    pupExport(*g);
    EXPECT_EQ(Boxes(), std::string("[] ") + "Экспорт не выполнен: значение ["_w + c.value + "] поля "_w + c.field +
                           " записи 2 не помещается в "_w + c.width + " знаков поля DBF-файла\n"_w);
    EXPECT_EQ(Files(), "") << "no file, no temporary file";
    delete g;
    CloseUbn(dat_);
    dat_ = BDSK();
  }
}

// A float field takes the double's width whatever its name: the descriptor
// keeps a name's first 11 bytes upper-cased, and the width goes to it at that
// length and one past it, in whatever case the structure spells the name.
TEST_F(GridExport, AFloatFieldOfAnyNameTakesTheDoublesWidth) {
  fisa_.tit = "SUMS";
  fisa_.paf = {GoodsField("sumoforders", 1, 4, fbtSing, 1), GoodsField("SUMOFPAYMENT", 5, 4, fbtSing, 2)};
  fisa_.qfl = 2;
  fisa_.siz = 8;
  ASSERT_TRUE(OpenFisaBlk("", &fisa_, dat_, 0, 1));
  std::uint8_t r[8];
  const float orders = 12345.5f, payment = -99999.25f;
  std::memcpy(r, &orders, 4);
  std::memcpy(r + 4, &payment, 4);
  ASSERT_TRUE(AddBlk(dat_, r));
  TWGrid* g = Grid(5);
  answer = P("sums.dbf");
  pupExport(*g);
  EXPECT_EQ(Boxes(), "");
  const std::string read = Py(kDbfReader, P("sums.dbf"));
  EXPECT_EQ(read.substr(read.find('\n') + 1),
            "[('SUMOFORDERS', 'N', 1, 12, 4), ('SUMOFPAYMEN', 'N', 13, 12, 4)]\n"
            "' '|  12345.5000| -99999.2500\n");
}

// A set column arrives as its members' "1" and "0" in every route: the grid's
// own file as the grid shows it, the export front's with every bit of the
// field, since it knows no member names.
TEST_F(GridExport, ASetColumnIsWrittenAsItsBitsByEveryRoute) {
  fisa_.tit = "SETS";
  fisa_.paf = {GoodsField("ID", 1, 4, fbtLint, 1), GoodsField("FLAGS", 5, 2, fbtNone, 2)};
  fisa_.paf[1].logf = lbtBITSET;
  fisa_.qfl = 2;
  fisa_.siz = 6;
  ASSERT_TRUE(OpenFisaBlk("", &fisa_, dat_, 0, 1));
  ASSERT_TRUE(AddBlk(dat_, std::vector<std::uint8_t>{1, 0, 0, 0, 0x05, 0x80}.data()));
  TWGrid* g = Grid(5);
  ASSERT_EQ(g->Clq(), 2);
  static const std::string_view names[] = {"A", "B", "C"};
  const HENUM members{nullptr, 3, names, names, "TABC", ""};
  g->Slot(1).cld->SetHndEnum(&members);
  answer = P("grid.dbf");
  pupExport(*g);
  answer = P("front.dbf");
  pupExportXLS(*g);
  answer = P("book.xlsx");
  pupExportXLS(*g);
  EXPECT_EQ(Py(R"(
import sys, dbfread, openpyxl
for f in sys.argv[1:3]:
    t = dbfread.DBF(f)
    print([(x.name, x.type, x.length) for x in t.fields], [list(r.values()) for r in t])
print([list(r) for r in openpyxl.load_workbook(sys.argv[3]).active.iter_rows(values_only=True)])
)",
               P("grid.dbf") + " " + P("front.dbf") + " " + P("book.xlsx")),
            "[('ID', 'N', 10), ('FLAGS', 'C', 16)] [[1, '101']]\n"
            "[('ID', 'N', 11), ('FLAGS', 'C', 16)] [[1, '1010000000000001']]\n"
            "[['ID', 'FLAGS'], [1, '1010000000000001']]\n");
}

TEST_F(GridExport, ShownColumnsInShownOrderAndAnEmptyGrid) {
  Table(0);
  TWGrid* g = Grid(5);
  ASSERT_EQ(g->Clq(), 3);
  g->HideColumnAt(0);    // ID
  g->ColumnMoved(1, 0);  // PRICE before NAME
  FISA fis;
  GridExportFisa(*g, fis);
  ASSERT_EQ(fis.paf.size(), 2u);
  EXPECT_EQ(fis.paf[0].tit, "PRICE");
  EXPECT_EQ(fis.paf[0].ofset, 16) << "the source record's offsets";
  EXPECT_EQ(fis.paf[1].tit, "NAME");

  answer = P("empty.dbf");
  pupExport(*g);
  EXPECT_EQ(Py(kDbfReader, P("empty.dbf")), "3 0 97 23 13 True 26\n"
                                            "[('PRICE', 'N', 1, 12, 4), ('NAME', 'C', 13, 10, 0)]\n");
  EXPECT_EQ(Slurp(P("empty.dbf")).size(), 98u) << "header, descriptors and the end byte";
}

TEST_F(GridExport, ProgressEveryFiftyRecordsOverADisabledGrid) {
  Table(120);
  TWGrid* g = Grid(5);
  g->SetRecNumNoNyr(40);
  const std::int32_t ron = HeadFrameUbn(dat_)->ron, first = IdOf(DataFrameUbn(dat_, 1)), curr = g->FCurr;
  ASSERT_GT(ron, 1);
  std::vector<std::string> seen;
  TStaticText* label = nullptr;
  g->FTextCell = [&](TWGrid& grid, const void* rec, const FIPRA* f, std::string&) {
    if (f->tit != "ID" || (IdOf(rec) != 1 && IdOf(rec) != 51 && IdOf(rec) != 101)) return;
    for (int i = 0; i < form_->ControlCount(); ++i)
      if (auto* t = dynamic_cast<TStaticText*>(form_->Controls(i))) label = t;
    seen.push_back((grid.Enabled() ? "on:" : "off:") + (label ? label->Caption() : "-"));
    if (label && IdOf(rec) == 1) {  // bold, centred over the grid, one own height above its middle
      EXPECT_TRUE(label->Font().Style() & fsBold);
      EXPECT_EQ(label->Parent(), grid.Parent());
      EXPECT_EQ(label->Left(), grid.Left() + (grid.Width() - label->Width()) / 2);
      EXPECT_EQ(label->Top(), grid.Top() + (grid.Height() - label->Height()) / 2 - label->Height());
    }
  };
  answer = P("big.dbf");
  pupExport(*g);
  EXPECT_EQ(seen, (std::vector<std::string>{"off: EXPORT 999_999", "off: EXPORT 50 ... ", "off: EXPORT 100 ... "}));
  ASSERT_NE(label, nullptr);
  for (int i = 0; i < form_->ControlCount(); ++i)
    EXPECT_EQ(dynamic_cast<TStaticText*>(form_->Controls(i)), nullptr) << "the label is gone";
  EXPECT_TRUE(g->Enabled());
  EXPECT_EQ(HeadFrameUbn(dat_)->ron, ron) << "the scan hands the grid's frame back";
  EXPECT_EQ(IdOf(DataFrameUbn(dat_, 1)), first);
  EXPECT_EQ(g->FCurr, curr);
  EXPECT_EQ(Py(kDbfReader + std::string("print(len(b))"), P("big.dbf")).substr(0, 22), "3 120 129 33 13 True 2");
}

TEST_F(GridExport, AWindowClosedDuringTheExportEndsItWithoutAFile) {
  Table(120);
  TWGrid* g = Grid(5);
  g->FTextCell = [&](TWGrid&, const void* rec, const FIPRA* f, std::string&) {
    if (f->tit == "ID" && IdOf(rec) == 1) form_->Release();  // arrives at the first progress step
  };
  answer = P("gone.dbf");
  TGuarded<TWGrid> alive(g);
  pupExport(*g);
  EXPECT_FALSE(alive) << "the window went with its grid";
  form_ = nullptr;
  EXPECT_EQ(Files(), "");
  EXPECT_EQ(Boxes(), "");
}

// Without a mouse: the Menu key and Shift+F10 on a focused grid show its
// pop-up menu, whose last item, reached by Up, starts the Excel export.
TEST_F(GridExport, TheMenuKeyAndShiftF10ShowTheMenuSoThatAnExportStartsByKeys) {
  Table(3);
  TWGrid* g = Grid(5);
  form_->Show();
  for (auto [vk, shift] : {std::pair<std::uint16_t, TShiftState>{VK_APPS, 0}, {VK_F10, ssShift}}) {
    SCOPED_TRACE(vk);
    ASSERT_TRUE(g->SetFocus());
    Application->ProcessMessages();
    const std::size_t before = asked.size();
    ASSERT_TRUE(SimulateKey(0, vk, shift));
    Application->ProcessMessages();
    ASSERT_TRUE(SimulateKey(0, VK_UP));
    ASSERT_TRUE(SimulateKey(0, VK_RETURN));
    Application->ProcessMessages();
    ASSERT_EQ(asked.size(), before + 1) << "the export asks for a name";
    EXPECT_EQ(asked.back().DefaultExt, "xlsx");
  }
  EXPECT_EQ(Files(), "") << "cancelled";
}

TEST_F(GridExport, CancelNoAndYesToTheOverwriteQuestion) {
  Table(3);
  TWGrid* g = Grid(5);
  TMenuItem* root = g->Menu()->Items();
  for (int i = 0; i < root->Count(); ++i)
    if (root->Items(i)->MenuName.starts_with("pupExport")) root->Items(i)->Click();  // cancelled
  ASSERT_EQ(asked.size(), 2u) << "both menu commands ask for a name";
  EXPECT_EQ(asked[0].DefaultExt, "dbf");
  EXPECT_EQ(asked[1].DefaultExt, "xlsx");
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(Files(), "");
  EXPECT_TRUE(g->Enabled());
  TWGrid* bare = TWGrid::CreateX("GrdNone", form_, form_, "", "");
  pupExport(*bare);
  pupExportXLS(*bare);
  EXPECT_EQ(asked.size(), 2u) << "a grid without a data handle exports nothing";

  Spit(P("old.dbf"), "old");
  answer = P("old.dbf");
  boxes_->Script({IDNO, IDYES});
  pupExport(*g);
  EXPECT_EQ(Slurp(P("old.dbf")), "old");
  const std::string question = "Файл          \r\n"_w + P("old.dbf") + "          \r\n" +
                               "существует. Заменить его ?"_w + "          \r\n";
  EXPECT_EQ(Boxes(), "[] " + question + "\n");
  EXPECT_EQ(asked.back().FileName, "") << "a name is remembered only when the export goes ahead";

  pupExport(*g);
  EXPECT_EQ(Slurp(P("old.dbf")).size(), 129u + 3 * 33 + 1);
  EXPECT_EQ(asked.back().FileName, "") << "what the dialog was offered";
  answer.clear();
  pupExport(*g);
  EXPECT_EQ(asked.back().FileName, P("old.dbf")) << "the last name is offered again";
}

// The dialog's own window, picked in as a user picks: a name 1251 cannot hold
// is refused there, and the export runs only on the name picked after it.
TEST_F(GridExport, ANameThat1251CannotHoldNeverReachesTheExport) {
  Table(2);
  TWGrid* g = Grid(5);
  SetSaveDialogSeam(nullptr);
  SimulateSavePicks({P("≈.dbf"), ""});
  pupExport(*g);
  EXPECT_EQ(Files(), "") << "cancelled after the refusal: nothing is written";
  SimulateSavePicks({P("≈.dbf"), P("ё.dbf")});
  pupExport(*g);
  EXPECT_EQ(Files(), "ё.dbf ");
  EXPECT_EQ(Slurp(P("ё.dbf")).size(), 129u + 2 * 33 + 1);
  SimulateSavePicks({P("→.xlsx"), P("ё.xlsx")});
  pupExportXLS(*g);
  EXPECT_EQ(Py("import zipfile, sys; print(zipfile.ZipFile(sys.argv[1]).testzip())", P("ё.xlsx")), "None\n");
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 4u);
  for (int i : {0, 1, 2}) EXPECT_EQ(boxes[i].caption, "Выбор файла"_w) << i;
  EXPECT_EQ(boxes[3].text, "Экспорт в файл \""_w + cp1251::Utf8To1251(P("ё.xlsx")) + "\" выполнен"_w);
}

TEST_F(GridExport, AFailedWriteOrAHeldFileKeepsTheOldFile) {
  Table(60);
  TWGrid* g = Grid(5);
  Spit(P("keep.dbf"), "old");
  answer = P("keep.dbf");
  boxes_->Script({IDYES, IDOK, IDYES, IDOK});
  SetFileFault([](FileOp op) -> std::uint32_t { return op == FileOp::Write ? 112 : 0; });
  pupExport(*g);
  SetFileFault([](FileOp op) -> std::uint32_t { return op == FileOp::Open ? 32 : 0; });
  pupExport(*g);
  SetFileFault(nullptr);
  EXPECT_EQ(Slurp(P("keep.dbf")), "old");
  EXPECT_EQ(Files(), "keep.dbf ") << "no temporary file is left";
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[1].text, "Ошибка создания файла, код ошибки: 112"_w);
  EXPECT_EQ(boxes[1].style & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_EQ(boxes[3].text, "Ошибка создания файла, файл кем-то используется (открыт)"_w);
  EXPECT_TRUE(g->Enabled());
}

// A failure at any file step of either command, each in its own run, keeps the
// old file or puts the complete new one in place, leaves no temporary file, and
// warns exactly when the old file stayed: a record of the table that cannot be
// read fails the export rather than ending it early.
TEST_F(GridExport, AFailureAtAnyFileStepKeepsTheOldFileAndWarns) {
  Table(1200);  // the dBASE rows go out in two blocks
  TWGrid* g = Grid(5);
  const struct {
    void (*command)(TWGrid&);
    std::string ext;
  } commands[] = {{pupExport, ".dbf"}, {pupExportXLS, ".xlsx"}};
  // What a reader sees: the bytes of a dBASE file, the sheet of a workbook.
  const auto seen = [&](const std::string& path) {
    return path.ends_with(".dbf") ? Slurp(path)
                                  : Py("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                       "print(z.read('xl/worksheets/sheet1.xml'), z.read('xl/sharedStrings.xml'))",
                                       path);
  };
  // The grid's refresh after the export may meet a fault on the table's swap
  // file: it warns of the grid's frame, which is no failure of the export.
  const auto exportWarning = [frame = "Ошибка смещения окна с кодом "_w](const RecordingBoxes::Box& b) {
    return (b.style & MB_ICONMASK) == MB_ICONWARNING && !b.text.starts_with(frame);
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.ext);
    const std::string dest = P("keep" + c.ext);
    answer = P("fresh" + c.ext);
    c.command(*g);
    answer = dest;
    const auto hits = SweepFileFaults(
        [&] {
          Spit(dest, "old");
          const std::size_t shown = boxes_->Boxes().size();
          boxes_->Script({IDYES});  // replace the old file
          c.command(*g);
          const auto boxes = boxes_->Boxes();
          return std::none_of(boxes.begin() + shown, boxes.end(), exportWarning);
        },
        [&](const FileFaultHit* hit, bool ok) {
          // A fault on the table's own swap file may be got over; one on the export's files never,
          // but for the close of the old file, opened only to see that no one holds it.
          const bool heldCheck = hit && hit->op == FileOp::Close && hit->path == dest;
          if (!hit || (hit->path.find("keep" + c.ext) != std::string::npos && !heldCheck)) {
            EXPECT_EQ(ok, hit == nullptr);
          }
          if (!ok) { EXPECT_EQ(Slurp(dest), "old"); }
          if (ok && hit) { EXPECT_TRUE(seen(dest) == seen(P("fresh" + c.ext))) << "a whole export, not a shorter one"; }
          EXPECT_EQ(Files().find(".tmp"), std::string::npos) << Files();
          EXPECT_TRUE(g->Enabled());
        });
    EXPECT_EQ(seen(dest), seen(P("fresh" + c.ext))) << "the run without a fault";
    EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Rename));
    EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Flush)) << "the new file is on the disk before its rename";
    if (c.ext == ".dbf") { EXPECT_GE(std::count_if(hits.begin(), hits.end(), [](const auto& h) { return h.op == FileOp::Write; }), 3); }
  }
}

// Both commands over a file behind a symbolic link, closed to others: the file
// the link leads to is replaced, the link stays, and the new file is never
// open to others.
TEST_F(GridExport, AnExportThroughALinkReplacesItsTargetClosedToOthers) {
  Table(60);
  TWGrid* g = Grid(5);
  const struct {
    void (*command)(TWGrid&);
    std::string ext;
  } commands[] = {{pupExport, ".dbf"}, {pupExportXLS, ".xlsx"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.ext);
    answer = P("linked" + c.ext);
    Spit(answer, "old");
    TrySaveThroughLink(answer, [&] {
      const std::size_t shown = boxes_->Boxes().size();
      boxes_->Script({IDYES});  // replace the old file
      c.command(*g);
      const auto boxes = boxes_->Boxes();
      return std::none_of(boxes.begin() + static_cast<std::ptrdiff_t>(shown), boxes.end(),
                          [](const RecordingBoxes::Box& b) { return (b.style & MB_ICONMASK) == MB_ICONWARNING; });
    });
  }
}

TEST_F(GridExport, SpreadsheetOpenedByZipfileAndUnknownKindsRefused) {
  Table(2);
  TWGrid* g = Grid(5);
  answer = P("goods");  // the default extension comes with the dialog
  pupExportXLS(*g);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].DefaultExt, "xlsx");
  EXPECT_EQ(asked[0].Filter,
            "Формат файла DataBase (*.dbf)|*.dbf|Формат файла Excel 2007 XLSX (*.xlsx)|*.xlsx|"
            "Формат Excel 97-2000-XP-2003 (*.xls)|*.xls|Формат файла Excel 2007 XLSM (*.xlsm)|*.xlsm"_w);
  EXPECT_EQ(Boxes(), "[" + std::string("Статус"_w) + "] " + "Экспорт в файл \""_w + P("goods.xlsx") +
                         "\" выполнен"_w + "\n");
  EXPECT_EQ(Py(R"(
import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1], read_only=True).active.iter_rows(values_only=True):
    print(['' if v is None else str(v) for v in row])
)",
               P("goods.xlsx")),
            "['ID', 'NAME', 'PRICE']\n['2', 'g2', '1']\n['1', 'g1', '0.5']\n")
      << "the export front writes the last record first";

  boxes_ = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes_);
  answer = P("goods.xlsm");
  pupExportXLS(*g);
  EXPECT_EQ(asked.back().FileName, P("goods.xlsx")) << "the last name is offered again";
  EXPECT_EQ(Boxes(), "[" + std::string("Статус"_w) + "] " + "Экспорт в файл \""_w + P("goods.xlsm") +
                         "\" не выполнен. Код ошибки [9999996]: Не запрограммированная ветка"_w + "\n");
  EXPECT_FALSE(FileExist(P("goods.xlsm")));
}

}  // namespace
