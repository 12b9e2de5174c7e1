// The client's version text: its parts and the suffixes that name the build.
#include "dbclient/version.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionText, PartsAndSuffixes) {
  TVersNyr v;
  EXPECT_EQ(v.Virsion(), "406.0.6.1");
  EXPECT_EQ(v.VersionTxt(), "406.0.6.1.linux.x32.xwyx.client");
  EXPECT_EQ(MemVersNyr.BlocksGot - MemVersNyr.BlocksFreed, 1u);
}

}  // namespace
