// The callback guard: one callback at a time, nested ones at once.
#include "dbclient/errsguard.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/foundation/waits.h"

namespace {

// A callback running on thread X waits for a thread L, which waits for a
// thread LC, whose callback then comes: it runs nested in X's, since X can go
// on only once it returned, and finds the names X's callback was told.
TEST(ErrsGuardTest, ALoopWaitedForThroughAnotherWaitingThreadRunsItsCallbackNested) {
  TErrsGuard guard;
  TServErrs errs;
  std::string seen;
  RunsToItsEnd(
      [&] {
        guard.Run(&errs, [&](TServErrs* se) {
          se->ErrorServerName = "OUTER";
          std::thread l([&] {
            std::thread lc([&] {
              guard.Run(&errs, [&](TServErrs* nested) {
                if (nested) seen = nested->ErrorServerName;
                return true;
              });
            });
            TErrsGuard::TWaitFor w(guard, lc.get_id());
            lc.join();
          });
          TErrsGuard::TWaitFor w(guard, l.get_id());
          l.join();
          return true;
        });
      },
      "the callback waiting for a thread that waits for a loop");
  EXPECT_EQ(seen, "OUTER");
}

}  // namespace
