#include "foundation/kwinunit.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/crc32.h"
#include "foundation/libload.h"
#include "testing/foundation/testdir.h"

namespace {

class KwinUnitTest : public ScratchTest {};

TEST_F(KwinUnitTest, StartMakesTheUnitStateAndStopReleasesIt) {
  KwinInitDone(2);
  EXPECT_EQ(ListJCHB, nullptr);
  EXPECT_EQ(FisaList, nullptr);

  KwinInitDone(0);
  ASSERT_NE(ListJCHB, nullptr);
  ASSERT_NE(FisaList, nullptr);
  ASSERT_NE(SemOtladThread, nullptr);
  EXPECT_EQ(std::string(SemOtladThread->name.view()), "SemOtladThread");
  // Made with one free count; not waited on here, since every process of the
  // user shares it and a wait would take the count from them.
  EXPECT_NE(SemOtladThread->handle, 0u);
  EXPECT_EQ(SemOtladThread->count, 1u);
  EXPECT_EQ(Crc16Tab[0], 0x1EF0);
  EXPECT_EQ(AdvAPI.count, 1);

  // The structure list works: a name registered twice is one structure.
  FISA* a = nullptr;
  FISA* b = nullptr;
  ASSERT_TRUE(FisaList->AddFISA(a, "orders", 3));
  ASSERT_TRUE(FisaList->AddFISA(b, " ORDERS ", 3));
  EXPECT_EQ(a, b);

  // The database service loads the same functions; the stop leaves its use.
  ASSERT_TRUE(LoadAdvAPI());
  KwinInitDone(1);
  EXPECT_EQ(ListJCHB, nullptr);
  EXPECT_EQ(FisaList, nullptr);
  EXPECT_EQ(SemOtladThread, nullptr);
  EXPECT_EQ(AdvAPI.count, 1);
  FreeAdvAPI();
  EXPECT_EQ(AdvAPI.count, 0);
}

}  // namespace
