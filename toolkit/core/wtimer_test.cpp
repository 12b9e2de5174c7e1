// The timer and the clock text: the sign-in window's timer stream, ticks on
// the hand-advanced clock, the clock's formats at a fixed moment, and what
// their settings cover.
#include "toolkit/core/wtimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

// Runs the timer and the clock without real time: SetUp switches timers to manual advance and
// points the clock's time source at gNowValue. AdvanceTimers makes ticks happen, while assigning
// gNowValue changes the moment shown; neither moves the other. TearDown resets both global
// settings once the window is gone.
BZDATIM gNowValue = 0;

BZDATIM At(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
           std::uint8_t second) {
  BZDATIM v = 0;
  // The order differs from At's own: hour and minute come first, the date after them, and the
  // second last.
  CodeDaTi(v, hour, minute, 1, year, month, day, second);
  return v;
}

class WTimerTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    TTimer::UseManualTimers(true);
    gNowValue = At(2005, 3, 7, 9, 5, 3);
    TWTextClock::SetNowSource([] { return gNowValue; });
  }
  void TearDown() override {
    // Deleted while manual timers and the fixed moment still hold, as the window owns the clocks
    // and timers.
    delete form_.get();
    TWTextClock::SetNowSource(nullptr);
    TTimer::UseManualTimers(false);
    WCtlTest::TearDown();
  }
};

TEST_F(WTimerTest, TheSignInTimerTicksAndStaysOutOfTheWindowsLists) {
  TWTimer* t = TWTimer::CreateX("TIMER", form_.get());
  Stream s;
  s.Int(4, 500);
  t->LoadProps(s.data(), s.High());
  EXPECT_EQ(t->Interval(), 500u);
  EXPECT_TRUE(t->Enabled());
  EXPECT_TRUE(form_->Ctrl().empty());
  EXPECT_TRUE(form_->LCtr().empty());
  EXPECT_FALSE(t->Publishes(TWOp::Masht));
  int ticks = 0;
  t->OnTimer = [&ticks](TTimer*) { ++ticks; };
  // With an interval of 500, ticks fall at 500 and 1000; the last 200 ms do not reach a third.
  TTimer::AdvanceTimers(1200);
  EXPECT_EQ(ticks, 2);

  // Its settings act when called directly.
  t->FixSettings();
  // The snapshot holds 500, so Interval is the one line written.
  t->SetInterval(250);
  t->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ TIMER<TWTimer>;\r\n  Interval=250;\r\n  \\;\r\n");
  TWTimer::RegClassQYFRE(m_, true);
  Value(Prop("TWTIMER", "Enabled"), 0);
  const TQYAVCL values = Chain();
  t->ForwSettsIn(&values);
  EXPECT_FALSE(t->Enabled());
}

TEST_F(WTimerTest, TheClockShowsItsFormatAtOnceAndEverySecond) {
  TWTextClock* c = TWTextClock::CreateX("CLOCK", form_.get(), form_.get());
  EXPECT_EQ(c->Caption(), "07.03.05 09:05:03");
  const struct {
    std::string format, want;
  } cases[] = {
      {"D", "7"},
      {"YYYY", "2005"},
      {"Y", "5"},
      {"YY-M", "05-3"},
      {"HH:II HH", "09:05 HH"},  // again after a literal: as it stands
      {"HH:IIHH", "09:0005"},    // again after a number: wider
      {"D мес"_w, "7 мар"_w},
      {"D mon", "7 mar"},
      {"", ""},
  };
  for (const auto& k : cases) {
    // Each format differs from the one before, so no call stops at the early return.
    c->SetFormat(k.format);
    EXPECT_EQ(c->Caption(), k.want) << k.format;
  }
  c->SetFormat("HH:II:SS");
  // A marker: a Tick from the next SetFormat would replace it.
  c->SetCaption("x");
  c->SetFormat("HH:II:SS");  // the same format: nothing
  EXPECT_EQ(c->Caption(), "x");

  // The new moment shows only when the interval is full, at 999 + 1 ms.
  gNowValue = At(2005, 3, 7, 9, 5, 4);
  TTimer::AdvanceTimers(999);
  EXPECT_EQ(c->Caption(), "x");
  TTimer::AdvanceTimers(1);
  EXPECT_EQ(c->Caption(), "09:05:04");
}

TEST_F(WTimerTest, TheClocksTableHasAFormatAndNoCaption) {
  TWTextClock* c = TWTextClock::CreateX("CLOCK", form_.get(), form_.get());
  Stream s;
  // Number 23 has no row in the clock's table, so its string is passed over and the caption stays
  // 09:05.
  s.Str(48, "HH:II").Int(4, 10).Str(23, "ignored");
  c->LoadProps(s.data(), s.High());
  EXPECT_EQ(c->Caption(), "09:05");
  EXPECT_EQ(c->FZLeft, 10);
  c->FixSettings();
  EXPECT_FALSE(c->NewSettings());
  c->SetFormat("HH");
  c->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ CLOCK<TWTextClock>;\r\n  Format=\"HH\";\r\n  \\;\r\n");
  c->RegClass(m_, true);
  std::vector<int> nums;
  for (QYCLP* p = FindRtv(m_, "TWTEXTCLOCK")->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  EXPECT_EQ(std::count(nums.begin(), nums.end(), 23), 0);
  EXPECT_EQ(nums.back(), 48);
  EXPECT_EQ(nums.size(), 40u);
}

}  // namespace
