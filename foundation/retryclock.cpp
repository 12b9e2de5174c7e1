// The retry clock; see retryclock.h.
#include "foundation/retryclock.h"

#include <time.h>

#include <atomic>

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
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
};

std::shared_ptr<RetryClock> gClock = std::make_shared<RealClock>();

}  // namespace

std::shared_ptr<RetryClock> GetRetryClock() { return std::atomic_load(&gClock); }

void SetRetryClock(std::shared_ptr<RetryClock> clock) {
  std::atomic_store(&gClock, clock ? std::move(clock) : std::make_shared<RealClock>());
}
