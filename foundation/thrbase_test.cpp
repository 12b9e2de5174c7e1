// Thread base stop protocol and delayed coalesced window messages.
#include "foundation/thrbase.h"

#include <gtest/gtest.h>

#include <utility>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/retryclock.h"
#include "testing/foundation/waits.h"

namespace {

// Records the posts of TCtrMes threads in place of the class library.
struct PostLog {
  struct Post {
    HWND wnd;
    std::uint32_t msg;
    WPARAM w;
    std::int64_t at;  // on the retry clock
  };
  std::mutex mx;
  std::condition_variable cv;
  std::vector<Post> posts;
  std::function<void()> onPost;

  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> l(mx);
    return WaitOn(cv, l, [&] { return posts.size() >= n; });
  }
};
PostLog* gLog = nullptr;

bool RecordPost(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM) {
  {
    std::lock_guard<std::mutex> g(gLog->mx);
    gLog->posts.push_back({wnd, msg, w, GetRetryClock()->NowMs()});
  }
  gLog->cv.notify_all();
  if (gLog->onPost) gLog->onPost();
  return true;
}
const TWinMsgSeam kRecordSeam{RecordPost, nullptr};

// A clock that moves only when the test sets its time. A wait on it looks at the
// time whenever it is woken and at least every millisecond, and ends when its
// condition holds or the time passed its limit. The test can wait until a
// thread waits for a given time (AwaitWaits).
struct ManualClock : RetryClock {
  std::atomic<std::int64_t> now{0};
  std::int64_t NowMs() override { return now; }
  void SleepMs(std::uint32_t ms) override {
    std::mutex mx;
    std::condition_variable cv;
    std::unique_lock<std::mutex> l(mx);
    WaitUntilMs(cv, l, now + ms, [] { return false; });
  }
  bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& l, std::int64_t untilMs,
                   const std::function<bool()>& ready) override {
    Count(untilMs, +1);
    bool done;
    while (!(done = ready()) && now < untilMs) cv.wait_for(l, std::chrono::milliseconds(1));
    Count(untilMs, -1);
    return done;
  }
  // Until n waits for the time untilMs are on.
  bool AwaitWaits(std::int64_t untilMs, int n = 1) {
    std::unique_lock<std::mutex> l(waitsMx_);
    return WaitOn(waitsCv_, l, [&] { return waits_[untilMs] >= n; });
  }

 private:
  void Count(std::int64_t untilMs, int d) {
    std::lock_guard<std::mutex> g(waitsMx_);
    waits_[untilMs] += d;
    waitsCv_.notify_all();
  }
  std::mutex waitsMx_;
  std::condition_variable waitsCv_;
  std::map<std::int64_t, int> waits_;
};

class CtrMesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log_;
    SetWinMsgSeam(&kRecordSeam);
  }
  void TearDown() override {
    SetWinMsgSeam(nullptr);
    gLog = nullptr;
  }
  PostLog log_;
};

TEST_F(CtrMesTest, BurstOfSendsGivesOnePostPerNumberAfterTheLastDelay) {
  // A delay far beyond any wait here: only the test's clock can bring it about.
  constexpr std::int64_t kDelay = 60000;
  auto clock = std::make_shared<ManualClock>();
  SetRetryClock(clock);
  auto ctr = std::make_unique<TCtrMes>(5, 2000, kDelay);
  struct RunOut {  // however the test ends, every timer comes due before ctr goes
    ManualClock& clock;
    ~RunOut() { clock.now = 1 << 30; }
  } runOut{*clock};
  EXPECT_TRUE(ctr->Send(7));
  EXPECT_FALSE(ctr->Send(7));
  EXPECT_TRUE(ctr->Send(8));
  clock->now = kDelay / 2;
  EXPECT_FALSE(ctr->Send(7));  // due a whole delay from now
  clock->now = kDelay + 1;     // a timer fires on the first millisecond past its delay
  ASSERT_TRUE(log_.WaitFor(1));
  clock->now = kDelay / 2 + kDelay + 1;
  ASSERT_TRUE(log_.WaitFor(2));
  ctr.reset();
  SetRetryClock(nullptr);
  ASSERT_EQ(log_.posts.size(), 2u);
  for (auto& p : log_.posts) {
    EXPECT_EQ(p.wnd, 5u);
    EXPECT_EQ(p.msg, 2000u);
  }
  EXPECT_EQ(log_.posts[0].w, 8u);
  EXPECT_EQ(log_.posts[0].at, kDelay + 1);
  EXPECT_EQ(log_.posts[1].w, 7u);
  EXPECT_EQ(log_.posts[1].at, kDelay / 2 + kDelay + 1);

  // Its threads logged each step with their id in front.
  std::ifstream f("TCtrMes.txt", std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  for (const char* line : {"] WaitWATIM 00000007H ...", "] WaitWATIM 00000007H +++",
                           "] WaitWATIM 00000007H PostMessage", "] WaitWATIM end"})
    EXPECT_NE(text.str().find(line), std::string::npos) << line;
}

TEST_F(CtrMesTest, ANumberPostedOnceMayBeSentAgain) {
  TCtrMes ctr(5, 2000, 2);
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_TRUE(ctr.Send(7));  // the earlier entry is gone and its thread joined
    ASSERT_TRUE(log_.WaitFor(i));
  }
}

TEST_F(CtrMesTest, DestroyPostsWhatComesDueThenRefusesAndWakesTheRest) {
  auto clock = std::make_shared<ManualClock>();
  SetRetryClock(clock);
  auto* ctr = new TCtrMes(5, 2000, 20);
  bool sentDuringDestroy = false, sent = false;
  log_.onPost = [&] {  // Fdes is already set
    if (!std::exchange(sent, true)) sentDuringDestroy = ctr->Send(9);
  };
  ASSERT_TRUE(ctr->Send(1));  // due at 21
  std::thread destroy([&] { delete ctr; });
  // The destructor's grace time for one pending message is twice the delay:
  // message 1 comes due within it and is still posted; message 9, sent then,
  // is refused and never posted.
  ASSERT_TRUE(clock->AwaitWaits(40));
  clock->now = 21;
  ASSERT_TRUE(log_.WaitFor(1));
  destroy.join();  // the grace time ends with the last pending message, not at 40
  ASSERT_EQ(log_.posts.size(), 1u);
  EXPECT_EQ(log_.posts[0].w, 1u);
  EXPECT_EQ(log_.posts[0].at, 21);
  EXPECT_TRUE(sentDuringDestroy);

  // Messages far in the future: when the grace time has passed, destruction
  // wakes their threads, posts nothing and joins them all.
  log_.onPost = nullptr;
  ctr = new TCtrMes(5, 2000, 60000);
  for (int n = 10; n < 14; ++n) ASSERT_TRUE(ctr->Send(n));
  ctr->Fpau = 1;  // a short grace time, as if the delay had been short
  destroy = std::thread([&] { delete ctr; });
  ASSERT_TRUE(clock->AwaitWaits(21 + 4 * 2));
  clock->now = 21 + 4 * 2;
  ASSERT_TRUE(clock->AwaitWaits(21 + 4 * 2 + 2, 4));  // each timer fired at once
  clock->now = 21 + 4 * 2 + 2;
  destroy.join();
  SetRetryClock(nullptr);
  EXPECT_EQ(log_.posts.size(), 1u);
}

TEST_F(CtrMesTest, FailedRearmShowsItsErrorAndDestroyStillWakesTheThread) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  {
    TCtrMes ctr(5, 2000, 0);  // a delay of 0 leaves the timer unarmed: it cannot be re-armed
    EXPECT_TRUE(ctr.Send(7));
    EXPECT_FALSE(ctr.Send(7));
  }
  SetMesBoxProvider(nullptr);
  const auto shown = boxes->Boxes();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().caption, "TCtrMes.Send");
  EXPECT_EQ(shown.back().text, "RestWATIM: err=0          \r\n");
  EXPECT_EQ(shown.back().style & MB_ICONMASK, MB_ICONERROR);
  EXPECT_TRUE(log_.posts.empty());
}

class Worker : public TThrItr {
 public:
  // One that obeys pauses until its pause is broken and is waited for as long
  // as it takes; one that does not is given 30 ms.
  Worker(bool obey) : TThrItr(obey ? 0xFFFFFFFF : 10000) {  // 0xFFFFFFFF: no end
    FDesp = obey ? kHangMs : 30;
    FHtrs = obey ? StartThr(Obey, this, Fthrs) : StartThr(Ignore, nullptr, Fthrs);
  }
  ~Worker() override { Stop(); }
  void OutProt(const std::string& text) override { said.push_back(text); }
  std::vector<std::string> said;

  // Releases a worker that ignored the stop.
  static void Release() {
    {
      std::lock_guard<std::mutex> g(mx);
      released = true;
    }
    cv.notify_all();
    std::unique_lock<std::mutex> l(mx);
    ASSERT_TRUE(WaitOn(cv, l, [] { return finished; }));
  }
  static std::mutex mx;
  static std::condition_variable cv;
  static bool released, finished;

 private:
  static std::uint32_t Obey(void* p) {
    auto* self = static_cast<Worker*>(p);
    while (!self->Stopping()) self->FSlep->Pause();
    return 0;
  }
  // Touches nothing of its owner, which may be gone before it even starts.
  static std::uint32_t Ignore(void*) {
    std::unique_lock<std::mutex> l(mx);
    EXPECT_TRUE(WaitOn(cv, l, [] { return released; }));
    finished = true;
    cv.notify_all();
    return 0;
  }
};
std::mutex Worker::mx;
std::condition_variable Worker::cv;
bool Worker::released = false, Worker::finished = false;

TEST(ThrItrTest, StopsCooperativelyOrReportsALateThread) {
  const auto before = MemThrItr.BlocksGot - MemThrItr.BlocksFreed;
  {
    Worker w(true);
    w.Stop();
    EXPECT_TRUE(w.said.empty());  // the pause was broken: it would never end by itself
  }
  {
    Worker w(false);
    w.Stop();
    ASSERT_EQ(w.said.size(), 1u);
    EXPECT_EQ(w.said[0].rfind("ERROR * TThrItr: поток не завершен за время 30 мс, "_w, 0), 0u) << w.said[0];
  }
  Worker::Release();
  EXPECT_EQ(MemThrItr.BlocksGot - MemThrItr.BlocksFreed, before);
}

TEST(ThrItrTest, BaseReportsInAWarningBox) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TThrItr t(10);
  t.OutProt("text");
  SetMesBoxProvider(nullptr);
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].caption, "TThrItr");
  EXPECT_EQ(boxes->Boxes()[0].style & MB_ICONMASK, MB_ICONWARNING);
}

}  // namespace
