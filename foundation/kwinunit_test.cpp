#include "foundation/kwinunit.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/crc32.h"
#include "foundation/testdir.h"

namespace {

std::string gSteps;

class KwinUnitTest : public ScratchTest {};

TEST_F(KwinUnitTest, StartAndStopInTheirOrder) {
  gSteps.clear();
  KwinSeams seams;
  seams.CreateFisaList = [] { gSteps += "fisa+ "; };
  seams.FreeFisaList = [] { gSteps += (ListJCHB ? "fisa-(list alive) " : "fisa- "); };
  seams.LoadAdvAPI = [] { gSteps += (Crc16Tab[0] == 0x1EF0 ? "adv+(table built) " : "adv+ "); };
  seams.FreeAdvAPI = [] { gSteps += (SemOtladThread ? "adv-(sem alive) " : "adv- "); };
  SetKwinSeams(seams);
  KwinInitDone(2);
  EXPECT_EQ(ListJCHB, nullptr);
  KwinInitDone(0);
  ASSERT_NE(ListJCHB, nullptr);
  ASSERT_NE(SemOtladThread, nullptr);
  EXPECT_NE(SemOtladThread->handle, 0u);
  EXPECT_EQ(std::string(SemOtladThread->name.view()), "SemOtladThread");
  EXPECT_TRUE(WaitSENyr(SemOtladThread, 0));
  KwinInitDone(1);
  EXPECT_EQ(ListJCHB, nullptr);
  EXPECT_EQ(SemOtladThread, nullptr);
  EXPECT_EQ(gSteps, "fisa+ adv+(table built) adv-(sem alive) fisa- ");
  SetKwinSeams({});
}

}  // namespace
