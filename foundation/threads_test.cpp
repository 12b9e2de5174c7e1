/*
 * Runs real threads through the start, wait and close cycle and checks the critical section from
 * two threads. Blocked threads wait on a Gate, whose mutex guards both the open flag and the count
 * of finished threads, so a test decides when they may end. A wait must close the handle whether
 * it succeeds or times out, which is why the handle is looked up again after each outcome.
 */
#include "foundation/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "foundation/handles.h"
#include "testing/foundation/waits.h"

namespace {

std::uint32_t Quick(void* p) {
  static_cast<std::atomic<int>*>(p)->fetch_add(1);
  return 0;
}

// The stand-in for a channel that blocks its reader until the owner shuts it down.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  int finished = 0;
};

// Counts itself under the gate's mutex before returning, so a test can see the end of a thread it
// no longer has a handle for.
std::uint32_t Blocked(void* p) {
  auto* g = static_cast<Gate*>(p);
  std::unique_lock lock(g->mu);
  EXPECT_TRUE(WaitOn(g->cv, lock, [g] { return g->open; }));
  ++g->finished;
  g->cv.notify_all();
  return 0;
}

TEST(Threads, EndedThreadIsJoinedAtOnce) {
  // May live on the stack because the successful wait below joins the thread before the test
  // returns.
  std::atomic<int> ran{0};
  std::uint32_t id = 0;
  const std::uint32_t h = StartThr(Quick, &ran, id);
  ASSERT_NE(h, 0u);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, CurThreadID());
  std::uint64_t ns = 0;
  EXPECT_TRUE(WaitThread(h, 5000, ns));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(KHandleGet(h), nullptr) << "the wait closes the handle";
}

TEST(Threads, TimeoutLeavesThreadRunningUntilUnblocked) {
  static Gate gate;  // outlives the detached thread
  std::uint32_t id;
  const std::uint32_t h = StartThr(Blocked, &gate, id);
  std::uint64_t ns;
  std::string text;
  // The gate is still closed, so a wait of 0 ms is certain to time out.
  EXPECT_FALSE(WaitThreadT(h, 0, ns, text));
  EXPECT_EQ(text, "WAIT_TIMEOUT, error 0, handle=" + std::to_string(h));
  EXPECT_EQ(KHandleGet(h), nullptr);
  EXPECT_FALSE(WaitThreadT(h, 0, ns, text)) << "a closed handle is not waited on";
  EXPECT_EQ(text.rfind("WAIT_FAILED", 0), 0u);

  // The owner's pattern: unblock, then wait; the thread ends by itself.
  const std::uint32_t h2 = StartThr(Blocked, &gate, id);
  {
    std::lock_guard lock(gate.mu);
    gate.open = true;
  }
  gate.cv.notify_all();
  EXPECT_TRUE(WaitOrKill(h2, 5000, ns));
  std::unique_lock lock(gate.mu);
  // The second thread was joined, but the first was left detached by the time-out; a count of 2
  // shows that it ended by itself too.
  ASSERT_TRUE(WaitOn(gate.cv, lock, [] { return gate.finished == 2; }));
}

TEST(CriticalSection, ReentrantAndExclusive) {
  THECSE* cs = NewCS("test");
  EnterCS(*cs);
  EnterCS(*cs);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    CSLock lock(*cs);
    entered = true;
  });
  // The section was entered twice, so it stays held until the second leave, and only then can the
  // other thread get in.
  LeaveCS(*cs);
  EXPECT_FALSE(entered.load()) << "one leave of two still holds the section";
  LeaveCS(*cs);
  other.join();
  EXPECT_TRUE(entered.load());
  FreeCS(cs);
  EXPECT_EQ(cs, nullptr);
}

}  // namespace
