// The lookup edit: its table, the two buttons in order at its right, their
// default click, ReadOnly and Enabled, moves, scaling, and the buttons'
// settings nested in the edit's.
#include "toolkit/data/wlookup.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "toolkit/core/wlabel.h"
#include "testing/toolkit/data/boundtest.h"

namespace {

// Tests a TWGuider edit and the select and cancel buttons at its right, on the window that the
// base fixture supplies. Guider() gives each edit the same place through a property stream, and
// the pixel numbers in the tests follow from it. SetUp sends message boxes to boxes_, where the
// click test reads them back, and TearDown detaches that recorder before the base fixture closes.
class WGuiderTest : public edtest::WindowTest {
 protected:
  void SetUp() override {
    edtest::WindowTest::SetUp();
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    edtest::WindowTest::TearDown();
  }
  TWGuider* Guider() {
    auto* g = TWGuider::CreateX("CLIENT", form_, form_, "Клиент"_w, "");
    edtest::Stream s;
    // Numbers 4 to 7 are Left, Top, Width and Height, so the edit's right edge, where the first
    // button starts, is 100 + 200 = 300.
    s.Int(4, 100).Int(5, 40).Int(6, 200).Int(7, 24).End();
    g->LoadProps(s.b.data(), s.High());
    return g;
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
};

TEST_F(WGuiderTest, TheTableIsTheEditsWithHeightSavedAndTheTwoButtons) {
  const auto edit = TWEdit::Table();
  TWGuider* g = Guider();
  const auto rows = g->PropTable();
  ASSERT_EQ(rows.size(), edit.size() + 2);
  for (std::size_t i = 0; i < edit.size(); ++i) {
    EXPECT_EQ(rows[i].num, edit[i].num);
    EXPECT_EQ(rows[i].name, edit[i].name);
    // Only row 7, Height, may differ from the plain edit: it has to be saved here even if the
    // edit's own table leaves it out.
    EXPECT_EQ(rows[i].saved, edit[i].saved || edit[i].num == 7) << edit[i].name;
  }
  EXPECT_EQ(rows[rows.size() - 2].name, "SelectButton");
  EXPECT_EQ(rows[rows.size() - 2].num, 70);
  EXPECT_EQ(rows.back().name, "CancelButton");
  EXPECT_EQ(rows.back().num, 71);
  edtest::Values v;
  TWGuider::RegClassQYFRE(v.Module(), true);
  ASSERT_NE(FindRtv(v.Module(), "TWGUIDER"), nullptr);
  EXPECT_NE(FindRtv(v.Module(), "TGBUTTON"), nullptr);
}

TEST_F(WGuiderTest, TwoButtonsInOrderAtTheRightThatOnlyNameTheEditUntilTheWindowSays) {
  TWGuider* g = Guider();
  TGButton* sel = g->SelectButton();
  TGButton* can = g->CancelButton();
  ASSERT_TRUE(sel && can);
  EXPECT_EQ(sel->Name(), "CLIENT_FBut");
  EXPECT_EQ(can->Name(), "CLIENT_FButCan");
  EXPECT_EQ(sel->Caption(), "G");
  EXPECT_EQ(can->Caption(), "-");
  EXPECT_EQ(sel->Left(), 300);
  EXPECT_EQ(can->Left(), 300 + sel->Width());
  EXPECT_EQ(sel->Height(), 24);
  EXPECT_EQ(can->Height(), 24);
  EXPECT_EQ(sel->Width(), form_->TextWidthF("G__", g->Comment()->Font()));

  // A string field of 21 bytes: the length byte 3, its text, and room for 20 characters.
  std::uint8_t field[21] = {3, 'a', 'b', 'c'};
  g->SetDataPointer(fbtStrn, 20, field, nullptr);
  form_->ShowRaw();
  SimulateClick(sel, 2, 2, 2, 2);
  SimulateClick(can, 2, 2, 2, 2);
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].text, "call select for CLIENT ...");
  EXPECT_EQ(b[0].caption, "");
  EXPECT_EQ(b[1].text, b[0].text);
  // The length byte is still 3, so the default click of the cancel button has not emptied the
  // field.
  EXPECT_EQ(field[0], 3);
}

TEST_F(WGuiderTest, TheLaterOfReadOnlyAndEnabledDecidesTheButtons) {
  TWGuider* g = Guider();
  g->SetReadOnly(true);
  EXPECT_FALSE(g->SelectButton()->Enabled());
  EXPECT_FALSE(g->CancelButton()->Enabled());
  // ReadOnly is still true here, yet both buttons come back, because the last of the two calls
  // wins.
  g->SetEnabled(true);
  EXPECT_TRUE(g->SelectButton()->Enabled());
  EXPECT_TRUE(g->CancelButton()->Enabled());
  g->SetVisible(false);
  EXPECT_FALSE(g->CancelButton()->Visible());
  g->SetAnchors(akTop | akRight);
  EXPECT_EQ(g->CancelButton()->Anchors(), akTop | akRight);
}

TEST_F(WGuiderTest, MovesCarryTheButtonsAWidthWaitsForTheNextPlacing) {
  TWGuider* g = Guider();
  TGButton* sel = g->SelectButton();
  TGButton* can = g->CancelButton();
  // The right edge becomes 150 + 200 = 350, and both buttons move with it at once.
  g->SetLeft(150);
  g->SetTop(70);
  EXPECT_EQ(sel->Left(), 350);
  EXPECT_EQ(can->Left(), 350 + sel->Width());
  EXPECT_EQ(can->Top(), 70);
  // A new width alone leaves the buttons at 350; ForwSettsEnd places them again at 150 + 100 =
  // 250.
  g->SetWidth(100);
  EXPECT_EQ(sel->Left(), 350);
  g->ForwSettsEnd();
  EXPECT_EQ(sel->Left(), 250);
  EXPECT_EQ(can->Left(), 250 + sel->Width());
}

TEST_F(WGuiderTest, AfterScalingTheClearButtonStartsWhereTheSelectButtonEnds) {
  TWGuider* g = Guider();
  TGButton* sel = g->SelectButton();
  // Taken before Masht, which changes the button's width.
  const int designW = sel->Width();
  form_->Fkw = 0.5;
  form_->Fkh = 0.5;
  g->Masht(mshLoad);
  EXPECT_EQ(sel->Width(), MashtInt(designW, 0.5));
  EXPECT_EQ(sel->Left(), g->Left() + g->Width());
  EXPECT_EQ(g->CancelButton()->Left(), sel->Left() + sel->Width());
  EXPECT_EQ(g->CancelButton()->Height(), g->Height());
}

TEST_F(WGuiderTest, TheButtonsSettingsTravelInsideTheEdits) {
  TWGuider* g = Guider();
  // FixSettings sets the state that later changes are compared with, so NewSettings has nothing to
  // report right after it.
  g->FixSettings();
  EXPECT_FALSE(g->NewSettings());
  g->CancelButton()->SetHint("clear");
  g->SetHeight(30);
  ASSERT_TRUE(g->NewSettings());
  g->TransSetts();
  // Only the changed properties are written. The button's block stands inside the edit's, and each
  // block is closed by its own end mark.
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ CLIENT<TWGuider>;\r\n  Height=30;\r\n  + CancelButton<TGButton>;\r\n    Hint=\"clear\";\r\n    \\;\r\n"
            "  \\;\r\n");
}

}  // namespace
