// The progress bar: its label made with it and following its states, a
// stream with Min before Max, scaling that ignores the anchors, the nested
// label block in the settings text, and the registration.
#include "toolkit/core/wprogress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

// Drives the bar through the form and stream helpers of the base fixture. Bar builds a standard
// bar with a filled label block, differing only in anchors, and each test then changes states,
// settings or the screen size and reads back the result. The expected bounds, property numbers and
// settings text follow from the values in that stream, so a change there alters them too.
class WProgressTest : public WCtlTest {
 protected:
  TWProgressBar* Bar(TAnchors anchors) {
    auto* b = TWProgressBar::CreateX("BAR", form_.get(), form_.get());
    Stream s;
    // Min 200 arrives while Max still has its earlier value, and Position 250 comes once both
    // limits are in.
    s.Int(21, 200).Int(22, 300).Int(26, 250).Int(4, 100).Int(5, 40).Int(6, 300).Int(7, 20).Set(14, anchors);
    // Opens the nested Comment block; the numbers up to End belong to the label, so 4 and 5 here
    // are its own Left and Top.
    s.Num(33).Str(16, "Ход"_w).Int(4, 10).Int(5, 40).End();
    b->LoadProps(s.data(), s.High());
    return b;
  }
};

TEST_F(WProgressTest, TheBarMakesItsLabelWhichFollowsItsStates) {
  TWProgressBar* b = Bar(akLeft | akTop);
  ASSERT_NE(b->Comment(), nullptr);
  EXPECT_EQ(b->Comment()->Name(), "BAR_FLab");
  EXPECT_EQ(b->Comment()->Caption(), "Ход"_w);
  EXPECT_GT(b->Comment()->Width(), 0);  // fitted after the stream
  EXPECT_EQ(b->Min(), 200);
  EXPECT_EQ(b->Max(), 300);
  EXPECT_EQ(b->Position(), 250);

  b->SetVisible(false);
  EXPECT_FALSE(b->Comment()->Visible());
  b->SetVisible(true);
  // Goes through the protocol's entry, the next change through SetEnabled itself; the label must
  // follow both.
  b->EnabledA(false);
  EXPECT_FALSE(b->Comment()->Enabled());
  b->SetEnabled(true);
  EXPECT_TRUE(b->Comment()->Enabled());

  // Settings do not switch either off.
  b->RegClass(m_, true);
  Value(Prop("TWPROGRESSBAR", "Enabled"), 0);
  Value(Prop("TWPROGRESSBAR", "Visible"), 0);
  // Lies between the limits 200 and 300, so it is taken unchanged and shows that the chain was
  // applied although the two zeros before it had no effect.
  Value(Prop("TWPROGRESSBAR", "Position"), 220);
  const TQYAVCL values = Chain();
  b->ForwSettsIn(&values);
  EXPECT_TRUE(b->Enabled());
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(b->Position(), 220);
}

TEST_F(WProgressTest, ARightAnchoredBarScalesLikeALeftAnchoredOne) {
  form_->SetClientWidth(600);
  form_->SetClientHeight(300);
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  TWProgressBar* b = Bar(akTop | akRight);
  form_->ForAllAnchors();
  // Changed only after the anchors were recorded, so scaling starts from a 1920 by 1080 design.
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  // Width goes by 1280/1920: left 100 gives 66.7, cut to 66, and width 300 gives 200. Height goes
  // by 1024/1080: top 40 gives 37.9, cut to 37, and height 20 gives 18.96, cut to 18.
  EXPECT_EQ((std::vector<int>{b->Left(), b->Top(), b->Width(), b->Height()}), (std::vector<int>{66, 37, 200, 18}));
}

TEST_F(WProgressTest, AChangedLabelIsANestedCommentBlock) {
  TWProgressBar* b = Bar(akLeft | akTop);
  // Sets the baseline that NewSettings compares with, so the text below holds just what changed
  // afterwards.
  b->FixSettings();
  EXPECT_FALSE(b->NewSettings());
  b->Comment()->SetCaption("Готово"_w);
  b->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ BAR<TWProgressBar>;\r\n"
                                     "  + Comment<TWLabel>;\r\n"
                                     "    Width=" + std::to_string(b->Comment()->Width()) + ";\r\n"  // it fits the caption
                                     "    Caption=\"" + "Готово"_w + "\";\r\n"
                                     "    \\;\r\n"
                                     "  \\;\r\n");
  TWProgressBar::RegClassQYFRE(m_, true);
  std::vector<int> nums;
  for (QYCLP* p = FindRtv(m_, "TWPROGRESSBAR")->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  EXPECT_EQ(nums, (std::vector<int>{2,  3,  4,  5,  6,  7,  8,  9,  11, 13, 14, 15, 16, 17, 18,
                                    19, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37}));
  // Registering the bar alone must also register the classes its rows nest.
  EXPECT_NE(FindRtv(m_, "TWLABEL"), nullptr);
  EXPECT_NE(FindRtv(m_, "TWFONT"), nullptr);
}

}  // namespace
