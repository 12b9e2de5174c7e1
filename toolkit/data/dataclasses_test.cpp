// The bound controls in real settings texts: what a changed radio group and
// check box write, the values a new window gets back, and controls a text
// adds to a window that lacks them.
#include "toolkit/data/dataclasses.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "testing/foundation/testdir.h"
#include "toolkit/core/wusers.h"
#include "testing/toolkit/data/boundtest.h"
#include "toolkit/data/wcheck.h"
#include "toolkit/data/wchklist.h"
#include "toolkit/data/wmemo.h"
#include "toolkit/data/wradio.h"

namespace {

struct Store : TFilesForms {
  explicit Store(std::string dir) : dir_(std::move(dir)) {}
  std::string WayFileOnName(const std::string& name) override { return dir_ + "/" + name + ".user.wyx"; }
  std::string dir_;
};

class DataClassesTest : public ScratchTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    new TApplication();
    Screen->SetSizeForTest(1920, 1080);
    store_ = std::make_unique<Store>(P(""));
    UserSettingsStore = store_.get();
    SetMesBoxProvider(boxes_);
    RegDataClasses(true);
  }
  void TearDown() override {
    RegDataClasses(false);
    SetMesBoxProvider(nullptr);
    UserSettingsStore = nullptr;
    delete Application;
    ScratchTest::TearDown();
  }
  // The window of the tests: a radio group of three values and a check box.
  TWForm* Window() {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "CARD";
    f->SetClientWidth(600);
    f->SetClientHeight(400);
    auto* g = TWRadioGroup::CreateX("KIND", f, f, "Вид"_w, "");
    g->SetDataPointer(&kind_, nullptr, &enum_);
    edtest::Stream s;
    s.Int(4, 100).Int(5, 10).Int(6, 150).Int(7, 90).End();
    g->LoadProps(s.b.data(), s.High());
    TWCheckBox::CreateX("ACTIVE", f, f, "Активен"_w, "");
    return f;
  }
  std::string File() const { return P("CARD.user.wyx"); }

  std::unique_ptr<Store> store_;
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  boundtest::Enum enum_{3};
  std::uint8_t kind_ = 0;
};

TEST_F(DataClassesTest, ChangedControlsWriteTheirBlocksAndANewWindowGetsThemBack) {
  {
    TWForm* f = Window();
    f->Show();
    auto* g = dynamic_cast<TWRadioGroup*>(f->FindControl("KIND"));
    ASSERT_NE(g, nullptr);
    g->SetLeft(140);
    g->SetColumns(3);
    dynamic_cast<TWCheckBox*>(f->FindControl("ACTIVE"))->SetReadOnly(true);
    f->Close();
    Application->ProcessMessages();
  }
  const std::string text = Slurp(File());
  // The label moved with the group.
  EXPECT_NE(text.find("  + KIND<TWRadioGroup>;\r\n    Left=140;\r\n    Columns=3;\r\n    + Comment<TWLabel>;\r\n"
                      "      Left=60;\r\n      \\;\r\n    \\;\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  + ACTIVE<TWCheckBox>;\r\n    ReadOnly=T;\r\n    \\;\r\n"), std::string::npos) << text;

  std::unique_ptr<TWForm> f(Window());
  f->Show();
  auto* g = dynamic_cast<TWRadioGroup*>(f->FindControl("KIND"));
  EXPECT_EQ(g->Left(), 140);
  EXPECT_EQ(g->Columns(), 3);
  EXPECT_EQ(g->Comment()->Left(), 60);
  EXPECT_TRUE(dynamic_cast<TWCheckBox*>(f->FindControl("ACTIVE"))->ReadOnly());
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(DataClassesTest, ATextAddsTheBoundControlsTheWindowLacks) {
  Spit(File(), "\x92#CARD<TWForm> ! *\\;\r\n\x92#TRANSACTION<CARD> ! *;\r\n"
               "  + NOTE<TWMemo>;\r\n    Left=40;\r\n    Top=200;\r\n    \\;\r\n"
               "  + DAYS<TWCheckListBox>;\r\n    Left=300;\r\n    Columns=2;\r\n    \\;\r\n  \\;\r\n");
  std::unique_ptr<TWForm> f(Window());
  f->Show();
  auto* memo = dynamic_cast<TWMemo*>(f->FindControl("NOTE"));
  auto* days = dynamic_cast<TWCheckListBox*>(f->FindControl("DAYS"));
  ASSERT_TRUE(memo && days);
  EXPECT_EQ(memo->Left(), 40);
  EXPECT_EQ(memo->Top(), 200);
  EXPECT_EQ(days->Left(), 300);
  EXPECT_EQ(days->Columns, 2);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
