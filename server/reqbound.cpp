// The bound of a session's statements; see reqbound.h.
#include "server/reqbound.h"

#include <poll.h>

#include "foundation/retryclock.h"
#include "server/srverr.h"

void TRequestBound::Watch(const std::atomic<bool>* stopping, int clientFd) {
  stopping_ = stopping;
  fd_ = clientFd;
}

void TRequestBound::Begin(std::uint32_t boundMs) {
  clock_ = GetRetryClock();
  start_ = clock_->NowMs();
  boundMs_ = boundMs;
  reason_ = 0;
}

void TRequestBound::Grant(std::int64_t ms) {
  if (ms > 0) boundMs_ = ms > INT64_MAX - boundMs_ ? INT64_MAX : boundMs_ + ms;
}

std::int64_t TRequestBound::NowMs() const { return clock_ ? clock_->NowMs() : start_; }

std::int32_t TRequestBound::Check() {
  if (stopping_ && stopping_->load()) return reason_ = kErrServerStopping;
  // A client that went away no longer waits for the answer; the socket is
  // looked at every 64th time only, a system call being dear beside a step.
  if (fd_ >= 0 && ++looks_ % 64 == 0) {
    pollfd p{fd_, POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return reason_ = kErrClientGone;
  }
  if (clock_ && clock_->NowMs() - start_ > boundMs_) return reason_ = kErrTimedOut;
  return 0;
}

bool TRequestBound::Wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         const std::function<bool()>& ready) {
  const auto stopped = [this] { return stopping_ && stopping_->load(); };
  // Past the bound means a millisecond past it, as Check counts.
  const std::int64_t until = boundMs_ > INT64_MAX - start_ - 1 ? INT64_MAX : start_ + boundMs_ + 1;
  if (clock_->WaitUntilMs(cv, lock, until, [&] { return ready() || stopped(); }) && ready()) return true;
  reason_ = stopped() ? kErrServerStopping : kErrTimedOut;
  return false;
}
