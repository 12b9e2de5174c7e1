// The locks of the client's lists: the calling thread's holds, checked against their order.
#include "dbclient/listlock.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

// The list locks the calling thread holds, a lock held again once more.
struct THeld {
  const TListLock* lock;
  TLockRank rank;
};
thread_local std::vector<THeld> tHeld;

}  // namespace

void TListLock::lock() {
  // Taken again, a recursive lock never waits.
  [[maybe_unused]] const bool inOrder =
      std::any_of(tHeld.begin(), tHeld.end(), [this](const THeld& h) { return h.lock == this; }) ||
      std::all_of(tHeld.begin(), tHeld.end(), [this](const THeld& h) { return h.rank < rank_; });
  assert(inOrder && "a list's lock taken out of order");
  mu_.lock();
  tHeld.push_back({this, rank_});
}

void TListLock::unlock() {
  const auto it = std::find_if(tHeld.rbegin(), tHeld.rend(), [this](const THeld& h) { return h.lock == this; });
  if (it != tHeld.rend()) tHeld.erase(std::next(it).base());
  mu_.unlock();
}

void NoListLockHeld() { assert(tHeld.empty() && "a list's lock held across a talk with a server"); }
