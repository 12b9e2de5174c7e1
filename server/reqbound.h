// What may stop a session's statement before it ends: the time bound of the
// request it serves, the server's stop, or its client going away.
//
// A session keeps one TRequestBound and hands it to every SQLite connection it
// uses (TSqlStore::Bound); SQLite's progress handler asks it every
// kBoundSteps virtual-machine steps whether to go on, so a statement that never
// ends (a recursive WITH without an end, a cross join of a table with itself
// many times) is interrupted and fails with the reason's code:
//   bound.Watch(&stopping, clientFd);
//   bound.Begin(statementMs);   // before each request
//   ... statements run; one past the bound fails with kErrTimedOut ...
// The time is the retry clock's (foundation/retryclock.h) as each request
// begins, so that tests move it on by hand; the server's own waits keep the
// clock it started on, so a test that sets another after the start counts the
// bound's looks alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class RetryClock;

// The reasons a statement is stopped, as the time bound and the watch find them.
class TRequestBound {
 public:
  // SQLite's virtual-machine steps between two looks.
  static constexpr int kBoundSteps = 1000;

  // Watches the server's stop flag and the client's main socket (-1: none).
  void Watch(const std::atomic<bool>* stopping, int clientFd);
  // A new request: its statements together may run for boundMs.
  void Begin(std::uint32_t boundMs);
  // The request under way may run ms longer (saturating).
  void Grant(std::int64_t ms);
  // The code to stop with now (0: go on); asked by the progress handler.
  std::int32_t Check();
  // Waits on cv (lock held on entry and return) until ready() or the bound or
  // the server's stop ends the request; true when ready. Whoever makes ready()
  // true, and the stop, notify cv.
  bool Wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);
  // When the request under way began, on the retry clock.
  std::int64_t StartMs() const { return start_; }
  // The time now on the same clock (StartMs before the first request).
  std::int64_t NowMs() const;
  // The code of the last stop, 0 when none since Begin.
  std::int32_t Reason() const { return reason_; }

 private:
  std::shared_ptr<RetryClock> clock_;
  std::int64_t start_ = 0, boundMs_ = INT64_MAX;
  const std::atomic<bool>* stopping_ = nullptr;
  int fd_ = -1;
  unsigned looks_ = 0;
  std::int32_t reason_ = 0;
};
