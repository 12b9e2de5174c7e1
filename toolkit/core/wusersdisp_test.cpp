// Window user settings across changes of the screen: what the user stored
// comes back and is kept by an untouched close, a change after it is saved
// with it, controls a text made keep their size, and a window maximized
// across the change keeps its normal size in its settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/cp1251.h"
#include "testing/toolkit/core/wsettstest.h"
#include "toolkit/core/wbutton.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/core/wtree.h"
#include "toolkit/core/wusers.h"

namespace {

// A window designed for 1920 x 1080 with a client area of 400 x 300 at 100, 50.
TWForm* Designed() {
  auto* f = new TWForm(nullptr);
  f->FSettsName = "MAIN";
  f->FWidthScreen = 1920;
  f->FHeightScreen = 1080;
  f->SetBounds(100, 50, 0, 0);
  f->SetClientWidth(400);
  f->SetClientHeight(300);
  return f;
}

void ChangeScreen(TWForm& f, int width, int height) {
  Screen->SetSizeForTest(width, height);
  f.DisplayChanged();
  Application->ProcessMessages();
}

class WUsersDispTest : public SettsTest {
 protected:
  void SetUp() override {
    SettsTest::SetUp();
    Screen->SetSizeForTest(1920, 1080);
  }
  void TearDown() override {
    Screen->SetSizeForTest(0, 0);
    SettsTest::TearDown();
  }
  // Shows the window at 1920 x 1080, changes the screen to 1366 x 768, lets
  // the change run, closes it.
  static void AcrossAChange(const std::function<void(TWForm*)>& change) {
    Session(Designed, [&change](TWForm* f) {
      ChangeScreen(*f, 1366, 768);
      change(f);
    });
  }
};

const std::string kColor = "    Color=00112233H;\r\n";

// The snapshot after a change of the screen is the design values scaled
// anew: an untouched close keeps the stored text, a change made after it is
// saved with the stored values. Before, the snapshot was retaken over the
// stored values: the untouched close removed the text (the next show had the
// design colour), a moved window's text held only the move.
TEST_F(WUsersDispTest, StoredValuesSurviveAChangeOfTheScreen) {
  const std::string text = Head() + kColor + "  \\;\r\n";
  Spit(File(), text);
  AcrossAChange([](TWForm* f) { EXPECT_EQ(f->Color(), 0x00112233); });
  EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());

  AcrossAChange([](TWForm* f) { f->SetTop(40); });
  EXPECT_EQ(Slurp(File()), Head() + "    Top=40;\r\n" + kColor + "  \\;\r\n");
  std::unique_ptr<TWForm> f(Designed());
  f->Show();
  EXPECT_EQ(f->Color(), 0x00112233);
  EXPECT_EQ(f->Top(), 40);
}

// A part whose list grew since its snapshot (a status bar given a panel
// after the show), whose entries no longer match its snapshot's one by one,
// keeps its snapshot across a change of the screen: the value stored for it
// still differs at the close.
TEST_F(WUsersDispTest, APartWhoseListGrewKeepsItsSnapshotAcrossAChange) {
  const std::string text = Head() + kColor + "  + BAR<TWStatusBar>;\r\n    Techno=T;\r\n    \\;\r\n  \\;\r\n";
  Spit(File(), text);
  Session(
      [] {
        TWForm* f = Designed();
        TWStatusBar::CreateX("BAR", f, f)->PanelByName("ONE");
        return f;
      },
      [](TWForm* f) {
        dynamic_cast<TWStatusBar*>(f->FindControl("BAR"))->PanelByName("TWO");
        ChangeScreen(*f, 1366, 768);
      });
  EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
}

// With a text for each screen size, as the workstation keeps them, the text
// of the first size is kept by an untouched close after a change to another
// size and back.
TEST_F(WUsersDispTest, ATextOfEachScreenSizeIsKeptAcrossARoundTrip) {
  struct BySize : Store {
    using Store::Store;
    std::string WayFileOnName(const std::string& name) override {
      return dir_ + "/" + name + "." + std::to_string(Screen->Width()) + "." + std::to_string(Screen->Height()) +
             ".wyx";
    }
  } store(P(""));
  UserSettingsStore = &store;
  const std::string file = P("MAIN.1920.1080.wyx"), text = Head() + kColor + "  \\;\r\n";
  Spit(file, text);
  Session(Designed, [](TWForm* f) {
    ChangeScreen(*f, 1366, 768);
    ChangeScreen(*f, 1920, 1080);
    EXPECT_EQ(f->Color(), 0x00112233);
  });
  EXPECT_TRUE(Slurp(file) == text) << Slurp(file);
  UserSettingsStore = store_.get();
}

// A window maximized across the change and closed untouched writes nothing
// of its size: its settings hold its normal place, scaled like its design.
// Before, the close wrote the scaled size as the user's (284 x 213), and the
// next show on the design screen came back at it instead of 400 x 300.
TEST_F(WUsersDispTest, AWindowMaximizedAcrossAChangeKeepsItsDesignSize) {
  const std::string text = Head() + kColor + "  \\;\r\n";
  Spit(File(), text);
  Session(Designed, [](TWForm* f) {
    f->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    ChangeScreen(*f, 1366, 768);
  });
  EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
  Screen->SetSizeForTest(1920, 1080);
  std::unique_ptr<TWForm> f(Designed());
  f->Show();
  EXPECT_EQ(f->ClientWidth(), 400);
  EXPECT_EQ(f->ClientHeight(), 300);
}

// A control a text made from a block that gives no bounds has those it was
// made with as its design bounds: a change of the screen scales them, and the
// untouched close writes its block as it was read, with the stored values of
// the window. Before, the scaling took the mark -1 for them: the control
// became 0 x 0, the close wrote Width=0 and Height=0 into its block (every
// later show made it unseen) and dropped the window's values.
TEST_F(WUsersDispTest, AMadeControlKeepsItsSizeAcrossAChange) {
  for (const std::string cls : {"TWButton", "TWPageControl", "TWTreeView"}) {
    SCOPED_TRACE(cls);
    const std::string text = Head() + kColor + "  + MADE<" + cls + ">;\r\n    Tag=5;\r\n    \\;\r\n  \\;\r\n";
    Spit(File(), text);
    Screen->SetSizeForTest(1920, 1080);
    int width = 0, height = 0;
    Session(Designed, [&](TWForm* f) {
      auto* made = dynamic_cast<TControl*>(f->FindControl("MADE"));
      ASSERT_NE(made, nullptr);
      width = made->Width(), height = made->Height();
      ASSERT_GT(width, 0);
      ASSERT_GT(height, 0);
      ChangeScreen(*f, 1366, 768);
      EXPECT_EQ(made->Width(), MashtInt(width, 1366.0 / 1920));
      EXPECT_EQ(made->Height(), MashtInt(height, 768.0 / 1080));
    });
    EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
    Screen->SetSizeForTest(1920, 1080);
    std::unique_ptr<TWForm> f(Designed());
    f->Show();
    auto* made = dynamic_cast<TControl*>(f->FindControl("MADE"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), width);
    EXPECT_EQ(made->Height(), height);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
