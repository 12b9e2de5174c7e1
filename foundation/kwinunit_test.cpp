#include "foundation/kwinunit.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/crc32.h"
#include "foundation/libload.h"
#include "foundation/testdir.h"

namespace {

class KwinUnitTest : public ScratchTest {};

// The start makes the unit's lists and semaphore and takes one load of the
// security functions; the stop gives everything back. Other modes do nothing.
TEST_F(KwinUnitTest, StartAndStopMakeAndReleaseTheUnitsState) {
  const std::int32_t adv = AdvAPI.count;
  KwinInitDone(2);
  EXPECT_EQ(ListJCHB, nullptr);
  KwinInitDone(0);
  ASSERT_NE(ListJCHB, nullptr);
  ASSERT_NE(ListFisa, nullptr);
  ASSERT_NE(SemOtladThread, nullptr);
  EXPECT_EQ(Crc16Tab[0], 0x1EF0);
  EXPECT_EQ(AdvAPI.count, adv + 1);
  EXPECT_NE(SemOtladThread->handle, 0u);
  EXPECT_EQ(std::string(SemOtladThread->name.view()), "SemOtladThread");
  EXPECT_TRUE(WaitSENyr(SemOtladThread, 0));
  // The record-structure list takes structures for the run.
  FISA* x = nullptr;
  EXPECT_TRUE(ListFisa->AddFISA(x, "orders", 3));
  ASSERT_NE(x, nullptr);
  KwinInitDone(1);
  EXPECT_EQ(ListJCHB, nullptr);
  EXPECT_EQ(ListFisa, nullptr);
  EXPECT_EQ(SemOtladThread, nullptr);
  EXPECT_EQ(AdvAPI.count, adv);
}

}  // namespace
