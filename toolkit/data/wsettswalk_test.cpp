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

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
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

// What the user sets and the window must give back: the window's normal
// place and client size, a column's width, the made panel's Left and the
// made text's Left and Width.
constexpr int kSeen = 8;
using Seen = std::array<int, kSeen>;
constexpr const char* kSeenNames[kSeen] = {"left",   "top",             "client width",   "client height",
                                           "column", "made panel Left", "made text Left", "made text Width"};
enum : int { kLeft, kTop, kClientWidth, kClientHeight, kColumn, kMadeLeft, kTextLeft, kTextWidth };

std::string Show(const Seen& s) {
  std::ostringstream o;
  for (int i = 0; i < kSeen; ++i) o << (i ? ", " : "") << kSeenNames[i] << " " << s[i];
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

  TWForm* Window() const {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "MAIN";
    f->FWidthScreen = design_.width;
    f->FHeightScreen = design_.height;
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

  // What the settings hold for each value: the number the user or a text
  // gave, as given, or none where the design's stands. A close writes only
  // what the user changed: a value the window shows that equals the one it
  // showed at its show or at the last change of the screen is not the
  // user's, and the settings keep what they held then.
  struct Held {
    std::array<std::optional<int>, kSeen> given, givenThen;
    Seen shownThen{};
    // The window shows the values now at a show or a change of the screen:
    // those that changed are what it shows now.
    void Shown(const Seen& now) {
      for (int i = 0; i < kSeen; ++i)
        if (now[i] != shownThen[i]) {
          shownThen[i] = now[i];
          givenThen[i] = given[i];
        }
    }
    // The user's step left the values now.
    void User(const Seen& now) {
      for (int i = 0; i < kSeen; ++i) given[i] = now[i] == shownThen[i] ? givenThen[i] : std::optional<int>(now[i]);
    }
    // What a close and a show give back of the values at the close.
    Seen Back(const Seen& closed) const {
      Seen back = closed;
      for (int i = 0; i < kSeen; ++i)
        if (given[i]) back[i] = *given[i];
      return back;
    }
  };

  // The text of two controls it makes, at 1920 x 1080.
  void SpitMade() const {
    Spit(File(), Head() + "  + MADEPNL<TWPanel>;\r\n    Left=33;\r\n    Top=20;\r\n    \\;\r\n" +
                     "  + MADETXT<TWText>;\r\n    Left=31;\r\n    Width=27;\r\n    \\;\r\n  \\;\r\n");
  }
  // A text of the window's own place and size only.
  void SpitPlace(const Seen& v) const {
    Spit(File(), Head() + "    Left=" + std::to_string(v[kLeft]) + ";\r\n    Top=" + std::to_string(v[kTop]) +
                     ";\r\n    ClientHeight=" + std::to_string(v[kClientHeight]) + ";\r\n    ClientWidth=" +
                     std::to_string(v[kClientWidth]) + ";\r\n  \\;\r\n");
  }
  void Step(const std::string& what) { steps_ += what + "; "; }
  void Open() {
    f_ = Window();
    f_->Show();
    Application->ProcessMessages();
    held_.shownThen = Now();
    held_.givenThen = held_.given;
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
    held_.Shown(Now());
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
    held_ = {};
    held_.given[kMadeLeft] = 33;
    held_.given[kTextLeft] = 31;
    held_.given[kTextWidth] = 27;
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
      switch (pick(0, 10)) {
        case 0: {
          const Seen back = held_.Back(Now());
          Step("close and show");
          Close();
          Open();
          if (Now() != back) return fail("after the show: " + Show(Now()) + "\n  expected: " + Show(back));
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
          held_.User(Now());
          break;
        case 7:
          if (!normal) break;
          Step("size");
          f_->SetClientWidth(pick(500, 1000));
          f_->SetClientHeight(pick(400, 700));
          Application->ProcessMessages();
          held_.User(Now());
          break;
        case 8:
          if (TControl* c = Made("MADEPNL")) {
            Step("move the made panel");
            c->SetLeft(pick(5, 300));
            held_.User(Now());
          }
          break;
        case 9:
          Step("widen the column");
          Grid()->SetColWidths(1, pick(80, 300));
          held_.User(Now());
          break;
        case 10: {
          // Another text is stored while the window shows, in any state; a
          // display change loads it, and its rows are the window's normal
          // place and size, shown at once or at the return to normal.
          const Seen before = Now();
          Seen text = before;
          const int picked[] = {pick(0, 400), pick(0, 200), pick(500, 1000), pick(400, 700)};
          for (int k = kLeft; k <= kClientHeight; ++k) text[k] = picked[k] == before[k] ? picked[k] + 1 : picked[k];
          Step("store " + std::to_string(text[kLeft]) + "," + std::to_string(text[kTop]) + " " +
               std::to_string(text[kClientWidth]) + "x" + std::to_string(text[kClientHeight]));
          SpitPlace(text);
          for (int k = kLeft; k <= kClientHeight; ++k) held_.given[k] = text[k];
          Change(screen);
          if (!std::equal(text.begin(), text.begin() + kColumn, Now().begin()))
            return fail("after the stored text: " + Show(Now()) + "\n  stored: " + Show(text));
          break;
        }
      }
    }
    Step("close");
    Close();
    return true;
  }

  TWForm* f_ = nullptr;
  Size design_ = kSizes[0];  // the screen the window is designed for
  Held held_;
  std::string steps_;
  TRegClassFn keep_ = nullptr;
};

TEST_F(SettsWalkTest, WhatTheUserSetComesBackOverSeededWalks) {
  if (const char* one = std::getenv("BRENMOOR_WALK_SEED")) {
    Walk(static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10)), 40);
    return;
  }
  // Windows designed for the largest screen and for a smaller one, whose
  // factors are above 1 on the larger screens.
  for (const Size design : {kSizes[0], kSizes[1]}) {
    SCOPED_TRACE("designed for " + std::to_string(design.width));
    design_ = design;
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
      if (!Walk(seed, 40)) return;
  }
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
