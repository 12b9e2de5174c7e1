// A count with a cap shared among sessions; see caps.h.
#include "server/caps.h"

#include <algorithm>
#include <utility>

// Counts takes against a cap, each change made under that cap's own mutex. A take is booked in the
// cap first and then in the wider one, with this lock released, and is undone here when the wider
// one refuses. A held share returns its count through Reset, which also runs before an assignment
// moves another share in.
TCap::THeld& TCap::THeld::operator=(THeld&& o) noexcept {
  if (this != &o) {
    Reset();
    std::swap(cap_, o.cap_);
    std::swap(n_, o.n_);
  }
  return *this;
}

void TCap::THeld::Reset() {
  if (cap_) cap_->Give(n_);
  cap_ = nullptr;
  n_ = 0;
}

bool TCap::TakeCount(std::size_t n, bool reserved) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    ++asked_;
    const std::size_t room = reserved ? cap_ : cap_ - std::min(cap_, reserve_);
    // Testing n against room first keeps room - n from wrapping below zero, as both are unsigned.
    if (n > room || used_ > room - n) return ++refused_, false;
    used_ += n;
  }
  if (!wider_ || wider_->TakeCount(n, reserved)) return true;
  std::lock_guard<std::mutex> lk(mu_);
  used_ -= n;
  ++refused_;
  return false;
}

TCap::THeld TCap::Take(std::size_t n, bool reserved) { return TakeCount(n, reserved) ? THeld(this, n) : THeld(); }

void TCap::Give(std::size_t n) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    used_ -= std::min(used_, n);
  }
  if (wider_) wider_->Give(n);
}

std::size_t TCap::Used() const {
  std::lock_guard<std::mutex> lk(mu_);
  return used_;
}

std::size_t TCap::Asked() const {
  std::lock_guard<std::mutex> lk(mu_);
  return asked_;
}

std::size_t TCap::Refused() const {
  std::lock_guard<std::mutex> lk(mu_);
  return refused_;
}
