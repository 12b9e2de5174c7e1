// The guard of the application's callback object: one callback at a time, nested ones at once.
#include "dbclient/errsguard.h"

#include <algorithm>

bool TErrsGuard::Mine(std::thread::id x) const {
  if (depth_ == 0) return false;
  // From x back along the waits, each thread once: a walk no longer than the
  // list of waits, around a circle too.
  std::vector<std::thread::id> reach{x};
  for (std::size_t i = 0; i < reach.size(); ++i) {
    if (reach[i] == owner_) return true;
    for (const TWait& w : waits_)
      if (w.loop == reach[i] && std::find(reach.begin(), reach.end(), w.waiter) == reach.end())
        reach.push_back(w.waiter);
  }
  return false;
}

bool TErrsGuard::Interrupted(std::thread::id x) const {
  return std::find(outer_.begin(), outer_.end(), x) != outer_.end();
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
  if (loop == std::thread::id()) return;
  std::lock_guard<std::mutex> lk(g_.mu_);
  g_.waits_.push_back({std::this_thread::get_id(), loop});
  g_.cv_.notify_all();
}

TErrsGuard::TWaitFor::~TWaitFor() {
  if (loop_ == std::thread::id()) return;
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lk(g_.mu_);
  // The caller's own callback goes on only once none runs nested over it.
  g_.cv_.wait(lk, [&] { return g_.owner_ == me || !g_.Interrupted(me); });
  g_.waits_.erase(std::find_if(g_.waits_.begin(), g_.waits_.end(),
                               [&](const TWait& w) { return w.waiter == me && w.loop == loop_; }));
}
