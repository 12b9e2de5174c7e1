// The grid's record frame, refreshes and moves over a local block table.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "toolkit/core/wstatusbar.h"
#include "testing/localdata/testenv.h"
#include "testing/toolkit/data/gridtest.h"
#include "toolkit/data/wedit.h"

namespace {

TEST_F(GridTest, ClampKeepsTheCurrentRowInsideTheFrame) {
  Table(30);
  TWGrid* g = Grid(10);
  struct Case {
    std::int32_t c, q, dfu, want;
  } cases[] = {
      {5, 3, 0, 3},   // fewer records than the row: the last one
      {5, 0, 0, 1},   // none: row 1
      {0, 4, 0, 1},   // no row yet in a filled frame
      {4, 10, 2, 6},  // the row moved with the fill
      {2, 10, -5, 1}, // moved out at the top
      {1, 0, -3, 1},  // c > q case beats the shift
      {-2, 0, 0, -2}, // empty frame and no row: left alone
  };
  for (const Case& k : cases) {
    g->FCurr = k.c;
    g->FQfp = k.q;
    g->FQmv = k.dfu;
    g->Clamp();
    EXPECT_EQ(g->FCurr, k.want) << k.c << " " << k.q << " " << k.dfu;
    EXPECT_EQ(g->FcoRecord == nullptr, k.q == 0);
  }
}

TEST_F(GridTest, FrameHoldsTheVisibleRowsAndFillsAtThePainting) {
  Table(30);
  TWGrid* g = TWGrid::CreateX("GrdGoods", form_, form_, "Goods", "");
  g->FColumnsFromSrc = true;
  g->SetBounds(10, 30, 400, HeightFor(*g, 10));
  EXPECT_EQ(g->RowCount(), 11);
  g->FSrcO = true;
  g->SetSource(&dat_);
  ASSERT_NE(dat_.jes->CuFrameNoNyr, nullptr);
  EXPECT_EQ(dat_.jes->CuFrameNoNyr->qal, 10);
  EXPECT_EQ(g->FDqnRegEx, 1);
  Paint(*g);
  EXPECT_EQ(g->FDqnRegEx, 0);
  EXPECT_EQ(g->FQfp, 10);
  EXPECT_EQ(IdOf(g->GetcoRecord()), 1);
  EXPECT_FALSE(g->GetEmpty());
  // Columns from the source, in field order.
  ASSERT_EQ(g->Clq(), 3);
  EXPECT_EQ(g->Slot(2).cld->FName, "PRICE");
}

TEST_F(GridTest, RefreshesSwitchedOffAreDoneOnceWhenSwitchedOn) {
  Table(30);
  TWGrid* g = Grid(10);
  ReadingLink link;
  g->AddEppLink(&link);
  int changes = 0;
  g->FOnKeyb = [&](TWGrid&, std::int32_t& code) { changes += code == kEvRecordChanged; };
  g->DisRegEx(true);
  g->RegenSelfEx();
  g->RegenSelf();
  EXPECT_EQ(g->FDqnRegEx, 2);
  EXPECT_EQ(changes, 0);
  g->DisRegEx(false);
  EXPECT_EQ(changes, 1);
  const std::vector<std::string> want = {
      "отключены обновления [GrdGoods]"_w,
      "  RegenSelfEx-1 call FillFrameNyr [GrdGoods] FCurr=1 обновления отключены !"_w,
      "  RegenSelf [GrdGoods] FCurr=1 обновления отключены !"_w,
      "включены обновления [GrdGoods], было пропушено событий 2"_w,
      "  RegenSelfEx-1 call FillFrameNyr [GrdGoods] FCurr=1"};
  EXPECT_EQ(GridProtLines(), want);
  // A painting in between refills and forgets the count: switching on does nothing more.
  g->DisRegEx(true);
  g->RegenSelfEx();
  g->FDqnRegEx = 1;  // as a frame start leaves it
  Paint(*g);
  g->DisRegEx(false);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(link.lastId, 1);
}

TEST_F(GridTest, AnOpenEditorBlocksTheRefresh) {
  Table(30);
  TWGrid* g = Grid(10);
  g->FCurr = 4;
  g->Clamp();
  std::int32_t* first = static_cast<std::int32_t*>(DataFrameUbn(dat_, 1));
  AddBlk(dat_, GoodsRec(31).data());
  OutRecBlk(1, dat_, GoodsRec(100).data());
  g->Fedf = true;
  g->RegenSelfEx();
  EXPECT_EQ(*first, 1);  // the frame as it was
  ASSERT_FALSE(GridProtLines().empty());
  EXPECT_EQ(GridProtLines().back(),
            "  RegenSelfEx-1 call FillFrameNyr [GrdGoods] FCurr=4 редактор запрещает перегенерацию !"_w);
  g->Fedf = false;
  g->RegenSelfEx();
  EXPECT_EQ(IdOf(DataFrameUbn(dat_, 1)), 100);
  EXPECT_EQ(g->FCurr, 4);
  EXPECT_EQ(IdOf(g->GetcoRecord()), 4);
}

TEST_F(GridTest, UnbindingEmptiesTheGridWithoutClosing) {
  Table(30);
  TWGrid* g = Grid(10);
  ReadingLink link;
  g->AddEppLink(&link);
  g->FCurr = 3;
  g->SetSource(nullptr);
  EXPECT_TRUE(g->GetEmpty());
  EXPECT_EQ(g->FCurr, 1);
  EXPECT_EQ(g->GetcoRecord(), nullptr);
  EXPECT_EQ(link.rec_, nullptr);
  EXPECT_EQ(g->Clq(), 0);  // the columns made from the source went with it
  EXPECT_NE(dat_.jes, nullptr);
  Paint(*g);  // paints "(without Source)" cells, reads nothing
}

TEST_F(GridTest, ShowPositionsOnTheInputKeyOnlyWhenPositive) {
  Table(100);
  for (std::int64_t key : {0, -5, 57}) {
    TWGrid* g = Grid(10);
    g->InputKey(key);
    g->Perform(WM_WREGEN, 0, 0);
    EXPECT_EQ(IdOf(g->GetcoRecord()), key > 0 ? key : 1) << key;
    delete g;
  }
}

TEST_F(GridTest, ShowingTheWindowRefreshesTheCounters) {
  Table(3);
  TWGrid* g = Grid(10);
  auto* bar = TWStatusBar::CreateX("SB", form_, form_);
  bar->AddPanel()->SetName("COUNT");
  g->SetCounterPanel("COUNT");
  auto* edit = TWEdit::CreateX("EDCOUNT", form_, form_, "", "");
  g->SetCounterEdit(edit);
  // Records that came while the window was hidden.
  for (std::int32_t i = 4; i <= 7; ++i) ASSERT_TRUE(AddBlk(dat_, GoodsRec(i).data()));
  g->Perform(WM_WREGEN, 0, 0);
  EXPECT_EQ(form_->FindStatPanel("COUNT")->Text(), "7");
  EXPECT_EQ(edit->Text(), "7");
}

TEST_F(GridTest, MovingDownStopsAtTheLastRecord) {
  Table(5);
  TWGrid* g = Grid(10);  // a frame not full
  g->FCurr = 5;
  g->MoveRows(1, frcuARU);
  EXPECT_EQ(g->FCurr, 5);
  for (std::int32_t i = 6; i <= 30; ++i) AddBlk(dat_, GoodsRec(i).data());
  TWGrid* full = Grid(10);
  full->FCurr = 10;
  full->MoveRows(1, frcuARU);
  EXPECT_EQ(full->FCurr, 10);
  EXPECT_EQ(HeadFrameUbn(dat_)->ron, 2);
  EXPECT_EQ(IdOf(DataFrameUbn(dat_, full->FCurr)), 11);
  full->MoveRowsTimes(-1, frcuARD, 12);
  EXPECT_EQ(full->FCurr, 1);
  EXPECT_EQ(HeadFrameUbn(dat_)->ron, 1);
  full->GoEdge(false);
  EXPECT_EQ(IdOf(full->GetcoRecord()), 30);
}

TEST_F(GridTest, RecordNumberPlacesTheFrame) {
  Table(100);
  TWGrid* g = Grid(10);
  struct Case {
    std::int32_t n, ron, curr;
  } cases[] = {{3, 1, 3}, {40, 36, 5}, {100, 96, 5}, {500, 96, 5}, {-7, 1, 1}};
  for (const Case& k : cases) {
    g->SetRecNumNoNyr(k.n);
    EXPECT_EQ(HeadFrameUbn(dat_)->ron, k.ron) << k.n;
    EXPECT_EQ(g->FCurr, k.curr) << k.n;
    g->SyncRecNum();
    EXPECT_EQ(g->FRecNumNoNyr, std::clamp(k.n, 1, 100));
  }
}

TEST_F(GridTest, MovingARecordExchangesItWithItsNeighbour) {
  Table(20);
  TWGrid* g = Grid(10);
  std::vector<std::int32_t> events;
  g->FOnKeyb = [&](TWGrid&, std::int32_t& code) {
    if (code != kEvFrameRead) events.push_back(code);
  };
  g->FCurr = 1;
  g->MoveRecord(-1);  // the first goes nowhere
  EXPECT_TRUE(events.empty());
  g->SetRecNumNoNyr(20);
  g->MoveRecord(1);  // nor the last
  EXPECT_TRUE(events.empty());
  g->SetRecNumNoNyr(7);
  g->MoveRecord(1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), kEvRecordMoved);
  std::uint8_t rec[23];
  ASSERT_TRUE(InpRecBlk(8, dat_, rec));
  EXPECT_EQ(IdOf(rec), 7);
  ASSERT_TRUE(InpRecBlk(7, dat_, rec));
  EXPECT_EQ(IdOf(rec), 8);
  EXPECT_EQ(IdOf(g->GetcoRecord()), 7);  // the moved record stays current
}

TEST_F(GridTest, LinkedControlsNeverKeepAnAddressOfAnOldFrame) {
  Table(200);
  TWGrid* g = Grid(10);
  ReadingLink link;
  g->AddEppLink(&link);
  g->FCurr = 3;
  g->DoKeyCommand(kEvRecordChanged);
  EXPECT_EQ(link.lastId, 3);
  for (int h = 60; h < 400; h += 23) {
    g->SetHeight(h);  // a new frame each time
    EXPECT_EQ(link.rec_, nullptr);
    Paint(*g);
    ASSERT_NE(link.rec_, nullptr) << h;
    EXPECT_GE(link.lastId, 1);
    g->MoveRows(1, frcuARU);
    g->DoKeyCommand(kEvRecordChanged);
  }
}

// Blocks of 2 KiB hold 89 records, so the 90th comes from the table's spill
// file. When that read fails, a move to the end and a refresh of the last page
// warn as a frame that cannot move does, instead of showing the rows before it
// as the end of the table.
TEST_F(GridTest, ARecordThatCannotBeReadWarnsAsAFrameThatCannotMove) {
  ASSERT_TRUE(OpenFisaBlk("", &fisa_, dat_, 0, 2));
  for (std::int32_t i = 1; i <= 90; ++i) ASSERT_TRUE(AddBlk(dat_, GoodsRec(i).data()));
  TWGrid* g = Grid(10);
  SetRetryClock(std::make_shared<CountingClock>());
  const struct {
    const char* what;
    void (*act)(TWGrid&);
  } cases[] = {
      {"a move to the end", [](TWGrid& grid) { grid.GoEdge(false); }},
      {"a refresh of the last page", [](TWGrid& grid) { grid.RegenSelf(); }},
  };
  std::size_t boxes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(AtBlk(1, dat_), nullptr);  // the first block in the buffer
    SetFileFault([](FileOp op) { return op == FileOp::Read ? 5u : 0u; });
    c.act(*g);
    SetFileFault(nullptr);
    ASSERT_EQ(boxes_->Boxes().size(), ++boxes);
    EXPECT_EQ(boxes_->Boxes().back().text, "Ошибка смещения окна с кодом 526"_w + "          \r\n");
  }
  SetRetryClock(nullptr);
}

}  // namespace
