// The gate new snapshots pass: open at once, with snapshots begun during an
// instant's round brief; shut only from the end of the round's copy until
// the log starts over, and never to a reader for longer than its bound
// unless the log is being started over.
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

// Outside a round the gate is passed at once and a snapshot lives its
// interval: no one holds a snapshot, or one not yet due.
TEST_F(SnapshotGateTest, OutsideARoundASnapshotPassesAtOnceAndIsNotBrief) {
  TSnapshotGate gate(50);
  EXPECT_LE(TimedPass(gate, &b_), 1) << "no one holds a snapshot";
  EXPECT_FALSE(gate.Pass(&b_));
  ASSERT_EQ(gate.Due(&a_, 1'000'000, 0), TSnapshotGate::kNothing);  // a's snapshot falls due far ahead
  EXPECT_LE(TimedPass(gate, &b_), 1) << "a snapshot not yet due";
  EXPECT_FALSE(gate.Pass(&b_));
}

// An instant's round, step by step: from the instant until the copy is done
// new snapshots pass at once but brief; the copy done, the gate shuts until
// the last brief one has gone, whose session then starts the log over; once
// it has copied the rest, a snapshot passes again and is not brief.
TEST_F(SnapshotGateTest, ARoundLetsSnapshotsInBriefAndShutsOnlyWhileTheLogStartsOver) {
  TSnapshotGate gate(INT64_MAX / 2);
  const int c = 0, d = 0;
  ASSERT_EQ(gate.Due(&a_, 0, 0), TSnapshotGate::kNothing);  // a holds a snapshot due now
  EXPECT_LE(TimedPass(gate, &b_), 1) << "an instant's let-go keeps no one waiting";
  EXPECT_TRUE(gate.InRound());
  EXPECT_TRUE(gate.Pass(&b_)) << "begun while a still holds its due snapshot";
  EXPECT_EQ(gate.Due(&a_, INT64_MAX, clock_->now_), TSnapshotGate::kNothing) << "b's brief one is held";
  ASSERT_EQ(gate.Due(&b_, INT64_MAX, clock_->now_), TSnapshotGate::kCopy) << "the last to let go copies";
  EXPECT_TRUE(gate.Pass(&c)) << "begun while the copy runs: brief, and at once";
  ASSERT_FALSE(gate.Close()) << "c's brief snapshot is held";
  std::atomic<bool> passed{false}, brief{true};
  std::thread reader([&] {
    brief = gate.Pass(&d);
    passed = true;
  });
  EXPECT_EQ(gate.Due(&a_, INT64_MAX, clock_->now_), TSnapshotGate::kNothing);
  EXPECT_FALSE(passed) << "the gate is shut until the log starts over";
  ASSERT_EQ(gate.Due(&c, INT64_MAX, clock_->now_), TSnapshotGate::kStartOver) << "c, the last brief one";
  EXPECT_FALSE(passed);
  gate.Reopen();  // the rest copied in the writers' turn, the log not yet cut
  reader.join();
  EXPECT_FALSE(brief) << "begun on the data file alone";
  EXPECT_EQ(gate.Due(&d, INT64_MAX, clock_->now_), TSnapshotGate::kNothing) << "no one copies while the log is cut";
  gate.Copied();
  EXPECT_FALSE(gate.InRound());
}

// A shut gate holds a reader for exactly its bound, whatever keeps it shut,
// and the reader's snapshot is then brief: a brief snapshot never let go
// (the reader opens the gate again, and the round goes on) or a start of the
// log over that takes long (the gate stays shut to the next reader).
TEST_F(SnapshotGateTest, AShutGateHoldsAReaderForItsBoundAndNoLonger) {
  for (const bool startingOver : {false, true}) {
    for (const std::int64_t bound : {1, 2, 50}) {
      SCOPED_TRACE(bound * 10 + startingOver);
      TSnapshotGate gate(bound);
      ASSERT_EQ(gate.Due(&a_, 0, 0), TSnapshotGate::kNothing);
      if (startingOver) {
        ASSERT_EQ(gate.Due(&a_, INT64_MAX, clock_->now_), TSnapshotGate::kCopy);
        ASSERT_TRUE(gate.Close());
      } else {
        ASSERT_TRUE(gate.Pass(&a_));  // a brief snapshot that is never let go
        ASSERT_FALSE(gate.Close());
      }
      EXPECT_EQ(TimedPass(gate, &b_), bound + 1);  // its first look, then one a millisecond
      EXPECT_TRUE(gate.Pass(&b_, false)) << "brief";
      EXPECT_EQ(TimedPass(gate, &b_), startingOver ? bound + 1 : 1) << "shut still, or opened again";
      EXPECT_TRUE(gate.InRound());
    }
  }
}

}  // namespace
