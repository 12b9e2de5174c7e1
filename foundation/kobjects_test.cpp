/*
 * Checks the objects through their public functions, with threads for the waits inside a process
 * and a forked child for a mutex whose holder is killed. Where the order between two sides
 * matters, an event or a byte in a pipe reports that one has reached its point before the other
 * goes on. The name prefix, log stamp and message-box provider are process-wide, so the tests that
 * change them set them again at their end.
 */
#include "foundation/kobjects.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/cp1251.h"
#include "foundation/liveness.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "testing/foundation/testdir.h"
#include "testing/foundation/waits.h"

namespace {

class KObjectsTest : public ScratchTest {};

TEST_F(KObjectsTest, EventsResetThemselvesAndShareTheirName) {
  std::uint32_t a = InitEvent("E"), b = InitEvent("E"), other = InitEvent("");
  ASSERT_NE(a, 0u);
  EXPECT_FALSE(WaitEvtT(a, 0));
  SetEvt(b);
  EXPECT_FALSE(WaitEvtT(other, 0));
  // Set through b and seen through a: both handles lead to one event.
  EXPECT_TRUE(WaitEvtT(a, 0));
  EXPECT_FALSE(WaitEvtT(a, 0));  // auto-reset
  std::thread t([&] { SetEvt(other); });
  EXPECT_TRUE(WaitEvtT(other, kHangMs));
  t.join();
  for (auto h : {a, b, other}) DoneEvent(h);
}

TEST_F(KObjectsTest, MutexIsReentrantAndExcludesOtherThreads) {
  std::uint32_t m = InitMutex(Unique("M"));
  ASSERT_NE(m, 0u);
  LockMutex(m);
  LockMutex(m);
  UnLockMutex(m);  // still held once
  std::uint32_t tried = InitEvent("");
  // takenAtOnce starts with the failing value, so the check cannot pass unless the try really ran.
  std::atomic<bool> takenAtOnce{true}, released{false}, sawRelease{false};
  std::thread t([&] {
    std::uint32_t m2 = InitMutex(Unique("M"));  // the same mutex through another handle
    takenAtOnce = TryLockMutex(m2);
    // Reports that the try is over; without it the main thread could release the mutex first and
    // the try would succeed.
    SetEvt(tried);
    LockMutex(m2);  // the release lets it through
    sawRelease = released.load();
    UnLockMutex(m2);
    DoneMutex(m2);
  });
  EXPECT_TRUE(WaitEvtT(tried, kHangMs));
  // Set before the unlock, so a thread that gets the mutex through that unlock must read true.
  released = true;
  UnLockMutex(m);
  t.join();
  EXPECT_FALSE(takenAtOnce);
  EXPECT_TRUE(sawRelease);
  EXPECT_TRUE(TryLockMutex(m));
  UnLockMutex(m);
  DoneMutex(m);
  DoneEvent(tried);
}

TEST_F(KObjectsTest, MutexOfAKilledProcessIsTakenAgain) {
  std::string name = Unique("MK");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    LockMutex(InitMutex(name));
    (void)!write(ready[1], "y", 1);
    alarm(kHangMs / 1000);  // a child that the test did not get to kill ends by itself
    pause();
    _exit(0);
  }
  char c;
  // The byte is written after the child's LockMutex, so the try below meets a held mutex.
  ASSERT_TRUE(ByteWithin(ready[0], c));
  std::uint32_t m = InitMutex(name);
  EXPECT_FALSE(TryLockMutex(m));  // the other process holds it
  std::uint32_t tried = InitEvent("");
  std::atomic<bool> got{false};
  std::thread t([&] {
    SetEvt(tried);
    LockMutex(m);  // the holder's death lets it through
    got = true;
    UnLockMutex(m);
  });
  EXPECT_TRUE(WaitEvtT(tried, kHangMs));
  // SIGKILL leaves the child no chance to unlock; the kernel drops its file lock when the
  // descriptor goes with the process.
  kill(pid, SIGKILL);
  ChildStatus(pid);
  t.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(TryLockMutex(m));
  UnLockMutex(m);
  DoneMutex(m);
  DoneEvent(tried);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(KObjectsTest, SemaphoreCountsAndPrefix) {
  SetObjPrefix("APP");
  SENyr* s = InitSENyr(Unique("S"), 3, true);
  ASSERT_NE(s->handle, 0u);
  EXPECT_EQ(std::string(s->name.view()), "APP" + Unique("S"));
  EXPECT_EQ(s->count, 3u);
  EXPECT_TRUE(WaitSENyr(s, 0));
  EXPECT_TRUE(WaitSENyr(s, 0));
  EXPECT_TRUE(WaitSENyr(s, 0));
  EXPECT_FALSE(WaitSENyr(s, 2));  // the fourth waits in vain
  DoneSENyr(s);
  EXPECT_EQ(s, nullptr);
  // No one holds it any more: the next creator starts it afresh with its count.
  s = InitSENyr(Unique("S"), 1, true);
  EXPECT_TRUE(WaitSENyr(s, 0));
  DoneSENyr(s);
  SENyr* empty = InitSENyr("", 1, true);  // unnamed: no prefix, no system name
  EXPECT_TRUE(empty->name.empty());
  EXPECT_TRUE(WaitSENyr(empty, 0));
  EXPECT_FALSE(WaitSENyr(empty, 0));
  DoneSENyr(empty);
  // 40 characters are cut to the 32 that a prefix may have.
  SetObjPrefix(std::string(40, 'x'));
  EXPECT_EQ(ObjNamePrefix.size(), 32u);
  SetObjPrefix("");
}

TEST_F(KObjectsTest, FailedCreationsAreLogged) {
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  SetLogStamp([] { return std::string("STAMP"); });
  // An object of the name that others may use is refused.
  std::string name = Unique("S");
  int fd = shm_open(KObjOsName(name + ".sem").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Mode 0644 lets group and others read: 0644 & 077 is 044, not 0, so KObjOpen refuses the object
  // with access denied, which brings the second log line.
  fchmod(fd, 0644);
  close(fd);
  SENyr* s = InitSENyr(name, 1, false);
  EXPECT_EQ(s->handle, 0u);
  DoneSENyr(s);
  EXPECT_EQ(Slurp(P("Vontel/Zuv/SYS/errors.txt")),
            "STAMP: InitSENyr: NULL\r\nSTAMP: InitSENyr: " + name + std::string(" - отказ в доступе\r\n"_w));
  SetLogStamp(nullptr);
}

TEST_F(KObjectsTest, TimersFireOnceAndRestart) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  WATIM* idle = InitWATIM("idle", 0, 0, false);
  EXPECT_FALSE(idle->armed);
  // A delay of 0 left the timer unarmed, so the restart shows the box and fails.
  EXPECT_FALSE(RestWATIM(idle));
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].caption, "RestWATIM");
  EXPECT_EQ(boxes->Boxes()[0].text,
            std::string("Таймер не приспособлен для перезапуска.          \r\nИмя [idle]          \r\n"_w));
  DoneWATIM(idle);

  // The timer runs from its arming, so the time is taken before it.
  const auto start = std::chrono::steady_clock::now();
  WATIM* t = InitWATIM("", 3, 0, true);
  EXPECT_TRUE(t->armed);
  EXPECT_EQ(t->due, -30000);
  WaitWATIM(t);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
  EXPECT_FALSE(WaitWATIMT(t, 6));  // only once
  // The firing cleared the timer's own flag but not t->armed, so the restart is allowed.
  EXPECT_TRUE(RestWATIM(t));
  EXPECT_TRUE(WaitWATIMT(t, 1000));
  DoneWATIM(t);
  EXPECT_EQ(t, nullptr);
  SetMesBoxProvider(nullptr);
}

TEST_F(KObjectsTest, PauseEndsAtOnceWhenBroken) {
  TPause quick(2);
  EXPECT_FALSE(quick.Pause());
  TPause longOne(60000);
  std::thread t([&] { longOne.BreakPause(); });
  // The break may come before or during the pause; the event stays set until the wait takes it, so
  // both orders give true.
  EXPECT_TRUE(longOne.Pause());
  t.join();
  longOne.BreakPause();
  EXPECT_TRUE(longOne.Pause());  // broken before it began
}

TEST(SharedObjAttr, DefaultSecurity) {
  // Each field starts with a value the checks would reject, so all three must be written.
  SECURITY_ATTRIBUTES sa{0, &sa, false};
  SharedObjAttr(sa);
  EXPECT_EQ(sa.nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_EQ(sa.lpSecurityDescriptor, nullptr);
  EXPECT_TRUE(sa.bInheritHandle);
}

}  // namespace
