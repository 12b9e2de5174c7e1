// The writers' queue ahead of SQLite's write lock; see writequeue.h.
#include "server/writequeue.h"

#include <chrono>

#include "server/reqbound.h"

bool TWriteQueue::Take(const void* owner, TRequestBound& bound, std::int32_t& err) {
  std::unique_lock<std::mutex> lk(mu_);
  if (holder_ == owner) return true;
  TWaiter& me = waiting_.emplace_back();
  me.owner = owner;
  asked_.notify_all();
  const bool turn = bound.Wait(me.cv, lk, [&] { return !holder_ && &waiting_.front() == &me; });
  waiting_.remove_if([&](const TWaiter& w) { return &w == &me; });
  if (!turn) {
    // No wake to pass on: a waiter gives up only while the turn is held or
    // another waits before it, and the holder's Give wakes whoever is first then.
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
  WakeFirst();
}

void TWriteQueue::WakeFirst() {
  if (!waiting_.empty()) waiting_.front().cv.notify_one();
}

void TWriteQueue::Wake() {
  std::lock_guard<std::mutex> lk(mu_);
  for (TWaiter& w : waiting_) w.cv.notify_one();
}

bool TWriteQueue::WaitWaiting(std::size_t n, int ms) {
  std::unique_lock<std::mutex> lk(mu_);
  return asked_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return waiting_.size() >= n; });
}
