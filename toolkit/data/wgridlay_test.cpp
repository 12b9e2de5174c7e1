// The grid's rows, companions, width sharing and anchors.
#include <gtest/gtest.h>

#include "toolkit/data/gridtest.h"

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
  // Shrinking far: no column below 3 pixels, and the grid keeps room for them.
  g->SetWidth(20);
  EXPECT_EQ(a->FWidth, 3);
  EXPECT_EQ(b->FWidth, 3);
  EXPECT_EQ(g->Width(), 20 + (3 - (141 - 160)) + (3 - (71 - 81)));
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
