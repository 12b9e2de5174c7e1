// The guard of the application's callback object: one callback at a time, nested ones at once.
#include "dbclient/errsguard.h"

#include <algorithm>

bool TErrsGuard::Mine(std::thread::id me) const {
  return depth_ > 0 && (owner_ == me || std::find(lent_.begin(), lent_.end(), me) != lent_.end());
}

bool TErrsGuard::InCallback() {
  std::lock_guard<std::mutex> lk(mu_);
  return Mine(std::this_thread::get_id());
}

int TErrsGuard::Enter() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [&] { return depth_ == 0 || Mine(me); });
  if (depth_ >= kServErrsDepth) return 0;
  if (depth_ > 0) outer_.push_back(owner_);
  owner_ = me;
  return ++depth_;
}

void TErrsGuard::Exit() {
  std::lock_guard<std::mutex> lk(mu_);
  if (--depth_ > 0) {
    owner_ = outer_.back();
    outer_.pop_back();
  } else {
    owner_ = {};
  }
  cv_.notify_all();
}

TErrsGuard::TWaitFor::TWaitFor(TErrsGuard& g, std::thread::id loop) : g_(g), loop_(loop) {
  std::lock_guard<std::mutex> lk(g_.mu_);
  if (loop == std::thread::id() || g_.depth_ == 0 || g_.owner_ != std::this_thread::get_id()) return;
  g_.lent_.push_back(loop);
  lent_ = true;
  g_.cv_.notify_all();
}

TErrsGuard::TWaitFor::~TWaitFor() {
  if (!lent_) return;
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lk(g_.mu_);
  g_.cv_.wait(lk, [&] { return g_.owner_ == me; });
  g_.lent_.erase(std::find(g_.lent_.begin(), g_.lent_.end(), loop_));
}
