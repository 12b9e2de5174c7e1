// The static text: the grid link of FilterState, both ways of scaling, what
// settings never touch, and the registration.
#include "toolkit/core/wstatic.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

// Calls made to the filter-state link, in order, as (grid, text) pairs. It is global because the
// link is a plain function pointer, so the lambda installed below cannot capture a fixture member.
std::vector<std::pair<TWGrid*, TWText*>> gLinks;

class WTextTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    gLinks.clear();
    SetFilterStateLink([](TWGrid* g, TWText* t) { gLinks.emplace_back(g, t); });
    form_->SetClientWidth(600);
    form_->SetClientHeight(300);
  }
  void TearDown() override {
    // The recorder comes out before the base tears down, so nothing destroyed there can add to
    // gLinks.
    SetFilterStateLink(nullptr);
    WCtlTest::TearDown();
  }
  TWText* Text(bool dynamic) {
    auto* t = TWText::CreateX("TXT", form_.get(), form_.get());
    Stream s;
    // Numbers are the static text's rows: caption 23, box 4 to 7 (left 100, top 50, 300 by 40),
    // AutoSize 16, DynamicText 46. The nested font under 31 gives size 12, which LoadTable keeps
    // as the design size.
    s.Str(23, "Фильтр"_w).Int(4, 100).Int(5, 50).Int(6, 300).Int(7, 40).Bool(16, false).Bool(46, dynamic);
    s.Num(31).Str(4, "Arial").Int(6, 12).End();
    t->LoadProps(s.data(), s.High());
    return t;
  }
};

TEST_F(WTextTest, FilterStateLinksOneGridOfTheWindow) {
  auto* g1 = new FakeGrid(form_.get());
  g1->SetName("GRID1");
  auto* g2 = new FakeGrid(form_.get());
  g2->SetName("GRID2");
  TWText* t = Text(false);
  EXPECT_EQ(t->PopupMenu()->Name(), "pupMenu");
  t->SetFilterState("nosuch");
  EXPECT_EQ(t->FilterGrid(), nullptr);
  EXPECT_TRUE(gLinks.empty());
  // Written in lower case on purpose: the grid is named GRID1, so this lookup ignores case.
  t->SetFilterState("grid1");
  t->SetFilterState("GRID2");  // leaves the first grid
  using L = std::pair<TWGrid*, TWText*>;
  // Three calls for two links: the first grid gets the text, then null as the text leaves it, and
  // only then does the second grid get the text.
  EXPECT_EQ(gLinks, (std::vector<L>{{FakeGrid::Of(g1), t}, {FakeGrid::Of(g1), nullptr}, {FakeGrid::Of(g2), t}}));
  delete t;  // the grid forgets its text
  EXPECT_EQ(gLinks.back(), (L{FakeGrid::Of(g2), nullptr}));

  TWText* u = Text(false);
  u->SetFilterState("GRID1");
  // GridGone clears the pointer without calling the link, so the destructor has no grid left to
  // notify.
  u->GridGone();  // the grid went first
  gLinks.clear();
  delete u;
  EXPECT_TRUE(gLinks.empty());
}

TEST_F(WTextTest, ScalesTheDesignBoxOrFitsTheCaption) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  TWText* fitted = Text(false);
  TWText* dynamic = Text(true);
  fitted->SetCaption("Фильтр: поставщик = 17"_w);  // longer after loading
  // The factors come from the design screen set above: 2400 / 1920 = 1.25 and 1620 / 1080 = 1.5.
  Screen->SetSizeForTest(2400, 1620);               // kw 1.25, kh 1.5
  form_->MashtForm(mshLoad);
  // Horizontal values take kw and vertical ones kh: 100 and 300 become 125 and 375, 50 and 40
  // become 75 and 60.
  EXPECT_EQ((std::vector<int>{dynamic->Left(), dynamic->Top(), dynamic->Width(), dynamic->Height()}),
            (std::vector<int>{125, 75, 375, 60}));
  EXPECT_EQ(dynamic->Font().Size(), 18);  // 12 x kh
  EXPECT_EQ(fitted->Left(), 125);
  // The width follows the caption set after loading, not the design width of 300 nor its scaled
  // 375.
  EXPECT_EQ(fitted->Width(), form_->TextWidthF(fitted->Caption(), fitted->Font()));
  EXPECT_EQ(fitted->Height(), 40);
}

TEST_F(WTextTest, SettingsNeverTouchPlaceCaptionFontOrVisibility) {
  TWText* t = Text(false);
  t->FixSettings();
  t->SetCaption("x");
  t->SetLeft(3);
  t->Font().SetSize(20);
  t->SetVisible(false);
  EXPECT_FALSE(t->NewSettings());

  t->RegClass(m_, true);
  Value(Prop("TWTEXT", "Caption"), "y");
  Value(Prop("TWTEXT", "Width"), 7);
  Value(Prop("TWTEXT", "Enabled"), 0);
  // A set travels as a bit mask: 0x05 has bits 0 and 2, which are beLeft and beRight in the text
  // below.
  Value(Prop("TWTEXT", "BevelEdges"), std::string_view("\x05", 1));
  Value(Prop("TWTEXT", "BorderStyle"), sbsSunken);
  const TQYAVCL values = Chain();
  t->ForwSettsIn(&values);
  EXPECT_EQ(t->Caption(), "x");
  EXPECT_NE(t->Width(), 7);
  EXPECT_FALSE(t->Enabled());
  // Compares with the snapshot taken at the top of the test, so the three applied values are
  // written, while the changed caption, left, font and visibility are not.
  t->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ TXT<TWText>;\r\n"
                                     "  BevelEdges=[beLeft,beRight];\r\n"
                                     "  BorderStyle=sbsSunken;\r\n"
                                     "  Enabled=F;\r\n"
                                     "  \\;\r\n");

  std::vector<int> nums;
  // Registration covers load-only rows too: 4 to 7, 23, 31 and 42 appear although they are not
  // saved.
  for (QYCLP* p = FindRtv(m_, "TWTEXT")->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  EXPECT_EQ(nums, (std::vector<int>{2,  3,  4,  5,  6,  7,  8,  9,  11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                    24, 26, 27, 28, 29, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 44, 45, 46, 47}));
  EXPECT_EQ(Prop("TWTEXT", "BevelOuter")->abt, Prop("TWTEXT", "BevelInner")->abt);
  EXPECT_NE(FindRtv(m_, "TWFONT"), nullptr);
}

}  // namespace
