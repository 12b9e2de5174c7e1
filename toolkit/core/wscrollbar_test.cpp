// The toolkit's scroll bar: reading its entries from an owner's stream and
// its registration with the script language.
#include "toolkit/core/wscrollbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/vcl/forms.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/wyxtext.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class WScrollBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    new TApplication();
    bar_ = std::make_unique<TWScrollBar>(nullptr);
  }
  void TearDown() override {
    bar_.reset();
    delete Application;
  }
  // Reads the bar's entries from b and returns where the reader stopped.
  std::int32_t Load(const Bytes& b) {
    TPropStream s;
    s.BegProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
    TWScrollBar::LoadPropsIn(*bar_, s);
    const std::int32_t at = s.Pos();
    s.EndProps();
    return at;
  }
  std::unique_ptr<TWScrollBar> bar_;
};

TEST_F(WScrollBarTest, ReadsEveryEntryAndStopsAtItsEndByte) {
  const Bytes b = {1,  3,    'S', 'b', 'V',                // Name
                   2,  7,    0,   0,   0,                  // Tag
                   3,  1,                                  // AlignWithMargins
                   4,  10,   0,   0,   0,  5, 20, 0, 0, 0,  // Left, Top
                   6,  17,   0,   0,   0,  7, 0x2C, 1, 0, 0,  // Width, Height 300
                   8,  0xEB, 0xFF, 0xFF, 0xFF,             // Cursor -21
                   9,  2,    'u', 'p',                     // Hint
                   11, 5,    0,   0,   0,                  // HelpContext
                   13, 4,    14,  1,                       // Align alRight, Kind sbVertical
                   16, 50,   0,   0,   0,  17, 2, 0, 0, 0,  // Max, Min
                   18, 10,   0,   0,   0,  19, 30, 0, 0, 0,  // PageSize, Position
                   21, 0,    0xFF,                         // Visible, end of the bar
                   40, 0};                                 // the owner's next entry
  EXPECT_EQ(Load(b), static_cast<std::int32_t>(b.size()) - 2);
  EXPECT_EQ(bar_->Name(), "SbV");
  EXPECT_EQ(bar_->Tag, 7);
  EXPECT_TRUE(bar_->AlignWithMargins);
  EXPECT_EQ(bar_->Align(), alRight);
  EXPECT_EQ(bar_->Width(), 17);  // Kind comes after the sizes and does not turn them
  EXPECT_EQ(bar_->Height(), 300);
  EXPECT_EQ(bar_->Cursor(), -21);
  EXPECT_EQ(bar_->Hint(), "up");
  EXPECT_EQ(bar_->HelpContext, 5);
  EXPECT_EQ(bar_->Kind(), sbVertical);
  EXPECT_EQ(bar_->Min(), 2);
  EXPECT_EQ(bar_->Max(), 50);
  EXPECT_EQ(bar_->PageSize(), 10);
  EXPECT_EQ(bar_->Position(), 30);
  EXPECT_FALSE(bar_->Visible());
}

TEST_F(WScrollBarTest, AnUnknownNumberEndsTheReading) {
  // 10 is not the bar's: its value bytes cannot be skipped, so Max stays.
  const Bytes b = {19, 5, 0, 0, 0, 10, 1, 16, 80, 0, 0, 0, 0xFF};
  Load(b);
  EXPECT_EQ(bar_->Position(), 5);
  EXPECT_EQ(bar_->Max(), 100);
}

TEST(WScrollBarReg, RegistersItsPropertiesAndEnumerationsOnce) {
  QYFRE* m = NewQYFRE("T", "");
  TWScrollBar::RegClassQYFRE(m, false);
  EXPECT_EQ(FindRtv(m, "TWSCROLLBAR"), nullptr);
  TWScrollBar::RegClassQYFRE(m, true);
  TWScrollBar::RegClassQYFRE(m, true);
  QYRTC* c = FindRtv(m, "TWSCROLLBAR");
  ASSERT_NE(c, nullptr);
  const int nums[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 16, 17, 18, 19, 21};
  const int codes[] = {18, 7, 10, 7, 7, 7, 7, 7, 18, 7, 29, 29, 7, 7, 7, 7, 10};
  EXPECT_EQ(c->cnt, 17);
  int i = 0;
  for (QYCLP* p = c->dsc->fir; p && i < 17; p = p->nxt, ++i) {
    EXPECT_EQ(p->nup, nums[i]);
    EXPECT_EQ(p->fbt, codes[i]) << PView(p->poc->nam);
    if (p->nup == 13) {
      const auto* e = As<QYENU>(p->abt);
      EXPECT_EQ(e->qen, 6);
      EXPECT_EQ(PView(As<QYDEC>(e->lst)->namO), "ALCLIENT");
    }
    if (p->nup == 14) {
      EXPECT_EQ(As<QYENU>(p->abt)->qen, 2);
    }
  }
  EXPECT_EQ(i, 17);
  EXPECT_NE(FindRtv(m, "TALIGN"), nullptr);
  EXPECT_NE(FindRtv(m, "TSCROLLBARKIND"), nullptr);
  DoneQYFRE(m);
}

}  // namespace
