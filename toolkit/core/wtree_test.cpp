// The tree view: its label at creation and when it moves, scaling with the
// label's gap, states shared with the label, the node actions, a name from
// settings, a border style it does not take, and the registration.
#include "toolkit/core/wtree.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/cp1251.h"
#include "toolkit/core/captions.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

// Gives every test a client area of 600 by 400. The base set-up runs first because the sizing uses
// form_.
class WTreeTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    form_->SetClientWidth(600);
    form_->SetClientHeight(400);
  }
};

TEST_F(WTreeTest, TheLabelStartsAtTheTreeAndMovesWithIt) {
  TWTreeView* bare = TWTreeView::CreateX("BARE", form_.get(), form_.get());
  EXPECT_EQ(bare->LabLen(), 0);
  EXPECT_EQ(bare->Left(), 0);
  EXPECT_EQ(bare->Label()->Caption(), "");
  EXPECT_EQ(bare->Label()->Name(), "BARE_FLab");

  TWTreeView* t = TWTreeView::CreateX("TREE", form_.get(), form_.get(), "Разделы"_w, "подсказка"_w);
  // Measured on the label's own canvas, as LabLen does, so the check holds for whatever font is in
  // use.
  const int len = t->Label()->Canvas().TextWidth("Разделы"_w);
  EXPECT_GT(len, 0);
  EXPECT_EQ(t->Left(), len);
  EXPECT_EQ(t->Top(), form_->NextRowTop());
  // The label was never placed by itself; it got here by following the tree from 0.
  EXPECT_EQ(t->Label()->Left(), len);
  EXPECT_EQ(t->Label()->Top(), t->Top());
  EXPECT_TRUE(t->ShowHint());
  t->SetLeft(t->Left() + 30);
  EXPECT_EQ(t->Label()->Left(), len + 30);

  t->SetVisible(false);
  EXPECT_FALSE(t->Label()->Visible());
  t->SetEnabled(false);
  EXPECT_FALSE(t->Label()->Enabled());
  EXPECT_FALSE(t->SetFocus());  // hidden: no focus, no error
}

TEST_F(WTreeTest, ScalingKeepsTheLabelsGapBeforeTheTree) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  // The first label ends at 10 + 50 = 60, a gap of 60 before the tree. The second starts at the
  // tree's own left edge, so its gap is negative and EndAt is not called.
  struct Case {
    int treeLeft, labLeft;
  } cases[] = {{120, 10}, {120, 120}};
  for (const Case& c : cases) {
    TWTreeView* t = TWTreeView::CreateX("TREE", form_.get(), form_.get(), "Разделы"_w);
    Stream s;
    // The numbers are those of the property table: 4 Left, 5 Top, 6 Width, 7 Height.
    s.Int(4, c.treeLeft).Int(5, 20).Int(6, 200).Int(7, 100);
    t->LoadProps(s.data(), s.High());
    TWLabel* lab = t->Label();
    // The label's design place is set by hand after LoadProps, which fits the label to its caption
    // and would overwrite the width of 50.
    lab->FZLeft = c.labLeft;
    lab->FZTop = 20;
    lab->SetWidth(50);
    // Both rounds share one form, so what the first scaling left in these fields is cleared before
    // the next.
    form_->FQMasht = 0;
    form_->FWidthDisp = 0;
    Screen->SetSizeForTest(2880, 1080);  // kw 1.5
    form_->MashtForm(mshLoad);
    EXPECT_EQ(t->Left(), 180);
    EXPECT_EQ(t->Width(), 300);
    // Measured after scaling, with the label's font as it is now; the width of 50 served only to
    // work out the gap.
    const int fitted = form_->TextWidthF(lab->Caption(), lab->Font());
    EXPECT_EQ(lab->Width(), fitted);
    if (c.labLeft < c.treeLeft) EXPECT_EQ(lab->Left() + lab->Width(), 180 - 90) << c.labLeft;
    else EXPECT_EQ(lab->Left(), 180) << c.labLeft;  // its own scaling
    EXPECT_TRUE(lab->FNoMasht);
    // The next round makes a tree and label of the same names on the same form. Deleting the tree
    // leaves the label, so it is deleted too.
    delete t;
    delete lab;
    Screen->SetSizeForTest(1920, 1080);
  }
}

// Fonts scale with the screen's height, places with its width: on a screen
// wider in proportion than the design's, a long caption ending its scaled gap
// before the tree would start left of the window.
TEST_F(WTreeTest, ALongCaptionStaysInsideTheWindowOnAWiderScreen) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  const std::string caption = "Наименование юридического лица"_w;
  TWTreeView* t = TWTreeView::CreateX("TREE", form_.get(), form_.get(), caption);
  TWLabel* lab = t->Label();
  const int design = form_->TextWidthF(caption, lab->Font());
  Stream s;
  // The label starts at 8, the caption takes its design width, and 27 are left before the tree.
  s.Int(4, 8 + design + 27).Int(5, 20).Int(6, 200).Int(7, 100);
  t->LoadProps(s.data(), s.High());
  lab->FZLeft = 8;
  lab->FZTop = 20;
  lab->SetWidth(design);
  // Widths scale by 1280/1920, about 0.67, but heights by 1024/1080, about 0.95, so the caption
  // shrinks far less than the room before the tree.
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  // At least 2 must remain at the window's edge and 4 before the tree, so the scaled gap of 18 may
  // give way but not vanish.
  EXPECT_GE(lab->Left(), 2);
  EXPECT_GE(t->Left() - (lab->Left() + lab->Width()), 4);
  EXPECT_TRUE(CaptionFaults(form_.get()).empty());
  Screen->SetSizeForTest(1920, 1080);
}

TEST_F(WTreeTest, SelectingANodeRunsItsAction) {
  TWTreeView* t = TWTreeView::CreateX("TREE", form_.get(), form_.get());
  std::vector<TTreeNode*> ran;
  // The node keeps only the address of act, so act has to live as long as nodes can be selected.
  TNodeAction act = [&ran](TTreeNode* n) { ran.push_back(n); };
  TTreeNode* with = t->Items().AddObject(nullptr, "A", &act);
  TTreeNode* without = t->Items().Add(nullptr, "B");
  t->SetSelected(with);
  t->SetSelected(without);
  t->SetSelected(nullptr);
  // One run only: the second node has no Data, and clearing the selection passes no node.
  EXPECT_EQ(ran, std::vector<TTreeNode*>{with});
}

TEST_F(WTreeTest, SettingsRenameTheTreeAndTakeOnlyTwoBorderStyles) {
  TWTreeView* t = TWTreeView::CreateX("TREE", form_.get(), form_.get());
  // Takes the snapshot that NewSettings compares with. Hiding and disabling come after it and
  // still count as no change, since those two rows are not saved.
  t->FixSettings();
  t->SetVisible(false);
  t->SetEnabled(false);
  EXPECT_FALSE(t->NewSettings());
  t->RegClass(m_, true);
  form_->RegClass(m_, true);
  Value(Prop("TWTREEVIEW", "Name"), "TREE2");
  Value(Prop("TWTREEVIEW", "BorderStyle"), bsDialog);
  // Settings must not show a hidden tree: the row is registered and can be named, but its value is
  // not applied.
  Value(Prop("TWTREEVIEW", "Visible"), 1);
  const TQYAVCL values = Chain();
  t->ForwSettsIn(&values);
  EXPECT_EQ(t->Name(), "TREE2");
  EXPECT_EQ(t->BorderStyle(), bsSingle);
  EXPECT_FALSE(t->Visible());
  Value(Prop("TWTREEVIEW", "BorderStyle"), bsNone);
  const TQYAVCL none = Chain();
  t->ForwSettsIn(&none);
  t->TransSetts();
  // Only saved rows that differ from the snapshot are written, so the hidden and disabled states
  // are absent.
  EXPECT_EQ(form_->SettsTextSoFar(), "+ TREE2<TWTreeView>;\r\n"
                                     "  Name=\"TREE2\";\r\n"
                                     "  BorderStyle=bsNone;\r\n"
                                     "  \\;\r\n");

  std::vector<int> nums;
  for (QYCLP* p = FindRtv(m_, "TWTREEVIEW")->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  // Registration keeps the table's order and includes 31 and 55, though neither is saved.
  EXPECT_EQ(nums, (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                    23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 43, 44, 45,
                                    46, 47, 48, 49, 50, 52, 53, 54, 55, 58, 59}));
  // Both classes must share one enumeration type, or the same style name would belong to two
  // types.
  EXPECT_EQ(Prop("TWTREEVIEW", "BorderStyle")->abt, Prop("TWFORM", "BorderStyle")->abt);
}

}  // namespace
