// The order of the lists' locks: kept, it lets a thread on; broken, a test build stops at once.
#include "dbclient/listlock.h"

#include <gtest/gtest.h>

namespace {

TEST(ListLockDeathTest, ALockTakenOutOfOrderOrHeldAcrossATalkStops) {
  TListLock cursors(TLockRank::Cursors), users(TLockRank::Users), databases(TLockRank::Databases);
  {
    std::lock_guard<TListLock> a(cursors), b(users), c(databases);
    std::lock_guard<TListLock> again(users);  // held already: it never waits
  }
  NoListLockHeld();
  EXPECT_DEBUG_DEATH(
      {
        std::lock_guard<TListLock> a(databases);
        std::lock_guard<TListLock> b(users);
      },
      "taken out of order");
  EXPECT_DEBUG_DEATH(
      {
        std::lock_guard<TListLock> a(users);
        NoListLockHeld();
      },
      "held across a talk");
}

}  // namespace
