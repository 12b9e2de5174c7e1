// The locks of the client's lists: the calling thread's holds, checked against their order.
#include "dbclient/listlock.h"

#include <cassert>
#include <type_traits>

namespace {

constexpr int kRanks = static_cast<int>(TLockRank::Databases) + 1;

// The list lock the calling thread holds of one rank, and how many times.
struct THeld {
  const TListLock* lock;
  int times;
};

// By rank: a thread in order holds at most one lock of each. The record has no
// destructor, so it is there for a thread's last calls however they come: from
// another thread_local's destructor, or from a static object's after the main
// thread's thread storage was destroyed.
thread_local THeld tHeld[kRanks];
static_assert(std::is_trivially_destructible_v<THeld>);

[[maybe_unused]] bool HeldFrom(int rank) {
  for (int r = rank; r < kRanks; ++r)
    if (tHeld[r].lock) return true;
  return false;
}

}  // namespace

void TListLock::lock() {
  THeld& mine = tHeld[static_cast<int>(rank_)];
  // Taken again, a recursive lock never waits.
  assert((mine.lock == this || !HeldFrom(static_cast<int>(rank_))) && "a list's lock taken out of order");
  mu_.lock();
  if (mine.lock == this) {
    ++mine.times;
  } else {
    mine = {this, 1};
  }
}

void TListLock::unlock() {
  THeld& mine = tHeld[static_cast<int>(rank_)];
  if (mine.lock == this && --mine.times == 0) mine.lock = nullptr;
  mu_.unlock();
}

void NoListLockHeld() { assert(!HeldFrom(0) && "a list's lock held across a talk with a server"); }
