// The memory-swap block list and the one-record mode: block changes through
// the list, the cursor's steps, the swap file's guards, records kept in the
// list and in the swap file, the blocks written back on close, and the stops
// of impossible list states.
#include "localdata/swaplist.h"

#include "testing/localdata/blktest.h"
#include "localdata/filelc.h"
#include "localdata/recutil.h"

namespace {

class SwapList : public BlockTables {
 protected:
  // Memory-swap mode over a table whose first block is the list's only element.
  void SwapOn(BDSK& dat) {
    dat.jes->yMes = true;
    dat.jes->brem->AddBufEmsBlk();
    dat.jes->qbks = 1;
  }
  // The one-record mode over five records, with a swap file of 300 zeroed
  // records behind a one-block list; records 103 and up live in the file.
  void OneRecordOn(BDSK& dat) {
    ASSERT_TRUE(CreateBlkSys((dir_ / "o.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
    Fill(dat, 5);
    SwapOn(dat);
    JXDAT& j = *dat.jes;
    j.yOner = true;
    j.fEMS.name = (dir_ / "swap.ems").string();
    std::uint32_t err = 0;
    RewriteK(j.fEMS, err);
    ASSERT_EQ(err, 0u);
    const std::vector<std::uint8_t> zeros(16 + 300 * 100);
    std::uint32_t done = 0;
    BlockWriteK(j.fEMS, zeros.data(), static_cast<std::uint32_t>(zeros.size()), done);
    CloseK(j.fEMS);
    j.yEF = j.yEO = true;
    dat.rq = 300;
  }
  std::vector<std::uint8_t> Block(BDSK& dat, std::int32_t b) {
    const std::uint8_t* p = dat.jes->brem->FndEmsBlk(b);
    return p ? std::vector<std::uint8_t>(p, p + dat.jes->zblk) : std::vector<std::uint8_t>{};
  }
};

TEST_F(SwapList, StepPastTheListAppendsCopiesOfTheHeldBlock) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "m.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  Fill(dat, 5);
  SwapOn(dat);
  const std::vector<std::uint8_t> held(dat.jes->dbuf, dat.jes->dbuf + dat.jes->zblk);
  ASSERT_TRUE(SeekBlk(3 * 102 + 1, dat));
  EXPECT_EQ(dat.jes->qbks, 4);
  EXPECT_EQ(dat.jes->qEMS, 4);
  EXPECT_EQ(dat.jes->tblk, 3);
  for (std::int32_t b = 0; b < 4; ++b) EXPECT_EQ(Block(dat, b), held) << b;
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));  // the list needs no file
  EXPECT_GE(EmsBlkCountMax(), 4);

  // The cursor moves from where it stands (block 3 after the walk above), by as
  // many steps as blocks lie apart.
  THDList& list = *dat.jes->brem;
  struct Step {
    std::int32_t to, steps;
  } steps[] = {{3, 0}, {3, 0}, {2, 1}, {0, 2}, {1, 1}, {9, 0}};
  for (const Step& s : steps) {
    const std::int64_t before = list.Steps();
    list.FndEmsBlk(s.to);
    EXPECT_EQ(list.Steps() - before, s.steps) << s.to;
  }
  CloseBlkSys(dat, true);
}

TEST_F(SwapList, BlocksLiveInTheListAndReachTheFileOnClose) {
  BDSK dat;
  const std::string path = (dir_ / "f.blk").string();
  ASSERT_TRUE(CreateBlkSys(path, 100, dat, cldBLK, false, false, 0, 1));
  SwapOn(dat);
  Fill(dat, 250);
  EXPECT_EQ(dat.jes->qbks, 3);
  ExpectAll(dat);
  EXPECT_EQ(std::filesystem::file_size(path), 16u);  // nothing written before close
  CloseBlkSys(dat, true);
  EXPECT_EQ(Python("import struct,sys; b=open(sys.argv[1],\"rb\").read(); "
                   "print(struct.unpack(\"<i\",b[:4])[0], len(b), "
                   "all(b[16+(n-1)*100:16+n*100]==struct.pack(\"<i\",n)+bytes((n*7+i)%256 for i in range(4,100)) "
                   "for n in range(1,251)))",
                   path),
            "250 25016 True\n");
}

TEST_F(SwapList, SwapFileIsTouchedOnlyWithBothGuards) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "g.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  dat.jes->fEMS.name = (dir_ / "missing.ems").string();
  for (auto [ef, eo] : {std::pair{false, false}, {true, false}, {false, true}}) {
    dat.jes->yEF = ef, dat.jes->yEO = eo;
    EXPECT_TRUE(AnaEMSFileBlk(dat));
    EXPECT_EQ(dat.jes->fEMS.h, kBadHandle);
  }
  dat.jes->yEF = dat.jes->yEO = true;
  boxes_->Script({IDNO});
  EXPECT_FALSE(AnaEMSFileBlk(dat));
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(boxes_->Boxes()[1].caption, "AnaEMSFileBlk");
  dat.jes->yEF = dat.jes->yEO = false;
  CloseBlkSys(dat, true);
}

// One record at a time: records of the list's blocks stay in the list, records
// beyond it in the swap file, and both come back after moving away.
TEST_F(SwapList, OneRecordModeKeepsRecordsInListAndSwapFile) {
  BDSK dat;
  OneRecordOn(dat);
  JXDAT& j = *dat.jes;
  const auto inList = Rec(100, 1003), inFile = Rec(100, 1250);
  ASSERT_TRUE(OutRecBlk(3, dat, inList.data()));
  ASSERT_TRUE(OutRecBlk(250, dat, inFile.data()));
  std::vector<std::uint8_t> got(100);
  ASSERT_TRUE(InpRecBlk(3, dat, got.data()));
  EXPECT_EQ(got, inList);
  ASSERT_TRUE(InpRecBlk(250, dat, got.data()));
  EXPECT_EQ(got, inFile);
  ASSERT_TRUE(InpRecBlk(4, dat, got.data()));
  EXPECT_EQ(got, Rec(100, 4));
  EXPECT_EQ(j.qEMS, 1);
  EXPECT_EQ(std::memcmp(Block(dat, 0).data() + 2 * 100, inList.data(), 100), 0);
  EXPECT_EQ(Python("import struct,sys; b=open(sys.argv[1],\"rb\").read(); print(struct.unpack(\"<i\",b[16+249*100:20+249*100])[0])",
                   j.fEMS.name),
            "1250\n");
  EXPECT_EQ(j.fEMS.h, kBadHandle);  // opened and closed around each use

  // Closing leaves the one-record mode and erases the swap file.
  const std::string swap = j.fEMS.name;
  CloseBlkSys(dat, true);
  EXPECT_FALSE(std::filesystem::exists(swap));
}

// A record that did not reach the swap file, or did not come from it, is no
// move: the step fails, the current record stays where it was with its bytes,
// and once the file works again the record is saved after all.
TEST_F(SwapList, OneRecordMoveFailsWhenTheSwapFileFails) {
  struct Case {
    FileOp op;
    std::int32_t to;  // the record moved to from record 250
  } cases[] = {{FileOp::Write, 4}, {FileOp::Read, 251}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    BDSK dat;
    OneRecordOn(dat);
    JXDAT& j = *dat.jes;
    const auto held = Rec(100, 1250);
    ASSERT_TRUE(OutRecBlk(250, dat, held.data()));
    ASSERT_TRUE(SeekOneRecBlk(250, dat));  // record 250 current, held in dbuf and written
    const auto changed = Rec(100, 2250);
    std::memcpy(j.dbuf, changed.data(), 100);
    SetFileFault([&](FileOp op) { return op == c.op ? 28u : 0u; });
    EXPECT_FALSE(SeekOneRecBlk(c.to, dat));
    SetFileFault(nullptr);
    EXPECT_EQ(dat.ntek, 250);
    EXPECT_EQ(std::memcmp(j.dbuf, changed.data(), 100), 0);
    EXPECT_EQ(j.fEMS.h, kBadHandle);
    ASSERT_TRUE(SeekOneRecBlk(4, dat));
    std::vector<std::uint8_t> got(100);
    ASSERT_TRUE(InpRecBlk(250, dat, got.data()));
    EXPECT_EQ(got, changed);
    CloseBlkSys(dat, true);
  }
}

using SwapListDeathTest = SwapList;

TEST_F(SwapListDeathTest, ImpossibleListStatesStop) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "d.blk").string(), 100, dat, cldBLK, false, false, 0, 1));
  THDList& list = *dat.jes->brem;
  EXPECT_EXIT(list.SavBufEmsBlk(), ::testing::ExitedWithCode(20053 & 0xFF), "exit code 20053");
  SwapOn(dat);
  EXPECT_EXIT(list.GetBufEmsBlk(1), ::testing::ExitedWithCode(20055 & 0xFF), "exit code 20055");
  EXPECT_EXIT(
      {
        dat.jes->qEMS = 3;
        list.GetBufEmsBlk(2);
      },
      ::testing::ExitedWithCode(20054 & 0xFF), "exit code 20054");
  EXPECT_EXIT(
      {
        SetFileFault([](FileOp op) { return op == FileOp::Write ? 28u : 0u; });
        list.SaveAll();
      },
      ::testing::ExitedWithCode(20056 & 0xFF), "exit code 20056");
  dat.jes->yMes = false;
  CloseBlkSys(dat, true);
}

}  // namespace
