// The panel: creation defaults and registration, design values and scaling,
// what its snapshot and settings cover, border painting, tool panels on the
// hand-driven timer and cursor, lifting, the focus of StandTopControl and the
// disabling of its context.
#include "toolkit/core/wpanel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "testing/testpng.h"
#include "toolkit/core/wpicbtn.h"
#include "testing/toolkit/core/wsettstest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A control of another class with a name, for tool objects, lifting and focus.
class TBox : public TWControl<TBox, TWinControl> {
 public:
  using TWControl::TWControl;
  static constexpr std::string_view kClassName = "TBox";
  static std::span<const TPropDesc<TBox>> Table() { return {}; }
  // The rectangle's Right and Bottom are used as width and height, not as edges: {0, 30, 40, 25}
  // makes a control 40 wide whose lower edge lies at 30 + 25 = 55.
  static TBox* Make(TComponent* owner, TWinControl* parent, std::string_view name, TRect r = {0, 0, 40, 20}) {
    auto* b = new TBox(owner);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(r.Left, r.Top, r.Right, r.Bottom);
    return b;
  }
};

// Stands for a grid: records the column it is given a tool panel for.
class TGridFake : public TWControl<TGridFake, TWinControl> {
 public:
  using TWControl::TWControl;
  static constexpr std::string_view kClassName = "TGridFake";
  static std::span<const TPropDesc<TGridFake>> Table() { return {}; }
  TWKind WKind() const override { return TWKind::Grid; }
  void ColumnPanel(TWPanel* panel, std::string_view column) override {
    FPanel = panel;
    FColumn = column;
  }
  TWPanel* FPanel = nullptr;
  std::string FColumn;
};

// Stands for a picture button: its own Enabled, its edges for the tool
// panel's scaling (design right and bottom, and after scaling).
class TPicFake : public TWControl<TPicFake, TWinControl> {
 public:
  using TWControl::TWControl;
  static constexpr std::string_view kClassName = "TPicFake";
  static std::span<const TPropDesc<TPicFake>> Table() { return {}; }
  TWOps PublishedOps() const override { return Ops({TWOp::MashtRG, TWOp::Masht}); }
  // The flag is kept apart from the library's Enabled, so a test can tell which of the two a
  // caller switched.
  bool EnabledW() const override { return FOwnEnabled; }
  void SetEnabledW(bool v) override { FOwnEnabled = v; }
  void SetToolPanel(TWPanel* panel) override { FToolPanel = panel; }
  // Before scaling the edges come from the design values, afterwards from the actual bounds. A
  // button designed at 10, 10 with 150 x 50 reports 160 and 60, and 240 and 74 once scaled by 1.5
  // and 1.25.
  void MashtRG(TMashtRGMode mode, int& right, int& bottom) override {
    right = mode == mshrgBefor ? FZLeft + FZWidth : Left() + Width();
    bottom = mode == mshrgBefor ? FZTop + FZHeight : Top() + Height();
  }
  bool FOwnEnabled = true;
  TWPanel* FToolPanel = nullptr;
};

// A bound control: counts its refreshes and the resize messages it gets.
struct TBound : TWControl<TBound, TWinControl> {
  using TWControl::TWControl;
  static constexpr std::string_view kClassName = "TBound";
  static std::span<const TPropDesc<TBound>> Table() { return {}; }
  // Publishing RegenSelfC is what makes a panel include this control in its refresh; TBox does not
  // publish it and is passed over.
  TWOps PublishedOps() const override { return Ops({TWOp::RegenSelfC}); }
  void RegenSelf() override { ++regen; }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_WRESIZED) ++resized;
    // Counting only observes: the message still goes to the library's handler.
    TWinControl::WndProc(m);
  }
  int regen = 0, resized = 0;
};

// Writes an integer property as its number and four bytes, lowest first: 320 under number 5
// becomes 05 40 01 00 00.
void PutInt(Bytes& b, std::uint8_t num, std::int32_t v) {
  b.push_back(num);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes a string property as its number, one length byte and the text, so the text may have at
// most 255 bytes.
void PutStr(Bytes& b, std::uint8_t num, std::string_view s) {
  b.push_back(num);
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Takes the stream by value, so the end byte 0xFF goes into a copy. The length passed leaves that
// byte out, although it stays readable just behind the data.
void Load(TWPanel* p, Bytes b) {
  b.push_back(0xFF);
  p->LoadProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
}

class WPanelTest : public ::testing::Test {
 protected:
  // The platform plugin is chosen when the application object starts, so the variable has to be
  // set before SetUp creates one.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    // Timers are switched to manual before any control exists, so that time moves only through
    // AdvanceTimers.
    TTimer::UseManualTimers(true);
    new TApplication();
    form_ = new TWForm(nullptr);
    form_->SetName("FormT");
    form_->SetClientWidth(600);
    form_->SetClientHeight(400);
  }
  void TearDown() override {
    // The window goes first, taking the controls it owns with it while the application still
    // exists.
    delete form_;
    // A derived fixture installs a source that captures the fixture itself; it must not stay
    // behind when the fixture is gone.
    Screen->CursorPosSource = nullptr;
    Screen->SetSizeForTest(0, 0);
    delete Application;
    TTimer::UseManualTimers(false);
  }

  // Passes a caption and a hint on purpose, so that the creation test can see both being dropped.
  TWPanel* Panel(const char* name, TWinControl* parent = nullptr) {
    return TWPanel::CreateX(name, form_, parent ? parent : form_, "Caption", "Hint");
  }

  TWForm* form_ = nullptr;
};

TEST_F(WPanelTest, CreateXGivesNeitherCaptionNorHintAndTakesTheNextRow) {
  TBox::Make(form_, form_, "First", {0, 30, 40, 25});
  TWPanel* p = Panel("PnlA");
  EXPECT_EQ(p->Caption(), "");
  EXPECT_EQ(p->Hint(), "");
  // The box above ends at 30 + 25 = 55, which is where the next row begins.
  EXPECT_EQ(p->Top(), 55);
  EXPECT_EQ(p->BorderShape(), 1);
  EXPECT_EQ(p->FHideTimerInterval, 2000);
  EXPECT_TRUE(p->ParentColor());
  EXPECT_EQ(p->BevelInner(), bvNone);
  EXPECT_EQ(p->BevelOuter(), bvNone);
  EXPECT_EQ(p->PopupMenu()->Name(), "pupMenu");
  EXPECT_EQ(p->WKind(), TWKind::Panel);
  EXPECT_EQ(form_->Ctrl().back(), p);
  EXPECT_EQ(p->UseCanvas(), &p->Canvas());
  // Inside another panel it keeps its own place and joins only the ordered list.
  TWPanel* inner = TWPanel::CreateX("PnlIn", p, p);
  // The owner here is a panel, yet the window is still found through it.
  EXPECT_EQ(inner->FFrm, form_);
  EXPECT_EQ(inner->Top(), 0);
  EXPECT_EQ(form_->Ctrl().back(), p);
  EXPECT_EQ(form_->LCtr().back(), inner);
}

TEST_F(WPanelTest, RegistersItsTableOnceBindingSharedEnumerations) {
  QYFRE* m = NewQYFRE("T", "");
  // The window class is registered first because the panel's enumerations bind to types that are
  // already in the module.
  TWForm::RegClassQYFRE(m, true);
  TWPanel::RegClassQYFRE(m, false);
  EXPECT_EQ(FindRtv(m, "TWPANEL"), nullptr);
  TWPanel::RegClassQYFRE(m, true);
  // A second registration must add nothing; otherwise the property walk below would meet numbers
  // twice.
  TWPanel::RegClassQYFRE(m, true);
  QYRTC* cls = FindRtv(m, "TWPANEL");
  ASSERT_NE(cls, nullptr);
  std::vector<int> nums, codes;
  for (QYCLP* p = cls->dsc->fir; p; p = p->nxt) {
    nums.push_back(p->nup);
    codes.push_back(p->fbt);
  }
  std::vector<int> want;
  // Four numbers in the range have no property, which leaves 58 - 4 = 54 entries, as many as there
  // are type codes.
  for (int n = 2; n <= 59; ++n)
    if (n != 10 && n != 12 && n != 27 && n != 43) want.push_back(n);
  EXPECT_EQ(nums, want);
  // Codes: 7 integer, 10 Boolean, 18 string, 29 enumeration, 30 set, 33 object.
  const std::vector<int> wantCodes = {7,  10, 7,  7,  7,  7,  7,  18, 7,  29, 29, 30, 10, 30, 29, 29, 29, 7,  29,
                                      7,  29, 18, 7,  10, 10, 10, 7,  29, 29, 10, 10, 33, 10, 10, 10, 10, 10, 10,
                                      10, 7,  10, 29, 10, 18, 18, 30, 18, 18, 18, 18, 7,  10, 18, 10};
  // Codes pair with numbers by position: the eighth entry is property 9, Hint, with code 18, and
  // the only 33 falls on property 36, Font.
  EXPECT_EQ(codes, wantCodes);
  EXPECT_NE(FindRtv(m, "TWFONT"), nullptr);
  // The window's border style binds the panel's; the second bevel cut binds to the first.
  auto abt = [m](std::string_view cls, std::string_view name) -> QYOPR* {
    for (QYCLP* p = FindRtv(m, cls)->dsc->fir; p; p = p->nxt)
      if (PView(p->poc->nam) == name) return p->abt;
    return nullptr;
  };
  EXPECT_EQ(abt("TWPANEL", "BorderStyle"), abt("TWFORM", "BorderStyle"));
  EXPECT_EQ(abt("TWPANEL", "BevelOuter"), abt("TWPANEL", "BevelInner"));
  EXPECT_EQ(As<QYENU>(abt("TWPANEL", "BorderShape"))->qen, 5);
  DoneQYFRE(m);
}

TEST_F(WPanelTest, DesignValuesOnlyFromTheStreamAndScalingTruncates) {
  TWPanel* p = Panel("PnlA");
  Bytes b;
  PutInt(b, 4, 5);
  PutInt(b, 5, 320);
  PutInt(b, 6, 1090);
  PutInt(b, 7, 230);
  // Left comes a second time: the control takes the later 9, while the design value keeps the
  // first 5.
  PutInt(b, 4, 9);
  b.insert(b.end(), {41, 0});  // ParentFont off
  Load(p, b);
  EXPECT_EQ(p->Left(), 9);
  EXPECT_EQ(p->FZLeft, 5);
  EXPECT_EQ(p->FZTop, 320);
  // Moving the control in code leaves the design value alone, and scaling starts from that: 5 *
  // 1.5 gives 7 below, where 44 would have given 66.
  p->SetLeft(44);
  EXPECT_EQ(p->FZLeft, 5);

  // 1280 x 864 designed, 1920 x 1080 shown: kw 1.5, kh 1.25.
  form_->FWidthScreen = 1280;
  form_->FHeightScreen = 864;
  Screen->SetSizeForTest(1920, 1080);
  p->Font().SetSize(8);
  // The design font size is set by hand because the stream carries no font; 8 * 1.25 gives the 10
  // expected after scaling.
  p->FMPrp.foz = 8;
  form_->MashtForm(mshLoad);
  EXPECT_EQ(p->Left(), 7);
  EXPECT_EQ(p->Top(), 400);
  EXPECT_EQ(p->Width(), 1635);
  // 230 * 1.25 is 287.5 and loses its fraction, as 7.5 did for Left.
  EXPECT_EQ(p->Height(), 287);
  EXPECT_EQ(p->Font().Size(), 10);
  // After a display change the font starts again from its design size.
  Screen->SetSizeForTest(1280, 864);
  // Both factors are now 1. Since each scaling starts from the design and not from the last
  // result, the first values return exactly and rounding losses do not add up.
  form_->MashtForm(mshDisp);
  EXPECT_EQ(p->Left(), 5);
  EXPECT_EQ(p->Width(), 1090);
  EXPECT_EQ(p->Font().Size(), 8);
}

TEST_F(WPanelTest, ScalingKeepsPanelsAlignedToTheTopInTheirDesignOrder) {
  // Their designs give the alignment and a height, no Top.
  TWPanel* first = Panel("PnlMenu");
  TWPanel* second = Panel("PnlSearch");
  for (auto [p, height] : {std::pair{first, 40}, std::pair{second, 112}}) {
    // An enumeration takes one byte after its number, unlike the four bytes of an integer.
    Bytes b = {13, static_cast<std::uint8_t>(alTop)};
    PutInt(b, 7, height);
    Load(p, b);
  }
  ASSERT_EQ(second->Top(), first->Height());
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  Screen->SetSizeForTest(1280, 800);
  form_->MashtForm(mshLoad);
  EXPECT_EQ(first->Top(), 0);
  EXPECT_EQ(first->Height(), static_cast<int>(40 * 800 / 1080.0));
  // The first panel shrinks to 29 (40 * 800 / 1080 = 29.6) and the second has to follow directly
  // below, although no design Top tells the two apart.
  EXPECT_EQ(second->Top(), first->Height());
}

TEST_F(WPanelTest, ToolPanelKeepsItsMarginToItsPictureButtons) {
  TWPanel* tool = Panel("PnlTool");
  auto* pic = new TPicFake(form_);
  pic->SetName("Pic");
  pic->SetParent(tool);
  Bytes b;
  PutInt(b, 6, 200);
  PutInt(b, 7, 100);
  Load(tool, b);
  pic->SetBounds(10, 10, 150, 50);
  // The fake has an empty property table, so its design values cannot come from a stream and are
  // filled in directly.
  pic->FZLeft = 10;
  pic->FZTop = 10;
  pic->FZWidth = 150;
  pic->FZHeight = 50;
  tool->SetActionTools("Pic");  // any name makes it a tool panel
  form_->FWidthScreen = 1280;
  form_->FHeightScreen = 864;
  Screen->SetSizeForTest(1920, 1080);
  form_->MashtForm(mshLoad);
  // Margins 40 and 40 design: 60 and 50 scaled, after the button's 15 + 225 and 12 + 62.
  EXPECT_EQ(pic->Left() + pic->Width(), 240);
  EXPECT_EQ(tool->Width(), 300);
  EXPECT_EQ(pic->Top() + pic->Height(), 74);
  // The height shows that the margin rule is at work: 74 + 50 = 124, whereas scaling the panel's
  // own 100 by 1.25 would give 125. The difference is the fraction lost twice at the button's 12.5
  // and 62.5.
  EXPECT_EQ(tool->Height(), 124);
}

TEST_F(WPanelTest, SnapshotAndSettingsLeaveOutPlaceSizeAndVisibility) {
  TWPanel* p = Panel("PnlA");
  Bytes b;
  PutInt(b, 4, 5);
  b.insert(b.end(), {24, 3});  // a dialog frame: not a panel's
  Load(p, b);
  EXPECT_EQ(p->BorderStyle(), bsNone);
  // Takes the snapshot that NewSettings and TransSetts compare with; everything written below is a
  // difference from this moment.
  p->FixSettings();
  p->SetBounds(1, 2, 3, 4);
  p->SetVisible(false);
  EXPECT_FALSE(p->NewSettings());
  p->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "");

  p->SetEnabled(false);
  p->SetBorderShape(1u << bshTopLine | 1u << bshBottomLine);
  p->FSection = "Итог"_w;
  p->SetBorderStyle(bsSingle);
  EXPECT_TRUE(p->NewSettings());
  p->TransSetts();
  // Only changed properties appear, in the order of their numbers: 24, 34, 51, 53.
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ PnlA<TWPanel>;\r\n"
            "  BorderStyle=bsSingle;\r\n"
            "  Enabled=F;\r\n"
            "  BorderShape=[bshTopLine,bshBottomLine];\r\n"
            "  Section=\"" + "Итог"_w + "\";\r\n"
            "  \\;\r\n");
  form_->ClearSetts();
  p->SetBorderShape(0);
  p->SetEnabled(true);
  p->SetBorderStyle(bsNone);
  p->FSection = "";
  p->TransSetts();
  // The comparison is still with the first snapshot, so the three values put back vanish from the
  // text. The empty set stays because the snapshot held bshFrame.
  EXPECT_EQ(form_->SettsTextSoFar(), "+ PnlA<TWPanel>;\r\n  BorderShape=[];\r\n  \\;\r\n");
}

TEST_F(WPanelTest, CompiledSettingsApplyOnlySavedPropertiesOfTheirType) {
  TWPanel* p = Panel("PnlA");
  p->SetBounds(10, 20, 30, 40);
  SettsValues v;
  TWPanel::RegClassQYFRE(v.Module(), true);
  // Left and Visible are valid properties of the right type, but they are not among the saved
  // ones, so the panel must ignore them.
  v.Value(v.Prop("TWPANEL", "Left"), 99);
  v.Value(v.Prop("TWPANEL", "Visible"), 0);
  v.Value(v.Prop("TWPANEL", "Enabled"), 0);
  v.Value(v.Prop("TWPANEL", "Cursor"), 0x1FFEA);  // the low 16 bits: -22
  // A set travels as bytes of bits: 0x06 is bits 1 and 2, the top and bottom lines.
  v.Value(v.Prop("TWPANEL", "BorderShape"), "\x06");
  v.Value(v.Prop("TWPANEL", "Anchors"), "\x0C");  // applied at once, not at the next show
  QYRTC* other = RegRtvClass(v.Module(), "TOTHER");
  v.Value(AddRtvProp(v.Module(), other, "Color", 18, 26), 5);  // the right name with another type
  v.Value(AddRtvProp(v.Module(), other, "Margins", 7, 60), 5);
  TQYAVCL all = v.Chain();
  p->ForwSettsIn(&all);
  EXPECT_EQ(p->Left(), 10);
  EXPECT_TRUE(p->Visible());
  EXPECT_FALSE(p->Enabled());
  EXPECT_EQ(p->Cursor(), -22);
  EXPECT_EQ(p->BorderShape(), (1u << bshTopLine | 1u << bshBottomLine));
  EXPECT_EQ(p->Anchors(), akRight | akBottom);
  EXPECT_FALSE(p->FAnchorsLoaded);
  // Setting Color would have switched ParentColor off, so this shows that the string value given
  // for Color was not applied.
  EXPECT_TRUE(p->ParentColor());
}

// Edge pixels of a 100 x 60 panel at 10, 10 on the window: left, top, right, bottom.
TEST_F(WPanelTest, BorderShapeChoosesTheEtchedSides) {
  TWPanel* p = Panel("PnlA");
  p->SetBounds(10, 10, 100, 60);
  form_->ShowRaw();
  // The system colour has to be resolved to RGB before it can be compared with pixels.
  const TColor face = ColorToRGB(clBtnFace);
  struct Case {
    TBorderShape shape;
    bool tool;
    bool left, top, right, bottom;
  } cases[] = {
      {1u << bshFrame, false, true, true, true, true},
      {0, false, false, false, false, false},
      {1u << bshFrame | 1u << bshTopLine, false, true, true, true, true},
      {1u << bshTopLine | 1u << bshBottomLine, false, false, true, false, true},
      {1u << bshLeftLine, false, true, false, false, false},
      // A tool panel shows the library's raised bevel only without a border shape.
      {0, true, true, true, true, true},
      {1u << bshTopLine, true, false, true, false, false},
  };
  // The tool object has to exist before ActionTools names it, or ToolObj would stay null.
  TBox::Make(form_, form_, "Tool", {200, 200, 10, 10});
  const std::string png = testpng::PngName("wpanel");
  for (const Case& c : cases) {
    p->SetBorderShape(c.shape);
    p->SetBevelOuter(c.tool ? bvRaised : bvNone);
    p->SetActionTools(c.tool ? "Tool" : "");
    ASSERT_EQ(p->ToolObj() != nullptr, c.tool);
    ASSERT_TRUE(GrabToPng(form_->Handle(), png));
    // One point in the middle of each edge. Edges are inclusive: 100 pixels from 10 end at 109,
    // and 60 from 10 end at 69.
    const std::vector<TColor> px = testpng::PngPixels(png, {{10, 40}, {60, 10}, {109, 40}, {60, 69}});
    // Stops the test before the four indexed reads if the picture could not be read.
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0] != face, c.left) << int(c.shape) << c.tool;
    EXPECT_EQ(px[1] != face, c.top) << int(c.shape) << c.tool;
    EXPECT_EQ(px[2] != face, c.right) << int(c.shape) << c.tool;
    EXPECT_EQ(px[3] != face, c.bottom) << int(c.shape) << c.tool;
  }
  std::remove(png.c_str());
}

class WToolPanelTest : public WPanelTest {
 protected:
  void SetUp() override {
    WPanelTest::SetUp();
    holder_ = Panel("Holder");
    holder_->SetBounds(0, 0, 350, 300);
    label_ = TBox::Make(form_, holder_, "LblAct", {100, 40, 60, 17});
    tool_ = TWPanel::CreateX("PnlTool", form_, holder_);
    tool_->SetBounds(0, 0, 120, 80);
    inner_ = TBox::Make(form_, tool_, "Inner", {10, 10, 50, 20});
    Bytes b;
    // The name is given in capitals while the control is called LblAct, so the lookup has to
    // ignore case.
    PutStr(b, 55, "LBLACT");
    Load(tool_, b);
    tool_->OnStandTop = [this](bool up) { events_.push_back(up); };
    Screen->CursorPosSource = [this](int& x, int& y) {
      x = cursorX_;
      y = cursorY_;
    };
  }
  // The rectangle covers the label in its own client coordinates with inclusive edges: {0, 0, 59,
  // 16} for a label of 60 x 17.
  void Show() { tool_->ShowToolPanel({0, 0, label_->Width() - 1, label_->Height() - 1}); }
  // Puts the cursor at x, y of the tool panel's client area.
  void CursorAt(int x, int y) {
    // Converts x and y in place, because the cursor source answers in screen coordinates.
    tool_->ClientToScreen(x, y);
    cursorX_ = x;
    cursorY_ = y;
  }

  TWPanel* holder_ = nullptr;
  TBox* label_ = nullptr;
  TWPanel* tool_ = nullptr;
  TBox* inner_ = nullptr;
  std::vector<bool> events_;
  int cursorX_ = 0, cursorY_ = 0;
};

TEST_F(WToolPanelTest, ShowsUnderItsToolObjectInsideTheParentsRightEdge) {
  EXPECT_EQ(tool_->ToolObj(), label_);
  EXPECT_FALSE(tool_->Visible());
  TBox::Make(form_, holder_, "Later");  // the tool panel goes on top of it
  Show();
  EXPECT_TRUE(tool_->Visible());
  EXPECT_EQ(tool_->Left(), 100);
  // The label's top plus the rectangle's bottom: 40 + 16 = 56, so the panel overlaps the label's
  // last row.
  EXPECT_EQ(tool_->Top(), 56);
  EXPECT_EQ(holder_->Controls(holder_->ControlCount() - 1), tool_);
  EXPECT_EQ(events_, std::vector<bool>{true});
  tool_->SetWidth(300);
  Show();
  // At 100 a width of 300 would reach 400, beyond the parent's 350, so the panel moves left to 350
  // - 300 = 50.
  EXPECT_EQ(tool_->Left(), 50);
  // No correction at the left edge.
  label_->SetLeft(0);
  tool_->SetWidth(400);
  Show();
  EXPECT_EQ(tool_->Left(), -50);
}

TEST_F(WToolPanelTest, TheTimerHidesItUnlessTheMouseCame) {
  Show();
  TTimer::AdvanceTimers(1500);
  // 1500 + 499 + 1 makes the first 2000 ms complete; a restart by this second call would have kept
  // the panel up until 3500.
  Show();  // a running timer keeps its schedule
  TTimer::AdvanceTimers(499);
  EXPECT_TRUE(tool_->Visible());
  TTimer::AdvanceTimers(1);
  EXPECT_FALSE(tool_->Visible());
  EXPECT_EQ(events_, (std::vector<bool>{true, true}));  // no false from the timer

  tool_->FHideTimerInterval = 100;  // an existing timer keeps its interval
  Show();
  // The mouse entering ends the timed hiding; from here on only leaving can hide the panel.
  tool_->MouseEnter();
  TTimer::AdvanceTimers(10000);
  EXPECT_TRUE(tool_->Visible());
  // The inner box covers 10 to 60 by 10 to 30. Moving onto it raises a leave for the panel, but
  // the cursor is still within the panel's area, so it stays.
  CursorAt(15, 15);  // onto its own control
  tool_->MouseLeave();
  EXPECT_TRUE(tool_->Visible());
  // Client columns end at Width - 1, so this is the first position outside.
  CursorAt(tool_->Width(), 5);
  tool_->MouseLeave();
  EXPECT_FALSE(tool_->Visible());
  EXPECT_EQ(events_, (std::vector<bool>{true, true, true, false}));
}

TEST_F(WToolPanelTest, GridColumnToolsAttachOnlyWithAColumn) {
  auto* grid = new TGridFake(form_);
  grid->SetName("GridA");
  grid->SetParent(form_);
  TWPanel* p = Panel("PnlCol");
  // The part before the dot finds the grid in any case; the part after it is handed to the grid as
  // written.
  p->SetColumnGridTools("grida.NAME");
  EXPECT_EQ(grid->FPanel, p);
  EXPECT_EQ(grid->FColumn, "NAME");
  EXPECT_EQ(p->Color(), clBtnFace);
  EXPECT_FALSE(p->ParentColor());
  EXPECT_EQ(p->ToolObj(), grid);

  // No column: nothing attached, the panel stays up until the mouse leaves it.
  TWPanel* q = Panel("PnlNone");
  Bytes b;
  // The text has no dot and therefore no column, so even an existing grid is not attached and
  // loading does not hide the panel.
  PutStr(b, 54, "GRIDA");
  Load(q, b);
  EXPECT_EQ(q->ToolObj(), nullptr);
  EXPECT_TRUE(q->Visible());
  EXPECT_TRUE(q->ParentColor());
  Screen->CursorPosSource = [](int& x, int& y) { x = y = -1000; };
  q->MouseLeave();
  EXPECT_FALSE(q->Visible());

  // An action label or picture button hears of its tool panel.
  auto* pic = new TPicFake(form_);
  pic->SetName("PicA");
  pic->SetParent(form_);
  // The new tool object replaces the grid as the panel's ToolObj.
  p->SetActionTools("pica");
  EXPECT_EQ(pic->FToolPanel, p);
  EXPECT_EQ(p->ToolObj(), pic);
  delete pic;
  // The panel holds its tool object through a guarded reference, which turns null when the object
  // is destroyed.
  EXPECT_EQ(p->ToolObj(), nullptr);
}

TEST_F(WToolPanelTest, StandTopControlFocusesTheExactUpperCaseNameAfterTheHandler) {
  // Differs from the stored name only in case. The stored name is upper-cased and then compared
  // exactly, so the search has to pass this control and go on into the nested panel.
  auto* wrong = TBox::Make(form_, tool_, "EdName");
  auto* nested = TWPanel::CreateX("PnlNest", form_, tool_);
  auto* right = TBox::Make(nested, nested, "EDNAME");  // names are unique per owner, case folded
  wrong->SetTabStop(true);
  right->SetTabStop(true);
  form_->ShowRaw();
  tool_->SetStandTopControl("EdName");
  EXPECT_EQ(tool_->StandTopControl(), "EDNAME");
  Show();
  // The focus moves through a message that is still waiting when Show returns, so it changes only
  // after the messages have run.
  EXPECT_NE(form_->ActiveControl(), right);
  Application->ProcessMessages();
  EXPECT_EQ(form_->ActiveControl(), right);

  // A control freed before the message arrives is not reached.
  inner_->SetFocus();
  Show();
  // Frees the target together with its owner while the focus message is still pending; the focus
  // must then stay on the inner box.
  delete nested;
  Application->ProcessMessages();
  EXPECT_EQ(form_->ActiveControl(), inner_);
}

TEST_F(WPanelTest, TopControlsLiftEachPieceAsWrittenAndRefuseACycle) {
  TWPanel* outer = Panel("Outer");
  TWPanel* p = TWPanel::CreateX("PnlLift", form_, outer);
  TWPanel* src = Panel("Src");
  TBox* a = TBox::Make(form_, src, "A");
  TBox* b = TBox::Make(form_, src, "B");
  p->SetTopControls("a,B");
  EXPECT_EQ(a->Parent(), outer);
  EXPECT_EQ(b->Parent(), outer);
  EXPECT_EQ(outer->Controls(outer->ControlCount() - 2), a);
  // Pieces are lifted from left to right, each to the top, so the last one named ends up above the
  // others.
  EXPECT_EQ(outer->Controls(outer->ControlCount() - 1), b);

  TBox* c = TBox::Make(form_, src, "C");
  TBox* d = TBox::Make(form_, src, "D");
  p->SetTopControls("C, D");  // the second piece keeps its blank
  EXPECT_EQ(c->Parent(), outer);
  EXPECT_EQ(d->Parent(), src);
  EXPECT_EQ(p->TopControls(), "C, D");

  // The panel's own parent cannot become its child.
  p->SetTopControl("OUTER");
  // Lifting OUTER beside the panel would make it a child of itself; the request is dropped, though
  // the property still keeps the name.
  EXPECT_EQ(outer->Parent(), form_);
  EXPECT_EQ(p->Parent(), outer);
  EXPECT_EQ(p->TopControl(), "OUTER");
}

TEST_F(WPanelTest, DisableSelfContextGivesEachChildItsStateBackByIdentity) {
  TWPanel* p = Panel("PnlCtx");
  TBox* plain = TBox::Make(form_, p, "Plain");
  TBox* off = TBox::Make(form_, p, "Off");
  off->SetEnabled(false);
  TBox* x = TBox::Make(form_, p, "X");
  auto* pic = new TPicFake(form_);
  pic->SetParent(p);
  TWPanel* nested = TWPanel::CreateX("Nested", form_, p);
  TBox* deep = TBox::Make(form_, nested, "Deep");
  TBox* gone = TBox::Make(form_, p, "Gone");
  auto* label = new TLabel(form_);  // a library control without the protocol
  label->SetParent(p);

  p->DisableSelfContext(true, x);
  EXPECT_FALSE(plain->Enabled());
  EXPECT_FALSE(off->Enabled());
  EXPECT_TRUE(x->Enabled());
  // A control with its own Enabled is switched through that one, and the library's flag stays on.
  EXPECT_FALSE(pic->FOwnEnabled);
  EXPECT_TRUE(pic->Enabled());
  // A nested container stays enabled itself and disables its children instead.
  EXPECT_TRUE(nested->Enabled());
  EXPECT_FALSE(deep->Enabled());
  EXPECT_FALSE(label->Enabled());

  // In between, one child goes, one comes and the order changes.
  delete gone;
  TBox* added = TBox::Make(form_, p, "Added");
  // The newcomer has no saved state; being disabled, it would reveal a restore that simply enables
  // every child.
  added->SetEnabled(false);
  // Changes the child order, so states given back by position would reach the wrong controls.
  plain->BringToFront();
  p->DisableSelfContext(false, x);
  EXPECT_TRUE(plain->Enabled());
  EXPECT_FALSE(off->Enabled());
  EXPECT_TRUE(pic->FOwnEnabled);
  EXPECT_TRUE(deep->Enabled());
  EXPECT_TRUE(label->Enabled());
  EXPECT_FALSE(added->Enabled());
  // Without saved states nothing changes.
  plain->SetEnabled(false);
  // The first restore used up the saved states. Had they been kept, this call would enable the
  // control again.
  p->DisableSelfContext(false, nullptr);
  EXPECT_FALSE(plain->Enabled());
}

TEST_F(WPanelTest, RefreshAndResizeReachTheChildren) {
  TWPanel* p = Panel("PnlR");
  TWPanel* nested = TWPanel::CreateX("PnlN", form_, p);
  auto* b = new TBound(form_);
  b->SetParent(nested);
  auto* quiet = TBox::Make(form_, p, "Quiet");
  (void)quiet;
  p->RegenSelf();
  // The bound control sits two levels down, so the refresh has to pass through the nested panel,
  // and only once.
  EXPECT_EQ(b->regen, 1);
  nested->SetBounds(0, 0, 200, 100);
  Application->ProcessMessages();
  EXPECT_EQ(b->resized, 1);
}

TEST_F(WPanelTest, PictureButtonsShowTheirToolPanelAndAreDisabledWithTheirLook) {
  TWPanel* ctx = Panel("PnlCtx");
  ctx->SetBounds(0, 0, 300, 100);
  TWImage* btn = TWImage::CreateX("BtnTools", form_, ctx);
  btn->SetCaption("Сервис"_w);
  btn->SetBounds(40, 30, btn->Width(), btn->Height());
  TWPanel* tool = Panel("PnlTools", ctx);
  tool->SetBounds(0, 0, 120, 60);
  tool->SetActionTools("btntools");
  // Setting ActionTools in code does not hide the panel as loading does, so it is hidden by hand
  // before the click.
  tool->SetVisible(false);
  form_->ShowRaw();
  ASSERT_TRUE(SimulateClick(btn, 2, 2, 2, 2));
  EXPECT_TRUE(tool->Visible());
  EXPECT_EQ(tool->Left(), 40);
  // The button passes its client rectangle with an inclusive bottom, hence Height - 1 below its
  // top at 30.
  EXPECT_EQ(tool->Top(), 30 + btn->Height() - 1);

  ctx->DisableSelfContext(true, nullptr);
  // Unlike the fake above, the real picture button also shows the change in the library's Enabled.
  EXPECT_FALSE(btn->Enabled());
  ctx->DisableSelfContext(false, nullptr);
  EXPECT_TRUE(btn->Enabled());

  // A caption button reports its caption's extent, in either mode.
  int right = 0, bottom = 0;
  btn->MashtRG(mshrgBefor, right, bottom);
  // The right edge is the button's left, 40, plus the width of the caption in the button's font,
  // not the button's own width.
  EXPECT_EQ(right, 40 + form_->TextWidthF(btn->Caption(), btn->FontW()));
  EXPECT_GT(bottom, 30);
}

}  // namespace
