// Window settings held by their rule over seeded walks of the user's and the
// system's steps: a window holding a control of every core class, a grid and
// controls its settings text made is shown, scaled by screen changes either
// way, maximized, minimized, restored, moved, sized, its made panel moved and
// its grid's column widened, closed and shown again. After every close and
// show on a screen what the user set comes back as it was at the close; a
// change of the screen there and straight back gives back what the window
// had before it. A failing walk prints its seed and its steps, and the test
// replays one seed alone when BRENMOOR_WALK_SEED is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/toolkit/core/wsettsuite.h"
#include "toolkit/data/wgrid.h"

namespace {

// A grid of 400 x 200 at 10, 300 with two columns of 60 and 100 pixels at 1920 x 1080.
const std::uint8_t kGridDesign[] = {
    4, 10, 0, 0, 0, 5, 0x2C, 1, 0, 0, 6, 0x90, 1, 0, 0, 7, 200, 0, 0, 0,  // Left, Top, Width, Height
    57, 1, 2, 'I', 'D', 3, 1, 5, 60, 0, 0, 0, 255,                       // Column ID
    57, 1, 4, 'N', 'A', 'M', 'E', 3, 1, 5, 100, 0, 0, 0, 255,            // Column NAME
    255};

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {1366, 768}, {1600, 1000}, {1280, 800}};

// What the user sets and the window must give back.
struct Seen {
  int left, top, clientWidth, clientHeight, column, madeLeft, textLeft, textWidth;
  bool operator==(const Seen&) const = default;
};

std::string Show(const Seen& s) {
  std::ostringstream o;
  o << "place " << s.left << "," << s.top << " client " << s.clientWidth << "x" << s.clientHeight << " column "
    << s.column << " made panel Left " << s.madeLeft << " made text " << s.textLeft << "+" << s.textWidth;
  return o.str();
}

class SettsWalkTest : public SettsTest {
 protected:
  void SetUp() override {
    SettsTest::SetUp();
    keep_ = UserClassReg("TWGrid");
    SetUserClassReg("TWGrid", &TWGrid::RegClassQYFRE);
    Screen->SetSizeForTest(1920, 1080);
  }
  void TearDown() override {
    delete f_;
    Application->ProcessMessages();
    SetUserClassReg("TWGrid", keep_);
    Screen->SetSizeForTest(0, 0);
    SettsTest::TearDown();
  }

  static TWForm* Window() {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "MAIN";
    f->FWidthScreen = 1920;
    f->FHeightScreen = 1080;
    f->SetBounds(100, 50, 0, 0);
    f->SetClientWidth(900);
    f->SetClientHeight(700);
    for (const settsuite::ClassRow& r : settsuite::CoreClassRows()) r.make(f);
    TWGrid::CreateX("GRID", f, f, "Goods", "")->LoadProps(kGridDesign, sizeof kGridDesign - 1);
    return f;
  }
  TWGrid* Grid() const { return dynamic_cast<TWGrid*>(f_->FindGrid("GRID")); }
  TControl* Made(const char* name) const { return dynamic_cast<TControl*>(f_->FindControl(name)); }
  // A bound of a made control; -1 when the window lacks it.
  int Of(const char* name, int (TControl::*bound)() const) const {
    const TControl* c = Made(name);
    return c ? (c->*bound)() : -1;
  }
  Seen Now() const {
    return {f_->NormalLeft(),         f_->NormalTop(),        f_->NormalClientWidth(),
            f_->NormalClientHeight(), Grid()->ColWidths(1),   Of("MADEPNL", &TControl::Left),
            Of("MADETXT", &TControl::Left), Of("MADETXT", &TControl::Width)};
  }

  // The text of two controls it makes, at 1920 x 1080.
  void SpitMade() const {
    Spit(File(), Head() + "  + MADEPNL<TWPanel>;\r\n    Left=33;\r\n    Top=20;\r\n    \\;\r\n" +
                     "  + MADETXT<TWText>;\r\n    Left=31;\r\n    Width=27;\r\n    \\;\r\n  \\;\r\n");
  }
  void Step(const std::string& what) { steps_ += what + "; "; }
  void Open() {
    f_ = Window();
    f_->Show();
    Application->ProcessMessages();
  }
  void Close() {
    f_->Close();
    Application->ProcessMessages();
    f_ = nullptr;
  }
  void Change(Size s) {
    Screen->SetSizeForTest(s.width, s.height);
    f_->DisplayChanged();
    Application->ProcessMessages();
  }
  void State(TWindowState s) {
    f_->SetWindowState(s);
    Application->ProcessMessages();
  }

  // One walk of the seed: false, with the seed and the steps told, at the
  // first thing that did not come back.
  bool Walk(std::uint32_t seed, int length) {
    std::mt19937 rnd(seed);
    const auto pick = [&rnd](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rnd); };
    steps_.clear();
    std::filesystem::remove(File());
    SpitMade();
    Screen->SetSizeForTest(1920, 1080);
    Size screen = kSizes[0];
    Open();
    const auto fail = [&](const std::string& what) {
      ADD_FAILURE() << "seed " << seed << ": " << what << "\n  steps: " << steps_;
      return false;
    };
    for (int i = 0; i < length; ++i) {
      if (!f_) {
        Step("show");
        Open();
        continue;
      }
      const bool normal = f_->WindowState() == wsNormal;
      switch (pick(0, 9)) {
        case 0: {
          const Seen closed = Now();
          Step("close and show");
          Close();
          Open();
          if (Now() != closed) return fail("after the show: " + Show(Now()) + "\n  at the close: " + Show(closed));
          break;
        }
        case 1: {
          const Size to = kSizes[pick(0, 3)];
          if (to.width == screen.width) break;
          const Seen before = Now();
          const Size from = screen;
          Step("screen " + std::to_string(to.width) + " and back");
          Change(to);
          Change(from);
          if (Now() != before) return fail("after there and back: " + Show(Now()) + "\n  before: " + Show(before));
          break;
        }
        case 2: {
          screen = kSizes[pick(0, 3)];
          Step("screen " + std::to_string(screen.width));
          Change(screen);
          break;
        }
        case 3: Step("maximize"); State(wsMaximized); break;
        case 4: Step("minimize"); State(wsMinimized); break;
        case 5: Step("restore"); State(wsNormal); break;
        case 6:
          if (!normal) break;
          Step("move");
          f_->SetBounds(pick(0, 400), pick(0, 200), f_->Width(), f_->Height());
          Application->ProcessMessages();
          break;
        case 7:
          if (!normal) break;
          Step("size");
          f_->SetClientWidth(pick(500, 1000));
          f_->SetClientHeight(pick(400, 700));
          Application->ProcessMessages();
          break;
        case 8:
          if (TControl* c = Made("MADEPNL")) {
            Step("move the made panel");
            c->SetLeft(pick(5, 300));
          }
          break;
        case 9: Step("widen the column"); Grid()->SetColWidths(1, pick(80, 300)); break;
      }
    }
    Step("close");
    Close();
    return true;
  }

  TWForm* f_ = nullptr;
  std::string steps_;
  TRegClassFn keep_ = nullptr;
};

TEST_F(SettsWalkTest, WhatTheUserSetComesBackOverSeededWalks) {
  if (const char* one = std::getenv("BRENMOOR_WALK_SEED")) {
    Walk(static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10)), 40);
    return;
  }
  for (std::uint32_t seed = 1; seed <= 8; ++seed)
    if (!Walk(seed, 40)) break;
}

// A window with made controls, a stored place and size and a widened column
// goes there and back maximized, minimized and normal, closed untouched at
// each step, and shows at the end exactly as stored.
TEST_F(SettsWalkTest, AStoredWindowComesBackAfterEveryStateAcrossChanges) {
  SpitMade();
  Open();
  f_->SetBounds(300, 120, f_->Width(), f_->Height());
  f_->SetClientWidth(800);
  f_->SetClientHeight(500);
  Grid()->SetColWidths(1, 246);
  Close();
  Open();
  const Seen stored = Now();
  Close();
  for (const TWindowState state : {wsMaximized, wsMinimized, wsNormal}) {
    SCOPED_TRACE(state);
    Open();
    State(state);
    Change({1366, 768});
    Change({1920, 1080});
    Close();
    Open();
    EXPECT_EQ(Now(), stored) << Show(Now()) << "\n" << Show(stored);
    Close();
  }
}

}  // namespace
