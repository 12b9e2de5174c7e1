// The owner-drawn grid: its geometry, the cells it asks its owner to draw,
// the current cell under keys, clicks and the wheel, and the drags that size
// and move columns.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/testing/vcltest.h"

namespace {

class GridsTest : public VclTest {
 protected:
  // A grid of 4 columns of 50 and 8 rows of 20 at 10, 10 in a 300 x 200 window.
  TDrawGrid* Grid(TForm& form) {
    auto* g = OnForm<TDrawGrid>(form, 180, 100);
    g->SetColCount(4);
    g->SetRowCount(8);
    g->SetDefaultColWidth(50);
    g->SetDefaultRowHeight(20);
    return g;
  }
};

TEST_F(GridsTest, CellsLieBetweenTheLinesAndMouseToCellFindsThemBack) {
  TForm form(nullptr);
  TDrawGrid* g = Grid(form);
  // Frame 1, then cells of 50 (20) each followed by a line of 1.
  struct Case {
    int c, r;
    TRect want;
  } cases[] = {
      {0, 0, {1, 1, 51, 21}}, {1, 0, {52, 1, 102, 21}}, {1, 1, {52, 22, 102, 42}},
      {3, 4, {154, 85, 179, 99}},  // cut by the frame
      {1, 5, {}},                  // below the window
  };
  for (const Case& k : cases) {
    const TRect r = g->CellRect(k.c, k.r);
    EXPECT_EQ(std::tie(r.Left, r.Top, r.Right, r.Bottom), std::tie(k.want.Left, k.want.Top, k.want.Right, k.want.Bottom))
        << k.c << "," << k.r;
  }
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) {
      const TRect rect = g->CellRect(c, r);
      int mc, mr;
      g->MouseToCell(rect.Left, rect.Bottom - 1, mc, mr);
      EXPECT_EQ(std::make_pair(mc, mr), std::make_pair(c, r));
    }
  int mc, mr;
  g->MouseToCell(179, 50, mc, mr);  // on the frame
  EXPECT_EQ(mc, -1);
  EXPECT_EQ(g->VisibleRowCount(), 3);
  EXPECT_EQ(g->VisibleColCount(), 2);
  // Scrolling moves the others under the fixed row and column.
  g->SetLeftCol(2);
  g->SetTopRow(3);
  EXPECT_EQ(g->CellRect(2, 3).Left, 52);
  EXPECT_EQ(g->CellRect(2, 3).Top, 22);
  EXPECT_EQ(g->CellRect(1, 1).Right, 0);  // scrolled away
  g->SetOptions(goFixedHorzLine);  // no vertical lines: no room for them
  g->SetBorderStyle(bsNone);
  EXPECT_EQ(g->CellRect(2, 3).Left, 50);
}

TEST_F(GridsTest, OwnerDrawsEveryShownCellWithItsStateAndTheGridDrawsTheLines) {
  TForm form(nullptr);
  TDrawGrid* g = Grid(form);
  g->DefaultDrawing = false;
  g->SetOptions(g->Options() | goRowSelect);
  g->SetRow(2);
  // The owner shows rows of a long list around its own position.
  const int first = 1000000;
  std::vector<std::string> drawn;
  g->OnDrawCell = [&](TCustomGrid* grid, int c, int r, const TRect& rect, TGridDrawState s) {
    drawn.push_back(std::to_string(c) + ":" + std::to_string(r) + (s & gdFixed ? "F" : "") +
                    (s & gdSelected ? "S" : ""));
    TCanvas& cv = grid->Canvas();
    cv.Brush.Color = s & gdFixed ? clGray : s & gdSelected ? clNavy : clWhite;
    cv.FillRect(rect);
    cv.Font.SetColor(s & gdSelected ? clWhite : clBlack);
    cv.TextRect(rect, rect.Left + 2, rect.Top + 2, r ? std::to_string(first + r) : "№"_w);
  };
  const QImage img = Grab(form);
  EXPECT_EQ(drawn, (std::vector<std::string>{"0:0F", "1:0F", "2:0F", "3:0F", "0:1F", "1:1", "2:1", "3:1", "0:2F",
                                             "1:2S", "2:2S", "3:2S", "0:3F", "1:3", "2:3", "3:3", "0:4F", "1:4",
                                             "2:4", "3:4"}));
  const int ox = 10, oy = 10;  // the grid's place on the form
  EXPECT_EQ(img.pixel(ox + 60, oy + 60), qRgb(0, 0, 0x80));      // the chosen row
  EXPECT_EQ(img.pixel(ox + 20, oy + 10), qRgb(0x80, 0x80, 0x80));  // a fixed cell
  EXPECT_EQ(img.pixel(ox + 51, oy + 10), qRgb(0, 0, 0));         // a line among fixed cells
  EXPECT_EQ(img.pixel(ox + 102, oy + 30), qRgb(0xC0, 0xC0, 0xC0));  // among the others
  EXPECT_EQ(img.pixel(ox + 0, oy + 30), qRgb(0x64, 0x64, 0x64));  // the frame
}

TEST_F(GridsTest, KeysMoveTheCurrentCellUnlessSwallowedOrRefused) {
  TForm form(nullptr);
  TDrawGrid* g = Grid(form);
  std::vector<std::string> log;
  g->OnTopLeftChanged = [&](TCustomGrid* grid) { log.push_back("top " + std::to_string(grid->TopRow())); };
  g->OnClick = [&](TControl*) { log.push_back("click"); };
  bool refuse = false;
  g->OnSelectCell = [&](TCustomGrid*, int, int r, bool& can) { can = !(refuse && r == 2); };
  ASSERT_TRUE(g->SetFocus());
  struct Step {
    std::uint16_t vk;
    TShiftState shift;
    int col, row;
  } steps[] = {
      {VK_DOWN, 0, 1, 2},          {VK_RIGHT, 0, 2, 2},  {VK_NEXT, 0, 2, 5},  // a page of 3
      {VK_END, ssCtrl, 2, 7},      {VK_HOME, 0, 1, 7},   {VK_HOME, ssCtrl, 1, 1},
      {VK_UP, 0, 1, 1},  // at the top already
  };
  for (const Step& s : steps) {
    SimulateKey(g->Handle(), s.vk, s.shift);
    EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(s.col, s.row)) << s.vk;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"click", "click", "top 3", "click", "top 5", "click", "click", "top 1",
                                           "click"}));
  refuse = true;
  SimulateKey(g->Handle(), VK_DOWN);
  EXPECT_EQ(g->Row(), 1);
  g->OnKeyDown = [](TWinControl*, std::uint16_t& k, TShiftState) { k = 0; };
  refuse = false;
  SimulateKey(g->Handle(), VK_DOWN);
  EXPECT_EQ(g->Row(), 1);
}

TEST_F(GridsTest, ClicksWheelAndHeadDragsAreRoutedToTheOwner) {
  TForm form(nullptr);
  TDrawGrid* g = Grid(form);
  g->SetOptions(g->Options() | goColSizing | goColMoving);
  std::vector<std::string> log;
  g->OnClick = [&](TControl*) { log.push_back("click " + std::to_string(g->Col()) + ":" + std::to_string(g->Row())); };
  g->OnMouseDown = [&](TControl*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  g->OnColumnMoved = [&](TCustomGrid*, int from, int to) {
    log.push_back("moved " + std::to_string(from) + ">" + std::to_string(to));
  };
  SimulateClick(g, 120, 50, 120, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"click 2:2", "down 120,50"}));  // one click per press
  log.clear();
  // The line after column 1 in the head row, dragged 30 to the right.
  SimulateClick(g, 102, 10, 132, 10);
  EXPECT_EQ(g->ColWidths(1), 80);
  // Column 1's head dropped on column 2's.
  g->SetColWidths(2, 33);
  SimulateClick(g, 60, 10, g->CellRect(2, 0).Left + 5, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"down 102,10", "down 60,10", "moved 1>2"}));
  EXPECT_EQ(g->ColWidths(1), 33);
  EXPECT_EQ(g->ColWidths(2), 80);
  EXPECT_EQ(g->Col(), 1);  // the current column (2) kept its cells

  SimulateWheel(g, 60, 60, -120);
  EXPECT_EQ(g->Row(), 3);
  g->OnMouseWheelUp = [&](TControl*, TShiftState, int, int, bool& handled) { handled = true; };
  SimulateWheel(g, 60, 60, 120);
  EXPECT_EQ(g->Row(), 3);  // the owner took it
}

}  // namespace
