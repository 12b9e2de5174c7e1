// The grid's tips and hints, driven by injected mouse moves.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "platform/vcl/hintwin.h"
#include "testing/testpng.h"
#include "testing/toolkit/data/gridtest.h"

namespace {

class GridTip : public GridTest {
 protected:
  // A shown grid over ten records whose NAME column is too narrow for its texts.
  TWGrid* Shown() {
    Table(10);
    TWGrid* g = Grid(4);
    for (std::int32_t i = 0; i < g->Clq(); ++i) g->SetColWidths(i, 80);
    g->SetColWidths(1, 8);
    form_->Show();
    Application->ProcessMessages();
    return g;
  }
  static void Over(TWGrid& g, int c, int r) {
    const TRect rc = g.CellRect(c, r);
    g.MouseMove(0, rc.Left + 2, rc.Top + 2);
  }
  static bool TipShown(TWGrid& g) { return g.TipWindow() && g.TipWindow()->Visible(); }
};

TEST_F(GridTip, CutTextShowsOverItsCellOnlyWhileItDoesNotFit) {
  TWGrid* g = Shown();
  Over(*g, 1, 2);
  ASSERT_TRUE(TipShown(*g));
  THintWindow& tip = *g->TipWindow();
  EXPECT_EQ(tip.Text(), "g2");
  // Over the cell's text: the gaps less 3, in screen coordinates.
  const TRect rc = g->CellRect(1, 2);
  const TColumn& name = *g->Slot(1).cld;
  int x = rc.Left + name.FZazorH - 3, y = rc.Top + name.FZazorV - 3;
  g->ClientToScreen(x, y);
  EXPECT_EQ(tip.Left(), x);
  EXPECT_EQ(tip.Top(), y);
  EXPECT_GT(tip.Width(), g->Canvas().TextWidth("g2"));
  EXPECT_EQ(tip.Color(), 14745599u);
  EXPECT_EQ(tip.Font().Color(), g->Slot(1).fbg.Color);  // an ordinary row's font
  Application->ProcessMessages();
  const std::string png = P("tip.png");
  ASSERT_TRUE(GrabToPng(tip.Handle(), png));
  const std::vector<TColor> px = testpng::PngPixels(png, {{tip.Width() - 2, tip.Height() - 2}, {0, 0}});
  ASSERT_EQ(px.size(), 2u);
  EXPECT_EQ(px[0], 14745599u);
  EXPECT_EQ(px[1], 0u);  // the frame
  // A text that fits shows no tip; the head and leaving the grid hide it.
  const struct {
    int c, r;
    bool shown;
  } steps[] = {{1, 3, true}, {0, 3, false}, {1, 1, true}, {1, 0, false}, {1, 4, true}};
  for (const auto& s : steps) {
    Over(*g, s.c, s.r);
    EXPECT_EQ(TipShown(*g), s.shown) << s.c << ":" << s.r;
  }
  g->MouseLeave();
  EXPECT_FALSE(TipShown(*g));
  EXPECT_EQ(g->FCurrMR, -1);
}

TEST_F(GridTip, AnImageBeforeTheTextCountsAndTheTipCoversTheMovedText) {
  TWGrid* g = Shown();
  Over(*g, 0, 2);
  EXPECT_FALSE(TipShown(*g)) << "the first column's text fits";
  // The window's hook draws a 76-pixel image before the text of every cell.
  g->FPaintCell = [](TCanvas&, TRect& r, const void*, const FIPRA*, int&, int&) { r.Left += 76; };
  Over(*g, 0, 3);
  ASSERT_TRUE(TipShown(*g));
  const TRect rc = g->CellRect(0, 3);
  int x = rc.Left + 76 + g->Slot(0).cld->FZazorH - 3, y = rc.Top + g->Slot(0).cld->FZazorV - 3;
  g->ClientToScreen(x, y);
  EXPECT_EQ(g->TipWindow()->Left(), x);
  EXPECT_EQ(g->TipWindow()->Top(), y);
}

TEST_F(GridTip, TipOnTheCurrentRowTakesItsFontAndFollowsMoves) {
  TWGrid* g = Shown();
  ASSERT_TRUE(g->SetFocus());
  Application->ProcessMessages();
  Over(*g, 1, 1);  // the current row
  ASSERT_TRUE(TipShown(*g));
  EXPECT_EQ(g->TipWindow()->Font().Color(), g->Slot(1).fsl.Color);
  Application->ProcessMessages();
  EXPECT_TRUE(g->Focused());  // the tip takes no focus
  // A page down moves other records under the resting mouse: the tip shows the new one.
  g->DoKeyCommand(1242);
  ASSERT_TRUE(TipShown(*g));
  const std::int32_t id = IdOf(DataFrameUbn(dat_, 1));
  EXPECT_GT(id, 1);
  EXPECT_EQ(g->TipWindow()->Text(), "g" + std::to_string(id));
}

TEST_F(GridTip, HeadShowsColumnHintsOnceAfterTheSwitch) {
  TWGrid* g = Shown();
  g->Slot(0).cld->FHint = "Код"_w;
  g->Slot(2).cld->FHint = "Цена"_w;
  ASSERT_TRUE(g->ShowHint());
  // Showing a new hint switches the shown one off first; the next event shows it,
  // later events on the same head leave it.
  const struct {
    int c;
    bool show;
    std::string hint;
  } steps[] = {{0, false, ""}, {0, true, "Код"_w}, {0, true, "Код"_w}, {0, true, "Код"_w},
               {2, false, "Код"_w}, {2, true, "Цена"_w}};
  for (const auto& s : steps) {
    Over(*g, s.c, 0);
    EXPECT_EQ(g->ShowHint(), s.show) << s.c;
    if (s.show) {
      EXPECT_EQ(g->Hint(), s.hint) << s.c;
    }
  }
}

TEST_F(GridTip, WindowHooksGiveCellHintsAndTheApplicationTip) {
  TWGrid* g = Shown();
  std::vector<std::string> fields;
  g->FHintCell = [&](TWGrid&, std::string_view field, const void* rec, const void* krec, std::string& hint) {
    fields.emplace_back(field);
    ASSERT_NE(krec, nullptr);
    if (IdOf(rec) % 2 == 0) hint = "even " + std::to_string(IdOf(rec));
  };
  auto* app = new THintWindow(form_);
  g->FApplHint = app;
  int data = 7;
  TRect given{};
  g->FAHintCell = [&](TWGrid&, std::string_view field, TRect& r, std::string& text, void*& d) {
    given = r;
    if (field == "NAME") {
      text = "app";
      d = &data;
    }
  };
  g->SetShowHint(false);
  Over(*g, 0, 2);
  EXPECT_TRUE(g->ShowHint());
  EXPECT_EQ(g->Hint(), "even 2");
  EXPECT_FALSE(app->Visible());
  Over(*g, 1, 3);  // an odd record: no hint
  EXPECT_FALSE(g->ShowHint());
  ASSERT_TRUE(app->Visible());
  EXPECT_EQ(app->Text(), "app");
  EXPECT_EQ(app->HintData, &data);
  // Below the cell.
  const TRect rc = g->CellRect(1, 3);
  int x = rc.Left, y = rc.Bottom;
  g->ClientToScreen(x, y);
  EXPECT_EQ(app->Left(), x);
  EXPECT_EQ(app->Top(), y);
  EXPECT_EQ(given.Top, y);
  EXPECT_EQ(fields, (std::vector<std::string>{"ID", "NAME"}));
  g->MouseLeave();
  EXPECT_FALSE(app->Visible());
}

}  // namespace
