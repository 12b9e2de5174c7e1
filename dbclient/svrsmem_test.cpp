// The registry of running services, in one process and across processes.
#include "dbclient/svrsmem.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/cp1251.h"
#include "testing/foundation/waits.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  // A block of its own per test, since tests run side by side.
  void SetUp() override {
    block_ = "SvrsT" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    block_.resize(std::min<std::size_t>(block_.size(), 26));
  }
  void TearDown() override {
    shm_unlink(SharedMemOsName(block_).c_str());
    shm_unlink((SharedMemOsName(block_ + "_mux") + ".mutex").c_str());
  }
  std::unique_ptr<TSvrsMem> Reg(const std::string& name) { return std::make_unique<TSvrsMem>(nullptr, name, block_); }
  std::string block_;
};

TEST_F(Registry, SixteenServicesNamesByCaseAndTheLowestFreeSlot) {
  std::vector<std::unique_ptr<TSvrsMem>> regs;
  for (int i = 0; i < kSvrsSlots; ++i) {
    regs.push_back(Reg("svc" + std::to_string(i)));
    ASSERT_TRUE(regs.back()->GutRegistr()) << i;
  }
  auto extra = Reg("svc16");
  EXPECT_FALSE(extra->GutRegistr());
  EXPECT_EQ(extra->Use(), kSvrsSlots);
  regs[5].reset();  // a slot in the middle comes free
  auto again = Reg("SVC0");  // another case is another name
  EXPECT_TRUE(again->GutRegistr());
  EXPECT_EQ(again->FPos, 6);
  regs.clear();
  auto dup1 = Reg("svc0");
  auto dup2 = Reg("svc0");
  EXPECT_TRUE(dup1->GutRegistr());
  EXPECT_FALSE(dup2->GutRegistr());
  EXPECT_TRUE(dup2->FEsg);
  EXPECT_FALSE(Reg("")->DeleteName(std::string(129, 'x')));
}

// A name counts by its first kSvrsNameMax characters: a longer one registers
// by them, meets an instance of the cut name, and is deleted by its whole name.
TEST_F(Registry, ANameCountsByItsFirst128Characters) {
  for (std::size_t n : {kSvrsNameMax, kSvrsNameMax + 1}) {
    SCOPED_TRACE(n);
    const std::string name(n, 'n'), kept = name.substr(0, kSvrsNameMax);
    auto a = Reg(name);
    ASSERT_TRUE(a->GutRegistr());
    auto same = Reg(kept);
    EXPECT_FALSE(same->GutRegistr());
    EXPECT_TRUE(same->FEsg);
    EXPECT_TRUE(Reg(kept.substr(1))->GutRegistr());  // one character less is another name
    EXPECT_TRUE(Reg("")->DeleteName(name));
    EXPECT_EQ(a->Use(), 0);
  }
}

TEST_F(Registry, AnInstanceWhoseNameWasTakenOverLeavesTheNewOneRegistered) {
  auto a = Reg("Brenmoor_cli");
  ASSERT_TRUE(a->GutRegistr());
  // The runner of a second instance deletes the stale name, then registers in another process.
  ASSERT_TRUE(Reg("")->DeleteName("Brenmoor_cli"));
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TSvrsMem b(nullptr, "Brenmoor_cli", block_);
    char c = b.GutRegistr() && b.FPos == 1 ? 'y' : 'n';
    if (write(toParent[1], &c, 1) != 1 || !ByteWithin(toChild[0], c)) _exit(2);
    _exit(0);  // b stays registered: the child ends without its destructors
  }
  char c = 0;
  ASSERT_TRUE(ByteWithin(toParent[0], c));
  EXPECT_EQ(c, 'y');
  a.reset();  // A exits
  auto probe = Reg("Brenmoor_cli");
  EXPECT_FALSE(probe->GutRegistr());  // B is still registered
  EXPECT_TRUE(probe->FEsg);
  EXPECT_EQ(probe->Use(), 1);
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  EXPECT_EQ(ExitCode(pid), 0);
}

}  // namespace
