// The splitter and the panels' fold tabs: minimum sizes through real drags,
// scaling of place and minimum sizes, panels found by position or name with
// the log line, the tabs' places, arrows, timer and outline, and folding a
// panel away and back with the splitter put back beside it.
#include "toolkit/core/wsplitter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/foundation/testdir.h"
#include "testing/testpng.h"
#include "toolkit/core/wfold.h"

namespace {

// Gives each test a form with a 1000 by 300 client area, a scratch working directory and timers
// that move only by hand. Build lays out pane, splitter and rest inside a holder, and DragTo moves
// the splitter with simulated mouse input, so the tests exercise alignment and the resize check
// together.
class WSplitterTest : public ScratchTest {
 protected:
  // The platform plugin has to be chosen before SetUp creates the application.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    cwd_ = std::filesystem::current_path();
    // FindPanels logs to the bare name SPanels.txt, so the working directory is moved to keep the
    // log inside the scratch directory, where the tests read it.
    std::filesystem::current_path(P(""));
    // With manual timers a fold tab times out only through AdvanceTimers, so the checks do not
    // depend on the machine's speed.
    TTimer::UseManualTimers(true);
    new TApplication();
    form_ = new TWForm(nullptr);
    form_->SetClientWidth(1000);
    form_->SetClientHeight(300);
  }
  // The form goes before the application it lives under. The screen size, timer mode and working
  // directory are process-wide and are put back for the next test.
  void TearDown() override {
    delete form_;
    Screen->SetSizeForTest(0, 0);
    delete Application;
    TTimer::UseManualTimers(false);
    std::filesystem::current_path(cwd_);
    ScratchTest::TearDown();
  }

  // A holder of width w with a pane aligned al of size `size`, the splitter
  // beside it and a client pane; the form shown.
  void Build(int w, TAlign al, int size, const char* paneName = "Pane", const char* restName = "Rest") {
    // The form owns all the controls, but the holder is the parent of the panes and the splitter,
    // so FindPanels searches the holder's children.
    holder_ = TWPanel::CreateX("Holder", form_, form_);
    holder_->SetBounds(0, 0, w, 300);
    pane_ = TWPanel::CreateX(paneName, form_, holder_);
    pane_->SetAlign(al);
    if (al == alLeft || al == alRight) pane_->SetWidth(size);
    else pane_->SetHeight(size);
    split_ = TWSplitter::CreateX("Split", form_, holder_);
    split_->SetAlign(al);
    // Placed past the pane, so that the alignment keeps it beside the pane.
    if (al == alLeft) split_->SetLeft(size + 1);
    if (al == alTop) split_->SetTop(size + 1);
    rest_ = TWPanel::CreateX(restName, form_, holder_);
    rest_->SetAlign(alClient);
    form_->ShowRaw();
  }
  int PaneSize() const { return split_->Align() == alLeft || split_->Align() == alRight ? pane_->Width() : pane_->Height(); }
  // Drags the splitter so that the pane would get the size `to`.
  void DragTo(int to) {
    int d = to - PaneSize();
    // A pane aligned right or bottom grows as the splitter moves left or up, so the distance
    // changes sign: from 400 to 250 at alRight is a move of +150.
    if (split_->Align() == alRight || split_->Align() == alBottom) d = -d;
    const bool across = split_->Align() == alLeft || split_->Align() == alRight;
    ASSERT_TRUE(SimulateClick(split_, 1, 1, 1 + (across ? d : 0), 1 + (across ? 0 : d)));
  }

  std::filesystem::path cwd_;
  TWForm* form_ = nullptr;
  TWPanel *holder_ = nullptr, *pane_ = nullptr, *rest_ = nullptr;
  TWSplitter* split_ = nullptr;
};

TEST_F(WSplitterTest, MinimumSizesRefuseMovesAndTheLastAllowedPlaceStays) {
  // The holder is 1000 wide. At alLeft with minimums 200 and 300, size 150 is too small and 750
  // leaves only 250, while 200 and 700 lie exactly on the limits and pass. The alTop cases count
  // against the height of 300, and a minimum of 0 or -5 sets no limit.
  struct Case {
    TAlign al;
    int left, right, start, to;
    bool allowed;
  } cases[] = {
      {alLeft, 200, 300, 400, 150, false}, {alLeft, 200, 300, 400, 750, false},
      {alLeft, 200, 300, 400, 200, true},  {alLeft, 200, 300, 400, 700, true},
      {alRight, 200, 300, 400, 250, false}, {alRight, 200, 300, 400, 850, false},
      {alRight, 200, 300, 400, 300, true},  {alRight, 200, 300, 400, 800, true},
      {alTop, 100, 0, 150, 60, false},      {alTop, 100, 0, 150, 100, true},
      {alTop, 100, 0, 150, 260, true},      {alLeft, 0, -5, 400, 40, true},
  };
  for (const Case& c : cases) {
    Build(1000, c.al, c.start);
    EXPECT_FALSE(split_->AutoSnap);
    EXPECT_EQ(split_->ResizeStyle, rsUpdate);
    split_->FLeftMinSize = c.left;
    split_->FRightMinSize = c.right;
    DragTo(c.to);
    // A refused drag must leave the starting size, not the nearest allowed one that CanResize puts
    // into newSize.
    EXPECT_EQ(PaneSize(), c.allowed ? c.to : c.start) << int(c.al) << " to " << c.to;
    // The splitter stays beside the pane.
    if (c.al == alLeft) {
      EXPECT_EQ(split_->Left(), pane_->Width());
    } else if (c.al == alRight) {
      EXPECT_EQ(split_->Left() + split_->Width(), pane_->Left());
    }
    // Deleting the holder also frees its child controls, so the next case can use the same names
    // on the same form.
    delete holder_;
  }
}

TEST_F(WSplitterTest, ScalesItsPlaceFromDesignAndItsMinimumSizesFromNow) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  auto* left = TWPanel::CreateX("Left", form_, form_);
  // Numbers are little-endian: 0xA4, 2, 0, 0 is 0x02A4, or 676. The length passed to LoadProps
  // leaves out the closing 0xFF.
  const std::uint8_t pl[] = {13, 3, 6, 0xA4, 2, 0, 0, 0xFF};  // alLeft, Width 676
  left->LoadProps(pl, sizeof pl - 1);
  auto* s = TWSplitter::CreateX("Split", form_, form_);
  EXPECT_EQ(s->PopupMenu(), nullptr);
  EXPECT_EQ(s->Top(), 0);
  // Left 676, Top 0, alLeft, rsUpdate, Techno, LeftMinSize 200.
  const std::uint8_t ps[] = {4, 0xA4, 2, 0, 0, 5, 0, 0, 0, 0, 11, 3, 18, 2, 22, 1, 23, 200, 0, 0, 0, 0xFF};
  s->LoadProps(ps, sizeof ps - 1);
  EXPECT_EQ(s->FZLeft, 676);
  // The width factor is 1280 / 1920, or 2/3: 676 gives 450 and 200 gives 133, fractions dropped.
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  EXPECT_EQ(s->Left(), 450);
  EXPECT_EQ(s->Top(), 0);
  EXPECT_EQ(s->FLeftMinSize, 133);
  // The factor is now 5/6. Left starts again from the design value 676 and gives 563, while the
  // minimum size goes on from 133 and gives 110.
  Screen->SetSizeForTest(1600, 1024);
  form_->MashtForm(mshDisp);
  EXPECT_EQ(s->Left(), 563);
  EXPECT_EQ(s->FLeftMinSize, 110);
}

TEST_F(WSplitterTest, PanelsFoundByPositionAreLoggedAndWrittenBack) {
  Build(700, alLeft, 200, "PanelA", "PanelB");
  TWPanel* later = TWPanel::CreateX("PanelC", form_, holder_);
  later->SetBounds(650, 0, 40, 40);  // also right of the splitter, later in control order
  // Fixing the settings first makes this state the base, so the text below holds just the hide
  // side and the two names found afterwards.
  split_->FixSettings();
  split_->FHideSide = shsLeft;
  split_->MouseMove(0, 1, 100);
  EXPECT_EQ(split_->LeftPanel(), pane_);
  EXPECT_EQ(split_->RightPanel(), later);
  const std::string log = Slurp(P("SPanels.txt"));
  EXPECT_NE(log.find("FLeftPanelName=[PanelA], FRightPanelName=[PanelC]"), std::string::npos) << log;
  // Both panels are known by now, so FindPanels returns at once and the log must not grow.
  split_->MouseMove(0, 1, 120);  // found once, logged once
  EXPECT_EQ(Slurp(P("SPanels.txt")), log);
  split_->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ Split<TWSplitter>;\r\n"
            "  HideSide=shsLeft;\r\n"
            "  LeftPanelName=\"PanelA\";\r\n"
            "  RightPanelName=\"PanelC\";\r\n"
            "  \\;\r\n");

  // By name the case counts.
  auto* s2 = TWSplitter::CreateX("Split2", form_, holder_);
  s2->FHideSide = shsRight;
  // PANELA must not match PanelA. PanelB is found although PanelC comes later in control order,
  // which shows that positions are ignored once names are given.
  s2->FLeftPanelName = "PANELA";
  s2->FRightPanelName = "PanelB";
  s2->FindPanels();
  EXPECT_EQ(s2->LeftPanel(), nullptr);
  EXPECT_EQ(s2->RightPanel(), rest_);
}

TEST_F(WSplitterTest, FoldTabsPlaceThemselvesAndTimeOut) {
  Build(700, alLeft, 200);
  // A tab starts 36 before the pointer but not below 0: 100 gives 64 and 10 gives 0. On the far
  // edge its thickness of 20 is taken off the pane's 200 by 300, giving 180 or 280.
  struct Case {
    bool vertical;
    int at;
    bool edge;
    int left, top, style;
    const char* arrow;
  } cases[] = {
      {true, 10, true, 180, 0, 0, "<"},   {true, 100, true, 180, 64, 0, "<"},
      {true, 100, false, 0, 64, 1, ">"},  {false, 100, true, 64, 280, 2, "^"},
      {false, 100, false, 64, 0, 3, "v"},
  };
  for (const Case& c : cases) {
    TButtonHP tab(pane_, c.vertical);
    EXPECT_EQ(tab.Width(), c.vertical ? 20 : 48);
    if (c.vertical) tab.PlaceAtY(c.at, c.edge);
    else tab.PlaceAtX(c.at, c.edge);
    EXPECT_EQ(tab.Left(), c.left);
    EXPECT_EQ(tab.Top(), c.top);
    EXPECT_EQ(tab.Style(), c.style);
    EXPECT_EQ(tab.Caption(), c.arrow);
  }
  pane_->ShowHideTabAtY(100, true);
  TButtonHP* tab = pane_->ButtonHP();
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->Visible());
  EXPECT_EQ(tab->Font().Color(), clWhite);

  // The outline on three sides, none on the side towards the splitter.
  const std::string png = testpng::PngName("wfold");
  ASSERT_TRUE(GrabToPng(form_->Handle(), png));
  // The tab is 20 wide and 48 high, so l + 19 is its last column and t + 47 its last row.
  const int l = tab->Left(), t = tab->Top();
  const std::vector<TColor> px =
      testpng::PngPixels(png, {{l, t + 30}, {l + 10, t}, {l + 10, t + 47}, {l + 19, t + 30}});
  std::remove(png.c_str());
  ASSERT_EQ(px.size(), 4u);
  EXPECT_EQ(px[0], clBlack);
  EXPECT_EQ(px[1], clBlack);
  EXPECT_EQ(px[2], clBlack);
  EXPECT_NE(px[3], clBlack);

  // The tab lives 1000 from its first showing: 600 + 399 leaves it visible and one more hides it.
  // Had the second call restarted the timer, it would still be there.
  TTimer::AdvanceTimers(600);
  pane_->ShowHideTabAtY(120, true);  // the running timer keeps its schedule
  EXPECT_EQ(pane_->ButtonHP(), tab);
  TTimer::AdvanceTimers(399);
  EXPECT_TRUE(tab->Visible());
  TTimer::AdvanceTimers(1);
  EXPECT_FALSE(tab->Visible());
  pane_->ShowHideTabAtY(120, true);
  // While the mouse is over the tab the timeout does not hide it; leaving hides it at once,
  // without a further wait.
  tab->MouseEnter();
  TTimer::AdvanceTimers(5000);
  EXPECT_TRUE(tab->Visible());
  tab->MouseLeave();
  EXPECT_FALSE(tab->Visible());
}

TEST_F(WSplitterTest, FoldingAwayAndBackPutsTheSplitterBesideThePanel) {
  struct Case {
    TAlign al;
    TSplitHideSide side;
  } cases[] = {{alLeft, shsLeft}, {alRight, shsRight}};
  for (const Case& c : cases) {
    Build(700, c.al, 200);
    split_->FHideSide = c.side;
    // The names follow the sides of the splitter, so the pane is the left panel at alLeft and the
    // right one at alRight.
    split_->FLeftPanelName = c.al == alLeft ? "Pane" : "Rest";
    split_->FRightPanelName = c.al == alLeft ? "Rest" : "Pane";
    split_->MouseMove(0, 1, 100);
    TButtonHP* hide = pane_->ButtonHP();
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->Style(), c.al == alLeft ? 0 : 1);
    ASSERT_NE(rest_->ButtonRP(), nullptr);
    EXPECT_FALSE(rest_->ButtonRP()->Visible());  // the pane is still there
    ASSERT_TRUE(SimulateClick(hide, 5, 5, 5, 5));
    EXPECT_FALSE(pane_->Visible());
    EXPECT_FALSE(hide->Visible());

    // The restore tab needs a new mouse move after the fold, since it is shown only once the pane
    // is hidden.
    split_->MouseMove(0, 1, 100);
    TButtonHP* restore = rest_->ButtonRP();
    EXPECT_TRUE(restore->Visible());
    // The restore tab sits at the opposite edge from the hide tab, so its arrow style is the other
    // one of the pair.
    EXPECT_EQ(restore->Style(), c.al == alLeft ? 1 : 0);
    EXPECT_EQ(restore->Rest(), pane_);
    ASSERT_TRUE(SimulateClick(restore, 5, 5, 5, 5));
    EXPECT_TRUE(pane_->Visible());
    EXPECT_FALSE(restore->Visible());
    // rest | splitter | pane for alRight, pane | splitter | rest for alLeft.
    EXPECT_EQ(pane_->Width(), 200);
    // Pane and splitter share one alignment, so either could end up outermost when the pane
    // returns. These checks hold the splitter between the two panels, with no gap on either side.
    if (c.al == alRight) {
      EXPECT_EQ(split_->Left(), rest_->Left() + rest_->Width());
      EXPECT_EQ(pane_->Left(), split_->Left() + split_->Width());
    } else {
      EXPECT_EQ(split_->Left(), pane_->Width());
      EXPECT_EQ(rest_->Left(), split_->Left() + split_->Width());
    }
    delete holder_;
  }
}

}  // namespace
