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
  const bool turn = bound.Wait(me.cv, lk, [&] { return closed_ || (!holder_ && &waiting_.front() == &me); });
  waiting_.remove_if([&](const TWaiter& w) { return &w == &me; });
  if (closed_) return err = closed_, false;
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

bool TWriteQueue::Holds(const void* owner, std::int32_t& err) {
  std::lock_guard<std::mutex> lk(mu_);
  if (holder_ != owner) err = closed_;
  return holder_ == owner;
}

void TWriteQueue::Close(std::int32_t code) {
  std::lock_guard<std::mutex> lk(mu_);
  closed_ = code;
  holder_ = nullptr;
  WakeAll();
}

void TWriteQueue::WakeFirst() {
  if (!waiting_.empty()) waiting_.front().cv.notify_one();
}

void TWriteQueue::WakeAll() {
  for (TWaiter& w : waiting_) w.cv.notify_one();
}

void TWriteQueue::Wake() {
  std::lock_guard<std::mutex> lk(mu_);
  WakeAll();
}

bool TWriteQueue::WaitWaiting(std::size_t n, int ms) {
  std::unique_lock<std::mutex> lk(mu_);
  return asked_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return waiting_.size() >= n; });
}
