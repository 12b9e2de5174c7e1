// The action label: one click for the tool panel and the grid's key command,
// the grid link's read-back form, the hover colour, scaling to the caption
// with the right margin kept; the minimized window's link: where it starts,
// clicks and drags, the owner's list, renaming, closing and destroying the
// owner first.
#include "toolkit/core/waction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "testing/toolkit/core/wctltest.h"
#include "toolkit/core/wpanel.h"

namespace {

// Stands for a grid: records the key commands it is given.
class TGridFake : public TWControl<TGridFake, TWinControl> {
 public:
  // Holds the fixture's log by reference, so grid and panel entries land in one list and their
  // order can be checked.
  TGridFake(TComponent* owner, std::vector<std::string>& log) : TWControl(owner), FLog(log) {}
  static constexpr std::string_view kClassName = "TGridFake";
  static std::span<const TPropDesc<TGridFake>> Table() { return {}; }
  TWKind WKind() const override { return TWKind::Grid; }
  void DoKeyCommand(std::uint32_t code) override { FLog.push_back("key " + std::to_string(code)); }
  std::vector<std::string>& FLog;
};

class WActionTest : public FormTest {
 protected:
  WActionTest() : FormTest(800, 400) {}
  void SetUp() override {
    FormTest::SetUp();
    grid_ = new TGridFake(form_, log_);
    grid_->SetName("Grid1");
    grid_->SetParent(form_);
    grid_->SetBounds(0, 200, 400, 150);
    // The last two arguments are a caption and a hint that must have no effect; the first test
    // checks that the hint stays empty.
    act_ = TWAction::CreateX("ActDo", form_, form_, "ignored", "ignored");
    act_->SetCaption("Действие"_w);
    // Set after the caption, so the label keeps the width the text gave it and only its place
    // changes.
    act_->SetBounds(20, 20, act_->Width(), act_->Height());
  }
  TGridFake* grid_ = nullptr;
  TWAction* act_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(WActionTest, OneClickShowsTheToolPanelThenSendsTheKeyToTheGrid) {
  EXPECT_EQ(act_->Cursor(), crHandPoint);
  EXPECT_EQ(act_->Hint(), "");
  EXPECT_EQ(act_->PopupMenu()->Name(), "pupMenu");
  EXPECT_FALSE(act_->Windowed());
  auto* tool = TWPanel::CreateX("PnlTool", form_, form_);
  // The case differs from the label's name ActDo on purpose of the check that follows: the panel
  // is still linked to the label.
  tool->SetActionTools("ACTDO");
  EXPECT_EQ(act_->ToolPanel(), tool);
  tool->OnStandTop = [this](bool) { log_.push_back("panel"); };
  // The grid is named Grid1, so this also covers finding it in another case. Only the part after
  // the dot is read back.
  act_->SetGridEvent("grid1.^F05");
  EXPECT_EQ(act_->GridEvent(), "^F05");
  EXPECT_EQ(act_->GridCode(), 1169u);
  EXPECT_EQ(act_->GridObj(), grid_);

  bool down = false;
  act_->OnMouseDown = [&down](TControl*, TMouseButton, TShiftState, int, int) { down = true; };
  form_->ShowRaw();
  ASSERT_TRUE(SimulateClick(act_, 2, 2, 2, 2));
  // The press is swallowed by the label's own MouseDown, yet the click still arrives.
  EXPECT_FALSE(down);
  EXPECT_EQ(log_, (std::vector<std::string>{"panel", "key 1169"}));
  EXPECT_TRUE(tool->Visible());
  // The panel's top lies on the label's last pixel row, as ActionClick passes a rectangle that
  // ends at Height() - 1.
  EXPECT_EQ(tool->Top(), act_->Top() + act_->Height() - 1);

  // A key alone keeps the grid; "f5" names no key.
  act_->SetGridEvent("f5");
  EXPECT_EQ(act_->GridEvent(), "F5");
  // Code 0 is what makes ActionClick skip the grid, although the grid link is still there.
  EXPECT_EQ(act_->GridCode(), 0u);
  EXPECT_EQ(act_->GridObj(), grid_);
  log_.clear();
  // The panel is unlinked from both sides, so an entry in the log could only come from the grid.
  tool->SetActionTools("");
  act_->SetToolPanel(nullptr);
  ASSERT_TRUE(SimulateClick(act_, 2, 2, 2, 2));
  EXPECT_TRUE(log_.empty());
}

TEST_F(WActionTest, SettingsCarryTheKeyAloneAndTheHoverColourComesAndGoes) {
  act_->SetGridEvent("GRID1.DEL");
  // Takes the state that TransSetts compares with. Only the later changes, Left from 20 to 30 and
  // the key from DEL to INS, are expected in the text, and the key appears without its grid.
  act_->FixSettings();
  act_->SetGridEvent("GRID1.INS");
  act_->SetLeft(30);
  act_->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ ActDo<TWAction>;\r\n"
            "  Left=30;\r\n"
            "  GridEvent=\"INS\";\r\n"
            "  \\;\r\n");

  // No hover colour has been set yet, so entering and leaving must not touch the font.
  const TColor before = act_->Font().Color();
  act_->MouseEnter();
  act_->MouseLeave();
  EXPECT_EQ(act_->Font().Color(), before);
  act_->SetMouseEnterColor(clRed);
  // Green differs from the label's initial saved colour, so the final check passes only if the
  // colour was read on entry.
  act_->Font().SetColor(clGreen);
  act_->MouseEnter();
  EXPECT_EQ(act_->Font().Color(), clRed);
  act_->MouseLeave();
  EXPECT_EQ(act_->Font().Color(), clGreen);
}

TEST_F(WActionTest, ScalingFitsTheCaptionAndKeepsTheRightMargin) {
  // Design: the window 800 wide on a 1920 screen; label at 700 anchored right.
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  const std::uint8_t s[] = {4, 0xBC, 2, 0, 0, 5, 40, 0, 0, 0, 13, 1, 0x06, 27, 0, 0xFF};  // Left 700, Top 40
  act_->LoadProps(s, sizeof s - 1);
  auto* plain = TWAction::CreateX("ActPlain", form_, form_);
  plain->SetCaption("Текст"_w);
  const std::uint8_t t[] = {4, 0xBC, 2, 0, 0, 5, 40, 0, 0, 0, 0xFF};
  plain->LoadProps(t, sizeof t - 1);
  form_->ForAllAnchors();
  // Must be worked out before scaling, while the width is still the design one.
  const int margin = 800 - (700 + act_->Width());
  // From 1920 by 1080 to 1280 by 1024, the factors are about 0.667 across and 0.948 down.
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  const double kw = 1280.0 / 1920;
  EXPECT_EQ(act_->Width(), form_->TextWidthF(act_->Caption(), act_->Font()));
  // Uses the window's client width and the label's width as they are after scaling; only the
  // margin comes from the design.
  EXPECT_EQ(act_->Left(), form_->ClientWidth() - static_cast<int>(margin * kw) - act_->Width());
  // 40 * 1024 / 1080 is 37.9, and the fraction is cut off, not rounded.
  EXPECT_EQ(act_->Top(), 37);
  // Without a right anchor the left edge itself is scaled: 700 * 1280 / 1920 is 466.67, cut to
  // 466.
  EXPECT_EQ(plain->Left(), 466);
  EXPECT_EQ(plain->Width(), form_->TextWidthF(plain->Caption(), plain->Font()));
}

class WLinkTest : public ::testing::Test {
 protected:
  // Lets the tests run without a display; it has to be set before the application object is
  // created.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    new TApplication();
    auto* owner = new TWForm(nullptr);
    owner_ = owner;
    owner->SetClientWidth(600);
    owner->SetClientHeight(300);
    panel_ = TWPanel::CreateX("PnlLinks", owner, owner);
    panel_->SetBounds(0, 100, 400, 100);
    owner_->ShowRaw();
    for (const char* caption : {"Orders", "Invoices"}) {
      // Owned by the owner window, which is what MakeFormLink needs: for a window without a
      // toolkit window as owner it returns null.
      auto* f = new TWForm(owner);
      f->SetCaption(caption);
      // Written in lower case although the panel is named PnlLinks, so the lookup has to ignore
      // case.
      f->FShowMinimizedPanel = "pnllinks";
      f->ShowRaw();
      windows_.emplace_back(f);
    }
  }
  void TearDown() override {
    // A test may already have destroyed the owner; the guard then gives null and the delete does
    // nothing. The application goes last, after the windows.
    delete owner_.get();
    delete Application;
  }
  void Minimize(TWForm* f) { f->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0); }
  // Null as long as the window has left no link.
  TActMF* Link(int i) { return dynamic_cast<TActMF*>(windows_[i]->ActRef()); }

  TGuarded<TWForm> owner_;
  TWPanel* panel_ = nullptr;
  std::vector<TGuarded<TWForm>> windows_;
};

TEST_F(WLinkTest, MinimizedWindowsLeaveLinksInTheMiddleOfThePanel) {
  Minimize(windows_[0].get());
  Minimize(windows_[1].get());
  TActMF *a = Link(0), *b = Link(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(windows_[0]->Visible());
  // The window is hidden, not put into the minimized state, so showing it again needs no
  // restoring.
  EXPECT_EQ(windows_[0]->WindowState(), wsNormal);
  EXPECT_EQ(owner_->ActRefs(), (std::vector<TWFormLink*>{a, b}));
  EXPECT_EQ(a->Caption(), "Orders");
  EXPECT_EQ(a->Parent(), panel_);
  // Half of the 400 by 100 panel. The second link starts at the same point and covers the first
  // until one is dragged.
  EXPECT_EQ(a->Left(), 200);
  EXPECT_EQ(a->Top(), 50);
  EXPECT_EQ(b->Left(), 200);
  // Blue is the hover colour only; at rest the link has the normal text colour.
  EXPECT_EQ(b->Font().Color(), clWindowText);
  b->MouseEnter();
  EXPECT_EQ(b->Font().Color(), clBlue);
  b->MouseLeave();
  TBevel* frame = a->Frame();
  EXPECT_EQ(frame->Parent(), panel_);
  EXPECT_EQ(frame->Shape(), bsFrame);
  EXPECT_EQ(frame->Style(), bsRaised);
  // 200 - 5 and 50 - 3, the frame's offsets from the link.
  EXPECT_EQ(frame->Left(), 195);
  EXPECT_EQ(frame->Top(), 47);
  EXPECT_EQ(frame->Width(), a->Width() + 13);
  EXPECT_EQ(frame->Height(), a->Height() + 6);
  // No part in the owner's settings or scaling.
  EXPECT_FALSE(a->Publishes(TWOp::Masht));
  EXPECT_FALSE(a->Publishes(TWOp::TransSetts));

  // A new caption widens the frame only.
  windows_[0]->SetCaptionShowMinimized("Заказы поставщика"_w);
  EXPECT_EQ(a->Caption(), "Заказы поставщика"_w);
  EXPECT_EQ(frame->Width(), a->Width() + 13);
  EXPECT_EQ(frame->Left(), 195);
  // Minimizing again only hides; the link stays.
  windows_[0]->ShowRaw();
  Minimize(windows_[0].get());
  // The same object, and the owner's list still has two entries: a second minimizing makes no new
  // link.
  EXPECT_EQ(Link(0), a);
  EXPECT_EQ(owner_->ActRefs().size(), 2u);
}

TEST_F(WLinkTest, AClickShowsTheWindowADragMovesTheLinkAndItsFrame) {
  Minimize(windows_[0].get());
  TActMF* a = Link(0);
  ASSERT_TRUE(SimulateClick(a, 3, 3, 3, 3));
  EXPECT_TRUE(windows_[0]->Visible());

  windows_[0]->Hide();
  // Pressed at x 3 and released at 4: a single pixel is already a drag, so the window stays hidden
  // and link and frame move by one.
  ASSERT_TRUE(SimulateClick(a, 3, 3, 4, 3));
  EXPECT_FALSE(windows_[0]->Visible());
  EXPECT_EQ(a->Left(), 201);
  EXPECT_EQ(a->Frame()->Left(), 196);
  EXPECT_EQ(a->Frame()->Top(), 47);

  // Any button's release without a drag shows the window.
  a->MouseUp(mbRight, 0, 3, 3);
  EXPECT_TRUE(windows_[0]->Visible());
}

TEST_F(WLinkTest, ClosingTheOwnerClosesTheLinkedWindowsFirst) {
  Minimize(windows_[0].get());
  Minimize(windows_[1].get());
  owner_->Close();
  // The linked windows are gone after this round of messages, the owner itself only after the next
  // one.
  Application->ProcessMessages();
  EXPECT_FALSE(windows_[0]);
  EXPECT_FALSE(windows_[1]);
  Application->ProcessMessages();
  EXPECT_FALSE(owner_);
}

TEST_F(WLinkTest, OwnerOrLinkedWindowMayGoFirst) {
  Minimize(windows_[0].get());
  Minimize(windows_[1].get());
  // Here the linked window dies while owner and panel live on, so the link has to leave the
  // owner's list.
  delete windows_[1].get();  // its link goes with it
  EXPECT_EQ(owner_->ActRefs().size(), 1u);
  EXPECT_EQ(panel_->ControlCount(), 2);  // one link and its frame
  delete owner_.get();  // without closing: the panel frees the other link first
  // The window is owned by the deleted owner and goes with it, after its link has already gone.
  EXPECT_FALSE(windows_[0]);
}

}  // namespace
