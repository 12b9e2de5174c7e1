// The gate new snapshots pass: shut while another session holds a snapshot
// due by now or the last to let go copies the log, open at once otherwise, and
// never shut to a reader for longer than its bound.
#include "server/snapgate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/retryclock.h"

namespace {

// A clock every look at which costs a millisecond: a wait's length is the
// number of times it looked.
class TickClock : public RetryClock {
 public:
  std::int64_t NowMs() override { return ++now_; }
  void SleepMs(std::uint32_t ms) override { now_ += ms; }
  std::atomic<std::int64_t> now_{0};
};

class SnapshotGateTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRetryClock(clock_); }
  void TearDown() override { SetRetryClock(nullptr); }
  // How long, on the clock, a pass of the session took.
  std::int64_t TimedPass(TSnapshotGate& gate, const void* session) {
    const std::int64_t from = clock_->now_;
    gate.Pass(session);
    return clock_->now_ - from;
  }
  const std::shared_ptr<TickClock> clock_ = std::make_shared<TickClock>();
  const int a_ = 0, b_ = 0;  // two sessions
};

TEST_F(SnapshotGateTest, AnOpenGateIsPassedAtOnce) {
  TSnapshotGate gate(50);
  EXPECT_LE(TimedPass(gate, &b_), 1) << "no one holds a snapshot";
  ASSERT_FALSE(gate.Due(&a_, 1'000'000, 0));  // a's snapshot falls due far ahead
  EXPECT_LE(TimedPass(gate, &b_), 1) << "a snapshot not yet due";
  ASSERT_FALSE(gate.Due(&b_, 0, 0));
  EXPECT_LE(TimedPass(gate, &b_), 1) << "a session's own due snapshot does not shut it out";
}

// A snapshot that is never let go holds the gate for exactly its bound: the
// read then goes ahead, one look later or sooner fails.
TEST_F(SnapshotGateTest, ASnapshotNeverLetGoHoldsAReaderForItsBoundAndNoLonger) {
  for (const std::int64_t bound : {1, 2, 50}) {
    SCOPED_TRACE(bound);
    TSnapshotGate gate(bound);
    ASSERT_FALSE(gate.Due(&a_, 0, 0));
    EXPECT_EQ(TimedPass(gate, &b_), bound + 1);  // its first look, then one a millisecond
  }
}

// The reader waits while the holder lets go and while the last to let go
// copies the log; it passes once the copy is done, however long that took.
TEST_F(SnapshotGateTest, AReaderWaitsForTheLetGoAndTheCopy) {
  TSnapshotGate gate(INT64_MAX / 2);
  ASSERT_FALSE(gate.Due(&a_, 0, 0));
  std::atomic<bool> passed{false};
  std::thread reader([&] {
    gate.Pass(&b_);
    passed = true;
  });
  // a lets go of its due snapshot and holds none: it is the last, and copies.
  const std::int64_t now = clock_->now_;
  ASSERT_TRUE(gate.Due(&a_, INT64_MAX, now));
  EXPECT_FALSE(passed) << "the copy shuts the gate";
  gate.Copied();
  reader.join();
  EXPECT_TRUE(passed);
}

}  // namespace
