/*
 * Loads the real libm to check the counting and the looked-up entries, then tries a library and an
 * entry that do not exist, and last the two loaders that only count. NtAPI and AdvAPI are shared
 * by the whole process, so their test frees as often as it loads.
 */
#include "foundation/libload.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LibLoad, RealLibraryCountedAndReleasedByLastFree) {
  TLibLoad m("libm.so.6", {"cos", "sqrt"});
  ASSERT_TRUE(LoadLib(m));
  const HLIB first = m.handle;
  ASSERT_NE(first, nullptr);
  auto sq = reinterpret_cast<double (*)(double)>(m.procs[1]);
  EXPECT_EQ(sq(16.0), 4.0);
  EXPECT_TRUE(LoadLib(m));  // only counts
  EXPECT_EQ(m.handle, first);
  EXPECT_EQ(m.count, 2);
  FreeLib(m);
  EXPECT_EQ(m.handle, first);
  EXPECT_NE(m.procs[0], nullptr);
  FreeLib(m);
  EXPECT_EQ(m.handle, nullptr);
  EXPECT_EQ(m.procs[0], nullptr);
  FreeLib(m);  // one Free too many changes nothing
  EXPECT_EQ(m.count, 0);
}

TEST(LibLoad, MissingLibraryOrEntryLeavesNothingLoaded) {
  TLibLoad nolib("libbrenmoor-none.so", {"x"});
  // cos is looked up before the second entry fails, so a null procs[0] shows that entries already
  // found are cleared again.
  TLibLoad noentry("libm.so.6", {"cos", "brenmoor_no_such_entry"});
  for (TLibLoad* l : {&nolib, &noentry}) {
    EXPECT_FALSE(LoadLib(*l));
    EXPECT_EQ(l->count, 0);
    EXPECT_EQ(l->handle, nullptr);
    EXPECT_EQ(l->procs[0], nullptr);
  }
}

TEST(LibLoad, SystemLibrariesOfOtherPlatformOnlyCount) {
  EXPECT_TRUE(LoadAdvAPI());
  EXPECT_TRUE(LoadAdvAPI());
  EXPECT_EQ(AdvAPI.count, 2);
  EXPECT_EQ(AdvAPI.procs.size(), 3u);
  EXPECT_EQ(AdvAPI.procs[0], nullptr);
  FreeAdvAPI();
  EXPECT_EQ(AdvAPI.count, 1);
  FreeAdvAPI();
  EXPECT_EQ(AdvAPI.count, 0);
  EXPECT_TRUE(LoadNtAPI());
  FreeNtAPI();
  EXPECT_EQ(NtAPI.count, 0);
}

}  // namespace
