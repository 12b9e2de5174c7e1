// A clock for the server's tests that moves only when the test moves it.
//   auto clock = std::make_shared<HandClock>();  SetRetryClock(clock);
//   ... start the server ...  clock->Move(1000);  clock->Seen();
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "foundation/retryclock.h"
#include "testing/foundation/waits.h"

// A clock that moves only when the test moves it, and tells the test when a
// thread other than the test's has read it since the last move. A read
// channel's thread reads it once a pass, under the lock its decision is made
// under, so a read after a move is a pass that saw the new time.
class HandClock : public RetryClock {
 public:
  std::int64_t NowMs() override {
    std::lock_guard<std::mutex> lk(mu_);
    if (std::this_thread::get_id() != owner_) {
      ++seen_;
      cv_.notify_all();
    }
    return now_;
  }
  void SleepMs(std::uint32_t ms) override { Move(ms); }
  void Move(std::int64_t ms) {
    std::lock_guard<std::mutex> lk(mu_);
    now_ += ms;
    seen_ = 0;
  }
  // Waits until other threads have read the time as it is now reads times.
  bool Seen(int reads = 1) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(kHangMs), [&] { return seen_ >= reads; });
  }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mu_;
  std::condition_variable cv_;
  std::int64_t now_ = 0;
  int seen_ = 0;  // reads by other threads since the last move
};
