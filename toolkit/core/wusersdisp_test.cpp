// Window user settings across changes of the screen: what the user stored
// comes back and is kept by an untouched close, a change after it is saved
// with it, controls a text made keep their size, and a window maximized
// across the change keeps its normal size in its settings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/toolkit/core/wsettstest.h"
#include "toolkit/core/wbutton.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wstatic.h"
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
  // A store with a text for each screen size, as the workstation keeps them.
  struct BySize : Store {
    using Store::Store;
    std::string WayFileOnName(const std::string& name) override {
      return dir_ + "/" + name + "." + std::to_string(Screen->Width()) + "." + std::to_string(Screen->Height()) +
             ".wyx";
    }
  };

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
  BySize store(P(""));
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

// The rows a block gave to a control it made, which the control's settings do
// not apply again (a text's or a panel's Left, a text's or a clock's Width),
// stay in the block across changes of the screen: a close after a change
// writes them as the block gave them (the values the scaling gave are not
// the user's), and the next show puts the control there. Before, the close
// after a change dropped them and the next show put the controls at the
// corner (Left 0) with their made width; then it wrote them scaled, and the
// next show back on the first screen had them smaller.
TEST_F(WUsersDispTest, AMadeControlKeepsThePlaceItsBlockGave) {
  const std::string text = Head() + "  + TXT<TWText>;\r\n    Left=31;\r\n    Width=27;\r\n    \\;\r\n" +
                           "  + PNL<TWPanel>;\r\n    Left=33;\r\n    \\;\r\n" +
                           "  + CLK<TWTextClock>;\r\n    Width=12;\r\n    \\;\r\n  \\;\r\n";
  Spit(File(), text);
  struct Row {
    const char* name;
    int (TControl::*get)() const;
    int value;
  };
  const Row rows[] = {{"TXT", &TControl::Left, 31}, {"TXT", &TControl::Width, 27}, {"PNL", &TControl::Left, 33},
                      {"CLK", &TControl::Width, 12}};
  const auto expect = [&rows](TWForm* f, double k) {
    for (const Row& r : rows) {
      auto* c = dynamic_cast<TControl*>(f->FindControl(r.name));
      ASSERT_NE(c, nullptr) << r.name;
      EXPECT_EQ((c->*r.get)(), MashtInt(r.value, k)) << r.name << " " << r.value;
    }
  };
  // There and back while shown, closed untouched: the text stays as it was.
  Session(Designed, [&expect](TWForm* f) {
    expect(f, 1.0);
    ChangeScreen(*f, 1366, 768);
    expect(f, 1366.0 / 1920);
    ChangeScreen(*f, 1920, 1080);
    expect(f, 1.0);
  });
  EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
  // One way: the close keeps the block, and the next show has them as given.
  Session(Designed, [](TWForm* f) { ChangeScreen(*f, 1366, 768); });
  EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
  std::unique_ptr<TWForm> f(Designed());
  f->Show();
  expect(f.get(), 1.0);
}

// A control a text made on a screen larger than its window's design keeps
// the bounds its block gave through round trips of screens. Before, they
// were taken as the smallest design values at or above them and came back
// one more (31+27 as 32+28).
TEST_F(WUsersDispTest, AMadeControlOnALargerScreenComesBackExact) {
  Spit(File(), Head() + "  + TXT<TWText>;\r\n    Left=31;\r\n    Width=27;\r\n    \\;\r\n  \\;\r\n");
  const auto smaller = [] {
    TWForm* f = Designed();
    f->FWidthScreen = 1366;
    f->FHeightScreen = 768;
    return f;
  };
  Session(smaller, [](TWForm* f) {
    auto* made = dynamic_cast<TControl*>(f->FindControl("TXT"));
    ASSERT_NE(made, nullptr);
    for (int round = 0; round < 2; ++round) {
      ChangeScreen(*f, 1366, 768);
      ChangeScreen(*f, 1920, 1080);
      EXPECT_EQ(made->Left(), 31);
      EXPECT_EQ(made->Width(), 27);
    }
  });
}

// A window closed maximized or minimized saves its normal place and size,
// those it had before it left the normal state (moved and sized by the user
// too), and the next show opens it there. Before, the close read the bounds
// the window system gave it maximized (the whole screen).
TEST_F(WUsersDispTest, AWindowClosedMaximizedKeepsItsNormalPlaceAndSize) {
  const std::string text =
      Head() + "    Left=500;\r\n    Top=60;\r\n    ClientHeight=500;\r\n    ClientWidth=800;\r\n  \\;\r\n";
  for (const TWindowState state : {wsMaximized, wsMinimized}) {
    SCOPED_TRACE(state);
    Spit(File(), text);
    Session(Designed, [state](TWForm* f) {
      f->SetWindowState(state);
      Application->ProcessMessages();
    });
    EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
    Session(Designed, [state](TWForm* f) {
      f->SetBounds(520, 70, f->Width(), f->Height());
      f->SetClientWidth(810);
      Application->ProcessMessages();
      f->SetWindowState(state);
      Application->ProcessMessages();
    });
    std::unique_ptr<TWForm> f(Designed());
    f->Show();
    EXPECT_EQ(f->WindowState(), wsNormal);
    EXPECT_EQ(f->Left(), 520);
    EXPECT_EQ(f->Top(), 70);
    EXPECT_EQ(f->ClientWidth(), 810);
    EXPECT_EQ(f->ClientHeight(), 500);
  }
}

// A stored size survives changes of the screen while the window shows: after
// a change it has that size scaled to the new screen, and an untouched close
// after the way back keeps the text. Before, the next paint after the change put the scaled design size
// back over it, the close dropped it and the next show came at 400 x 300.
TEST_F(WUsersDispTest, AStoredSizeSurvivesChangesWhileTheWindowShows) {
  const std::string text = Head() + "    ClientHeight=500;\r\n    ClientWidth=800;\r\n  \\;\r\n";
  const std::vector<std::vector<std::pair<int, int>>> ways = {{{1366, 768}, {1920, 1080}},
                                                              {{1600, 1000}, {1366, 768}, {1920, 1080}}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.size());
    Spit(File(), text);
    Screen->SetSizeForTest(1920, 1080);
    Session(Designed, [&way](TWForm* f) {
      for (const auto& [w, h] : way) {
        ChangeScreen(*f, w, h);
        EXPECT_EQ(f->ClientWidth(), MashtInt(800, w / 1920.0));
        EXPECT_EQ(f->ClientHeight(), MashtInt(500, h / 1080.0));
      }
    });
    EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
    std::unique_ptr<TWForm> f(Designed());
    f->Show();
    EXPECT_EQ(f->ClientWidth(), 800);
    EXPECT_EQ(f->ClientHeight(), 500);
    EXPECT_EQ(f->Left(), 100);
  }
}

// With one text for every screen size, a close writes only what the user
// changed: after a change of the screen, the stored place and size the
// window shows scaled are kept as stored, and a move the user makes is
// written with them. Before, the untouched close wrote the scaled 355,42
// 569x355, and the next show back on 1920 x 1080 had them.
TEST_F(WUsersDispTest, ACloseOnAnotherScreenWritesOnlyWhatTheUserChanged) {
  const std::string stored = "    ClientHeight=500;\r\n    ClientWidth=800;\r\n  \\;\r\n";
  const std::string text = Head() + "    Left=500;\r\n    Top=60;\r\n" + stored;
  struct Row {
    const char* what;
    std::function<void(TWForm*)> user;
    std::string written;
    int left, top;
  };
  const Row rows[] = {
      {"untouched", [](TWForm*) {}, text, 500, 60},
      {"moved", [](TWForm* f) { f->SetBounds(120, 30, f->Width(), f->Height()); },
       Head() + "    Left=120;\r\n    Top=30;\r\n" + stored, 120, 30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Spit(File(), text);
    Screen->SetSizeForTest(1920, 1080);
    AcrossAChange([&r](TWForm* f) {
      EXPECT_EQ(f->ClientWidth(), MashtInt(800, 1366.0 / 1920));
      r.user(f);
    });
    EXPECT_EQ(Slurp(File()), r.written);
    Screen->SetSizeForTest(1920, 1080);
    std::unique_ptr<TWForm> f(Designed());
    f->Show();
    EXPECT_EQ(f->Left(), r.left);
    EXPECT_EQ(f->Top(), r.top);
    EXPECT_EQ(f->ClientWidth(), 800);
    EXPECT_EQ(f->ClientHeight(), 500);
  }
}

// With a text for each screen size, the text of the new size applies to a
// window held maximized through the change as its normal place, and a
// restore puts it there. A window whose rows went to its maximized bounds
// came back where the old size's values put it, scaled (355,42 569x355).
TEST_F(WUsersDispTest, TheNewSizesTextAppliedWhileMaximizedPlacesTheRestore) {
  BySize store(P(""));
  UserSettingsStore = &store;
  const auto text = [](int left, int top, int width, int height) {
    return Head() + "    Left=" + std::to_string(left) + ";\r\n    Top=" + std::to_string(top) +
           ";\r\n    ClientHeight=" + std::to_string(height) + ";\r\n    ClientWidth=" + std::to_string(width) +
           ";\r\n  \\;\r\n";
  };
  Spit(P("MAIN.1920.1080.wyx"), text(500, 60, 800, 500));
  Spit(P("MAIN.1366.768.wyx"), text(300, 40, 600, 400));
  Session(Designed, [](TWForm* f) {
    f->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    ChangeScreen(*f, 1366, 768);
    f->SetWindowState(wsNormal);
    Application->ProcessMessages();
    EXPECT_EQ(f->Left(), 300);
    EXPECT_EQ(f->Top(), 40);
    EXPECT_EQ(f->ClientWidth(), 600);
    EXPECT_EQ(f->ClientHeight(), 400);
  });
  EXPECT_EQ(Slurp(P("MAIN.1366.768.wyx")), text(300, 40, 600, 400));
  UserSettingsStore = store_.get();
}

// With a text for each screen size, the first paint after a change keeps the
// size the new size's text gave. With the size the paint puts back left as
// the scaling set it, the paint gave the old size's, scaled (569x355), and
// the close wrote it into the new size's text.
TEST_F(WUsersDispTest, TheFirstPaintAfterAChangeKeepsTheNewSizesText) {
  BySize store(P(""));
  UserSettingsStore = &store;
  const std::string small = Head() + "    ClientHeight=400;\r\n    ClientWidth=600;\r\n  \\;\r\n";
  Spit(P("MAIN.1920.1080.wyx"), Head() + "    ClientHeight=500;\r\n    ClientWidth=800;\r\n  \\;\r\n");
  Spit(P("MAIN.1366.768.wyx"), small);
  Session(Designed, [](TWForm* f) {
    ChangeScreen(*f, 1366, 768);
    f->PaintForm();
    EXPECT_EQ(f->ClientWidth(), 600);
    EXPECT_EQ(f->ClientHeight(), 400);
  });
  EXPECT_EQ(Slurp(P("MAIN.1366.768.wyx")), small);
  UserSettingsStore = store_.get();
}

// An MDI list window maximized across changes of the screen and closed keeps
// its stored place and the place its made panel's block gave, after a round
// trip and after a one-way change alike: the places the scaling gave are not
// the user's. Before, the close read the scaled design place of the list
// window and the scaled place of the panel, and dropped both; then it wrote
// them scaled after a one-way change.
TEST_F(WUsersDispTest, AnMdiListWindowMaximizedAcrossChangesKeepsItsPlaces) {
  const std::string text =
      Head() + "    Left=150;\r\n    Top=20;\r\n  + PNL<TWPanel>;\r\n    Left=33;\r\n    \\;\r\n  \\;\r\n";
  TWForm frame(nullptr);
  frame.SetFormStyle(fsMDIForm);
  frame.SetClientWidth(1200);
  frame.SetClientHeight(900);
  Application->SetMainForm(&frame);
  frame.Show();
  const auto list = [] {
    TWForm* f = Designed();
    EXPECT_TRUE(f->SetFormStyle(fsMDIChild));
    return f;
  };
  const auto change = [&frame](int width, int height) {
    Screen->SetSizeForTest(width, height);
    frame.DisplayChanged();
    Application->ProcessMessages();
  };
  for (const bool back : {true, false}) {
    SCOPED_TRACE(back);
    Spit(File(), text);
    change(1920, 1080);
    Session(list, [&](TWForm* f) {
      f->SetWindowState(wsMaximized);
      Application->ProcessMessages();
      change(1366, 768);
      if (back) change(1920, 1080);
    });
    EXPECT_TRUE(Slurp(File()) == text) << Slurp(File());
    if (back) continue;
    std::unique_ptr<TWForm> f(list());
    f->Show();
    EXPECT_EQ(f->Left(), 150);
    EXPECT_EQ(f->Top(), 20);
    EXPECT_EQ(dynamic_cast<TControl*>(f->FindControl("PNL"))->Left(), 33);
  }
  Application->SetMainForm(nullptr);
}

}  // namespace
