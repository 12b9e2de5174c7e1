// The retry clock; see retryclock.h.
#include "foundation/retryclock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

// The clock of the running program: the monotonic clock and real sleeps.
class RealClock : public RetryClock {
 public:
  std::int64_t NowMs() override {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  void SleepMs(std::uint32_t ms) override {
    // Splits the pause because nanosleep wants tv_nsec below one second: 1500 ms becomes 1 s and
    // 500000000 ns.
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // A signal can end nanosleep early; it then writes the time left into ts, so the next round
    // sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  // steady_clock reads CLOCK_MONOTONIC too, so its time points are this clock's.
  bool WaitUntilMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t untilMs,
                   const std::function<bool()>& ready) override {
    return cv.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(untilMs)), ready);
  }
};

// The pointer is allocated and never deleted, so it outlives static destruction.
std::shared_ptr<RetryClock>& gClock = *new std::shared_ptr<RetryClock>(std::make_shared<RealClock>());

}  // namespace

bool RetryClock::WaitUntilMs(std::condition_variable&, std::unique_lock<std::mutex>& lock, std::int64_t untilMs,
                             const std::function<bool()>& ready) {
  if (ready()) return true;
  if (const std::int64_t now = NowMs(); untilMs > now) {
    // Another thread needs the lock to make ready() true during the pause.
    lock.unlock();
    // The cap keeps the cast to 32 bits from wrapping on a very long wait.
    SleepMs(static_cast<std::uint32_t>(std::min<std::int64_t>(untilMs - now, 0xFFFFFFFF)));
    lock.lock();
  }
  return ready();
}

std::shared_ptr<RetryClock> GetRetryClock() { return std::atomic_load(&gClock); }

void SetRetryClock(std::shared_ptr<RetryClock> clock) {
  // Callers that fetched the old clock keep it alive through their own pointer.
  std::atomic_store(&gClock, clock ? std::move(clock) : std::make_shared<RealClock>());
}
