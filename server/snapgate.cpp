// The gate new snapshots pass while an instant's snapshots let go.
#include "server/snapgate.h"

#include <algorithm>
#include <chrono>

#include "foundation/retryclock.h"

bool TSnapshotGate::Shut(std::int64_t now) const {
  if (copying_) return true;
  for (const auto& [s, h] : holders_)
    if (!h.waiting && !h.aside && (takeAll_ ? h.dueAll : h.due) <= now) return true;
  return false;
}

bool TSnapshotGate::Due(const void* session, std::int64_t next, std::int64_t now, std::int64_t nextInUse) {
  std::lock_guard<std::mutex> lk(mu_);
  const auto it = holders_.find(session);
  // One kept in use past the instant counts too: should the log not start
  // over at it, someone must find so.
  const bool held = it != holders_.end() && it->second.dueAll <= now;
  const std::int64_t all = std::min(next, nextInUse);
  if (all == INT64_MAX) {
    if (it != holders_.end()) holders_.erase(it);
  } else {
    THolder& h = holders_[session];
    h.due = next;
    h.dueAll = all;
  }
  if (!held || copying_ || Shut(now)) {
    cv_.notify_all();
    return false;
  }
  copying_ = true;
  return true;
}

void TSnapshotGate::Copied(bool takeAll) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    copying_ = false;
    takeAll_ = takeAll;
  }
  cv_.notify_all();
}

bool TSnapshotGate::TakesAll() {
  std::lock_guard<std::mutex> lk(mu_);
  return takeAll_;
}

void TSnapshotGate::Leave(const void* session) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    holders_.erase(session);
  }
  cv_.notify_all();
}

void TSnapshotGate::Pass(const void* session) {
  const auto clock = GetRetryClock();
  std::unique_lock<std::mutex> lk(mu_);
  const std::int64_t from = clock->NowMs();
  std::int64_t now = from;
  if (!Shut(now)) return;
  const auto me = holders_.find(session);
  if (me != holders_.end()) me->second.waiting = true;
  ++passing_;
  // The clock is looked at again every real millisecond: a clock that is not
  // the real one ends the wait only when it moves.
  while (Shut(now) && now - from < boundMs_) {
    cv_.wait_for(lk, std::chrono::milliseconds(1));
    now = clock->NowMs();
  }
  --passing_;
  if (const auto it = holders_.find(session); it != holders_.end()) it->second.waiting = false;
}

void TSnapshotGate::Aside(const void* session, bool aside) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    const auto it = holders_.find(session);
    if (it == holders_.end()) return;
    it->second.aside = aside;
  }
  if (aside) cv_.notify_all();
}

std::size_t TSnapshotGate::Away() {
  std::lock_guard<std::mutex> lk(mu_);
  std::size_t n = passing_;
  for (const auto& [s, h] : holders_) n += h.aside;
  return n;
}
