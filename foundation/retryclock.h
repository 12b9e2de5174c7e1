// The clock of waits in retry loops (a pipe server that is busy, a file that
// someone holds) and of waits with a time limit (timers, a peer's goodbye): the
// time now, a short pause, and a wait on a condition. Tests install a clock
// whose pauses only move its time on, so a retry path that waits a second in
// real use runs in microseconds:
//   auto c = GetRetryClock();
//   for (auto until = c->NowMs() + waitMs; !TryAgain(); c->SleepMs(1))
//     if (c->NowMs() >= until) return busy;
//   bool done = c->WaitUntilMs(cv, lock, c->NowMs() + 1000, [&] { return ended; });
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The clock of retry waits; tests put in one that does not sleep.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  // Milliseconds on a clock that never goes back.
  virtual std::int64_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
  // Waits, lock held on entry and on return, until ready() or until this clock
  // reads untilMs; true when ready. cv is notified by whoever makes ready()
  // true. The real clock blocks on cv; by default the clock pauses the rest of
  // the time with the lock released and looks once more.
  virtual bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t untilMs,
                           const std::function<bool()>& ready);
};

std::shared_ptr<RetryClock> GetRetryClock();
// Null restores the real clock.
void SetRetryClock(std::shared_ptr<RetryClock> clock);
