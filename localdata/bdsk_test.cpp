// Data handles: state records, buffers, the option conversion, and the refresh
// walks over handles of two threads.
#include "localdata/bdsk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/heaps.h"
#include "foundation/kobjects.h"
#include "localdata/bdskfile.h"
#include "localdata/recutil.h"
#include "testing/localdata/testenv.h"
#include "testing/foundation/waits.h"

namespace {

// Each DOPEL bit is converted alone, then three together. Bit numbers differ between the sets:
// doplChiper is bit 6 but opelChiper is bit 8, which no longer fits in a byte.
TEST(DsopelToSopel, OnlyFourMembersMap) {
  const struct {
    DOPEL d;
    int opel;  // -1: no counterpart
  } table[] = {{doplNoErrMess, opelNoErrMess}, {doplLock, opelLock}, {doplNyrCurAdd, -1},
               {doplNoCounter, -1}, {doplNotOpen, -1}, {doplNotAllFields, opelNotAllFields},
               {doplChiper, opelChiper}, {doplNoSeekOne, -1}};
  for (const auto& row : table) {
    // No DOPEL maps to opelCreateTmp, so its survival shows that the conversion adds to s instead
    // of replacing it. For doplLock the result is bits 4 and 6, 0x50.
    SOPEL s = 1u << opelCreateTmp;
    DsopelToSopel(s, static_cast<DSOPEL>(1u << row.d));
    EXPECT_EQ(s, (1u << opelCreateTmp) | (row.opel < 0 ? 0u : 1u << row.opel)) << int(row.d);
  }
  SOPEL s = 0;
  DsopelToSopel(s, (1u << doplNoErrMess) | (1u << doplNotOpen) | (1u << doplChiper));
  EXPECT_EQ(s, (1u << opelNoErrMess) | (1u << opelChiper));
}

// Supplies the two heaps behind a handle: state records come from the handle heap, block buffers
// from the data heap that hima names.
class Handles : public RecordLayerTest {
 protected:
  void SetUp() override {
    RecordLayerTest::SetUp();
    InitHeapJes();
    InitHeapData();
  }
  void TearDown() override {
    DoneHeapData();
    DoneHeapJes();
    RecordLayerTest::TearDown();
  }
  // A block handle shown on cursor `cursor`, registered as the calling thread's.
  void Open(BDSK& dat, std::int32_t cursor, const std::string& name, std::uint32_t event = 0) {
    InitJesBDSK(dat);
    // The block size has to be known before GetBufBDSK, which sizes the buffer by it.
    dat.jes->zblk = 64;
    GetBufBDSK(dat);
    dat.jes->crux = cursor;
    dat.jes->nrux = name;
    dat.jes->thix = static_cast<std::int32_t>(CurThreadID());
    // Keeps a data notice from asking for a reload; a test that counts reloads clears it for the
    // handles concerned.
    dat.jes->NoOnSrv = true;
    dat.jes->RandSignalNyr = event;
    // Cursor, name and thread id are filled in before registration, because a walk in another
    // thread can meet the handle as soon as it is in the list.
    EnterUbina();
    BdskList()->Adb(dat);
    LeaveUbina();
  }
  // Takes the handle out of the list before its memory goes, and frees the state record last
  // because the buffer is reached through it.
  void Close(BDSK& dat) {
    EnterUbina();
    BdskList()->Deb(dat);
    LeaveUbina();
    FreeBufBDSK(dat);
    FreeJesBDSK(dat);
  }
};

TEST_F(Handles, StateRecordLifecycle) {
  // Counts are compared with the starting value, and the maximum only from below, since earlier
  // tests in the same process may have raised it.
  const std::int32_t before = JesCount();
  BDSK dat;
  InitJesBDSK(dat);
  ASSERT_NE(dat.jes, nullptr);
  EXPECT_EQ(JesCount(), before + 1);
  EXPECT_GE(JesCountMax(), before + 1);
  EXPECT_EQ(dat.jes->hima, HeapData);
  EXPECT_EQ(PstrView(dat.jes->fiwa), "");
  EXPECT_EQ(dat.jes->crux, 0);
  dat.jes->zblk = 32;
  dat.jes->desk.xfs = 1u << hdsChip;
  GetBufBDSK(dat);
  EXPECT_NE(dat.jes->dbuf, nullptr);
  EXPECT_NE(dat.jes->bfcp, nullptr);  // a scrambled block table gets its second buffer
  // Index 31 is the last byte of the 32-byte block, so the write touches the buffer's far end.
  dat.jes->dbuf[31] = 1;
  FreeBufBDSK(dat);
  EXPECT_EQ(dat.jes->dbuf, nullptr);
  EXPECT_EQ(dat.jes->bfcp, nullptr);
  FreeJesBDSK(dat);
  EXPECT_EQ(dat.jes, nullptr);
  EXPECT_EQ(JesCount(), before);
}

TEST_F(Handles, DataNoticeRefreshesOnlyTheCallersHandles) {
  // Static because the seam is a plain function pointer, to which a capturing lambda does not
  // convert. It is reset for repeated runs in one process.
  static int refreshed = 0;
  refreshed = 0;
  SetBdskSeams({[](BDSK& d) { refreshed += d.ntek; }, nullptr, nullptr});
  BDSK mine, same, otherCursor, theirs;
  Open(mine, 7, "?SELECT 1");
  mine.jes->NoOnSrv = false;
  mine.ntek = 1;
  Open(otherCursor, 8, "?SELECT 2");
  otherCursor.jes->NoOnSrv = false;
  const std::uint32_t theirEvent = InitEvent("");
  const std::uint32_t myEvent = InitEvent("");
  Open(same, 7, "?SELECT 3", myEvent);  // NoOnSrv: not reloaded, but signalled

  // The other thread opens its handle and waits until the walk is done.
  std::mutex mu;
  std::condition_variable cv;
  bool opened = false, walked = false;
  std::thread other([&] {
    Open(theirs, 7, "?SELECT чужой"_w, theirEvent);
    {
      std::lock_guard lock(mu);
      opened = true;
    }
    cv.notify_all();
    std::unique_lock lock(mu);
    // An expectation rather than an assertion: a failed wait must still reach Close, or the list
    // would keep a pointer to theirs after this test's stack frame is gone.
    EXPECT_TRUE(WaitOn(cv, lock, [&] { return walked; }));
    Close(theirs);
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(WaitOn(cv, lock, [&] { return opened; }));
  }
  EXPECT_FALSE(BdskList()->RegenDataVoskoCur(99));  // no handle shows cursor 99
  EXPECT_EQ(refreshed, 0);
  EXPECT_TRUE(LogLines("messweb.txt").empty());

  EXPECT_TRUE(BdskList()->RegenDataVoskoCur(7));
  EXPECT_EQ(refreshed, 1);                   // mine only
  EXPECT_TRUE(WaitEvtT(myEvent, 0));         // same thread: signalled after its refresh
  EXPECT_TRUE(WaitEvtT(theirEvent, 1000));   // other thread: told to refresh itself
  {
    std::lock_guard lock(mu);
    walked = true;
  }
  cv.notify_all();
  // The other thread's Close uses theirs and the lambda's captured locals, so it has to finish
  // before the events are released and the locals go.
  other.join();
  const auto lines = LogLines("messweb.txt");
  ASSERT_EQ(lines.size(), 1u);
  // The bracketed id is that of the walking thread, not of the handle's owner; the handle is
  // recognised by its nrux.
  EXPECT_EQ(lines[0], "STAMP: [" + std::to_string(CurThreadID()) + "] [?SELECT " + "чужой] cur - чужой поток"_w);

  SetBdskSeams({});
  DoneEvent(theirEvent);
  DoneEvent(myEvent);
  Close(mine);
  Close(same);
  Close(otherCursor);
}

TEST_F(Handles, PositionNoticeShiftsSameThreadHandles) {
  static std::int32_t corrected = 0, inspected = 0;
  corrected = inspected = 0;
  SetBdskSeams({nullptr, [](std::int32_t h, std::int32_t dr) { corrected += h * dr; },
                [](std::int32_t h) { inspected = h; }});
  BDSK a, b, c;
  Open(a, 5, "a");
  Open(b, 5, "b");
  Open(c, 6, "c");
  a.ntek = 1, b.ntek = 3, c.ntek = 4;
  BDSK foreign;
  Open(foreign, 5, "f");
  // The walk goes by thix alone, so changing it after Open is enough and no second thread is
  // needed.
  foreign.jes->thix = -1;  // as if another thread had opened it
  foreign.ntek = 2;
  const std::uint32_t ev = InitEvent("");
  foreign.jes->RandSignalNyr = ev;

  EXPECT_TRUE(BdskList()->RegenPosVoskoCur(5, -1, false));
  EXPECT_EQ(a.ntek, 0);  // even down to 0
  EXPECT_EQ(b.ntek, 2);
  EXPECT_EQ(c.ntek, 4);
  EXPECT_EQ(foreign.ntek, 2);
  EXPECT_FALSE(WaitEvtT(ev, 0));  // position notices do not signal
  // One call adds 5 * -1 = -5, so -10 stands for two corrections, for a and b; a third for foreign
  // would give -15.
  EXPECT_EQ(corrected, -10);
  EXPECT_EQ(inspected, 0);
  EXPECT_TRUE(BdskList()->RegenPosVoskoCur(6, 2, true));
  EXPECT_EQ(inspected, 6);
  // Cuts off the stamp and thread id. The last line still comes from the walk on cursor 5, as c
  // belongs to this thread and is not logged.
  EXPECT_EQ(LogLines("messweb.txt").back().substr(LogLines("messweb.txt").back().find("] [")),
            std::string("] [f] cur pos - чужой поток"_w));
  SetBdskSeams({});
  DoneEvent(ev);
  for (BDSK* d : {&a, &b, &c, &foreign}) Close(*d);
}

TEST_F(Handles, TableFileTimeLockAndTruncate) {
  BDSK dat;
  InitJesBDSK(dat);
  Spit(P("t.blk"), "0123456789");
  // 2021-03-05 14:05:08 local time, as Python's os.utime sets it.
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import os,time; t=time.mktime((2021,3,5,14,5,8,0,0,-1)); os.utime('" +
                         P("t.blk") + "', (t, t))\"").c_str()),
            0);
  SetFileBDSK(dat, P("t.blk"));
  std::uint32_t err;
  ASSERT_TRUE(OpenFileBDSK(dat, err));
  // DOS form holds the date in the high word and the time in the low one: 41<<9|3<<5|5 = 21093 and
  // 14<<11|5<<5|4 = 28836. Seconds are stored halved, so an even second loses nothing.
  EXPECT_EQ(static_cast<std::uint32_t>(dat.jes->fider),
            (std::uint32_t{(2021 - 1980) << 9 | 3 << 5 | 5} << 16) | (14 << 11 | 5 << 5 | 8 / 2));
  EXPECT_EQ(SizeFileBDSK(dat), 10);
  ASSERT_TRUE(LockFileBDSK(dat));
  // Another process cannot take the lock while it is held.
  EXPECT_EQ(InChild([&] {
              BDSK d2;
              InitJesBDSK(d2);
              SetFileBDSK(d2, P("t.blk"));
              std::uint32_t e;
              if (!OpenFileBDSK(d2, e)) return 2;
              return LockFileBDSK(d2) ? 1 : 0;
            }),
            0);
  EXPECT_TRUE(UnlockFileBDSK(dat));
  // The cut falls at the current position, so this seek decides that 4 of the 10 bytes remain.
  EXPECT_EQ(SeekBDSK(dat, 4), 4);
  EXPECT_TRUE(TruncBDSK(dat));
  EXPECT_EQ(SizeFileBDSK(dat), 4);
  EXPECT_TRUE(CloseFileBDSK(dat));
  EXPECT_TRUE(DeleteFileBDSK(dat));
  EXPECT_FALSE(std::filesystem::exists(P("t.blk")));
  FreeJesBDSK(dat);
}

TEST_F(Handles, WalksNeverMeetHalfClosedHandles) {
  static std::atomic<int> refreshed{0};
  refreshed = 0;
  SetBdskSeams({[](BDSK&) { ++refreshed; }, nullptr, nullptr});
  std::atomic<bool> stop{false};
  std::vector<std::thread> openers;
  for (int t = 0; t < 4; ++t)
    openers.emplace_back([&] {
      // The flag is read only between rounds, so an opened handle is closed before its thread
      // ends.
      while (!stop) {
        BDSK d;
        Open(d, 3, "t");
        Close(d);
      }
    });
  for (int walk = 0; walk < 300; ++walk) {
    BdskList()->RegenDataVoskoCur(3);  // other threads' handles: logged only
    BdskList()->RegenPosVoskoCur(3, 1, false);
  }
  stop = true;
  for (auto& t : openers) t.join();
  SetBdskSeams({});
  // Zero has two grounds here: the handles carry other threads' ids, and Open sets NoOnSrv.
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(BdskList()->Count(), 0);
}

using HandlesDeathTest = RecordLayerTest;

TEST_F(HandlesDeathTest, NoStateRecordStopsWith20059) {
  BDSK dat;
  // The statement runs in a child process, so clearing HeapJes does not reach later tests. An exit
  // status keeps only the low eight bits, 91 for 20059, hence the match on the full code in the
  // error output.
  EXPECT_EXIT(
      {
        HeapJes = 0;  // no handle heap: no block can be had
        InitJesBDSK(dat);
      },
      ::testing::ExitedWithCode(kExitNoMemory & 0xFF), "exit code 20059");
}

}  // namespace
