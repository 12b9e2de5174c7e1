// The writers' queue on its own: a waiter that gives up at its bound leaves
// the line, and the writer behind it gets the turn once the holder gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "foundation/retryclock.h"
#include "server/reqbound.h"
#include "server/srverr.h"
#include "server/writequeue.h"
#include "testing/foundation/waits.h"

namespace {

// A clock whose pauses last until the test moves it past their end, and that
// tells the test how many threads pause on it.
class GateClock : public RetryClock {
 public:
  std::int64_t NowMs() override {
    std::lock_guard<std::mutex> lk(mu_);
    return now_;
  }
  void SleepMs(std::uint32_t ms) override {
    std::unique_lock<std::mutex> lk(mu_);
    const std::int64_t until = now_ + ms;
    ++pausing_;
    cv_.notify_all();
    cv_.wait(lk, [&] { return now_ >= until; });
    --pausing_;
  }
  void Move(std::int64_t ms) {
    std::lock_guard<std::mutex> lk(mu_);
    now_ += ms;
    cv_.notify_all();
  }
  bool WaitPausing(int n) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(kHangMs), [&] { return pausing_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::int64_t now_ = 0;
  int pausing_ = 0;
};

// Takes owner's turn under a bound of boundMs on another thread: 0 or the bound's code.
std::future<std::int32_t> Ask(TWriteQueue& q, const void* owner, std::uint32_t boundMs) {
  return std::async(std::launch::async, [&q, owner, boundMs] {
    TRequestBound bound;
    bound.Begin(boundMs);
    std::int32_t err = 0;
    return q.Take(owner, bound, err) ? 0 : err;
  });
}

TEST(WriteQueue, TheWriterBehindOneThatGaveUpGetsTheTurn) {
  auto clock = std::make_shared<GateClock>();
  SetRetryClock(clock);
  TWriteQueue q;
  const int holder = 0, first = 0, second = 0;
  EXPECT_EQ(Ask(q, &holder, 0).get(), 0);
  auto a = Ask(q, &first, 1000);
  ASSERT_TRUE(q.WaitWaiting(1, static_cast<int>(kHangMs)));
  auto b = Ask(q, &second, 2000);
  struct Release {  // whatever fails, the waiters' pauses end before their threads are joined
    GateClock& clock;
    ~Release() {
      clock.Move(1 << 30);
      SetRetryClock(nullptr);
    }
  } release{*clock};
  ASSERT_TRUE(clock->WaitPausing(2));
  clock->Move(1001);
  EXPECT_EQ(a.get(), kErrTimedOut);
  q.Give(&holder);
  clock->Move(1000);  // the second's last look, at its bound
  EXPECT_EQ(b.get(), 0);
}

// A closed queue (a sync of the log failed) takes the holder's turn back and
// refuses, with its code, the writer waiting and every writer after it, the
// holder included.
TEST(WriteQueue, AClosedQueueTakesTheTurnBackAndGivesNoMore) {
  auto clock = std::make_shared<GateClock>();
  SetRetryClock(clock);
  TWriteQueue q;
  const int holder = 0, waiter = 0;
  EXPECT_EQ(Ask(q, &holder, 0).get(), 0);
  auto waiting = Ask(q, &waiter, 1000);
  ASSERT_TRUE(q.WaitWaiting(1, static_cast<int>(kHangMs)));
  struct Release {  // whatever fails, the waiter's pause ends before its thread is joined
    GateClock& clock;
    ~Release() {
      clock.Move(1 << 30);
      SetRetryClock(nullptr);
    }
  } release{*clock};
  std::int32_t err = 0;
  EXPECT_TRUE(q.Holds(&holder, err));
  ASSERT_TRUE(clock->WaitPausing(1));
  q.Close(kErrWritesStopped);
  clock->Move(1001);  // the waiter looks at its bound and finds the queue closed
  EXPECT_EQ(waiting.get(), kErrWritesStopped);
  EXPECT_FALSE(q.Holds(&holder, err));
  EXPECT_EQ(err, kErrWritesStopped);
  EXPECT_EQ(Ask(q, &holder, 0).get(), kErrWritesStopped);
}

}  // namespace
