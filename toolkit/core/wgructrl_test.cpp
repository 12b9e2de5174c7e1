// The layout editor: a window that is not edited ignores the mouse and the
// commands; with editing on, the band selects what lies wholly inside it, the
// group commands follow their formulas, and the marks show in grey.
#include "toolkit/core/wgructrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/seltools.h"
#include "testing/testpng.h"
#include "toolkit/core/wcontrol.h"
#include "testing/toolkit/core/wctltest.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/core/wscrollbar.h"

namespace {

// A toolkit control; `ops` says what it publishes of the group operations.
class Box : public TWControl<Box, TWinControl> {
 public:
  // The name this class goes by in the toolkit; the caption label, scroll bar and frame in the
  // tests are real controls, and Box stands in for the rest.
  static constexpr std::string_view kClassName = "TBox";
  Box(TComponent* owner, TWOps ops) : TWControl(owner), ops_(ops) {}
  static std::span<const TPropDesc<Box>> Table() { return {}; }
  TWOps PublishedOps() const override { return ops_; }
  TWKind WKind() const override { return kind; }
  // Names the frame drawn round this control; a band must leave that frame out although it is a
  // child of the window like any other.
  TControl* GroupBox() override { return frame; }
  // Records the call instead of moving anything. The sign carries centre: gap 5 with centre gives
  // -5, gap 7 without it gives 7; a gap of 0 would look the same either way.
  void ComzInGroup(int gap, bool centre) override { comz.push_back(centre ? -gap : gap); }
  TWKind kind = TWKind::Other;
  TControl* frame = nullptr;
  std::vector<int> comz;

 private:
  TWOps ops_;
};

constexpr TWOps kAll = Ops({TWOp::MoveInGroup, TWOp::FontInGroup, TWOp::ComzInGroup});

class EditorTest : public FormTest {
 protected:
  EditorTest() : FormTest(400, 300) {}
  void SetUp() override {
    FormTest::SetUp();
    form_->ShowRaw();
  }
  // The tool window and the font dialog face are set through free functions, so they would outlast
  // the form and answer the next test's commands. Both go before the base class takes down the
  // rest.
  void TearDown() override {
    RemoveEditorTools();
    SetFontDialogFace(nullptr);
    FormTest::TearDown();
  }
  // The form is owner and parent, so a test must not delete the pointer it gets.
  Box* Add(int l, int t, int w, int h, TWOps ops = kAll) {
    auto* b = new Box(form_, ops);
    b->SetParent(form_);
    b->SetBounds(l, t, w, h);
    return b;
  }
  void Command(std::uint32_t msg, WPARAM w = 0) { Application->SendMessage(form_->Handle(), msg, w, 0); }
  // Works only between StartEditing and EndEditing: the group pointer is null while the window is
  // not edited.
  std::vector<TControl*> Selected() const { return form_->FGruCtrl->Selected(); }
};

TEST_F(EditorTest, WithoutEditingTheMouseAndTheCommandsChangeNothing) {
  Box* a = Add(10, 10, 50, 20);
  Box* b = Add(40, 60, 50, 20);
  int downs = 0, clicks = 0;
  form_->OnMouseDown = [&](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
  form_->OnMouseMove = [&](TControl*, TShiftState, int, int) { ++downs; };
  form_->OnMouseUp = [&](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
  form_->OnClick = [&](TControl*) { ++clicks; };
  ASSERT_TRUE(SimulateClick(form_, 300, 250, 300, 250));
  ASSERT_TRUE(SimulateClick(form_, 5, 5, 300, 250));
  // The 7 gives the shifts and spacings a distance, so a command that did get through would move a
  // box.
  for (std::uint32_t m = WM_WEDITFIRST; m <= WM_WEDITLAST; ++m) Command(m, 7);
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(clicks, 2);  // each press released inside the window
  EXPECT_EQ(a->Left(), 10);
  EXPECT_EQ(b->Left(), 40);
  EXPECT_EQ(form_->FGruCtrl, nullptr);
  EXPECT_EQ(form_->FMov.wms, 0);
}

TEST_F(EditorTest, TheBandSelectsWhatLiesWhollyInsideFromEitherCorner) {
  Box* a = Add(20, 20, 40, 20);
  Box* b = Add(100, 30, 40, 40);
  Add(150, 150, 40, 20);  // only partly under the band
  // Lies wholly inside the band at 30 to 40 by 50 to 60, so only its kind keeps it out.
  Box* date = Add(30, 50, 10, 10);
  date->kind = TWKind::DateButton;
  auto* caption = TWLabel::CreateX("Lab", form_, form_, "x");
  caption->SetBounds(60, 50, 20, 10);
  auto* bar = new TWScrollBar(form_);
  bar->SetParent(form_);
  bar->SetBounds(20, 80, 100, 10);
  auto* frame = new TBevel(form_);
  frame->SetParent(form_);
  // Two pixels larger than b on each side and still inside the band; only b naming it through
  // GroupBox leaves it out.
  frame->SetBounds(98, 28, 44, 44);
  b->frame = frame;  // a grid's frame
  StartEditing(*form_);
  struct Drag {
    int x1, y1, x2, y2;
  } drags[] = {{10, 10, 160, 160}, {160, 160, 10, 10}, {10, 160, 160, 10}};
  // Each drag is a plain press, so it replaces the last selection. The order stays a, b whichever
  // corner the drag starts from.
  for (const Drag& d : drags) {
    ASSERT_TRUE(SimulateClick(form_, d.x1, d.y1, d.x2, d.y2));
    EXPECT_EQ(Selected(), (std::vector<TControl*>{a, b})) << d.x1 << "," << d.y1;
    EXPECT_EQ(form_->FMov.wms, 0);
  }
  // Shift adds to the selection; a plain press starts afresh.
  Box* c = Add(300, 200, 20, 20);
  ASSERT_TRUE(SimulateClick(form_, 290, 190, 330, 230));
  EXPECT_EQ(Selected(), (std::vector<TControl*>{c}));
  // The mouse methods are called directly because the press must carry Shift. The band 10,10 to
  // 70,45 holds a, which ends at 60,40, but neither b nor the date box, which ends at 60; a goes
  // in after c.
  form_->MouseDown(mbLeft, ssShift, 10, 10);
  form_->MouseMove(ssShift, 70, 45);
  form_->MouseUp(mbLeft, ssShift, 70, 45);
  EXPECT_EQ(Selected(), (std::vector<TControl*>{c, a}));
  EndEditing(*form_);
  EXPECT_FALSE(form_->FyEdit);
}

TEST_F(EditorTest, AlignmentSizesAndSpacing) {
  Box* a = Add(10, 50, 30, 20);
  Box* b = Add(40, 10, 60, 30);
  Box* c = Add(25, 100, 20, 10);
  Box* fixed = Add(70, 150, 20, 10, Ops({TWOp::FontInGroup}));  // publishes no MoveInGroup
  StartEditing(*form_);
  ASSERT_TRUE(SimulateClick(form_, 5, 5, 120, 170));
  // Four, because fixed is selected like the others; it is the moves that pass it by.
  ASSERT_EQ(Selected().size(), 4u);
  Command(1039);
  EXPECT_EQ(a->Left(), 10);
  EXPECT_EQ(b->Left(), 10);
  EXPECT_EQ(c->Left(), 10);
  EXPECT_EQ(fixed->Left(), 70);
  Command(1040);  // right edges at the largest, 10 + 60
  // fixed ends at 90, further right, but does not count. With the edge at 70, a goes to 70 - 30 =
  // 40 and c to 70 - 20 = 50.
  EXPECT_EQ(a->Left(), 40);
  EXPECT_EQ(c->Left(), 50);
  Command(1043);
  EXPECT_EQ(a->Width(), 60);
  EXPECT_EQ(c->Width(), 60);
  EXPECT_EQ(fixed->Width(), 20);
  Command(1046);
  EXPECT_EQ(b->Height(), 10);
  Command(1047, 3);
  Command(1048, 2);
  // The left edge was 40 after the right alignment and widening kept it, so the shift by 3 gives
  // 43; the top goes from 50 to 52.
  EXPECT_EQ(a->Left(), 43);
  EXPECT_EQ(a->Top(), 52);
  EXPECT_EQ(fixed->Top(), 150);
  EndEditing(*form_);

  // Vertical spacing: the upper control keeps its place, the next follows it.
  Box* low = Add(200, 50, 30, 20);
  Box* high = Add(250, 10, 30, 30);
  StartEditing(*form_);
  ASSERT_TRUE(SimulateClick(form_, 190, 5, 290, 80));
  ASSERT_EQ(Selected().size(), 2u);
  // low was added first, so the order comes from the positions: high ends at 10 + 30 = 40, and a
  // gap of 4 puts low at 44.
  Command(1049, 4);
  EXPECT_EQ(high->Top(), 10);
  EXPECT_EQ(low->Top(), 44);
  // A group move with Ctrl follows the mouse.
  form_->MouseDown(mbLeft, ssCtrl, 5, 5);
  // The mouse goes 10 right and 3 down from the press, taking high from 250 to 260 and low from 44
  // to 47.
  form_->MouseMove(ssCtrl, 15, 8);
  form_->MouseUp(mbLeft, ssCtrl, 15, 8);
  EXPECT_EQ(high->Left(), 260);
  EXPECT_EQ(low->Top(), 47);
}

TEST_F(EditorTest, FontsAndCaptionLabelsOfTheGroup) {
  Box* a = Add(10, 10, 40, 20);
  Box* b = Add(10, 40, 40, 20);
  StartEditing(*form_);
  ASSERT_TRUE(SimulateClick(form_, 5, 5, 100, 100));
  Command(1050);  // no dialog here: nothing changes
  const std::string before = a->Font().Name();
  EXPECT_EQ(b->Font().Name(), before);
  // The face is a plain function pointer, so this lambda cannot capture anything. Returning true
  // is what confirms the font; false would leave the controls as they are.
  SetFontDialogFace([](TFont& f, TWinControl*) {
    f.SetName("Courier New");
    f.SetSize(14);
    return true;
  });
  Command(1050);
  EXPECT_EQ(a->Font().Name(), "Courier New");
  EXPECT_EQ(b->Font().Size(), 14);
  // Sent without a parameter, it reaches the boxes as gap 5 with centre set, recorded as -5; 1053
  // hands on its own gap.
  Command(1052);
  Command(1053, 7);
  EXPECT_EQ(a->comz, (std::vector<int>{-5, 7}));
}

TEST_F(EditorTest, TheToolWindowFollowsTheSelectionAndSendsItsCommands) {
  Box* a = Add(10, 50, 30, 20);
  Box* b = Add(40, 10, 60, 30);
  // Has to come before SelToolsWnd is read, since this call makes the window.
  InstallEditorTools();
  auto* tools = dynamic_cast<TSelTools*>(SelToolsWnd);
  ASSERT_NE(tools, nullptr);
  StartEditing(*form_);
  ASSERT_TRUE(SimulateClick(form_, 5, 5, 120, 90));
  EXPECT_TRUE(tools->Window()->Visible());
  EXPECT_EQ(tools->Target(), form_->Handle());
  EXPECT_EQ(tools->Count(), 2);
  // The button is found by its caption. If none matched, nothing would be clicked and b would stay
  // at 40, failing the check below.
  for (TButton* btn : tools->Buttons()) {
    if (btn->Caption() == "Влево"_w) {
      ASSERT_TRUE(SimulateClick(btn, 5, 5, 5, 5));
    }
  }
  // Empties the message queue before the positions are read, so a command still waiting there is
  // carried out first.
  Application->ProcessMessages();
  EXPECT_EQ(a->Left(), 10);
  EXPECT_EQ(b->Left(), 10);
  // A plain press starts afresh and hides the window; a band over nothing keeps it hidden.
  form_->MouseDown(mbLeft, 0, 300, 250);
  EXPECT_FALSE(tools->Window()->Visible());
  form_->MouseUp(mbLeft, 0, 310, 260);
  EXPECT_FALSE(tools->Window()->Visible());
  ASSERT_TRUE(SimulateClick(form_, 5, 5, 120, 90));
  EXPECT_TRUE(tools->Window()->Visible());
  EndEditing(*form_);
  EXPECT_FALSE(tools->Window()->Visible());
}

TEST_F(EditorTest, MarksAreGreySquaresAtTheCorners) {
  Add(50, 50, 100, 30);  // wide: marks in the middle of the long edges too
  Add(250, 50, 30, 60);
  StartEditing(*form_);
  ASSERT_TRUE(SimulateClick(form_, 40, 40, 300, 130));
  ASSERT_TRUE(form_->FGruCtrl->FMarks);
  const std::string png = testpng::PngName("gructrl_marks");
  ASSERT_TRUE(GrabToPng(form_->Handle(), png));
  // In order: two opposite corners of the wide box, the middles of its top and bottom edges, the
  // middle of the narrow box's top edge, its lower right corner, and a point away from both boxes.
  // Marks lie outside the bounds: 45,45 is 5 pixels off the corner at 50,50.
  const std::vector<TColor> px =
      testpng::PngPixels(png, {{45, 45}, {155, 85}, {100, 46}, {100, 84}, {265, 46}, {285, 115}, {200, 120}});
  // The pixels are already read, so the file goes before the checks and a failed one leaves
  // nothing behind.
  std::remove(png.c_str());
  const TColor grey = 0x808080;
  for (int i : {0, 1, 2, 3, 5}) EXPECT_EQ(px[i], grey) << i;
  EXPECT_NE(px[4], grey);  // the narrow control has no middle marks
  EXPECT_NE(px[6], grey);
  EndEditing(*form_);
}

}  // namespace
