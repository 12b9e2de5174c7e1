// The bevel: anchors from the stream and from settings, a snapshot that holds
// everything, scaling from design values, registration and layout editing.
#include "toolkit/core/wbevel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/vcl/menus.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exercises one bevel on a 600 by 400 form, loaded from a hand-made stream before each test. In
// that stream 44, 1, 0, 0 is 300 in little-endian order, and the set byte 0x09 has bits 0 and 3,
// akLeft and akBottom. LoadProps takes the index of the last byte, hence the size less one. The
// tests then go on from that state: anchors that wait, settings text against a snapshot, scaling
// and mouse editing.
class WBevelTest : public FormTest {
 protected:
  WBevelTest() : FormTest(600, 400) {}
  void SetUp() override {
    FormTest::SetUp();
    bevel_ = new TWBevel(form_);
    bevel_->SetName("Bvl");
    bevel_->SetParent(form_);
    // Left 100, Top 50, Width 300, Height 30, Anchors [akLeft,akBottom], Shape bsTopLine.
    const Bytes b = {4, 100, 0, 0, 0, 5, 50, 0, 0, 0, 6, 44, 1, 0, 0, 7, 30, 0, 0, 0, 12, 1, 0x09, 15, 2, 0xFF};
    bevel_->LoadProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
  }
  TWBevel* bevel_ = nullptr;
};

TEST_F(WBevelTest, StreamAnchorsWaitForTheShowSettingsAnchorsApplyAtOnce) {
  EXPECT_EQ(bevel_->Shape(), bsTopLine);
  EXPECT_EQ(bevel_->PopupMenu()->Name(), "pupMenu");
  EXPECT_EQ(form_->Ctrl().back(), bevel_);
  EXPECT_EQ(bevel_->Anchors(), akLeft | akTop);
  // The loaded anchors reach the control only here; until this call it keeps the default left and
  // top.
  form_->ForAllAnchors();
  EXPECT_EQ(bevel_->Anchors(), akLeft | akBottom);

  QYFRE* m = NewQYFRE("T", "");
  TWBevel::RegClassQYFRE(m, true);
  QYRTC* cls = FindRtv(m, "TWBEVEL");
  std::vector<int> nums;
  QYCLP* anchors = nullptr;
  // The list is walked in registration order, so the check below covers the order of the stream
  // numbers as well as their presence; 10 and 13 are not used by the bevel.
  for (QYCLP* p = cls->dsc->fir; p; p = p->nxt) {
    nums.push_back(p->nup);
    if (p->nup == 12) anchors = p;
  }
  EXPECT_EQ(nums, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18}));
  ASSERT_NE(anchors, nullptr);
  EXPECT_EQ(anchors->fbt, 30);
  TQYPVCL v{};
  char none[] = {0};
  v.puc = anchors;
  v.yvx = true;
  v.vax = none;
  // One zero byte is a set with no members, so the anchors must end up as 0 at once, with no
  // second ForAllAnchors.
  v.vaz = 1;
  TQYAVCL a{};
  a.fir = &v;
  bevel_->ForwSettsIn(&a);
  EXPECT_EQ(bevel_->Anchors(), 0);
  // The value chain points at a property inside the module, so the module is released only after
  // the settings have been applied.
  DoneQYFRE(m);
}

TEST_F(WBevelTest, TheSnapshotHoldsPlaceSizeAndVisibility) {
  bevel_->FixSettings();
  EXPECT_FALSE(bevel_->NewSettings());
  bevel_->SetWidth(250);
  bevel_->SetVisible(false);
  bevel_->SetStyle(bsRaised);
  bevel_->TransSetts();
  // Only what differs from the snapshot is written, in table order: Style comes before Visible
  // although it was set after it, and the untouched Left, Top and Height have no line.
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ Bvl<TWBevel>;\r\n"
            "  Width=250;\r\n"
            "  Style=bsRaised;\r\n"
            "  Visible=F;\r\n"
            "  \\;\r\n");
}

TEST_F(WBevelTest, ScalesFromItsDesignValuesAndMovesInLayoutEditing) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  // Moves the bevel away from its design place, to show that scaling starts from the streamed 100
  // and not from the present 7, which would give 4.
  bevel_->SetLeft(7);
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  // The factors are 1280/1920 and 1024/1080, and fractions are cut off: 100 gives 66.67 and so 66,
  // 50 gives 47.4 and so 47, 30 gives 28.4 and so 28.
  EXPECT_EQ(bevel_->Left(), 66);
  EXPECT_EQ(bevel_->Top(), 47);
  EXPECT_EQ(bevel_->Width(), 200);
  EXPECT_EQ(bevel_->Height(), 28);

  // Without editing the mouse reaches the library's events.
  int downs = 0;
  bevel_->OnMouseDown = [&downs](TControl*, TMouseButton, TShiftState, int, int) { ++downs; };
  bevel_->MouseDown(mbLeft, ssCtrl, 10, 10);
  EXPECT_EQ(downs, 1);
  form_->FyEdit = true;
  bevel_->MouseDown(mbLeft, ssCtrl, 10, 10);
  // The pointer travels 5 right and 2 down from the press, which takes Left from 66 to 71 and Top
  // from 47 to 49, while the event counter stays at 1.
  bevel_->MouseMove(ssCtrl, 15, 12);
  bevel_->MouseUp(mbLeft, ssCtrl, 15, 12);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(bevel_->Left(), 71);
  EXPECT_EQ(bevel_->Top(), 49);
  // A press near the right edge sizes the width only.
  bevel_->MouseDown(mbLeft, ssCtrl, 195, 2);
  // The press was 5 pixels inside the right edge of a 200 wide bevel. The 10 pixels across are
  // added to the width, and the 7 down are ignored.
  bevel_->MouseMove(ssCtrl, 205, 9);
  bevel_->MouseUp(mbLeft, ssCtrl, 205, 9);
  EXPECT_EQ(bevel_->Width(), 210);
  EXPECT_EQ(bevel_->Height(), 28);
  EXPECT_EQ(bevel_->Left(), 71);
  form_->FyEdit = false;
}

}  // namespace
