// The gate new snapshots pass while an instant's round starts the log over.
#include "server/snapgate.h"

#include <algorithm>
#include <chrono>

#include "foundation/retryclock.h"

bool TSnapshotGate::Pending(std::int64_t now) const {
  for (const auto& [s, h] : holders_)
    if (!h.waiting && (takeAll_ ? h.dueAll : h.due) <= now) return true;
  return false;
}

bool TSnapshotGate::Round(std::int64_t now) {
  // A snapshot due by now means an instant has come, whether or not its
  // session has looked yet.
  return round_ = round_ || Pending(now);
}

TSnapshotGate::TStep TSnapshotGate::Due(const void* session, std::int64_t next, std::int64_t now,
                                        std::int64_t nextInUse, bool canCopy) {
  std::lock_guard<std::mutex> lk(mu_);
  // The session may have looked a while ago (a wait for its client's bytes
  // that ended without a look at the clock): the time is the latest any
  // session has told.
  now = latest_ = std::max(latest_, now);
  const auto it = holders_.find(session);
  // One kept in use past the instant counts too: should the log not start
  // over at it, a round must find so.
  const bool held = it != holders_.end() && it->second.dueAll <= now;
  const std::int64_t all = std::min(next, nextInUse);
  if (all == INT64_MAX) {
    if (it != holders_.end()) holders_.erase(it);
  } else {
    THolder& h = holders_[session];
    h.due = next;
    h.dueAll = all;
  }
  round_ = round_ || held;
  TStep step = kNothing;
  if (Round(now) && !copying_ && canCopy && !Pending(now)) {
    copying_ = true;
    step = shut_ ? kStartOver : kCopy;
  }
  cv_.notify_all();
  return step;
}

bool TSnapshotGate::Close() {
  const std::int64_t at = GetRetryClock()->NowMs();
  std::lock_guard<std::mutex> lk(mu_);
  const std::int64_t now = latest_ = std::max(latest_, at);
  shut_ = true;
  if (!Pending(now)) return true;
  copying_ = false;
  return false;
}

void TSnapshotGate::Reopen() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    round_ = shut_ = false;
  }
  cv_.notify_all();
}

void TSnapshotGate::Copied(bool takeAll) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    round_ = copying_ = shut_ = false;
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

bool TSnapshotGate::Pass(const void* session, bool wait) {
  const auto clock = GetRetryClock();
  std::unique_lock<std::mutex> lk(mu_);
  const std::int64_t from = clock->NowMs();
  std::int64_t now = from;
  if (wait && shut_) {
    const auto me = holders_.find(session);
    if (me != holders_.end()) me->second.waiting = true;
    ++passing_;
    while (shut_ && now - from < boundMs_) {
      cv_.wait_for(lk, std::chrono::milliseconds(1));
      now = clock->NowMs();
    }
    // Still shut at the bound, and no one starting the log over: some brief
    // snapshot is held long. The gate opens and the round goes on.
    if (shut_ && !copying_) shut_ = false;
    --passing_;
    if (const auto it = holders_.find(session); it != holders_.end()) it->second.waiting = false;
  }
  now = latest_ = std::max(latest_, now);
  if (!Round(now)) return false;
  // Brief: due from its start, so that a close waits for it to go.
  const auto [it, fresh] = holders_.try_emplace(session);
  THolder& h = it->second;
  h.due = fresh ? now : std::min(h.due, now);
  h.dueAll = fresh ? now : std::min(h.dueAll, now);
  return true;
}

void TSnapshotGate::Aside(const void* session, bool aside) {
  std::lock_guard<std::mutex> lk(mu_);
  const auto it = holders_.find(session);
  if (it != holders_.end()) it->second.aside = aside;
}

std::size_t TSnapshotGate::Away() {
  std::lock_guard<std::mutex> lk(mu_);
  std::size_t n = passing_;
  for (const auto& [s, h] : holders_) n += h.aside;
  return n;
}

bool TSnapshotGate::InRound() {
  std::lock_guard<std::mutex> lk(mu_);
  return round_;
}
