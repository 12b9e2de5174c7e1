// The clock of waits in retry loops (a pipe server that is busy, a file that
// someone holds): the time now and a short pause. Tests install a clock whose
// pauses only move its time on, so a retry path that waits a second in real use
// runs in microseconds:
//   auto c = GetRetryClock();
//   for (auto until = c->NowMs() + waitMs; !TryAgain(); c->SleepMs(1))
//     if (c->NowMs() >= until) return busy;
#pragma once

#include <cstdint>
#include <memory>

// The clock of retry waits; tests put in one that does not sleep.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  // Milliseconds on a clock that never goes back.
  virtual std::int64_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

std::shared_ptr<RetryClock> GetRetryClock();
// Null restores the real clock.
void SetRetryClock(std::shared_ptr<RetryClock> clock);
