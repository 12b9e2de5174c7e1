/*
 * Tests the named shared memory of TSharedMem by what a second holder, a killed holder, another
 * thread and a wrong size get to see. Holders within one test meet on the same memory through
 * name_. ErrorCreateFile tells a fresh object (0) from one that was already there (183), and
 * ErrorMappingView is expected to be -1 when the view was made.
 */
#include "foundation/sharedmem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "foundation/kobjects.h"
#include "testing/foundation/testdir.h"
#include "testing/foundation/waits.h"

namespace {

class SharedMemTest : public ScratchTest {
 protected:
  std::string name_ = Unique("Sm");
};

TEST_F(SharedMemTest, TwoProcessesShareTheBytesAndTheSecondSees183) {
  TSharedMem first(name_, 64);
  ASSERT_NE(first.AdrMem(), nullptr);
  EXPECT_EQ(first.ErrorCreateFile(), 0);
  EXPECT_EQ(first.ErrorMappingView(), -1);
  auto* bytes = static_cast<char*>(first.AdrMem());
  EXPECT_EQ(std::memcmp(bytes, std::string(64, '\0').data(), 64), 0);
  first.Lock();
  std::strcpy(bytes, "hello");
  first.UnLock();
  // The child's result names the step that failed: 1 for opening the existing object, 2 for not
  // finding "hello" in it. The parent must then see "child", so writes travel both ways.
  EXPECT_EQ(InChild([&] {
              TSharedMem second(name_, 64);
              if (second.ErrorCreateFile() != 183 || !second.AdrMem()) return 1;
              second.Lock();
              bool seen = std::strcmp(static_cast<char*>(second.AdrMem()), "hello") == 0;
              std::strcpy(static_cast<char*>(second.AdrMem()), "child");
              second.UnLock();
              return seen ? 0 : 2;
            }),
            0);
  EXPECT_STREQ(bytes, "child");
  TSharedMem again(name_, 64);  // a second object in the same process
  EXPECT_EQ(again.ErrorCreateFile(), 183);
  EXPECT_STREQ(static_cast<char*>(again.AdrMem()), "child");
}

TEST_F(SharedMemTest, AfterEveryHolderWasKilledTheNextCreatorStartsAfresh) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    TSharedMem m(name_, 64);
    std::strcpy(static_cast<char*>(m.AdrMem()), "stale");
    m.Lock();  // dies holding the mutex
    (void)!write(ready[1], "y", 1);
    alarm(kHangMs / 1000);  // a child that the test did not get to kill ends by itself
    pause();
    _exit(0);
  }
  char c;
  // The byte is written after Lock, so once it arrives the kill hits a child that owns the mutex
  // and has filled the memory.
  ASSERT_TRUE(ByteWithin(ready[0], c));
  kill(pid, SIGKILL);
  ChildStatus(pid);
  TSharedMem fresh(name_, 64);
  EXPECT_EQ(fresh.ErrorCreateFile(), 0);
  ASSERT_NE(fresh.AdrMem(), nullptr);
  EXPECT_EQ(static_cast<char*>(fresh.AdrMem())[0], '\0');
  fresh.Lock();  // the dead holder's mutex is free
  fresh.UnLock();
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SharedMemTest, TheMutexIsNamedAfterTheMemory) {
  TSharedMem m(name_, 16);
  std::uint32_t mux = InitMutex(name_ + "_mux");
  // The try runs on a thread other than the one that called Lock, and a lock it gets is given back
  // at once. join ends the thread before taken is read.
  const auto takenByAnotherThread = [&] {
    bool taken = false;
    std::thread([&] {
      taken = TryLockMutex(mux);
      if (taken) UnLockMutex(mux);
    }).join();
    return taken;
  };
  m.Lock();
  EXPECT_FALSE(takenByAnotherThread());
  m.UnLock();
  EXPECT_TRUE(takenByAnotherThread());
  DoneMutex(mux);
}

TEST_F(SharedMemTest, BadSizesGiveNoView) {
  TSharedMem none(name_, 0);
  EXPECT_EQ(none.AdrMem(), nullptr);
  EXPECT_EQ(none.ErrorCreateFile(), 87);
  // small must stay alive here: its 16 bytes are the existing object that the request for 4096
  // runs into.
  TSharedMem small(name_, 16);
  TSharedMem larger(name_, 4096);  // the existing object is smaller than asked for
  EXPECT_EQ(larger.ErrorCreateFile(), 183);
  EXPECT_EQ(larger.AdrMem(), nullptr);
  EXPECT_EQ(larger.ErrorMappingView(), 87);
}

}  // namespace
