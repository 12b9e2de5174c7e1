// The record editor: the statements edit, copy and append send to a real
// turvsqld, the local save that keeps fields without a row, the close
// question, and the delete command.
#include <gtest/gtest.h>

#include <utility>

#include "dbclient/wire/protocol.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "server/hooks.h"
#include "toolkit/core/winfit.h"
#include "testing/toolkit/data/gridnyrtest.h"
#include "testing/toolkit/data/gridtest.h"
#include "testing/toolkit/data/lockprobe.h"
#include "toolkit/data/wcedit.h"
#include "toolkit/data/wgridsql.h"
#include "toolkit/data/wrecedit.h"

namespace {

const std::string kGoods = "select ID, NAME, PRICE, W, D, OK from GOODS order by ID";

std::int32_t IdAt(const void* rec) { return IdOf(rec); }

// Puts text into the value cell of the row of field fld (as the user types it
// when typed) and commits it.
void Put(TRecEditor& e, std::string_view fld, std::string_view text, bool typed = false) {
  const auto rows = e.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].fld == fld) e.GRID->FCurr = static_cast<std::int32_t>(i) + 1;
  e.GRID->FcoRecord = nullptr;
  CallEditor(*e.GRID, e.GRID->GColumnName("VAL"));
  ASSERT_NE(e.GRID->FCellEd, nullptr) << fld;
  auto* cell = dynamic_cast<TWTextEdit*>(e.GRID->FCellEd.get());
  if (typed && cell) cell->FEdit->TextFromFace(std::string(text));
  else e.GRID->FCellEd->SetText(text);
  e.GRID->FCellEd->KeyCode(13);
  Application->ProcessMessages();
  ASSERT_EQ(e.GRID->FCellEd, nullptr);
}

// Types UTF-8 text key by key into the value cell of the row of field fld,
// emptied first, and commits it.
void Type(TRecEditor& e, std::string_view fld, std::string_view utf8) {
  const auto rows = e.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].fld == fld) e.GRID->FCurr = static_cast<std::int32_t>(i) + 1;
  CallEditor(*e.GRID, e.GRID->GColumnName("VAL"));
  auto* cell = dynamic_cast<TWTextEdit*>(e.GRID->FCellEd.get());
  ASSERT_NE(cell, nullptr) << fld;
  cell->SetText("");
  ASSERT_TRUE(SimulateTyping(cell->FEdit->Handle(), utf8));
  cell->KeyCode(13);
  Application->ProcessMessages();
  ASSERT_EQ(e.GRID->FCellEd, nullptr);
}

class RecSrv : public GridServerTest {
 protected:
  void SetUpTables(TSqlStore& store) override {
    MakeGoods(store, {.priceExtra = 0.125, .wFrom = 1000, .numberedNokey = false});
    // The server refuses to delete the third goods.
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create trigger KEEP3 before delete on GOODS when old.ID = 3 "
                          "begin select raise(abort, 'kept'); end",
                          {}, err));
  }
  TWGrid* Goods() {
    TWGrid* g = OpenGrid("GrdGoods", kGoods, dat_, 5);
    g->DoKeyCommand(1248);  // the second record
    return g;
  }
  std::vector<std::string> Statements() const { return Logged("IVANOV: "); }
};

TEST_F(RecSrv, EditSendsTheChangedFields) {
  TWGrid* g = Goods();
  {
    TRecEditor e(g, ediUPDATE);
    EXPECT_EQ(e.Caption(), "Запись таблицы GOODS"_w);
    const auto rows = e.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[0].ned);
    EXPECT_EQ(rows[1].val, "g2");
    // The key's row takes no editor.
    e.GRID->FCurr = 1;
    CallEditor(*e.GRID, e.GRID->GColumnName("VAL"));
    EXPECT_EQ(e.GRID->FCellEd, nullptr);
    // Nothing changed: saved at once, no statement.
    EXPECT_TRUE(e.FixData());
    EXPECT_EQ(e.FPosKey, -1);
  }
  EXPECT_TRUE(Statements().empty());
  TRecEditor e(g, ediUPDATE);
  Put(e, "NAME", "O'Hara");
  Put(e, "D", "");
  Put(e, "W", " 17 ");
  EXPECT_TRUE(e.FixData());
  ASSERT_EQ(Statements().size(), 1u);
  EXPECT_EQ(Statements()[0], "update GOODS set NAME='O\\39Hara',W=17,D='NULL' where ID=2");
  EXPECT_EQ(e.FPosKey, 2);
  EXPECT_EQ(e.ModalResult(), mrOk);
}

// A real goes out as the number typed, however small or long: fixed decimals
// would send 1e-20 as 0.
TEST_F(RecSrv, ARealIsSentAsTheNumberTyped) {
  TWGrid* g = Goods();
  for (const auto& [typed, sent] : std::vector<std::pair<std::string, std::string>>{
           {"1e-20", "1e-20"}, {"-1.23456789e-10", "-1.23456789e-10"}, {"0.1", "0.1"}}) {
    SCOPED_TRACE(typed);
    TRecEditor e(g, ediUPDATE);
    Put(e, "PRICE", typed);
    EXPECT_TRUE(e.FixData());
    ASSERT_FALSE(Statements().empty());
    EXPECT_EQ(Statements().back(), "update GOODS set PRICE=" + sent + " where ID=2");
  }
}

// Typed text the record's code page lacks goes out as the look-alikes its cell showed.
TEST_F(RecSrv, TypedTextIsSentAsItsLookAlikes) {
  TWGrid* g = Goods();
  TRecEditor e(g, ediUPDATE);
  Put(e, "NAME", "«Чай» — €"_w, true);
  EXPECT_EQ(DosToWinStr(e.Rows()[1].val), "\"Чай\" - EUR"_w);
  EXPECT_TRUE(e.FixData());
  ASSERT_EQ(Statements().size(), 1u);
  EXPECT_EQ(Statements()[0], WinToDosStr("update GOODS set NAME='\"Чай\" - EUR' where ID=2"_w));
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// The value cell of a text field takes what the field holds (NAME
// STRING(30)) and no more: the server gets what the cell showed.
TEST_F(RecSrv, AValueTakesNoMoreThanItsFieldHolds) {
  TWGrid* g = Goods();
  const std::string letters = "abcdefghijklmnopqrstuvwxyzabcde";  // 31
  const struct {
    std::string typed, held;
    bool box;
  } cases[] = {
      {letters, letters.substr(0, 30), false},
      {letters.substr(0, 27) + "€", letters.substr(0, 27) + "EUR", false},
      {letters.substr(0, 28) + "€", letters.substr(0, 28), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t boxes = boxes_->Boxes().size(), sent = Statements().size();
    TRecEditor e(g, ediUPDATE);
    Type(e, "NAME", c.typed);
    EXPECT_EQ(e.Rows()[1].val, c.held);
    ASSERT_EQ(boxes_->Boxes().size(), boxes + c.box);
    if (c.box) {
      EXPECT_EQ(boxes_->Boxes().back().text, "Поле не хранит эти символы, они убраны из текста: €"_w);
    }
    EXPECT_TRUE(e.FixData());
    ASSERT_EQ(Statements().size(), sent + 1);
    EXPECT_EQ(Statements().back(), "update GOODS set NAME='" + c.held + "' where ID=2");
  }
}

TEST_F(RecSrv, CopyTakesTheRawValuesAndAppendOnlyTheTypedOnes) {
  TWGrid* g = Goods();
  {
    TRecEditor e(g, ediCOPYNG);
    EXPECT_EQ(e.Caption(), "Запись таблицы GOODS (копирование записи)"_w);
    Put(e, "NAME", "copy");
    EXPECT_TRUE(e.FixData());
    EXPECT_EQ(e.FPosKey, 6);
  }
  {
    TRecEditor e(g, ediAPPEND);
    EXPECT_TRUE(e.Rows()[1].val.empty());
    Put(e, "NAME", "new");
    Put(e, "PRICE", "3.5");
    EXPECT_TRUE(e.FixData());
    EXPECT_EQ(e.FPosKey, 7);
  }
  const auto s = Statements();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], "insert into GOODS (NAME,PRICE,W,D,OK) values ('copy',1.125,1002,'2.01.2024',TRUE)");
  EXPECT_EQ(s[1], "insert into GOODS (NAME,PRICE) values ('new',3.5)");
}

TEST_F(RecSrv, AFailedStatementKeepsTheEditorOpen) {
  TWGrid* g = Goods();
  TRecEditor e(g, ediAPPEND);
  Put(e, "NAME", "x");
  e.FSed->table = "NOSUCH";  // a table the server does not know
  EXPECT_FALSE(e.FixData());
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "FixData");
  const std::string head = "Ошибка выполнения запроса          \r\ninsert into NOSUCH (NAME) values ('x')          \r\n"_w;
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, head.size()), head);
  EXPECT_GT(boxes_->Boxes()[0].text.size(), head.size()) << "the server's reason follows";
  EXPECT_EQ(e.ModalResult(), mrNone);
  EXPECT_EQ(e.Rows()[1].val, "x");
}

// Another session's delete between the read and the save: the UPDATE meets no
// row, which is a failure like a refusal; the editor stays open with the value.
TEST_F(RecSrv, AnEditOfARecordDeletedMeanwhileIsShownAndKeepsTheEditorOpen) {
  TWGrid* g = Goods();
  TRecEditor e(g, ediUPDATE);
  Put(e, "NAME", "late");
  std::int32_t err = 0, rows = 0;
  ASSERT_TRUE(BegTransX(nullptr, g->FHdb, 0, err) != 0 && ExecSqlX(nullptr, g->FHdb, "DELETE GOODS WHERE ID=2", err, rows) &&
              CommitX(nullptr, g->FHdb, err));
  EXPECT_FALSE(e.FixData());
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "FixData");
  EXPECT_EQ(boxes_->Boxes()[0].text, "Ошибка выполнения запроса          \r\nupdate GOODS set NAME='late' where ID=2"_w +
                                         "          \r\n" + ErrorText(200000));
  EXPECT_EQ(e.ModalResult(), mrNone);
  EXPECT_EQ(e.FPosKey, -1);
  EXPECT_EQ(e.Rows()[1].val, "late");
}

TEST_F(RecSrv, DeleteAsksAndIsRefusedWithoutAKey) {
  TWGrid* g = Goods();
  boxes_->Script({IDNO, IDYES});
  DeleteGrid(*g);
  DeleteGrid(*g);
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(boxes_->Boxes()[1].text, "Удалить запись из таблицы GOODS          \r\nпо условию          \r\nID=2"_w);
  ASSERT_EQ(Statements().size(), 1u);
  EXPECT_EQ(Statements()[0], "DELETE GOODS WHERE ID=2");
  EXPECT_EQ(IdAt(g->GetcoRecord()), 3);
  // A table without a key: the look-up warns and nothing is asked or sent.
  TWGrid* n = OpenGrid("GrdNokey", "select N, NAME from NOKEY order by N", dat2_, 5, 300);
  DeleteGrid(*n);
  ASSERT_EQ(boxes_->Boxes().size(), 3u);
  EXPECT_EQ(boxes_->Boxes()[2].text, "Неизвестен первичный ключ"_w);
  EXPECT_EQ(Statements().size(), 1u);
}

TEST_F(RecSrv, ARefusedDeleteIsShownAndKeepsTheRecord) {
  TWGrid* g = Goods();
  std::vector<std::int32_t> events;
  g->FOnKeyb = [&](TWGrid&, std::int32_t& code) { events.push_back(code); };
  // Another session deleted the second goods already.
  std::int32_t err = 0, rows = 0;
  ASSERT_TRUE(BegTransX(nullptr, g->FHdb, 0, err) != 0 && ExecSqlX(nullptr, g->FHdb, "DELETE GOODS WHERE ID=2", err, rows) &&
              CommitX(nullptr, g->FHdb, err));
  struct Case {
    std::int32_t record;
    const char* sql;
  };
  std::vector<std::string> reasons;
  for (const Case& c : {Case{2, "DELETE GOODS WHERE ID=2"}, Case{3, "DELETE GOODS WHERE ID=3"}}) {
    SCOPED_TRACE(c.sql);
    // The frame was read before the other delete: it still shows ID 2.
    while (IdAt(g->GetcoRecord()) < c.record) g->DoKeyCommand(1248);
    events.clear();
    const std::size_t before = boxes_->Boxes().size();
    boxes_->Script({IDYES});
    DeleteGrid(*g);
    ASSERT_EQ(boxes_->Boxes().size(), before + 2) << "the question and the refusal";
    const auto box = boxes_->Boxes().back();
    const std::string head = "Ошибка выполнения запроса          \r\n"_w + c.sql + "          \r\n";
    EXPECT_EQ(box.text.substr(0, head.size()), head);
    EXPECT_EQ(box.caption, "DeleteGrid");
    reasons.push_back(box.text.substr(head.size()));
    EXPECT_EQ(events, std::vector<std::int32_t>{1000017}) << "no after-delete event";
    EXPECT_EQ(IdAt(g->GetcoRecord()), c.record) << "the record stays shown";
  }
  EXPECT_EQ(reasons, (std::vector<std::string>{ErrorText(200000), reasons[1]}));
  EXPECT_FALSE(reasons[1].empty()) << "the server's reason";
}

// No box of a write is up while its transaction is open: the delete's question
// comes before the begin and every refusal after the roll-back, so a user who
// takes his time keeps no other supplier's write waiting. A commit that the
// server answers with 10060 (it rolled back a transaction left idle past its
// bound) is shown with the statement and that code's text, never taken for done.
TEST_F(RecSrv, NoBoxOfAWriteIsUpInsideItsTransaction) {
  TWGrid* g = Goods();
  auto probe = std::make_shared<LockProbeBoxes>(opt_.dataFile);
  boxes_ = probe;
  SetMesBoxProvider(boxes_);
  const std::string br = "          \r\n", cut = ErrorText(PubErrorCode(10060));
  struct Case {
    const char* sql;
    bool commitCut;  // the server's answer to the commit is 10060
    bool editor;     // the record editor's save, else the grid's delete of the current record
    std::int32_t record;
    std::string reason;  // the refusal's text; empty: the server's own
  };
  const Case cases[] = {
      {"update GOODS set NAME='late' where ID=2", true, true, 2, cut},
      {"DELETE GOODS WHERE ID=3", false, false, 3, ""},  // refused by the server's trigger
      {"DELETE GOODS WHERE ID=4", true, false, 4, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    while (IdAt(g->GetcoRecord()) < c.record) g->DoKeyCommand(1248);
    if (c.commitCut) srv_.Hooks().Arm(TFault::Refuse(rcmCommitTransaction, 10060));
    const std::size_t before = probe->Boxes().size();
    if (c.editor) {
      TRecEditor e(g, ediUPDATE);
      Put(e, "NAME", "late");
      EXPECT_FALSE(e.FixData());
      EXPECT_EQ(e.ModalResult(), mrNone) << "the editor stays open with the value";
    } else {
      boxes_->Script({IDYES});
      DeleteGrid(*g);
      EXPECT_EQ(IdAt(g->GetcoRecord()), c.record) << "the record stays shown";
    }
    const auto boxes = probe->Boxes();
    ASSERT_EQ(boxes.size(), before + (c.editor ? 1 : 2)) << "the question and the refusal";
    const std::string head = "Ошибка выполнения запроса"_w + br + c.sql + br;
    EXPECT_EQ(boxes.back().text.substr(0, head.size()), head);
    EXPECT_EQ(boxes.back().caption, c.editor ? "FixData" : "DeleteGrid");
    if (!c.reason.empty()) { EXPECT_EQ(boxes.back().text.substr(head.size()), c.reason); }
    EXPECT_GT(boxes.back().text.size(), head.size()) << "the reason follows";
    for (std::size_t i = before; i < boxes.size(); ++i) EXPECT_TRUE(probe->Free()[i]) << boxes[i].caption;
  }
}

// ---- local tables ------------------------------------------------------------------------

class RecLocal : public GridTest {
 protected:
  void TearDown() override {
    Screen->SetSizeForTest(0, 0);
    GridTest::TearDown();
  }
  // The screen the editor shows on; the machine's own again after the test.
  static void OnScreen(int width, int height) { Screen->SetSizeForTest(width, height); }
  // A grid that shows ID and NAME only: PRICE has no column.
  TWGrid* TwoColumns() {
    TWGrid* g = TWGrid::CreateX("GrdGoods", form_, form_, "Goods", "");
    for (const char* name : {"ID", "NAME"}) {
      TColumn* c = g->AddColumn();
      c->SetName(name);
      c->FCaption = name;
      c->FVisible = true;
    }
    g->SetBounds(10, 30, 400, HeightFor(*g, 5));
    g->FSrcO = true;
    g->SetSource(&dat_);
    g->GColumnName("PRICE")->SetField(nullptr);
    Paint(*g);
    return g;
  }
};

TEST_F(RecLocal, AnEditKeepsFieldsWithoutARow) {
  Table(5);
  TWGrid* g = TwoColumns();
  ASSERT_NE(g->GColumnName("NAME")->FFipa, nullptr);
  g->DoKeyCommand(1248);
  {
    TRecEditor e(g, ediUPDATE);
    ASSERT_EQ(e.Rows().size(), 2u);
    Put(e, "NAME", "renamed");
    EXPECT_TRUE(e.FixData());
  }
  std::vector<std::uint8_t> want = GoodsRec(2), got(23);
  want[4] = 7;
  std::memcpy(want.data() + 5, "renamed", 7);
  ASSERT_TRUE(InpRecBlk(2, dat_, got.data()));
  EXPECT_EQ(got, want);
  {
    TRecEditor e(g, ediAPPEND);
    Put(e, "ID", "9");
    EXPECT_TRUE(e.FixData());
    EXPECT_EQ(e.FPosKey, 6);
  }
  ASSERT_TRUE(InpRecBlk(6, dat_, got.data()));
  EXPECT_EQ(IdOf(got.data()), 9);
}

TEST_F(RecLocal, ACopyTakesTheRecordsOwnValues) {
  Table(3);
  std::vector<std::uint8_t> rec = GoodsRec(2);
  const double price = 1.23456;
  std::memcpy(rec.data() + 15, &price, 8);
  ASSERT_TRUE(OutRecBlk(2, dat_, rec.data()));
  TWGrid* g = Grid(3);
  g->GColumnName("PRICE")->Fldc = 2;  // shown as 1.23
  g->DoKeyCommand(1248);
  {
    TRecEditor e(g, ediCOPYNG);
    Put(e, "NAME", "copy");
    EXPECT_TRUE(e.FixData());
    EXPECT_EQ(e.FPosKey, 4);
  }
  std::vector<std::uint8_t> got(23);
  rec[4] = 4;
  std::memcpy(rec.data() + 5, "copy", 4);
  ASSERT_TRUE(InpRecBlk(4, dat_, got.data()));
  EXPECT_EQ(got, rec);
}

TEST_F(RecLocal, CloseAsksOnceAboutChangedValues) {
  Table(3);
  TWGrid* g = TwoColumns();
  TRecEditor e(g, ediUPDATE);
  Put(e, "NAME", "x");
  Put(e, "NAME", "y");
  boxes_->Script({IDNO, IDYES});
  TCloseAction a = caHide;
  e.DoClose(a);
  EXPECT_EQ(a, caNone);
  EXPECT_EQ(e.Rows()[1].val, "y");
  a = caHide;
  e.DoClose(a);
  EXPECT_NE(a, caNone);
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "DoClose");
  EXPECT_EQ(boxes_->Boxes()[0].text,
            "Имеются отредактированные поля          \r\nNAME: 'y' вместо 'g1'          \r\nВыйти без сохранения ?          \r\n"_w);
}

TEST_F(RecLocal, AChangedValueHintsItsOriginalUnderTheMouse) {
  Table(3);
  TWGrid* g = TwoColumns();
  TRecEditor e(g, ediUPDATE);
  Put(e, "NAME", "x");
  Put(e, "NAME", "y");
  Put(e, "ID", "1");  // changed back to what it was: not a change
  e.Show();
  Application->ProcessMessages();
  TWGrid& grid = *e.GRID;
  auto slot = [&](std::string_view name) {
    for (std::int32_t i = 0; i < grid.Clq(); ++i)
      if (grid.Slot(i).cld->FNameO == name) return i;
    return -1;
  };
  const std::int32_t val = slot("VAL"), col = slot("COL");
  ASSERT_GE(val, 0);
  ASSERT_GE(col, 0);
  // Showing a new hint switches the grid's hint on; a cell without one switches it off.
  const struct {
    std::int32_t c, r;
    bool shown;
  } steps[] = {{val, 2, true}, {val, 1, false}, {col, 2, false}, {val, 2, true}};
  for (const auto& s : steps) {
    const TRect rc = grid.CellRect(s.c, s.r);
    grid.MouseMove(0, rc.Left + 2, rc.Top + 2);
    EXPECT_EQ(grid.ShowHint(), s.shown) << s.c << ":" << s.r;
    if (s.shown) {
      EXPECT_EQ(grid.Hint(), "исходно: g1"_w);
    }
  }
}

TEST_F(RecLocal, TheWindowScalesToTheScreenAndBack) {
  Table(3);
  TWGrid* g = TwoColumns();
  OnScreen(1024, 768);
  TRecEditor e(g, ediUPDATE);
  e.Show();  // scales as it shows
  const double kw = 1024.0 / 1920, kh = 768.0 / 1080;
  EXPECT_EQ(e.ClientWidth(), static_cast<int>(1108 * kw));
  EXPECT_EQ(e.ClientHeight(), static_cast<int>(782 * kh));
  EXPECT_EQ(e.Left(), static_cast<int>(678 * kw));
  EXPECT_EQ(e.Top(), static_cast<int>(153 * kh));
  TWGrid& grid = *e.GRID;
  EXPECT_EQ(grid.Left(), static_cast<int>(9 * kw) + 1);
  EXPECT_LE(grid.Left() + grid.Width(), e.ClientWidth());
  EXPECT_LE(grid.Top() + grid.Height(), e.ClientHeight());
  EXPECT_NEAR(grid.GColumnName("COL")->FWidth, 185.0 * grid.Width() / 1076, 2);
  TFont want;
  want.SetSize(12);
  e.MashtFontMin(want);
  for (const TBFont* f : {&grid.FftlS, &grid.FfbgS, &grid.FfslS}) EXPECT_EQ(f->Size(), want.Size());
  // Back on the design screen everything has its design size again.
  OnScreen(1920, 1080);
  e.MashtForm(mshDisp);
  EXPECT_EQ(e.ClientWidth(), 1108);
  EXPECT_EQ(e.ClientHeight(), 782);
  EXPECT_EQ(grid.Left(), 10);
  EXPECT_EQ(grid.Top(), 5);
  EXPECT_EQ(grid.Width(), 1076);
  EXPECT_EQ(grid.Height(), 770);
  EXPECT_EQ(grid.GColumnName("COL")->FWidth, 185);
  for (const TBFont* f : {&grid.FftlS, &grid.FfbgS, &grid.FfslS}) EXPECT_EQ(f->Size(), 12);
}

TEST_F(RecLocal, TheWindowLiesOnEverySupportedScreen) {
  Table(3);
  TWGrid* g = TwoColumns();
  for (const auto& [width, height] : {std::pair{1280, 800}, {1366, 768}, {1600, 1000}, {1920, 1080}}) {
    OnScreen(width, height);
    TRecEditor e(g, ediUPDATE);
    e.Show();
    EXPECT_EQ(PlaceFaults(e), std::vector<std::string>{}) << width << "x" << height;
  }
}

// The editor's grid is built in code: its first paint and the resizes after it
// keep the widths the editor gives its columns.
TEST_F(RecLocal, TheColumnsKeepTheirWidthsAfterThePaint) {
  Table(3);
  TWGrid* g = TwoColumns();
  OnScreen(1920, 1080);
  TRecEditor e(g, ediUPDATE);
  e.Show();
  TWGrid& grid = *e.GRID;
  Paint(grid);
  const struct {
    const char* name;
    std::int32_t width;
  } looks[] = {{"COL", 185}, {"VAL", 604}, {"SIZ", 68}, {"TPY", 165}, {"FLD", 107}};
  for (const auto& l : looks) EXPECT_EQ(grid.GColumnName(l.name)->FWidth, l.width) << l.name;
  // Widening the grid goes to the variable value column alone.
  grid.SetWidth(grid.Width() + 40);
  Paint(grid);
  EXPECT_EQ(grid.GColumnName("COL")->FWidth, 185);
  EXPECT_EQ(grid.GColumnName("VAL")->FWidth, 644);
}

TEST_F(RecLocal, DeleteMovesTheRecordsAbove) {
  Table(5);
  TWGrid* g = Grid(5);
  g->DoKeyCommand(1248);
  boxes_->Script({IDYES});
  DeleteGrid(*g);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Удалить запись из таблицы           \r\nпо ее номеру 2 ?          \r\n"_w);
  ASSERT_EQ(dat_.rq, 4);
  std::vector<std::uint8_t> got(23);
  for (std::int32_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(InpRecBlk(i, dat_, got.data()));
    EXPECT_EQ(IdOf(got.data()), i < 2 ? i : i + 1);
  }
  const std::vector<std::uint8_t> r = GoodsRec(42);
  ASSERT_TRUE(InsRecBlk(1, dat_, r.data()));
  ASSERT_EQ(dat_.rq, 5);
  const std::int32_t ids[] = {42, 1, 3, 4, 5};
  for (std::int32_t i = 1; i <= 5; ++i) {
    ASSERT_TRUE(InpRecBlk(i, dat_, got.data()));
    EXPECT_EQ(IdOf(got.data()), ids[i - 1]);
  }
}

TEST_F(RecLocal, DeletingFromAFilterTableDeletesItsBaseRecord) {
  Table(5);
  BDSK filter;
  ASSERT_TRUE(CreateBlkSys("", 4, filter, cldBLK, true, false, 1u << opelCreateTmp, 0));
  for (std::int32_t base : {4, 2, 5}) ASSERT_TRUE(AddBlk(filter, &base));
  filter.jes->predok = &dat_;
  ASSERT_TRUE(DelRecBlk(2, filter));  // base record 2
  ASSERT_EQ(filter.rq, 2);
  ASSERT_EQ(dat_.rq, 4);
  std::vector<std::uint8_t> got(23);
  const std::int32_t baseIds[] = {1, 3, 4, 5};
  for (std::int32_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(InpRecBlk(i, dat_, got.data()));
    EXPECT_EQ(IdOf(got.data()), baseIds[i - 1]);
  }
  // The filter's records still reach the same goods: ids 4 and 5.
  const std::int32_t ids[] = {4, 5};
  for (std::int32_t i = 1; i <= 2; ++i) EXPECT_EQ(IdOf(AtBlk(i, filter)), ids[i - 1]);
  filter.jes->predok = nullptr;
  CloseBlkSys(filter, true);
}

}  // namespace
