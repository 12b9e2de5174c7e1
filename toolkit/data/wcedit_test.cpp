// In-cell editors: the UPDATE a commit sends to a real turvsqld (made from the
// parsed value), the hooks that refuse or roll back, a failed statement, and
// the local table's stored bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "dbclient/wire/protocol.h"
#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "foundation/dates.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "testing/toolkit/data/gridnyrtest.h"
#include "testing/toolkit/data/gridtest.h"
#include "testing/toolkit/data/lockprobe.h"
#include "server/hooks.h"
#include "toolkit/data/wcedit.h"
#include "toolkit/data/wgridsql.h"

namespace {

const std::string kGoods = "select ID, NAME, PRICE, W, D, OK from GOODS order by ID";

// ---- boxes during a commit --------------------------------------------------------------
//
// A commit may show a box. Recorded, the recording provider answers it at
// once. Looped, it is the program's own box: a real Qt box whose loop moves the
// focus away from the editor's control and delivers what that posts, and every
// deferred delete, before Enter answers it.
enum class BoxWay { Recorded, Looped };

// Answers the shown Qt box with Enter once the watched control has lost the
// focus to it and what the focus change posted has been delivered.
class TBoxPresser : public TForm {
 public:
  using TForm::TForm;
  static constexpr std::uint32_t kPress = 5000;
  TGuarded<TWinControl> watched;
  bool left = false;  // the watched control lost the focus to a box
  void WndProc(TMessage& m) override {
    if (m.Msg != kPress) return TForm::WndProc(m);
    if (m.WParam == 1) {
      SimulateKey(0, VK_RETURN);
    } else if (watched && watched->Focused() && ++waits_ < 100000) {  // the box takes it from its own loop
      Application->PostMessage(Handle(), kPress, 0, 0);
    } else {
      left = left || !(watched && watched->Focused());
      Application->PostMessage(Handle(), kPress, 1, 0);  // behind what leaving the control posted
    }
  }

 private:
  int waits_ = 0;
};

// Records each box in rec and shows it as the program does.
class LoopedBoxes : public MesBoxProvider {
 public:
  explicit LoopedBoxes(std::shared_ptr<RecordingBoxes> rec) : rec_(std::move(rec)) {}
  int Show(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) override {
    rec_->Show(owner, text, caption, style);
    Application->PostMessage(presser.Handle(), TBoxPresser::kPress, 0, 0);
    return Application->MessageBox(owner, text, caption, style);
  }
  TBoxPresser presser{nullptr};

 private:
  std::shared_ptr<RecordingBoxes> rec_;
};

// Shows form, installs the way boxes show and returns the looped provider (null when recorded).
std::shared_ptr<LoopedBoxes> ShowBoxes(TForm& form, BoxWay way, const std::shared_ptr<RecordingBoxes>& rec) {
  form.Show();
  Application->ProcessMessages();
  auto looped = way == BoxWay::Looped ? std::make_shared<LoopedBoxes>(rec) : nullptr;
  if (looped) SetMesBoxProvider(looped);
  else SetMesBoxProvider(rec);
  return looped;
}

// Pumps until the control has the focus (a hang bound only).
bool GetsFocus(TWinControl* c) {
  for (int i = 0; i < 1000 && c && !c->Focused(); ++i) Application->ProcessMessages();
  return c && c->Focused();
}

// Commits the open editor as the user does (Enter in its control, or act),
// with the editor's control watched by the looped boxes.
void UserCommits(TWGrid& g, LoopedBoxes* looped, const std::function<void()>& act = nullptr) {
  TWinControl* c = g.FCellEd->Control();
  ASSERT_TRUE(GetsFocus(c));
  if (looped) looped->presser.watched = c;
  if (act) act();
  else SimulateKey(c->Handle(), VK_RETURN);
  Application->ProcessMessages();
}

// Pumps until the grid's editor is gone (a hang bound only).
bool Closes(TWGrid& g) {
  for (int i = 0; i < 1000 && g.FCellEd; ++i) Application->ProcessMessages();
  return !g.FCellEd;
}

// After a box that keeps the editor open: it holds what was typed and has the
// focus again, and leaving it discards it.
void StaysOpenWith(TWGrid& g, const std::string& typed) {
  ASSERT_NE(g.FCellEd, nullptr);
  EXPECT_EQ(g.FCellEd->GetText(), typed);
  EXPECT_TRUE(GetsFocus(g.FCellEd->Control()));
  ASSERT_TRUE(g.SetFocus());
  EXPECT_TRUE(Closes(g));
}

class CellSrv : public GridServerTest {
 protected:
  void SetUpTables(TSqlStore& store) override { MakeGoods(store, {}); }
  TWGrid* Goods() {
    TWGrid* g = OpenGrid("GrdGoods", kGoods, dat_, 5);
    for (TColumn* c : g->Columns()) c->FEditor = true;
    return g;
  }
  static int SlotOf(TWGrid* g, std::string_view name) {
    for (int i = 0; i < g->Clq(); ++i)
      if (g->Slot(i).cld->FNameO == name) return i;
    return -1;
  }
  // Opens the column's editor on the current row, types text and presses key.
  void Type(TWGrid* g, std::string_view col, std::string_view text, std::int32_t key = 13) {
    g->EditOnClick(SlotOf(g, col));
    ASSERT_NE(g->FCellEd, nullptr);
    g->FCellEd->SetText(text);
    g->FCellEd->KeyCode(key);
    Application->ProcessMessages();
  }
  std::vector<std::string> Statements() const { return Logged("IVANOV: "); }
  std::string Cell(TWGrid* g, std::string_view col) {
    return ColumnValueForEditor(*g, *g->Slot(SlotOf(g, col)).cld);
  }
};

TEST_F(CellSrv, ACommitSendsTheParsedValue) {
  TWGrid* g = Goods();
  struct {
    const char* col;
    std::string typed, sent, shown;
  } cases[] = {
      {"NAME", "  O'Hara\\x ", "NAME='O\\39Hara\\\\x'", "O'Hara\\x"},
      {"PRICE", " +2.50 ", "PRICE=2.5", "2.50"},
      {"W", "0007", "W=7", ""},
      {"D", "5.3.21", "D='5.03.2021'", "05.03.21"},
      {"D", "", "D='NULL'", ""},
      {"OK", "", "OK=FALSE", "FALSE"},
  };
  g->DoKeyCommand(1248);  // the second record
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    const std::size_t before = Statements().size();
    if (std::string_view(k.col) == "OK") {
      g->EditOnClick(SlotOf(g, k.col));
      auto* cb = dynamic_cast<TWChebEdit*>(g->FCellEd.get());
      ASSERT_NE(cb, nullptr);
      EXPECT_TRUE(cb->GetChecked());
      cb->SetChecked(false);
      cb->KeyCode(13);
      Application->ProcessMessages();
    } else {
      Type(g, k.col, k.typed);
    }
    EXPECT_EQ(g->FCellEd, nullptr);
    const auto s = Statements();
    ASSERT_EQ(s.size(), before + 1);
    EXPECT_EQ(s.back(), "update GOODS set " + k.sent + " where ID=2");
    if (!k.shown.empty()) {
      EXPECT_EQ(DosToWinStr(Cell(g, k.col)), k.shown);
    }
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Typed as the user types: the text column's editor shows the look-alikes at
// once, and the UPDATE carries them; what has none is named and left out.
TEST_F(CellSrv, TypedTextTheRecordCannotHoldShowsItsLookAlikesBeforeTheCommit) {
  TWGrid* g = Goods();
  g->EditOnClick(SlotOf(g, "NAME"));
  auto* ed = dynamic_cast<TWTextEdit*>(g->FCellEd.get());
  ASSERT_NE(ed, nullptr);
  ed->FEdit->TextFromFace("«Чай» — 3 €§"_w);
  EXPECT_EQ(ed->GetText(), "\"Чай\" - 3 EUR"_w);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Поле не хранит эти символы, они убраны из текста: §"_w);
  ed->KeyCode(13);
  Application->ProcessMessages();
  EXPECT_EQ(g->FCellEd, nullptr);
  ASSERT_FALSE(Statements().empty());
  EXPECT_EQ(Statements().back(), WinToDosStr("update GOODS set NAME='\"Чай\" - 3 EUR' where ID=1"_w));
  EXPECT_EQ(DosToWinStr(Cell(g, "NAME")), "\"Чай\" - 3 EUR"_w);
  // A number column's editor leaves what is typed to its check.
  g->EditOnClick(SlotOf(g, "PRICE"));
  auto* price = dynamic_cast<TWTextEdit*>(g->FCellEd.get());
  ASSERT_NE(price, nullptr);
  price->FEdit->TextFromFace("€1"_w);
  EXPECT_EQ(price->GetText(), "€1"_w);
  price->KeyCode(27);
  Application->ProcessMessages();
}

// A text cell takes as many characters as its field holds (NAME STRING(30)),
// typed key by key: a letter past the end is not taken, and a look-alike that
// would pass it is refused with the box that names it. What the editor shows
// is what the server gets and the grid shows back.
TEST_F(CellSrv, ATextCellTakesNoMoreThanItsFieldHolds) {
  TWGrid* g = Goods();
  auto letters = [](std::size_t n) {
    std::string s;
    while (s.size() < n) s += static_cast<char>('a' + s.size() % 26);
    return s;
  };
  const struct {
    std::string typed, held;  // UTF-8 as typed; what the editor and the server hold
    bool box;
  } cases[] = {
      {letters(30), letters(30), false},
      {letters(31), letters(30), false},
      {letters(27) + "€", letters(27) + "EUR", false},
      {letters(28) + "€", letters(28), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t boxes = boxes_->Boxes().size();
    g->EditOnClick(SlotOf(g, "NAME"));
    auto* ed = dynamic_cast<TWTextEdit*>(g->FCellEd.get());
    ASSERT_NE(ed, nullptr);
    ed->SetText("");
    ASSERT_TRUE(SimulateTyping(ed->FEdit->Handle(), c.typed));
    EXPECT_EQ(ed->GetText(), c.held);
    ASSERT_EQ(boxes_->Boxes().size(), boxes + c.box);
    if (c.box) {
      EXPECT_EQ(boxes_->Boxes().back().text, "Поле не хранит эти символы, они убраны из текста: €"_w);
    }
    ed->KeyCode(13);
    Application->ProcessMessages();
    EXPECT_EQ(g->FCellEd, nullptr);
    ASSERT_FALSE(Statements().empty());
    EXPECT_EQ(Statements().back(), "update GOODS set NAME='" + c.held + "' where ID=1");
    EXPECT_EQ(Cell(g, "NAME"), c.held);
  }
}

// A number or a date typed into a cell reaches the server as the value that
// was accepted, and an editor opened on that cell and committed untouched
// keeps it: neither goes through a text that reads back as another value.
TEST_F(CellSrv, TheServerHoldsTheValueTypedAndAnUntouchedCommitKeepsIt) {
  TWGrid* g = Goods();
  auto held = [&](std::string_view col) {
    const FIPRA& f = *g->Slot(SlotOf(g, col)).cld->FFipa;
    const auto* rec = static_cast<const std::uint8_t*>(DataFrameUbn(dat_, g->FCurr));
    std::uint64_t v = 0;
    std::memcpy(&v, rec + f.ofset - 1, std::min<std::size_t>(f.lenf, sizeof v));
    return v;
  };
  auto asDouble = [](double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    return v;
  };
  auto asDate = [](int d, int m, int y) {
    BZDATEL x;
    x.d = static_cast<std::uint8_t>(d), x.m = static_cast<std::uint8_t>(m), x.j = static_cast<std::uint16_t>(y);
    return std::uint64_t{x.dates()};
  };
  const struct {
    const char* col;
    std::string typed;
    std::uint64_t value;
  } cases[] = {
      {"PRICE", "1e-20", asDouble(1e-20)},
      {"PRICE", "-1.23456789e-10", asDouble(-1.23456789e-10)},
      {"PRICE", "1.005", asDouble(1.005)},
      {"PRICE", "2,25", asDouble(2.25)},  // a Russian keyboard's decimal key
      {"PRICE", "123456789.123456789", asDouble(123456789.123456789)},
      {"D", "1.1.2050", asDate(1, 1, 2050)},
      {"D", "31.12.1949", asDate(31, 12, 1949)},
      {"D", "1.1.2100", asDate(1, 1, 2100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(g, c.col, c.typed);
    ASSERT_EQ(g->FCellEd, nullptr);
    EXPECT_EQ(held(c.col), c.value);
    g->EditOnClick(SlotOf(g, c.col));
    ASSERT_NE(g->FCellEd, nullptr);
    g->FCellEd->KeyCode(13);
    Application->ProcessMessages();
    ASSERT_EQ(g->FCellEd, nullptr);
    EXPECT_EQ(held(c.col), c.value) << Statements().back();
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(CellSrv, ValuesThatDoNotParseKeepTheEditorOpen) {
  TWGrid* g = Goods();
  for (const auto& [col, typed] : std::vector<std::pair<std::string, std::string>>{
           {"PRICE", "1,5,0"}, {"W", "70000"}, {"W", "0x10"}, {"D", "5 March"}}) {
    SCOPED_TRACE(typed);
    Type(g, col, typed);
    ASSERT_NE(g->FCellEd, nullptr);
    ASSERT_FALSE(boxes_->Boxes().empty());
    EXPECT_EQ(boxes_->Boxes().back().text, "Значение ["_w + typed + "] не соответствует формату поля          \r\n"_w);
    // Esc leaves without saving.
    g->FCellEd->KeyCode(27);
    Application->ProcessMessages();
    EXPECT_EQ(g->FCellEd, nullptr);
  }
  EXPECT_TRUE(Statements().empty());
}

TEST_F(CellSrv, HooksRefuseTheCommitOrRollItBack) {
  TWGrid* g = Goods();
  std::vector<std::int32_t> seen;
  int offered = 0;
  g->FOnKeyb = [&](TWGrid& grid, std::int32_t& code) {
    seen.push_back(code);
    if (code == 1000005) {
      // The hook sees the new record as a copy; the frame keeps the old one.
      EXPECT_EQ(IdOf(grid.GetcoRecord()), 1);
      EXPECT_NE(grid.GetcoRecord(), grid.FcoRecord);
      grid.FNoCloseEditor = ++offered == 1;
    }
    if (code == 1000012) grid.FRollTransEditor = true;
  };
  Type(g, "NAME", "refused");
  ASSERT_NE(g->FCellEd, nullptr);  // refused: open, the record unchanged
  EXPECT_EQ(Cell(g, "NAME"), "g1");
  EXPECT_TRUE(Statements().empty());
  g->FCellEd->KeyCode(13);  // allowed now, but rolled back
  Application->ProcessMessages();
  EXPECT_EQ(g->FCellEd, nullptr);
  ASSERT_EQ(Statements().size(), 1u);
  EXPECT_EQ(Statements().back(), "update GOODS set NAME='refused' where ID=1");
  EXPECT_EQ(Cell(g, "NAME"), "g1");
  const std::vector<std::int32_t> order = {1000009, 1000010, 1000005, 1000005, 1000012, 1000011};
  std::vector<std::int32_t> events;
  for (std::int32_t c : seen)
    if (c >= 1000005 && c <= 1000012 && c != 1000008) events.push_back(c);
  EXPECT_EQ(events, order);
}

// The hook after the statement runs inside the transaction, as the roll-back
// it may ask for needs: a box it shows holds the write lock. When the user
// answers after the server's idle bound, the commit's 10060 is shown with the
// statement and that code's text, after the roll-back, never taken for done.
TEST_F(CellSrv, AHooksBoxThatOutlastsTheServersBoundEndsInTheRefusalsBox) {
  TWGrid* g = Goods();
  auto probe = std::make_shared<LockProbeBoxes>(opt_.dataFile);
  boxes_ = probe;
  SetMesBoxProvider(boxes_);
  g->FOnKeyb = [](TWGrid&, std::int32_t& code) {
    if (code == 1000012) MessageInform("Записано"_w, "Hook");
  };
  srv_.Hooks().Arm(TFault::Refuse(rcmCommitTransaction, 10060));
  Type(g, "NAME", "late");
  const auto boxes = probe->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Hook");
  EXPECT_EQ(boxes[1].caption, "WriteBack");
  EXPECT_EQ(boxes[1].text, "Ошибка выполнения запроса          \r\nupdate GOODS set NAME='late' where ID=1          \r\n"_w +
                               ErrorText(PubErrorCode(10060)));
  EXPECT_EQ(probe->Free(), (std::vector<bool>{false, true}));
}

TEST_F(CellSrv, AFailedStatementIsReported) {
  TWGrid* g = Goods();
  Type(g, "ID", "2");  // the key of another record
  EXPECT_EQ(g->FCellEd, nullptr);
  ASSERT_EQ(Statements().size(), 1u);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "WriteBack");
  EXPECT_EQ(boxes_->Boxes()[0].text.rfind("Ошибка выполнения запроса          \r\nupdate GOODS set ID=2 where ID=1"_w, 0),
            0u);
  EXPECT_EQ(Cell(g, "ID"), "1");
}

TEST_F(CellSrv, AWriteToARecordDeletedMeanwhileIsReported) {
  TWGrid* g = Goods();
  std::int32_t err = 0, rows = 0;
  ASSERT_TRUE(BegTransX(nullptr, g->FHdb, 0, err) != 0 && ExecSqlX(nullptr, g->FHdb, "DELETE GOODS WHERE ID=1", err, rows) &&
              CommitX(nullptr, g->FHdb, err));
  Type(g, "NAME", "late");
  EXPECT_EQ(g->FCellEd, nullptr);
  ASSERT_EQ(Statements().size(), 2u);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "WriteBack");
  EXPECT_EQ(boxes_->Boxes()[0].text,
            "Ошибка выполнения запроса          \r\nupdate GOODS set NAME='late' where ID=1          \r\n"_w +
                ErrorText(200000));
}

TEST_F(CellSrv, ATableWithoutKeyRefusesTheWrite) {
  TWGrid* g = OpenGrid("GrdNokey", "select N, NAME from NOKEY order by N", dat_, 5);
  g->Columns()[1]->FEditor = true;
  Type(g, "NAME", "x");
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Невозможно внести изменение в БД из-за отсутствия первичного ключа          \r\n"_w);
  EXPECT_TRUE(Statements().empty());
}

// Every box a commit of a server cursor can show, recorded and in a real Qt
// box's loop: the commit that held closes the editor, one that did not leaves
// it open with what was typed; the loop frees nothing the commit still uses.
TEST_F(CellSrv, EveryBoxOfACommitLeavesTheEditorWhole) {
  TWGrid* goods = Goods();
  TWGrid* nokey = OpenGrid("GrdNokey", "select N, NAME from NOKEY order by N", dat2_, 3, 200);
  nokey->Columns()[1]->FEditor = true;
  enum Hook { None, Warns, WarnsAndRefuses };
  const struct {
    const char* name;
    TWGrid* grid;
    const char* col;
    std::string typed, box;  // the box's text starts with box
    Hook hook;
    bool open;
    std::string sent, shown;  // the statement sent (none: empty); the cell afterwards
  } cases[] = {
      {"no key", nokey, "NAME", "x", "Невозможно внести изменение в БД из-за отсутствия первичного ключа          \r\n"_w,
       None, false, "", "n1"},
      {"refused", goods, "ID", "2", "Ошибка выполнения запроса          \r\nupdate GOODS set ID=2 where ID=1"_w, None,
       false, "update GOODS set ID=2 where ID=1", "1"},
      {"format", goods, "PRICE", "1,5,0", "Значение [1,5,0] не соответствует формату поля          \r\n"_w, None, true, "",
       "0.50"},
      {"hook", goods, "NAME", "hooked", "Проверка"_w, Warns, false, "update GOODS set NAME='hooked' where ID=1", "hooked"},
      {"hook refuses", goods, "NAME", "kept", "Проверка"_w, WarnsAndRefuses, true, "", "hooked"},
  };
  for (BoxWay way : {BoxWay::Recorded, BoxWay::Looped}) {
    const auto looped = ShowBoxes(*form_, way, boxes_);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (looped ? ", looped" : ", recorded"));
      c.grid->FOnKeyb = [&c](TWGrid& g, std::int32_t& code) {
        if (code != 1000005 || c.hook == None) return;
        MessageWarning("Проверка"_w, "Hook");
        g.FNoCloseEditor = c.hook == WarnsAndRefuses;
      };
      const std::size_t boxes = boxes_->Boxes().size(), sent = Statements().size();
      c.grid->EditOnClick(SlotOf(c.grid, c.col));
      ASSERT_NE(c.grid->FCellEd, nullptr);
      c.grid->FCellEd->SetText(c.typed);
      UserCommits(*c.grid, looped.get());
      if (looped) {
        EXPECT_TRUE(looped->presser.left);
      }
      ASSERT_EQ(boxes_->Boxes().size(), boxes + 1);
      EXPECT_EQ(boxes_->Boxes().back().text.rfind(c.box, 0), 0u) << boxes_->Boxes().back().text;
      if (c.open) {
        StaysOpenWith(*c.grid, c.typed);
      } else {
        EXPECT_TRUE(Closes(*c.grid));
      }
      ASSERT_EQ(Statements().size(), sent + !c.sent.empty());
      if (!c.sent.empty()) {
        EXPECT_EQ(Statements().back(), c.sent);
      }
      EXPECT_EQ(DosToWinStr(Cell(c.grid, c.col)), c.shown);
      c.grid->FOnKeyb = nullptr;
    }
  }
  SetMesBoxProvider(boxes_);
}

// The window closed while a box of the commit shows (its release delivered
// by the box's loop) takes the grid, the editor's control and the editor with
// it; the commit ends touching none of them.
TEST_F(CellSrv, AGridFreedWhileACommitsBoxShowsTakesTheEditorWithIt) {
  struct FreeingBoxes : MesBoxProvider {
    std::function<void()> during;
    int shown = 0;
    int Show(std::uint32_t, const std::string&, const std::string&, std::uint32_t) override {
      ++shown;
      during();
      return IDOK;
    }
  };
  // The key warning after the commit held; a format warning; the key warning
  // of the commit the grid's close of the editor runs.
  const struct {
    const char* col;
    bool byGrid;
  } cases[] = {{"NAME", false}, {"PRICE", false}, {"NAME", true}};
  for (const auto& [col, byGrid] : cases) {
    SCOPED_TRACE(std::string(col) + (byGrid ? ", closed by the grid" : ""));
    ShowBoxes(*form_, BoxWay::Recorded, boxes_);
    TWGrid* g = OpenGrid("GrdNokey", "select N, NAME, N + 0.5 as PRICE from NOKEY order by N", dat_, 5);
    for (TColumn* c : g->Columns()) c->FEditor = true;
    auto freeing = std::make_shared<FreeingBoxes>();
    freeing->during = [&g] {
      delete g;
      g = nullptr;
    };
    SetMesBoxProvider(freeing);
    g->EditOnClick(SlotOf(g, col));
    ASSERT_NE(g->FCellEd, nullptr);
    g->FCellEd->SetText("x");
    if (byGrid) {
      EXPECT_FALSE(g->EndEditor());
    } else {
      UserCommits(*g, nullptr);
    }
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(freeing->shown, 1);
    SetMesBoxProvider(boxes_);
    CloseUbnNyr(dat_);
  }
  EXPECT_TRUE(Statements().empty());
}

// A hook of the commit that asks for another editor, or for the open one's
// close, gets neither while the commit runs: the commit ends as it would.
TEST_F(CellSrv, AnEditorIsNeitherClosedNorReplacedWhileItCommits) {
  TWGrid* g = Goods();
  int asked = 0;
  g->FOnKeyb = [&](TWGrid& grid, std::int32_t& code) {
    if (code != 1000005) return;
    ++asked;
    TWCEdit* open = grid.FCellEd.get();
    EXPECT_FALSE(grid.EndEditor());
    grid.EditOnClick(SlotOf(&grid, "PRICE"));
    EXPECT_EQ(grid.FCellEd.get(), open);
  };
  Type(g, "NAME", "once");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(g->FCellEd, nullptr);
  EXPECT_EQ(Statements(), std::vector<std::string>{"update GOODS set NAME='once' where ID=1"});
  EXPECT_EQ(Cell(g, "NAME"), "once");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// The focus that leaves the editor while its commit runs (the window closing
// under a hook) discards nothing: a refused commit leaves the typed text open.
TEST_F(CellSrv, LeavingTheEditorWhileItCommitsDiscardsNothing) {
  TWGrid* g = Goods();
  bool refuse = true;
  g->FOnKeyb = [&](TWGrid& grid, std::int32_t& code) {
    if (code != 1000005) return;
    grid.FCellEd->Control()->DoExit();
    grid.FNoCloseEditor = refuse;
  };
  Type(g, "NAME", "kept");
  ASSERT_NE(g->FCellEd, nullptr);
  EXPECT_EQ(g->FCellEd->GetText(), "kept");
  refuse = false;
  g->FCellEd->KeyCode(13);
  Application->ProcessMessages();
  EXPECT_EQ(g->FCellEd, nullptr);
  EXPECT_EQ(Statements(), std::vector<std::string>{"update GOODS set NAME='kept' where ID=1"});
}

// The host's own editor (OnMouseEditor) opens no second editor over one whose
// commit runs.
TEST_F(CellSrv, AHostsEditorWaitsForTheCommitThatRuns) {
  TWGrid* g = Goods();
  int made = 0;
  g->OnMouseEditor = [&](TWGrid& grid, TColumn* col, void*) {
    ++made;
    return MakeCellEditor(&grid, &grid, col, nullptr, CellKindOf(*col));
  };
  g->FOnKeyb = [&](TWGrid& grid, std::int32_t& code) {
    if (code != 1000005) return;
    TWCEdit* open = grid.FCellEd.get();
    CallEditor(grid, grid.GColumnName("PRICE"));
    EXPECT_EQ(grid.FCellEd.get(), open);
  };
  Type(g, "NAME", "once");
  EXPECT_EQ(made, 0);
  EXPECT_EQ(g->FCellEd, nullptr);
  g->FOnKeyb = nullptr;
  CallEditor(*g, g->GColumnName("PRICE"));  // with none open it opens
  EXPECT_EQ(made, 1);
  EXPECT_NE(g->FCellEd, nullptr);
}

TEST_F(CellSrv, ShiftEnterFillsAnEmptyDateAndAHookMayRefuseTheEditor) {
  TWGrid* g = Goods();
  std::string today;
  const BZDATEL d = NowDatel();
  SqlValueText(&d, "DP", today);
  g->EditOnClick(SlotOf(g, "D"));
  ASSERT_NE(g->FCellEd, nullptr);
  g->FCellEd->KeyCode(1327);
  EXPECT_EQ(g->FCellEd->GetText(), "01.01.24");  // not empty: kept
  g->FCellEd->SetText(" ");
  g->FCellEd->KeyCode(1327);
  EXPECT_EQ(g->FCellEd->GetText(), today);
  g->FCellEd->KeyCode(27);
  Application->ProcessMessages();
  // A hook that drops the column asked for keeps the editor closed.
  g->FOnKeyb = [](TWGrid& grid, std::int32_t& code) {
    if (code == 1000009) grid.FEditorColumn = nullptr;
  };
  g->EditOnClick(SlotOf(g, "NAME"));
  EXPECT_EQ(g->FCellEd, nullptr);
  EXPECT_TRUE(Statements().empty());
}

// ---- local tables ------------------------------------------------------------------------

class CellLocal : public GridTest {};

TEST_F(CellLocal, ACommitStoresTheFieldInTheTable) {
  Table(5);
  TWGrid* g = Grid(5);
  for (TColumn* c : g->Columns()) c->FEditor = true;
  g->DoKeyCommand(1248);
  auto type = [&](int slot, std::string_view text, std::int32_t key) {
    g->EditOnClick(slot);
    ASSERT_NE(g->FCellEd, nullptr);
    g->FCellEd->SetText(text);
    g->FCellEd->KeyCode(key);
    Application->ProcessMessages();
  };
  type(1, "Длинное имя"_w, 1248);  // Down saves and moves
  EXPECT_EQ(g->FCurr, 3);
  type(2, "7.25", 1246);  // Up saves and moves
  EXPECT_EQ(g->FCurr, 2);
  std::vector<std::uint8_t> want = GoodsRec(2), want3 = GoodsRec(3);
  const std::string dos = WinToDosStr("Длинное им"_w);  // cut to the field
  want[4] = 10;
  std::memcpy(want.data() + 5, dos.data(), 10);
  const double price = 7.25;
  std::memcpy(want3.data() + 15, &price, 8);
  std::vector<std::uint8_t> got(23);
  ASSERT_TRUE(InpRecBlk(3, dat_, got.data()));
  EXPECT_EQ(got, want3);
  ASSERT_TRUE(InpRecBlk(2, dat_, got.data()));
  EXPECT_EQ(got, want);
  // Esc keeps the record.
  type(1, "other", 27);
  ASSERT_TRUE(InpRecBlk(2, dat_, got.data()));
  EXPECT_EQ(got, want);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace

namespace {

// A local table of enumeration, set and flag fields: ID longint at 1, KIND
// byte at 5 (an enumeration), SETS one byte at 6 (a set of it), OK at 7, and
// N a short integer at 8, a type a text editor cannot store.
class CellKinds : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    kinds_.tit = "KINDS";
    kinds_.paf = {GoodsField("ID", 1, 4, fbtLint, 1), GoodsField("KIND", 5, 1, fbtByte, 2),
                  GoodsField("SETS", 6, 1, fbtNone, 3), GoodsField("OK", 7, 1, fbtBool, 4),
                  GoodsField("N", 8, 2, fbtSint, 5)};
    kinds_.qfl = 5;
    kinds_.siz = 9;
    ASSERT_TRUE(OpenFisaBlk("", &kinds_, dat_, 0, 1));
    for (std::int32_t i = 1; i <= 2; ++i) {
      std::uint8_t r[9] = {static_cast<std::uint8_t>(i), 0, 0, 0, 0, 1, 0, 0, 0};
      ASSERT_TRUE(AddBlk(dat_, r));
    }
    grid_ = TWGrid::CreateX("GrdKinds", form_, form_, "", "");
    grid_->FColumnsFromSrc = true;
    grid_->SetBounds(10, 30, 400, HeightFor(*grid_, 4));
    grid_->FSrcO = true;
    grid_->SetSource(&dat_);
    for (const char* c : {"KIND", "SETS"}) grid_->GColumnName(c)->SetHndEnum(&enum_);
    Paint(*grid_);
  }
  TWCEdit* Open(const char* col) {
    for (std::int32_t i = 0; i < grid_->Clq(); ++i)
      if (grid_->Slot(i).cld->FNameO == col) {
        grid_->Slot(i).cld->FEditor = true;
        grid_->EditOnClick(i);
      }
    return grid_->FCellEd.get();
  }
  void Commit() {
    grid_->FCellEd->KeyCode(13);
    Application->ProcessMessages();
  }
  std::vector<std::uint8_t> Rec(std::int32_t n) {
    std::vector<std::uint8_t> r(9);
    EXPECT_TRUE(InpRecBlk(n, dat_, r.data()));
    return r;
  }
  std::string Value(const char* col) { return ColumnValueForEditor(*grid_, *grid_->GColumnName(col)); }

  const std::string_view names_[3] = {"red", "green", "blue"}, captions_[3] = {"Red", "Green", "Blue"};
  const HENUM enum_{nullptr, 3, names_, captions_, "COLOUR", ""};
  FISA kinds_;
  TWGrid* grid_ = nullptr;
};

TEST_F(CellKinds, EachEditorStoresItsValue) {
  auto* comb = dynamic_cast<TWCombEdit*>(Open("KIND"));
  ASSERT_NE(comb, nullptr);
  EXPECT_EQ(comb->FEdit->Items(), (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_EQ(comb->FEdit->ItemIndex(), 0);
  comb->FEdit->SetItemIndex(2);
  Commit();
  auto* list = dynamic_cast<TWCheLEdit*>(Open("SETS"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->FEdit->Checked(0));
  list->FEdit->SetChecked(1, true);
  Commit();
  auto* box = dynamic_cast<TWChebEdit*>(Open("OK"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->FEdit->Caption(), "false");
  box->SetChecked(true);
  EXPECT_NE(grid_->FCellEd, nullptr);  // set by code: no commit yet
  Commit();
  EXPECT_EQ(Rec(1), (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 3, 1, 0, 0}));
  EXPECT_EQ(Value("KIND"), "blue - Blue");
  EXPECT_EQ(Value("SETS"), "[red,green]");
  EXPECT_EQ(Value("OK"), "TRUE");
}

TEST_F(CellKinds, AHostThatTakesTextsGetsTheValueNames) {
  std::vector<std::string> texts;
  grid_->OnSaveEditor = [&](TWGrid&, const std::string& t) { texts.push_back(t); };
  auto* comb = dynamic_cast<TWCombEdit*>(Open("KIND"));
  comb->FEdit->SetItemIndex(1);
  Commit();
  auto* list = dynamic_cast<TWCheLEdit*>(Open("SETS"));
  list->FEdit->SetChecked(2, true);
  Commit();
  // The user's click on the box commits at once.
  auto* box = dynamic_cast<TWChebEdit*>(Open("OK"));
  box->FEdit->Toggle();
  Application->ProcessMessages();
  EXPECT_EQ(grid_->FCellEd, nullptr);
  EXPECT_EQ(texts, (std::vector<std::string>{"green", "[red,blue]", "TRUE"}));
  EXPECT_EQ(Rec(1), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 1, 0, 0, 0}));  // the table untouched
}

// A check box or check list stands over the current row and looks like its
// cell (white on navy): colour and font; a text or a combo writes with the
// ordinary cells' font.
TEST_F(CellKinds, ChecksLookLikeTheCurrentRowsCellAndTextsLikeTheOthers) {
  const struct {
    const char* col;
    bool current;
  } cases[] = {{"OK", true}, {"SETS", true}, {"KIND", false}, {"N", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.col);
    TWCEdit* e = Open(c.col);
    ASSERT_NE(e, nullptr);
    const ECLT& cell = grid_->Slot(grid_->FMcl);
    ASSERT_NE(cell.fsl.Color, cell.fbg.Color);
    const EFNT& look = c.current ? cell.fsl : cell.fbg;
    EXPECT_EQ(e->Control()->Font().Color(), look.Color);
    EXPECT_EQ(e->Control()->Font().Style(), look.Style);
    if (c.current) {
      EXPECT_EQ(e->Control()->Color(), cell.fsl.ColorBgr);
    }
    e->KeyCode(27);
    EXPECT_TRUE(Closes(*grid_));
  }
}

// Every box a commit into a local table can show, through each kind of
// editor, recorded and in a real Qt box's loop: the commit that held closes
// the editor, one that did not leaves it open with the user's value.
TEST_F(CellKinds, EveryBoxOfACommitLeavesTheEditorWhole) {
  std::string sint;
  FbtToConst(fbtSint, sint);
  enum Hook { None, Warns, WarnsAndRefuses, HostWarns };
  const struct {
    const char* name;
    const char* col;
    std::function<void(TWCEdit*)> change;  // what the user changes
    Hook hook;
    std::string box;
    bool open;
    std::function<bool(TWCEdit*)> kept;  // an editor left open still shows the change
  } cases[] = {
      {"combo, a hook warns", "KIND", [](TWCEdit* e) { static_cast<TWCombEdit*>(e)->FEdit->SetItemIndex(2); }, Warns,
       "Проверка"_w, false, nullptr},
      {"text, storage", "N", [](TWCEdit* e) { e->SetText("5"); }, None, "Не реализовано сохранение для типа "_w + sint,
       true, [](TWCEdit* e) { return e->GetText() == "5"; }},
      {"check list, a hook warns and refuses", "SETS",
       [](TWCEdit* e) { static_cast<TWCheLEdit*>(e)->FEdit->SetChecked(1, true); }, WarnsAndRefuses, "Проверка"_w, true,
       [](TWCEdit* e) { return static_cast<TWCheLEdit*>(e)->FEdit->Checked(1); }},
      {"check box, the host warns", "OK", nullptr, HostWarns, "Проверка"_w, false, nullptr},
  };
  const std::vector<std::uint8_t> stored = {1, 0, 0, 0, 2, 1, 0, 0, 0};  // the combo's commit only
  for (BoxWay way : {BoxWay::Recorded, BoxWay::Looped}) {
    const auto looped = ShowBoxes(*form_, way, boxes_);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (looped ? ", looped" : ", recorded"));
      grid_->FOnKeyb = [&c](TWGrid& g, std::int32_t& code) {
        if (code != 1000005 || (c.hook != Warns && c.hook != WarnsAndRefuses)) return;
        MessageWarning("Проверка"_w, "Hook");
        g.FNoCloseEditor = c.hook == WarnsAndRefuses;
      };
      std::vector<std::string> texts;
      if (c.hook == HostWarns)
        grid_->OnSaveEditor = [&texts](TWGrid&, const std::string& t) {
          texts.push_back(t);
          MessageWarning("Проверка"_w, "Host");
        };
      const std::size_t boxes = boxes_->Boxes().size();
      TWCEdit* e = Open(c.col);
      ASSERT_NE(e, nullptr);
      if (c.change) {
        c.change(e);
        UserCommits(*grid_, looped.get());
      } else {
        UserCommits(*grid_, looped.get(), [e] { static_cast<TWChebEdit*>(e)->FEdit->Toggle(); });
      }
      ASSERT_EQ(boxes_->Boxes().size(), boxes + 1);
      EXPECT_EQ(boxes_->Boxes().back().text, c.box);
      if (c.open) {
        ASSERT_NE(grid_->FCellEd, nullptr);
        EXPECT_TRUE(c.kept(grid_->FCellEd.get()));
        StaysOpenWith(*grid_, grid_->FCellEd->GetText());
      } else {
        EXPECT_TRUE(Closes(*grid_));
      }
      if (c.hook == HostWarns) {
        EXPECT_EQ(texts, std::vector<std::string>{"TRUE"});
      }
      EXPECT_EQ(Rec(1), stored);
      grid_->FOnKeyb = nullptr;
      grid_->OnSaveEditor = nullptr;
    }
  }
  SetMesBoxProvider(boxes_);
}

}  // namespace
