// The writers' queue ahead of SQLite's write lock; see writequeue.h.
#include "server/writequeue.h"

#include <algorithm>
#include <chrono>

#include "server/reqbound.h"

bool TWriteQueue::Take(const void* owner, TRequestBound& bound, std::int32_t& err) {
  std::unique_lock<std::mutex> lk(mu_);
  if (holder_ == owner) return true;
  waiting_.push_back(owner);
  cv_.notify_all();
  const bool turn = bound.Wait(cv_, lk, [&] { return !holder_ && waiting_.front() == owner; });
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), owner));
  if (!turn) {
    cv_.notify_all();  // the next one may be first now
    err = bound.Reason();
    return false;
  }
  holder_ = owner;
  return true;
}

void TWriteQueue::Give(const void* owner) {
  std::lock_guard<std::mutex> lk(mu_);
  if (holder_ != owner) return;
  holder_ = nullptr;
  cv_.notify_all();
}

void TWriteQueue::Wake() {
  std::lock_guard<std::mutex> lk(mu_);
  cv_.notify_all();
}

bool TWriteQueue::WaitWaiting(std::size_t n, int ms) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return waiting_.size() >= n; });
}
