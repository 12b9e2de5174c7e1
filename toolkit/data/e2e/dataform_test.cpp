// The data-bound controls end to end: one shown window over a real turvsqld
// with a master grid, its detail grid, a bound edit and check box and a
// like-filter edit, driven only by injected keys; checked by the SQL the
// server logged and by pixels of the window's picture.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/sysinfo.h"
#include "foundation/winmsg.h"
#include "platform/vcl/menus.h"
#include "testing/testpng.h"
#include "toolkit/core/wtimer.h"
#include "testing/toolkit/data/gridnyrtest.h"
#include "toolkit/data/wcheck.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wrecedit.h"

namespace {

const std::string kGoods = "select ID, NAME, PRICE, OK from GOODS order by ID";
const std::string kLines = "select LID, GID, QTY from LINES where GID = ? order by LID";

std::int64_t gNow = 0;

std::int32_t IdAt(const void* rec) {
  std::int32_t id = 0;
  if (rec) std::memcpy(&id, rec, 4);
  return id;
}

// Runs steps from the message queue, so that they run inside whatever loop
// delivers messages then (a modal window's).
class Steps : public TWinControl {
 public:
  static constexpr std::uint32_t kMsg = 0x7F10;
  explicit Steps(TWinControl* parent) : TWinControl(parent) { SetParent(parent); }
  void Post(std::function<void()> step) {
    queue_.push_back(std::move(step));
    PostMessage(Handle(), kMsg, 0, 0);
  }
  void WndProc(TMessage& m) override {
    if (m.Msg != kMsg) return TWinControl::WndProc(m);
    auto step = std::move(queue_.front());
    queue_.pop_front();
    step();
  }

 private:
  std::deque<std::function<void()>> queue_;
};

class DataForm : public GridServerTest {
 protected:
  void SetUpTables(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE, OK BOOLEAN",
                                   err));
    ASSERT_TRUE(CreateDialectTable(store, "LINES", "LID LONGINT PRIMARY KEY, GID LONGINT, QTY LONGINT", err));
    int lid = 0;
    for (int i = 1; i <= 30; ++i) {
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?, ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                             TSqlValue::MakeReal(i / 4.0), TSqlValue::MakeInt(i % 2)},
                            err));
      for (int q = 1; q <= std::min(i, 5); ++q)
        ASSERT_TRUE(store.Run("insert into LINES values (?, ?, ?)",
                              {TSqlValue::MakeInt(++lid), TSqlValue::MakeInt(i), TSqlValue::MakeInt(q * 10)}, err));
    }
  }
  void SetUp() override {
    GridServerTest::SetUp();
    gNow = 10'000'000'000;
    SetGridClock([] { return gNow; });
    TTimer::UseManualTimers(true);
    form_->SetClientWidth(900);
    form_->SetClientHeight(560);
    master_ = OpenGrid("GrdGoods", kGoods, dat_, 8, 30);
    detail_ = OpenGrid("GrdLines", kLines, dat2_, 5, 300);
    detail_->SetGridSourceFields("GrdGoods.ID");
    name_ = TWEdit::CreateX("EDNAME", form_, form_, "", "");
    name_->SetBounds(450, 30, 200, 24);
    name_->SetGridSourceField("GrdGoods.NAME");
    ok_ = TWCheckBox::CreateX("CHOK", form_, form_, "OK", "");
    ok_->SetBounds(450, 70, 100, 20);
    ok_->SetGridSourceField("GrdGoods.OK");
    like_ = TWEdit::CreateX("EDLIKE", form_, form_, "", "");
    like_->SetBounds(450, 110, 200, 24);
    like_->SetDataPointer(fbtStrn, 30, likeBuf_, nullptr);
    like_->SetGridLikeField("GrdGoods.NAME");
    for (TWGrid* g : {master_, detail_}) {
      for (TBFont* f : {&g->FftlS, &g->FfbgS, &g->FfslS}) f->SetQuality(fqNonAntialiased);
      for (std::int32_t i = 0; i < g->Clq(); ++i) g->SetColWidths(i, 80);
    }
    steps_ = new Steps(form_);
    form_->Show();
    Application->ProcessMessages();
    gNow = form_->FShowStart + QPFreq();  // past the guard against the click that opened the window
    master_->RegenSelf();
    ASSERT_TRUE(master_->SetFocus());
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete form_;
    form_ = nullptr;
    TTimer::UseManualTimers(false);
    SetGridClock(nullptr);
    GridServerTest::TearDown();
  }
  void Key(TWinControl* c, std::uint16_t vk, TShiftState shift = 0) {
    ASSERT_TRUE(SimulateKey(c->Handle(), vk, shift));
    Application->ProcessMessages();
  }
  void Type(TWinControl* c, std::string_view text) {
    for (char ch : text) Key(c, static_cast<std::uint16_t>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
  }
  // Colours of a grid's picture at points of its cells (clear of text); the
  // picture holds what lies over the grid, an open editor too.
  std::vector<TColor> Pixels(TWGrid* g, std::initializer_list<std::pair<int, int>> cells) {
    const std::string png = dir_ + "/" + g->Name() + ".png";
    EXPECT_TRUE(GrabToPng(g->Handle(), png));
    std::vector<std::pair<int, int>> points;
    for (auto [c, r] : cells) {
      const TRect rc = g->CellRect(c, r);
      points.emplace_back(rc.Right - 3, rc.Bottom - 2);
    }
    return testpng::PngPixels(png, points);
  }
  static TRecEditor* OpenEditor() {
    for (TWForm* f = TWForm::FirstWindow(); f; f = f->NextWindow())
      if (auto* e = dynamic_cast<TRecEditor*>(f)) return e;
    return nullptr;
  }
  std::vector<std::string> Statements() const { return Logged("IVANOV: "); }

  TWGrid* master_ = nullptr;
  TWGrid* detail_ = nullptr;
  TWEdit* name_ = nullptr;
  TWEdit* like_ = nullptr;
  TWCheckBox* ok_ = nullptr;
  Steps* steps_ = nullptr;
  char likeBuf_[32] = {};
};

TEST_F(DataForm, KeysMoveTheMasterAndEverythingFollows) {
  Key(master_, VK_DOWN);
  Key(master_, VK_DOWN);
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 3);
  EXPECT_EQ(Logged("IVANOV params: ").back(), "3");
  EXPECT_EQ(dat2_.rq, 3);
  EXPECT_EQ(IdAt(detail_->GetcoRecord()), 4);  // the first line of goods 3
  EXPECT_EQ(name_->Text(), "g3");
  EXPECT_TRUE(ok_->Checked());
  Key(master_, VK_NEXT);  // a page down
  const std::int32_t id = IdAt(master_->GetcoRecord());
  EXPECT_GT(id, 3);
  EXPECT_EQ(name_->Text(), "g" + std::to_string(id));
  EXPECT_EQ(ok_->Checked(), id % 2 == 1);
  EXPECT_EQ(Logged("IVANOV params: ").back(), std::to_string(id));
  EXPECT_EQ(dat2_.rq, 5);
  // The picture: the focused grid's current row with its darkened focused
  // cell, an ordinary row, and the detail's current row without the focus.
  const std::int32_t row = master_->FCurr;
  const auto px = Pixels(master_, {{0, row}, {1, row}, {1, row == 1 ? 2 : 1}});
  ASSERT_EQ(px.size(), 3u);
  EXPECT_EQ(px[0], 0x666666u);
  EXPECT_EQ(px[1], 8421504u);
  EXPECT_EQ(px[2], 16777215u);
  EXPECT_EQ(Pixels(detail_, {{1, 2}}), std::vector<TColor>{16777215u});
}

TEST_F(DataForm, TheLikeEditFiltersTheMasterAfterTheQuietTime) {
  const std::size_t opens = Logged("IVANOV cursor: ").size();
  ASSERT_TRUE(like_->SetFocus());
  Application->ProcessMessages();
  Type(like_, "g2");
  EXPECT_EQ(Logged("IVANOV cursor: ").size(), opens);  // typing alone reopens nothing
  gNow += 600'000'000;
  TTimer::AdvanceTimers(100);
  Application->ProcessMessages();
  EXPECT_EQ(Logged("IVANOV cursor: ").back(), "select ID, NAME, PRICE, OK  from GOODS  where NAME like '%g2%' order by ID");
  EXPECT_EQ(dat_.rq, 11);
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 2);
  EXPECT_EQ(name_->Text(), "g2");
  EXPECT_EQ(Logged("IVANOV params: ").back(), "2");
  // Back to the master: the keys walk the filtered rows.
  ASSERT_TRUE(master_->SetFocus());
  Key(master_, VK_DOWN);
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 20);
  EXPECT_EQ(name_->Text(), "g20");
  EXPECT_EQ(dat2_.rq, 5);
}

TEST_F(DataForm, TheRecordEditorEditsTheMasterByKeys) {
  master_->FEvnMasked = 1 << evgUPDATE;
  std::vector<std::int32_t> seen;
  master_->FOnKeyb = [&](TWGrid&, std::int32_t& code) { seen.push_back(code); };
  Key(master_, VK_DOWN);
  // Inside the editor's modal loop: down to NAME, Enter opens its value,
  // the new text replaces it, Enter commits, then the menu's save.
  steps_->Post([&] {
    TRecEditor* e = OpenEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Caption(), "Запись таблицы GOODS"_w);
    ASSERT_TRUE(SimulateKey(e->GRID->Handle(), VK_DOWN));
    ASSERT_TRUE(SimulateKey(e->GRID->Handle(), VK_RETURN));
    ASSERT_NE(e->GRID->FCellEd, nullptr);
    TWinControl* ed = e->GRID->FCellEd->Control();
    EXPECT_EQ(e->GRID->FCellEd->GetText(), "g2");
    ASSERT_TRUE(SimulateKey(ed->Handle(), VK_END));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(SimulateKey(ed->Handle(), VK_BACK));
    for (std::uint16_t vk : {std::uint16_t('Z'), std::uint16_t('9')}) ASSERT_TRUE(SimulateKey(ed->Handle(), vk));
    ASSERT_TRUE(SimulateKey(ed->Handle(), VK_RETURN));
    EXPECT_EQ(e->Rows()[1].val, "z9");
    steps_->Post([e] { e->FSave->Click(); });
  });
  Key(master_, VK_SPACE);
  EXPECT_EQ(OpenEditor(), nullptr);
  ASSERT_FALSE(Statements().empty());
  EXPECT_EQ(Statements().back(), "update GOODS set NAME='z9' where ID=2");
  EXPECT_EQ(Statements().size(), 1u);
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 2);
  EXPECT_EQ(name_->Text(), "z9");
  EXPECT_NE(std::find(seen.begin(), seen.end(), 1000022), seen.end());
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(DataForm, ACellIsEditedInPlaceByClickAndKeys) {
  master_->GColumnName("NAME")->FEditor = true;
  auto click = [&](int col, int row) {
    const TRect rc = master_->CellRect(col, row);
    ASSERT_TRUE(SimulateClick(master_, rc.Left + 4, rc.Top + 3, rc.Left + 4, rc.Top + 3));
    Application->ProcessMessages();
  };
  click(1, 3);
  ASSERT_NE(master_->FCellEd, nullptr);
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 3);
  TWinControl* ed = master_->FCellEd->Control();
  EXPECT_EQ(master_->FCellEd->GetText(), "g3");
  // The editor lies over the cell: its white instead of the current row's grey.
  EXPECT_EQ(Pixels(master_, {{1, 3}})[0], 16777215u);
  Key(ed, VK_END);
  Key(ed, VK_BACK);
  Key(ed, VK_BACK);
  Type(ed, "q1");
  Key(ed, VK_DOWN);  // saves and moves down
  EXPECT_EQ(master_->FCellEd, nullptr);
  ASSERT_EQ(Statements().size(), 1u);
  EXPECT_EQ(Statements()[0], "update GOODS set NAME='q1' where ID=3");
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 4);
  EXPECT_EQ(name_->Text(), "g4");
  EXPECT_EQ(Pixels(master_, {{1, 4}})[0], 0x666666u);  // the focused cell of the current row
  // Typed, then a click elsewhere: nothing is saved.
  click(1, 4);
  ASSERT_NE(master_->FCellEd, nullptr);
  Type(master_->FCellEd->Control(), "zz");
  click(2, 5);
  EXPECT_EQ(master_->FCellEd, nullptr);
  EXPECT_EQ(Statements().size(), 1u);
  EXPECT_EQ(IdAt(master_->GetcoRecord()), 5);
  // Esc leaves the same way.
  click(1, 5);
  Type(master_->FCellEd->Control(), "zz");
  Key(master_->FCellEd->Control(), VK_ESCAPE);
  EXPECT_EQ(master_->FCellEd, nullptr);
  EXPECT_EQ(Statements().size(), 1u);
  master_->PosOnKey(3);
  EXPECT_EQ(name_->Text(), "q1");
}

}  // namespace
