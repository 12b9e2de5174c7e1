// The grid against a real turvsqld: the typed search, master and detail grids,
// the counters, sorting and filters with the exact texts the server received,
// and the window database wrappers.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/winmsg.h"
#include "toolkit/core/wstatic.h"
#include "toolkit/core/wsay.h"
#include "toolkit/core/wstatusbar.h"
#include "testing/toolkit/data/gridnyrtest.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgridsql.h"

namespace {

const std::string kGoods = "select ID, NAME, PRICE, W, BIG, D, OK from GOODS order by ID";
const std::string kLines =
    "select GID, QTY from LINES where GID = ? and W = ? and BIG = ? and NAME = ? and D = ? and PRICE = ? and OK = ? "
    "order by QTY";

std::int32_t IdAt(const void* rec) {
  std::int32_t id = 0;
  if (rec) std::memcpy(&id, rec, 4);
  return id;
}

std::int64_t gNow = 0;

// Types a character into the grid from the message queue, as a key typed
// while the grid searches arrives.
class KeyFeeder : public TWinControl {
 public:
  KeyFeeder(TWinControl* parent, TWGrid* grid) : TWinControl(parent), grid_(grid) { SetParent(parent); }
  static constexpr std::uint32_t kMsg = 0x7F00;
  void WndProc(TMessage& m) override {
    if (m.Msg != kMsg) return TWinControl::WndProc(m);
    char c = static_cast<char>(m.WParam);
    grid_->KeyPress(c);
  }

 private:
  TWGrid* grid_;
};

class GridSrv : public GridServerTest {
 protected:
  void SetUpTables(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "GOODS",
                                   "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE, W WORD, BIG INT64, D DATE, "
                                   "OK BOOLEAN",
                                   err));
    ASSERT_TRUE(CreateDialectTable(store, "LINES",
                                   "LID LONGINT PRIMARY KEY, GID LONGINT, QTY LONGINT, NAME STRING(30), PRICE DOUBLE, "
                                   "W WORD, BIG INT64, D DATE, OK BOOLEAN",
                                   err));
    int lid = 0;
    for (int i = 1; i <= 100; ++i) {
      const std::string name = i == 7 ? "O'Hara" : i == 8 ? "back\\slash" : "g" + std::to_string(i);
      const std::string date = "2024-01-" + std::string(i % 28 + 1 < 10 ? "0" : "") + std::to_string(i % 28 + 1);
      const std::vector<TSqlValue> v = {TSqlValue::MakeText(name),  TSqlValue::MakeReal(i / 2.0),
                                        TSqlValue::MakeInt(1000 + i), TSqlValue::MakeInt(i * 10'000'000'000LL),
                                        TSqlValue::MakeText(date),   TSqlValue::MakeInt(i % 2)};
      std::vector<TSqlValue> g = {TSqlValue::MakeInt(i)};
      g.insert(g.end(), v.begin(), v.end());
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?, ?, ?, ?, ?)", g, err));
      // Goods i has i lines (up to 9), each carrying the goods' values.
      for (int q = 1; q <= std::min(i, 9); ++q) {
        std::vector<TSqlValue> l = {TSqlValue::MakeInt(++lid), TSqlValue::MakeInt(i), TSqlValue::MakeInt(q)};
        l.insert(l.end(), v.begin(), v.end());
        ASSERT_TRUE(store.Run("insert into LINES values (?, ?, ?, ?, ?, ?, ?, ?, ?)", l, err));
      }
    }
  }
  void SetUp() override {
    GridServerTest::SetUp();
    gNow = 10'000'000'000;
    SetGridClock([] { return gNow; });
  }
  void TearDown() override {
    SetGridClock(nullptr);
    GridServerTest::TearDown();
  }
  TWGrid* Goods(int rows = 10) { return OpenGrid("GrdGoods", kGoods, dat_, rows); }
  TColumn* Col(TWGrid* g, std::string_view name) {
    for (TColumn* c : g->Columns())
      if (c->FNameO == name) return c;
    return nullptr;
  }
  // A click on the head of the column shown in slot.
  void HeadClick(TWGrid* g, int slot) {
    g->FMcl = slot;
    g->SortOnHead(slot + 1);
  }
  // An edit that filters the grid by its NAME column as the user types,
  // keeping its text in buf (length bytes).
  TWEdit* LikeEdit(char* buf, std::int32_t length) {
    auto* e = TWEdit::CreateX("EDLIKE", form_, form_, "", "");
    e->SetDataPointer(fbtStrn, length, buf, nullptr);
    e->SetGridLikeField("GrdGoods.NAME");
    return e;
  }
  // The window goes while the manual timers still run; then they stop.
  void CloseWithManualTimers() {
    delete form_;
    form_ = nullptr;
    TTimer::UseManualTimers(false);
  }
};

// ---- typed search -----------------------------------------------------------------------

TEST_F(GridSrv, TypedSearchRunsOncePerBurstAndDropsAMiss) {
  TWGrid* g = OpenGrid("GrdGoods", "select ID, NAME from GOODS order by NAME", dat_, 10);
  auto* feeder = new KeyFeeder(form_, g);
  // The second key arrives while the first one's search waits: one search for both.
  PostMessage(feeder->Handle(), KeyFeeder::kMsg, '5', 0);
  char c = 'g';
  g->KeyPress(c);
  EXPECT_EQ(flat_.searches, std::vector<std::string>{"G5"});
  EXPECT_EQ(g->Fserif.str(), "G5");
  EXPECT_EQ(IdAt(g->GetcoRecord()), 5);
  // A miss drops the character; the record stays.
  c = 'x';
  g->KeyPress(c);
  EXPECT_EQ(flat_.searches.back(), "G5X");
  EXPECT_EQ(g->Fserif.str(), "G5");
  EXPECT_EQ(IdAt(g->GetcoRecord()), 5);
  c = '0';
  g->KeyPress(c);
  EXPECT_EQ(IdAt(g->GetcoRecord()), 50);
  // The server compares 64 characters: a text of 64 goes whole, of 65 or more as its first 64.
  for (std::size_t typed : {63, 64, 70}) {
    SCOPED_TRACE(typed);
    g->Fserif = ShortStr("G5" + std::string(typed - 2, '0'));
    c = '0';
    g->KeyPress(c);
    EXPECT_EQ(flat_.searches.back(), "G5" + std::string(62, '0'));
  }
  // A record change clears the text; the search's own does not.
  g->DoKeyCommand(1248);
  EXPECT_TRUE(g->Fserif.empty());
}

TEST_F(GridSrv, ALeverDragPagesByItsMultiplier) {
  TWGrid* g = Goods();
  int pos = 55;
  const int before = flat_.pageDowns;
  g->VScroll(scTrack, pos);  // five from the middle in one step: 4 x 5 pages
  EXPECT_EQ(flat_.pageDowns - before, 20);
  EXPECT_EQ(IdAt(g->GetcoRecord()), 100);
}

// ---- master and detail ------------------------------------------------------------------

TEST_F(GridSrv, DetailGridFollowsItsMastersRecord) {
  TWGrid* m = Goods();
  TWGrid* d = OpenGrid("GrdLines", kLines, dat2_, 5, 300);
  d->SetGridSourceFields("grdgoods.ID,w,BIG,NAME,D,PRICE,OK");  // the field list in another case
  ASSERT_EQ(d->FCEpp.size(), 7u);
  EXPECT_EQ(d->FCEpp[3].type, fbtStrn);
  m->DoKeyCommand(kEvRecordChanged);
  EXPECT_EQ(dat2_.rq, 1);
  m->PosOnKey(7);  // a name with a quote
  EXPECT_EQ(dat2_.rq, 7);
  EXPECT_EQ(IdAt(d->GetcoRecord()), 7);
  m->PosOnKey(8);  // and one with a backslash
  EXPECT_EQ(dat2_.rq, 8);
  const auto params = Logged("IVANOV params: ");
  ASSERT_GE(params.size(), 3u);
  EXPECT_EQ(params[params.size() - 2], "7,1007,70000000000,'O\\39Hara','8.01.2024',3.5,TRUE");
  EXPECT_EQ(params.back(), "8,1008,80000000000,'back\\\\slash','9.01.2024',4,FALSE");
  // The same values again only refresh.
  m->DoKeyCommand(kEvRecordChanged);
  EXPECT_EQ(Logged("IVANOV params: ").size(), params.size());
  // The master empty: the detail shows nothing at once and keeps its cursor.
  m->FQfp = 0;
  m->NotifyLinked("test");
  EXPECT_TRUE(d->GetEmpty());
  EXPECT_TRUE(d->FSetFilterEpp.empty());
  EXPECT_TRUE(d->FSrcO);
  m->RegenSelf();  // records again: the parameters are applied anew
  EXPECT_EQ(Logged("IVANOV params: ").size(), params.size() + 1);
  EXPECT_FALSE(d->GetEmpty());
  // A link to no column logs its type and shows nothing rather than shifted values.
  d->SetGridSourceFields("GrdGoods.ID,NOSUCH");
  m->DoKeyCommand(kEvRecordChanged);
  EXPECT_TRUE(d->GetEmpty());
  delete d;  // the master forgets a detail that goes
  m->DoKeyCommand(1248);
}

// A detail whose master has no record reads nothing and shows nothing,
// whatever is pressed or asked, though its cursor still holds the parameters
// of the master's last record; the master's next record fills it again.
TEST_F(GridSrv, ADetailWithoutItsMastersRecordReadsAndShowsNoRows) {
  auto* bar = TWStatusBar::CreateX("SB", form_, form_);
  bar->AddPanel()->SetName("CNT");
  TWGrid* m = OpenGrid("GrdGoods", "select ID, NAME from GOODS where ID > ? order by ID", dat_, 10);
  m->SetSelectParams("0");
  TWGrid* d = OpenGrid("GrdLines", "select GID, QTY, NAME from LINES where GID = ? order by NAME", dat2_, 5, 300);
  d->SetGridSourceFields("GrdGoods.ID");
  d->SetCounterPanel("CNT");
  m->PosOnKey(9);  // nine lines, the first five shown
  ASSERT_EQ(d->FQfp, 5);
  m->SetSelectParams("1000");  // no goods: the master empties
  ASSERT_TRUE(m->GetEmpty());
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"a typed search letter", [&] { char c = 'g'; d->KeyPress(c); }},
      {"Ctrl+PgDn", [&] { d->DoKeyCommand(1282); }},
      {"Ctrl+PgUp", [&] { d->DoKeyCommand(1281); }},
      {"PgDn", [&] { d->DoKeyCommand(1242); }},
      {"Down", [&] { d->DoKeyCommand(1248); }},
      {"a refresh", [&] { d->RegenSelf(); }},
      {"a refresh of its cursor", [&] { d->RegenSelfEx(); }},
      {"a key to stand on", [&] { d->PosOnKey(3); }},
      {"a head click", [&] { HeadClick(d, 1); }},
      {"a new height", [&] { d->SetHeight(d->Height() + 40); }},
      {"a paint", [&] { Paint(*d); }},
      {"a paint while refreshes are off, and their end",
       [&] {
         d->DisRegEx(true);
         d->RegenSelf();
         Paint(*d);
         d->DisRegEx(false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int frames = flat_.frames;
    const std::size_t searches = flat_.searches.size();
    c.act();
    Paint(*d);
    EXPECT_TRUE(d->GetEmpty());
    EXPECT_EQ(d->GetcoRecord(), nullptr);
    EXPECT_EQ(flat_.frames, frames);
    EXPECT_EQ(flat_.searches.size(), searches);
    EXPECT_EQ(form_->FindStatPanel("CNT")->Text(), "0");
  }
  m->SetSelectParams("3");  // goods 4 first: four lines
  EXPECT_EQ(d->FQfp, 4);
  EXPECT_EQ(IdAt(d->GetcoRecord()), 4);
  EXPECT_EQ(form_->FindStatPanel("CNT")->Text(), "4");
}

// Columns are sized from the rows the grid shows: a detail whose master went
// empty fits no column to the rows its cursor still holds, neither by the
// menu's commands nor at a paint with columns not yet fitted; the master's
// next record sizes them from its own rows.
TEST_F(GridSrv, ADetailWithoutItsMastersRecordSizesNoColumnFromHiddenRows) {
  TWGrid* m = OpenGrid("GrdGoods", "select ID, NAME from GOODS where ID > ? order by ID", dat_, 10);
  m->SetSelectParams("0");
  TWGrid* d = OpenGrid("GrdLines", "select GID, QTY, NAME from LINES where GID = ? order by NAME", dat2_, 5, 300);
  d->SetGridSourceFields("GrdGoods.ID");
  TColumn* name = Col(d, "NAME");
  ASSERT_NE(name, nullptr);
  std::int32_t slot = 0;
  while (slot < d->Clq() && d->Slot(slot).cld != name) ++slot;
  ASSERT_LT(slot, d->Clq());
  auto narrow = [&] {
    for (std::int32_t i = 0; i < d->Clq(); ++i) {
      d->Slot(i).cld->SWidth(6);
      d->SetColWidths(i, 6);
    }
  };
  auto click = [&](std::string_view caption) {
    d->FMcl = slot;
    TMenuItem* root = d->Menu()->Items();
    for (int i = 0; i < root->Count(); ++i)
      if (root->Items(i)->Caption() == caption) root->Items(i)->Click();
  };
  m->PosOnKey(8);  // lines named "back\\slash"
  ASSERT_EQ(d->FQfp, 5);
  narrow();
  click("Автоподбор ширины"_w);
  const std::int32_t wide = name->FWidth;
  ASSERT_GT(wide, 6);

  m->SetSelectParams("1000");  // no goods: the master empties
  ASSERT_TRUE(d->GetEmpty());
  for (const std::string caption : {"Автоподбор ширины"_w, "Автоподбор ширины Все"_w}) {
    SCOPED_TRACE(caption);
    narrow();
    click(caption);
    EXPECT_EQ(name->FWidth, 6);
    EXPECT_EQ(d->ColWidths(slot), 6);
  }
  // Columns with no width wait for rows to fit them to.
  for (std::int32_t i = 0; i < d->Clq(); ++i) d->Slot(i).cld->FWidth = 0;
  d->FUnsized = true;
  Paint(*d);
  EXPECT_EQ(name->FWidth, 0);
  m->SetSelectParams("3");  // goods 4 first: lines named "g4"
  ASSERT_EQ(d->FQfp, 4);
  Paint(*d);
  EXPECT_GT(name->FWidth, 0);
  narrow();
  click("Автоподбор ширины"_w);
  EXPECT_GT(name->FWidth, 6);
  EXPECT_LT(name->FWidth, wide);
}

// New parameters show their record count, whether they apply or not.
TEST_F(GridSrv, NewParametersShowTheirCount) {
  auto* bar = TWStatusBar::CreateX("SB", form_, form_);
  bar->AddPanel()->SetName("CNT");
  TWGrid* g = OpenGrid("GrdLines", "select GID, QTY from LINES where GID = ? order by QTY", dat2_, 5);
  g->SetSelectParams("9");
  g->SetCounterPanel("CNT");
  for (const auto& [params, count] : {std::pair{"3", "3"}, {"7", "7"}, {"1000", "0"}}) {
    SCOPED_TRACE(params);
    g->SetSelectParams(params);
    EXPECT_EQ(form_->FindStatPanel("CNT")->Text(), count);
  }
}

TEST_F(GridSrv, CountersShowTheRecordCount) {
  auto* bar = TWStatusBar::CreateX("SB", form_, form_);
  bar->AddPanel()->SetName("CNT");
  TWGrid* g = Goods();
  auto* edit = TWEdit::CreateX("EDCNT", form_, form_, "", "");
  edit->SetGridSourceField("GRDGOODS._rq");
  g->Lab()->SetCaption("Товары"_w);
  g->SetCounterCaption("Товары: % шт."_w);
  g->SetCounterCaption("без знака"_w);  // no "%": the pattern before stays
  g->SetCounterPanel("CNT");
  std::vector<std::int32_t> seen;
  g->FOnKeyb = [&](TWGrid&, std::int32_t& code) { seen.push_back(code); };
  g->RegenSelf();
  EXPECT_EQ(edit->Text(), "100");
  EXPECT_EQ(g->Lab()->Caption(), "ТоварыТовары: 100 шт."_w);
  EXPECT_EQ(form_->FindStatPanel("CNT")->Text(), "100");
  EXPECT_NE(std::find(seen.begin(), seen.end(), kEvCounters), seen.end());
  g->Fdol = static_cast<DSOPEL>(1u << doplNoCounter);
  g->ShowCounters();
  EXPECT_EQ(edit->Text(), "?");
  EXPECT_EQ(form_->FindStatPanel("CNT")->Text(), "?");
  EXPECT_EQ(g->Lab()->Caption(), "ТоварыТовары: ? шт."_w);
}

TEST_F(GridSrv, ControlsFollowWhetherTheGridHasRecords) {
  TWGrid* g = OpenGrid("GrdGoods", "select ID, NAME from GOODS where ID > ? order by ID", dat_, 10);
  auto* del = TWEdit::CreateX("EDDEL", form_, form_, "", "");
  g->SetDisableEmpty("xx, eddel");
  g->SetSelectParams("1000");
  Paint(*g);
  EXPECT_FALSE(del->Enabled());
  g->SetSelectParams("50");
  Paint(*g);
  EXPECT_TRUE(del->Enabled());
}

TEST_F(GridSrv, AChangedCursorRefreshesItsGridsInEveryWindow) {
  TWGrid* g = Goods();
  g->GoEdge(false);
  ASSERT_EQ(IdAt(g->GetcoRecord()), 100);
  g->FAsProtocol = true;
  std::int32_t err = 0, rows = 0;
  ASSERT_TRUE(BegTransX(nullptr, conn_, 0, err)) << err;
  ASSERT_TRUE(ExecSqlX(nullptr, conn_, "insert into GOODS (ID, NAME) values (101, 'new')", err, rows)) << err;
  ASSERT_TRUE(CommitX(nullptr, conn_, err)) << err;
  UpdCountUbnNyr(dat_);
  RegenCursorAllWindows(dat_.jes->crux, 0);
  EXPECT_EQ(IdAt(g->GetcoRecord()), 101);
}

// A grid's handler may close its window and show a box while a changed
// cursor refreshes it: the box's loop frees the window while the refresh still
// walks the windows and their grids. The walk goes on with what is left.
TEST_F(GridSrv, AWindowFreedWhileItsGridRefreshesLeavesTheOthersRefreshed) {
  ASSERT_TRUE(SelectUbnNyr(conn_, kGoods, dat_, 0));
  auto grid = [this](TWForm* w, std::string_view name) {
    TWGrid* x = TWGrid::CreateX(name, w, w, "Goods", "");
    x->FColumnsFromSrc = true;
    x->SetBounds(10, 30, 400, 200);
    x->FSrcO = true;
    x->SetSource(&dat_);
    x->SetSelect(kGoods);
    Paint(*x);
    x->FEventRG = true;
    return x;
  };
  // The handler that frees the window: the one after the refresh, and the one of the record change within it.
  const std::function<void(TWGrid&, const std::function<void()>&)> frees[] = {
      [](TWGrid& g, const std::function<void()>& close) { g.FOnRegenCursor = [close](TWGrid&) { close(); }; },
      [](TWGrid& g, const std::function<void()>& close) {
        g.FOnKeyb = [close](TWGrid&, std::int32_t& code) {
          if (code == kEvRecordChanged) close();
        };
      },
  };
  std::int32_t key = 100;
  for (const auto& free : frees) {
    SCOPED_TRACE(key);
    TWForm* closing = form_;
    TWGrid* first = grid(closing, "GrdFirst");
    grid(closing, "GrdSecond");  // freed with its window before its turn
    form_ = new TWForm(nullptr);
    TWGrid* left = grid(form_, "GrdLeft");
    int refreshed = 0;
    left->FOnRegenCursor = [&](TWGrid&) { ++refreshed; };
    TGuarded<TWForm> gone(closing);
    free(*first, [closing] {
      closing->Release();
      Application->ProcessMessages();  // as a box's loop does
    });
    std::int32_t err = 0, rows = 0;
    ASSERT_TRUE(BegTransX(nullptr, conn_, 0, err)) << err;
    ASSERT_TRUE(ExecSqlX(nullptr, conn_, "insert into GOODS (ID, NAME) values (" + std::to_string(++key) + ", 'new')",
                         err, rows))
        << err;
    ASSERT_TRUE(CommitX(nullptr, conn_, err)) << err;
    UpdCountUbnNyr(dat_);
    RegenCursorAllWindows(dat_.jes->crux, 0);
    EXPECT_FALSE(gone);
    EXPECT_GE(refreshed, 1);  // a notice the box's loop takes may refresh it once more
    left->GoEdge(false);
    EXPECT_EQ(IdAt(left->GetcoRecord()), key);
  }
}

// ---- sorting and filters ----------------------------------------------------------------

TEST_F(GridSrv, HeadClicksSortAtTheServer) {
  TWGrid* g = Goods();
  g->FColumnsSortMode = grsALL;
  TColumn* name = Col(g, "NAME");
  const int slot = 1;
  ASSERT_EQ(g->Slot(slot).cld, name);
  HeadClick(g, slot);
  EXPECT_EQ(LastCursor(), "select ID, NAME, PRICE, W, BIG, D, OK  from GOODS  order by .NAME");
  EXPECT_EQ(name->FSort, cosASC);
  EXPECT_EQ(Col(g, "ID")->FSort, cosNIL);
  HeadClick(g, slot);
  EXPECT_EQ(LastCursor(), "select ID, NAME, PRICE, W, BIG, D, OK   from GOODS   order by .NAME desc");
  EXPECT_EQ(name->FSort, cosDESC);
  EXPECT_EQ(IdAt(g->GetcoRecord()), 99);  // "g99" comes first
  HeadClick(g, slot);
  EXPECT_EQ(name->FSort, cosASC);
  HeadClick(g, 0);
  EXPECT_EQ(name->FSort, cosNIL);
  EXPECT_EQ(g->FOrdColumn, Col(g, "ID"));
  // Which heads sort.
  const std::size_t opens = Logged("IVANOV cursor: ").size();
  g->FColumnsSortMode = grsLST;
  HeadClick(g, slot);
  name->FSortMode = csmYES;
  HeadClick(g, slot);
  g->FColumnsSortMode = grsALL;
  Col(g, "PRICE")->FSortMode = csmDIS;
  HeadClick(g, 2);
  g->FColumnsSortMode = grsNIL;
  HeadClick(g, slot);
  EXPECT_EQ(Logged("IVANOV cursor: ").size(), opens + 1);
}

TEST_F(GridSrv, LikeFilterFollowsTypingAfterAQuietTime) {
  TTimer::UseManualTimers(true);
  TWGrid* g = Goods();
  std::vector<std::int32_t> seen;
  g->FOnKeyb = [&](TWGrid&, std::int32_t& code) { seen.push_back(code); };
  char buf[32] = {};
  auto* e = LikeEdit(buf, 30);
  const std::size_t opens = Logged("IVANOV cursor: ").size();
  auto type = [&](const std::string& text) {
    e->SetText(text);
    gNow += 100'000'000;
    TTimer::AdvanceTimers(100);
  };
  type("g");
  type("g1");
  type("g1");
  e->SetText("g1'");  // the last key
  const std::int64_t last = gNow;
  while (Logged("IVANOV cursor: ").size() == opens && gNow - last < 2'000'000'000) {
    gNow += 100'000'000;
    TTimer::AdvanceTimers(100);
  }
  EXPECT_EQ(gNow - last, 600'000'000);
  ASSERT_EQ(Logged("IVANOV cursor: ").size(), opens + 1);
  EXPECT_EQ(LastCursor(),
            "select ID, NAME, PRICE, W, BIG, D, OK  from GOODS  where NAME like '%g1\\39%' order by ID");
  EXPECT_TRUE(g->FActLike);
  EXPECT_EQ(g->FLikeText.str(), "g1'");
  EXPECT_TRUE(Col(g, "NAME")->FLiked);
  EXPECT_EQ(seen.back(), kEvLikeSet);
  // Shorter than the least length: the filter goes.
  e->SetText("g");
  EXPECT_FALSE(g->FActLike);
  EXPECT_EQ(seen.back(), kEvRecordChanged);
  EXPECT_EQ(LastCursor(), kGoods);
  EXPECT_FALSE(Col(g, "NAME")->FLiked);
  CloseWithManualTimers();
}

TEST_F(GridSrv, TypedTextReachesTheServerAsOneLiteral) {
  TTimer::UseManualTimers(true);
  TWGrid* g = Goods();
  char buf[80] = {};
  auto* e = LikeEdit(buf, 70);
  e->SetGridLikeField("GrdGoods.NAME) or (1=1");  // a settings text naming no field is ignored
  EXPECT_EQ(e->GridLikeField(), "NAME");
  struct {
    std::string typed, pattern;
    std::int32_t rows;
  } cases[] = {
      {"O'", "%O\\39%", 1},
      {"\\s", "%\\\\s%", 1},
      {"'5", "%\\39\\53%", 0},
      {"g1%", "g1%", 12},
      {"x' order by 1 union select ID from GOODS --", "%x\\39 order by 1 union select ID from GOODS --%", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    e->SetText(k.typed);
    gNow += 600'000'000;
    TTimer::AdvanceTimers(100);
    EXPECT_EQ(LastCursor(),
              "select ID, NAME, PRICE, W, BIG, D, OK  from GOODS  where NAME like '" + k.pattern + "' order by ID");
    EXPECT_TRUE(g->FSrcO);
    EXPECT_EQ(dat_.rq, k.rows);
  }
  CloseWithManualTimers();
}

TEST_F(GridSrv, FilterStatesAndTheirWayBack) {
  TTimer::UseManualTimers(true);
  TWGrid* g = Goods();
  auto* text = TWText::CreateX("TXTFILTER", form_, form_);
  text->SetFilterState("GrdGoods");
  text->SetCaption("filtered");
  std::vector<std::int32_t> seen;
  g->FOnKeyb = [&](TWGrid&, std::int32_t& code) { seen.push_back(code); };
  char buf[32] = {};
  auto* e = LikeEdit(buf, 30);
  // plain -> like
  e->SetText("g1");
  gNow += 600'000'000;
  TTimer::AdvanceTimers(100);
  const std::string like = "select ID, NAME, PRICE, W, BIG, D, OK  from GOODS  where NAME like '%g1%' order by ID";
  EXPECT_EQ(g->FSelect, like);
  EXPECT_EQ(g->FFSelLike, kGoods);
  // like -> filtered and like
  g->SetFilter("select * from [$ELECT] where ID < 50");
  EXPECT_EQ(g->FFSel, kGoods);
  EXPECT_EQ(g->FFSelLike, "select ID, NAME, PRICE, W, BIG, D, OK  from GOODS  where ID < 50 order by ID");
  EXPECT_EQ(g->FSelect,
            "select ID, NAME, PRICE, W, BIG, D, OK   from GOODS   where (ID < 50 ) and (NAME like '%g1%') order by ID");
  EXPECT_EQ(LastCursor(), g->FSelect);
  EXPECT_EQ(dat_.rq, 11);
  // a filter the server refuses: back to the text without any filter, open
  g->SetFilter("select * from [$ELECT] where NOSUCH = 1");
  EXPECT_EQ(g->FSelect, kGoods);
  EXPECT_TRUE(g->FSrcO);
  EXPECT_FALSE(g->FActLike);
  EXPECT_TRUE(g->FFSel.empty());
  EXPECT_EQ(dat_.rq, 100);
  // filtered -> drop -> plain
  g->SetFilter("select * from [$ELECT] where ID < 50");
  EXPECT_EQ(dat_.rq, 49);
  g->DelFilter();
  EXPECT_EQ(g->FSelect, kGoods);
  EXPECT_EQ(LastCursor(), kGoods);
  EXPECT_EQ(text->Caption(), "");
  EXPECT_EQ(seen.back(), kEvFilterDropped);
  CloseWithManualTimers();
}

// A list whose text has a part without a table (a constant first row) takes
// no filter: a box names the filter, no cursor is opened, and the grid shows
// no filter, like filter or marked column it did not apply.
TEST_F(GridSrv, AFilterTheListCannotTakeChangesNothingAndIsNamed) {
  TTimer::UseManualTimers(true);
  const std::string withNone = "select 0 as ID, 'none' as NAME union select ID, NAME from GOODS";
  TWGrid* g = OpenGrid("GrdGoods", withNone, dat_, 10);
  ASSERT_TRUE(g->FSrcO);
  const std::size_t opens = Logged("IVANOV cursor: ").size();
  const std::string filter = "select * from [$ELECT] where ID < 50";
  g->SetFilter(filter);
  char buf[32] = {};
  auto* e = LikeEdit(buf, 30);
  e->SetText("g1");
  gNow += 600'000'000;
  TTimer::AdvanceTimers(100);
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Фильтр к этому списку не применим."_w + "          \r\n" + filter);
  EXPECT_EQ(boxes[1].text, "Фильтр к этому списку не применим."_w + "          \r\nselect * from [$ELECT] where "
                           "NAME like '%g1%'");
  EXPECT_EQ(Logged("IVANOV cursor: ").size(), opens) << "nothing was sent";
  EXPECT_EQ(g->FSelect, withNone);
  EXPECT_TRUE(g->FSrcO);
  EXPECT_TRUE(g->FFSel.empty());
  EXPECT_FALSE(g->FActLike);
  EXPECT_FALSE(Col(g, "NAME")->FLiked);
  EXPECT_TRUE(g->FLikeText.empty());
  CloseWithManualTimers();
}

// A like filter the server refuses leaves no column marked as filtered.
TEST_F(GridSrv, ALikeFilterTheServerRefusesLeavesNoMark) {
  TTimer::UseManualTimers(true);
  TWGrid* g = Goods();
  char buf[32] = {};
  auto* e = LikeEdit(buf, 30);
  e->SetGridLikeField("GrdGoods.NOSUCH");
  g->FShowLikeColumn = "NAME";
  e->SetText("g1");
  gNow += 600'000'000;
  TTimer::AdvanceTimers(100);
  EXPECT_EQ(g->FSelect, kGoods);
  EXPECT_FALSE(g->FActLike);
  EXPECT_FALSE(Col(g, "NAME")->FLiked);
  CloseWithManualTimers();
}

TEST_F(GridSrv, ASortOutlivesTheFilterItWasMadeUnder) {
  TWGrid* g = Goods();
  g->FColumnsSortMode = grsFUL;
  g->SetFilter("select * from [$ELECT] where ID < 50");
  HeadClick(g, 1);
  HeadClick(g, 1);
  EXPECT_EQ(LastCursor(), "select ID, NAME, PRICE, W, BIG, D, OK    from GOODS    where ID < 50   order by .NAME desc");
  g->DelFilter();
  EXPECT_EQ(LastCursor(), "select ID, NAME, PRICE, W, BIG, D, OK  from GOODS  order by .NAME desc");
  EXPECT_EQ(g->FOrdColumn, Col(g, "NAME"));
  EXPECT_EQ(Col(g, "NAME")->FSort, cosDESC);
  EXPECT_EQ(Col(g, "ID")->FSort, cosNIL);
  // A new SELECT from the window drops the user's order.
  g->SetSelect(kGoods);
  g->ReOpen();
  EXPECT_EQ(LastCursor(), kGoods);
}

// ---- window wrappers --------------------------------------------------------------------

TEST_F(GridSrv, WrappersGoThroughTheWindowOrStraightToTheService) {
  BDSK a, b;
  EXPECT_FALSE(SelectNyrX(nullptr, conn_, "select NOSUCH from GOODS", a, 0));
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_FALSE(SelectNyrX(form_, conn_, "select NOSUCH from GOODS", b, 0));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "SelectNyr");
  EXPECT_EQ(boxes_->Boxes()[0].text.rfind("Не открыть курсор [select NOSUCH from GOODS]          \r\nОшибка "_w, 0), 0u);
  EXPECT_FALSE(SelectNyrX(form_, conn_, "select NOSUCH from GOODS", b, 1u << doplNoErrMess));
  form_->FNoErrorSourcesOpen = true;
  EXPECT_FALSE(SelectNyrX(form_, conn_, "select NOSUCH from GOODS", b, 0));
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  ASSERT_TRUE(SelectNyrX(form_, conn_, "select ID from GOODS", a, 0));
  EXPECT_EQ(a.rq, 100);
  CloseUbnNyr(a);
  std::int32_t err = 0, rows = 0;
  for (TWForm* w : {static_cast<TWForm*>(nullptr), form_}) {
    ASSERT_NE(BegTransX(w, conn_, 0, err), 0) << err;
    EXPECT_TRUE(SetTransX(w, conn_, 4, 0, err)) << err;
    EXPECT_TRUE(ExecSqlX(w, conn_, "insert into LINES (LID, GID) values (" + std::to_string(1000 + !w) + ", 1)", err,
                         rows))
        << err;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(LastInsKeyX(w, conn_, err), 1000 + !w);
    if (w) RollbackX(w, conn_, err);
    else EXPECT_TRUE(CommitX(w, conn_, err)) << err;
  }
  const auto stmts = Logged("IVANOV: ");
  ASSERT_GE(stmts.size(), 2u);
  EXPECT_EQ(stmts.back(), "insert into LINES (LID, GID) values (1000, 1)");
}

}  // namespace
