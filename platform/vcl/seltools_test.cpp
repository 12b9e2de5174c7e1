// The selection tool window: shown and hidden through the foundation's
// routines, its group buttons enabled only for two controls or more, and each
// button posting its command with the step to the window it was shown for.
#include "platform/vcl/seltools.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/testing/vcltest.h"

namespace {

// A window that notes the editor's command messages it receives.
class Target : public TForm {
 public:
  Target() : TForm(nullptr) {}
  void WndProc(TMessage& m) override {
    // The cast to int brings back the sign of a negative step, so a shift by -7 is noted as -7.
    // The message still goes on to TForm.
    if (m.Msg >= 1039 && m.Msg <= 1055) got.emplace_back(m.Msg, static_cast<int>(m.WParam));
    TForm::WndProc(m);
  }
  std::vector<std::pair<std::uint32_t, int>> got;
};

class SelToolsTest : public VclTest {
 protected:
  void SetUp() override {
    VclTest::SetUp();
    tools_ = new TSelTools();
    SelToolsWnd = tools_;
    target_ = new Target();
  }
  void TearDown() override {
    // Cleared before the delete, so that the global never points at a freed window.
    SelToolsWnd = nullptr;
    delete tools_;
    delete target_;
    VclTest::TearDown();
  }
  // Clicks the button with the caption and delivers what it posted.
  void Click(const std::string& caption) {
    for (TButton* b : tools_->Buttons())
      if (b->Caption() == caption) {
        ASSERT_TRUE(SimulateClick(b, 5, 5, 5, 5));
        // The button only posts its command; got is filled when the queue is run here.
        Application->ProcessMessages();
        return;
      }
    ADD_FAILURE() << "no button " << caption;
  }
  TSelTools* tools_ = nullptr;
  Target* target_ = nullptr;
};

TEST_F(SelToolsTest, ShownForTheWindowGroupToolsOnlyForTwoOrMore) {
  EXPECT_FALSE(tools_->Window()->Visible());
  ShowSelTools(target_->Handle(), 1);
  EXPECT_TRUE(tools_->Window()->Visible());
  EXPECT_EQ(tools_->Target(), target_->Handle());
  EXPECT_EQ(tools_->Count(), 1);
  auto enabled = [&] {
    int n = 0;
    for (TButton* b : tools_->Buttons()) n += b->Enabled();
    return n;
  };
  const int all = static_cast<int>(tools_->Buttons().size());
  // Nine tools need a group: the eight that align or size, and the vertical spacing. The other
  // eight of the 17 stay enabled with one control.
  EXPECT_EQ(enabled(), all - 9);
  ShowSelTools(target_->Handle(), 2);
  EXPECT_EQ(enabled(), all);
  // A disabled tool sends nothing.
  ShowSelTools(target_->Handle(), 1);
  Click("Влево"_w);
  EXPECT_TRUE(target_->got.empty());
  HideSelTools();
  EXPECT_FALSE(tools_->Window()->Visible());
}

TEST_F(SelToolsTest, EveryButtonPostsItsCommandWithTheStep) {
  ShowSelTools(target_->Handle(), 2);
  tools_->StepEdit()->SetText("7");
  struct Case {
    std::string caption;
    std::uint32_t msg;
    int w;
  } cases[] = {
      {"Влево"_w, 1039, 0},    {"Вправо"_w, 1040, 0},  {"Вверх"_w, 1041, 0},   {"Вниз"_w, 1042, 0},
      {"Ширина+"_w, 1043, 0},  {"Ширина-"_w, 1044, 0}, {"Высота+"_w, 1045, 0}, {"Высота-"_w, 1046, 0},
      {"<", 1047, -7},         {">", 1047, 7},         {"^", 1048, -7},        {"v", 1048, 7},
      {"Интервал"_w, 1049, 7}, {"Шрифт"_w, 1050, 0},   {"Шрифт подп."_w, 1051, 0},
      {"Подписи"_w, 1052, 0},  {"Отступ"_w, 1053, 7},
  };
  // Ties the cases to the table, so a button added there without a case here fails the test.
  ASSERT_EQ(std::size(cases), tools_->Buttons().size());
  for (const Case& c : cases) {
    target_->got.clear();
    Click(c.caption);
    // The whole list is compared, so a command posted twice, or a second one beside it, fails as
    // well as a wrong step.
    EXPECT_EQ(target_->got, (std::vector<std::pair<std::uint32_t, int>>{{c.msg, c.w}})) << c.caption;
  }
}

// "-3" parses but is negative, "4x" leaves a character over, the twenty digits overflow int, and "
// 5" fails because from_chars skips no blanks: each gives 1. "0" is kept, and 501 is cut to 500.
TEST_F(SelToolsTest, TheStepIsANumberUpTo500ElseOne) {
  struct Case {
    std::string text;
    int step;
  } cases[] = {{"", 1}, {"0", 0}, {"12", 12}, {"-3", 1}, {"4x", 1}, {"abc", 1}, {"500", 500}, {"501", 500},
               {"99999999999999999999", 1}, {" 5", 1}};
  for (const Case& c : cases) {
    tools_->StepEdit()->SetText(c.text);
    EXPECT_EQ(tools_->Step(), c.step) << c.text;
  }
}

TEST_F(SelToolsTest, WithoutATargetNothingIsSent) {
  ShowSelTools(0, 2);
  // A shift button is used because it needs no group and so is never disabled by Setup; what stops
  // the message is the zero target in Send.
  Click(">");
  Application->ProcessMessages();
  EXPECT_TRUE(target_->got.empty());
}

}  // namespace
