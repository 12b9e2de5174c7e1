// The grid's rows, companions, width sharing and anchors.
#include <gtest/gtest.h>

#include "testing/toolkit/data/gridtest.h"

namespace {

TEST_F(GridTest, RowsFollowTheHeightFontsGapsAndLines) {
  TWGrid* g = TWGrid::CreateX("GrdRows", form_, form_, "", "");
  g->FftlS.FStrHeight = 16;
  g->FfbgS.FStrHeight = 14;
  const TGridOptions lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
  struct Case {
    int height, gapV, rowsInHead;
    TGridOptions options;
    int rows, rowHeight, head;
    bool noRoom;
  } cases[] = {
      // (height - head - line - border) div (s + 2v + line)
      {200, 0, 1, lines, 12, 14, 16, false},         // (200 - 16 - 1 - 2) / 15
      {200, 2, 1, lines, 9, 18, 20, false},          // (200 - 20 - 3) / 19
      {200, 0, 2, lines, 11, 14, 32, false},         // a head of two lines
      {200, 0, 1, goFixedVertLine, 13, 14, 16, false},  // no lines: 184 / 14, no border
      {30, 0, 1, lines, 1, 14, 16, true},            // no room: one row anyway
  };
  for (const Case& k : cases) {
    g->SetOptions(k.options);
    g->FZazorV = k.gapV;
    g->FRowsInHead = k.rowsInHead;
    g->SetHeight(k.height);
    const bool noRoom = g->LayoutRows();
    EXPECT_EQ(g->RowCount() - 1, k.rows) << k.height << " " << k.gapV;
    EXPECT_EQ(g->RowHeights(1), k.rowHeight);
    EXPECT_EQ(g->RowHeights(0), k.head);
    EXPECT_EQ(noRoom, k.noRoom);
  }
  // FRHeight holds the laid-out rows: fixed line + head + rows + last line.
  g->SetOptions(lines);
  g->FZazorV = 0;
  g->FRowsInHead = 1;
  g->SetHeight(200);
  g->LayoutRows();
  EXPECT_EQ(g->FRHeight, 1 + 16 + 12 * 15 + 1);
}

TEST_F(GridTest, RowsPerWindowFitsTheWindowClientHeight) {
  TWGrid* g = TWGrid::CreateX("GrdWin", form_, form_, "", "");
  g->FfbgS.FStrHeight = 14;
  g->FRowsPerWindow = 7;
  g->ApplyDataProps();
  // MeasureFont measured anew: compute from what the grid now holds.
  const int s = g->FfbgS.FStrHeight;
  EXPECT_EQ(form_->ClientHeight(), 7 * (s + 0 + 1) + 1 + 2 + form_->HeightStatBars());
  EXPECT_TRUE(g->FDataPropsDef);
  EXPECT_EQ(g->FZfbgS, 10);
}

TEST_F(GridTest, CompanionsStandRoundTheGrid) {
  TWGrid* g = TWGrid::CreateX("GrdParts", form_, form_, "Caption", "");
  EXPECT_EQ(g->Lab()->Name(), "GrdParts_FLab");
  EXPECT_EQ(g->Left(), g->Lab()->Canvas().TextWidth("Caption"));
  const int labLeft = g->Lab()->Left(), labTop = g->Lab()->Top();
  g->SetBounds(g->Left() + 20, g->Top() + 15, 300, 200);
  EXPECT_EQ(g->Lab()->Left(), labLeft + 20);
  EXPECT_EQ(g->Lab()->Top(), labTop + 15);
  const TWScrollBar* v = g->Scv();
  EXPECT_EQ(v->Left(), g->Left() + 300);
  EXPECT_EQ(v->Top(), g->Top() + 1);
  EXPECT_EQ(v->Height(), 198);
  EXPECT_FALSE(g->Sch()->Visible());
  const TGridBevel* r = g->Ram();
  EXPECT_EQ(r->Left(), g->Left() - 1);
  EXPECT_EQ(r->Top(), g->Top() - 1);
  EXPECT_EQ(r->Width(), 300 + v->Width() + 4);
  EXPECT_EQ(r->Height(), 202);
  // The frame is the grid's, not a control of the window's lists.
  for (IWProtocol* c : form_->LCtr()) EXPECT_NE(c, static_cast<const IWProtocol*>(r));
  g->SetVisibleW(false);
  EXPECT_FALSE(g->Lab()->Visible());
  EXPECT_FALSE(g->Ram()->Visible());
  EXPECT_FALSE(g->Scv()->Visible());
}

TEST_F(GridTest, VariableColumnsShareAWidthChange) {
  TWGrid* g = TWGrid::CreateX("GrdShare", form_, form_, "", "");
  g->SetBounds(0, 30, 200, 200);
  TColumn* a = g->GColumnName("A");
  TColumn* b = g->GColumnName("B");
  for (TColumn* c : {a, b}) {
    c->FVisible = true;
    c->FVariableWidth = true;
  }
  a->SWidth(100);
  b->SWidth(50);
  a->FOrder = 1;
  b->FOrder = 2;
  g->RestCols();
  g->FWidthResize = 200;
  g->SetWidth(231);
  // 31 * 100 / 150 = 20, 31 * 50 / 150 = 10, and the pixel left goes round.
  EXPECT_EQ(a->FWidth + b->FWidth, 181);
  EXPECT_TRUE((a->FWidth == 121 && b->FWidth == 60) || (a->FWidth == 120 && b->FWidth == 61));
  const bool toA = a->FWidth == 121;
  EXPECT_EQ(g->ColWidths(0), a->FWidth);
  g->SetWidth(262);  // the next odd pixel goes to the other column
  EXPECT_EQ(a->FWidth + b->FWidth, 212);
  EXPECT_EQ(toA ? b->FWidth : a->FWidth, toA ? 71 : 141);
  // Shrinking far: no column below 3 pixels, and the grid keeps room for them:
  // it stays 50 pixels wider than its columns, as it was.
  g->SetWidth(20);
  EXPECT_EQ(a->FWidth, 3);
  EXPECT_EQ(b->FWidth, 3);
  EXPECT_EQ(g->Width(), 6 + 262 - 212);
}

TEST_F(GridTest, WhatANarrowColumnCannotGiveTheWiderOnesGive) {
  struct Case {
    std::vector<std::int32_t> widths;
    int from, to;
    std::vector<std::int32_t> want;
    int width;  // the grid's width afterwards
  };
  const Case cases[] = {
      // 4 would go to 2: its missing pixel comes from the 100.
      {{100, 4}, 200, 140, {41, 3}, 140},
      // The last would go to 2: the first of the wide ones gives that pixel,
      // and the two odd pixels come round-robin from the wide ones too.
      {{100, 5, 60, 4}, 300, 200, {39, 3, 24, 3}, 200},
      // Nothing wider than the minimum is left: the grid keeps the room.
      {{10, 5}, 100, 80, {3, 3}, 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from - c.to);
    TWGrid* g = TWGrid::CreateX("GrdShort", form_, form_, "", "");
    g->SetBounds(0, 30, c.from, 200);
    std::vector<TColumn*> cols;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      TColumn* col = g->GColumnName(std::string(1, static_cast<char>('A' + i)));
      col->FVisible = col->FVariableWidth = true;
      col->SWidth(c.widths[i]);
      col->FOrder = static_cast<std::int32_t>(i) + 1;
      cols.push_back(col);
    }
    g->RestCols();
    g->FWidthResize = c.from;
    g->SetWidth(c.to);
    std::vector<std::int32_t> got;
    for (TColumn* col : cols) got.push_back(col->FWidth);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(g->Width(), c.width);
    delete g;
  }
}

TEST_F(GridTest, AResizeKeepsTheCurrentRecordInView) {
  Table(100);
  TWGrid* g = Grid(10);
  g->GoEdge(false);
  ASSERT_EQ(IdOf(g->GetcoRecord()), 100);
  g->MoveRowsTimes(-1, frcuARD, 12);  // record 88, up in a frame of 10
  std::int32_t row = g->FCurr;
  for (std::int32_t rows : {20, 4, 1, 10}) {
    SCOPED_TRACE(rows);
    g->SetHeight(HeightFor(*g, rows));
    Paint(*g);
    EXPECT_EQ(IdOf(g->GetcoRecord()), 88);
    row = std::min(row, rows);  // a row lost to a shorter grid stays lost
    EXPECT_EQ(g->FCurr, row);
  }
}

TEST_F(GridTest, AnchorGoesWhileTheParentHasNoRoomAndComesBack) {
  form_->Show();
  TWGrid* g = TWGrid::CreateX("GrdAnch", form_, form_, "", "");
  g->SetBounds(10, 30, 300, 300);
  g->SetAnchorsW(akLeft | akTop | akBottom);
  EXPECT_EQ(g->FDHeight, form_->ClientHeight() - 330);
  g->SetHeight(5);  // no room for a row
  EXPECT_TRUE(g->FAkBottom);
  EXPECT_FALSE(g->Anchors() & akBottom);
  EXPECT_EQ(g->Height(), g->FRHeight);
  form_->SetClientHeight(500);
  g->Perform(WM_WRESIZED, 0, 0);
  EXPECT_FALSE(g->FAkBottom);
  EXPECT_TRUE(g->Anchors() & akBottom);
  EXPECT_EQ(g->Height(), 500 - 30 - g->FDHeight);
}

}  // namespace
