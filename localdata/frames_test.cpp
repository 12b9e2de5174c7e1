// Record frames and sequential scans: emulated frames over block tables, and
// server frames and scans against a real turvsqld.
#include "localdata/frames.h"

#include "foundation/cp1251.h"
#include "localdata/expsource.h"
#include "server/hooks.h"
#include "testing/localdata/nyrtest.h"
#include "localdata/ubina.h"

namespace {

const std::string kGoodsSel = "select ID, NAME, PRICE from GOODS order by ID";

// ---- Emulated frames over a local block table ---------------------------------------

class EmulatedFrames : public BlockTables {
 protected:
  // A memory table of count numbered records of 16 bytes.
  void Open(BDSK& dat, std::int32_t count) {
    ASSERT_TRUE(CreateBlkSys("", 16, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
    Fill(dat, count);
  }
  static std::int32_t IdAt(BDSK& dat, std::int32_t row) {
    const void* p = DataFrameUbn(dat, row);
    std::int32_t n = -1;
    if (p) std::memcpy(&n, p, 4);
    return n;
  }
};

TEST_F(EmulatedFrames, MovesClampAtBothEnds) {
  BDSK dat;
  Open(dat, 25);
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 10, ShortStr(), row, 0));
  const FRUHA* h = HeadFrameUbn(dat);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->ron, 1);
  EXPECT_EQ(h->qnt, 10);
  struct Step {
    FRACUC step;
    std::int32_t ron, qnt;
  } steps[] = {{frcuPGU, 10, 10}, {frcuPGU, 16, 10}, {frcuARU, 16, 10}, {frcuBOT, 16, 10}, {frcuARD, 15, 10},
               {frcuPGD, 6, 10},  {frcuPGD, 1, 10},  {frcuARD, 1, 10},  {frcuTOP, 1, 10}};
  for (const Step& s : steps) {
    ASSERT_TRUE(MoveFrameUbn(dat, s.step)) << int(s.step);
    EXPECT_EQ(h->ron, s.ron) << int(s.step);
    EXPECT_EQ(h->qnt, s.qnt) << int(s.step);
    EXPECT_EQ(IdAt(dat, 1), s.ron);
    EXPECT_EQ(IdAt(dat, s.qnt), s.ron + s.qnt - 1);
  }
  EXPECT_EQ(DataFrameUbn(dat, 0), nullptr);
  EXPECT_EQ(DataFrameUbn(dat, 11), nullptr);
  EXPECT_EQ(KernFrameUbn(dat, 3), DataFrameUbn(dat, 3));
  // The last rows of a short frame, and the steps it does not know.
  ASSERT_TRUE(FillFrameNyr(dat, 20));
  EXPECT_EQ(h->qnt, 6);
  EXPECT_EQ(DataFrameUbn(dat, 7), nullptr);
  EXPECT_FALSE(MoveFrameUbn(dat, frcuCPY));
  EXPECT_EQ(h->ron, 20);
  EXPECT_FALSE(InorFrameNyr(dat, 1));
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Не реализовано 9"_w);
  EXPECT_EQ(boxes_->Boxes()[1].caption, "InorFrameNyr");
  ASSERT_TRUE(DoneFrameNyr(dat));
  EXPECT_EQ(HeadFrameUbn(dat), nullptr);
  CloseUbn(dat);
}

TEST_F(EmulatedFrames, KeyPositionsTheFrameAroundTheRecord) {
  BDSK dat;
  Open(dat, 100);
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 10, ShortStr(), row, 0));
  ASSERT_TRUE(FillFrameNyr(dat, 20));
  const FRUHA* h = HeadFrameUbn(dat);
  struct Case {
    std::int64_t key;
    std::int32_t row, ron;
  } cases[] = {{25, 6, 20}, {3, 3, 1}, {50, 5, 46}, {98, 8, 91}, {91, 1, 91}};
  for (const Case& c : cases) {
    EXPECT_EQ(PosKeyUbn(dat, c.key), c.row) << c.key;
    EXPECT_EQ(h->ron, c.ron) << c.key;
    EXPECT_EQ(IdAt(dat, c.row), c.key);
  }
  // A frame row written back reaches its record; a refresh reloads the frame.
  auto* p = static_cast<std::uint8_t*>(DataFrameUbn(dat, 2));
  p[8] = 0xEE;
  StoreFrameNoNyr(dat, 2);
  std::vector<std::uint8_t> rec(16);
  ASSERT_TRUE(InpRecBlk(92, dat, rec.data()));
  EXPECT_EQ(rec[8], 0xEE);
  p[8] = 0;
  RefreshFrameNoNyr(dat);
  EXPECT_EQ(static_cast<std::uint8_t*>(DataFrameUbn(dat, 2))[8], 0xEE);
  // Closing the handle releases the frame (the leak check sees it otherwise).
  CloseUbn(dat);
  EXPECT_EQ(dat.jes, nullptr);
}

// Blocks of 2 KiB hold one record of 1 KiB, so a frame over two records reads
// the second from the table's spill file. When that read fails, every way of
// loading the frame fails with the move's code, as a server frame that cannot
// move does, rather than showing the first record as all there is.
TEST_F(EmulatedFrames, ARecordThatCannotBeReadFailsTheLoad) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys("", 1024, dat, cldBLK, true, false, 1u << opelCreateTmp, 2));
  Fill(dat, 2);
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 2, ShortStr(), row, 0));
  const struct {
    const char* what;
    bool (*load)(BDSK&);
  } loads[] = {
      {"start", [](BDSK& d) { std::int32_t r = 0; return InitFramePos(d, 2, ShortStr(), r, 0); }},
      {"fill", [](BDSK& d) { return FillFrameNyr(d, 1); }},
      {"move", [](BDSK& d) { return MoveFrameUbn(d, frcuTOP); }},
      {"refresh", RefreshFrameNoNyr},
  };
  for (const auto& l : loads) {
    SCOPED_TRACE(l.what);
    ASSERT_NE(AtBlk(1, dat), nullptr);  // the first record's block in the buffer
    dat.crex = 0;
    SetFileFault([](FileOp op) { return op == FileOp::Read ? 5u : 0u; });
    EXPECT_FALSE(l.load(dat));
    EXPECT_EQ(dat.crex, kScanMoveFailed);
    SetFileFault(nullptr);
    ASSERT_TRUE(l.load(dat));
    EXPECT_EQ(HeadFrameUbn(dat)->qnt, 2);
    EXPECT_EQ(IdAt(dat, 2), 2);
  }
  CloseUbn(dat);
}

TEST_F(EmulatedFrames, ScansDeliverEveryRecordOnce) {
  for (std::int32_t count : {0, 3, 4000}) {
    BDSK dat;
    Open(dat, count);
    ASSERT_TRUE(BegScanUbn(dat, 4));
    std::int32_t seen = 0;
    while (const std::uint8_t* r = NextScanUbn(dat)) {
      std::int32_t n = 0;
      std::memcpy(&n, r, 4);
      ASSERT_EQ(n, ++seen);
    }
    EndScanUbn(dat);
    EXPECT_EQ(seen, count);
    // The export reads the same records through the record access's scan.
    InstallRecordAccess();
    {
      ExportScan scan(dat, 100);
      std::int32_t exported = 0;
      while (scan.Next()) ++exported;
      EXPECT_EQ(exported, count);
    }
    RemoveRecordAccess();
    CloseUbn(dat);
  }
}

// ---- Server frames and scans ---------------------------------------------------------------

using ServerFrames = NyrTest;

std::vector<std::int32_t> ScanIds(BDSK& dat, std::int32_t n) {
  std::vector<std::int32_t> ids;
  EXPECT_TRUE(BegScanUbn(dat, n));
  while (const std::uint8_t* r = NextScanUbn(dat)) {
    ids.push_back(NyrTest::IdOf(r));
    EXPECT_EQ(NyrTest::IdOf(dat.jes->kFrame), ids.back());
  }
  EXPECT_EQ(dat.jes->eFrame, 0);
  EndScanUbn(dat);
  return ids;
}

TEST_F(ServerFrames, ShortScanEndsWithoutMovingTheFrame) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NAME, PRICE from SMALL order by ID", dat, 0));
  EXPECT_EQ(ScanIds(dat, 4), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(Rig().FrameMoves(), 0);
  EXPECT_FALSE(dat.jes->fram);  // the scan's own frame is ended
  CloseUbnNyr(dat);
}

TEST_F(ServerFrames, LongScanDeliversEveryRowOnceInOrder) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  for (std::int32_t n : {4, 99, kGoodsRows - 1, kGoodsRows}) {
    const std::vector<std::int32_t> ids = ScanIds(dat, n);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kGoodsRows)) << n;
    for (std::int32_t i = 0; i < kGoodsRows; ++i) ASSERT_EQ(ids[static_cast<std::size_t>(i)], i + 1) << n;
  }
  // The export reads a cursor through the same scan.
  ExportScan scan(dat, 100);
  std::int32_t exported = 0;
  while (const std::uint8_t* r = scan.Next()) ASSERT_EQ(IdOf(r), ++exported);
  EXPECT_EQ(exported, kGoodsRows);
  CloseUbnNyr(dat);
}

TEST_F(ServerFrames, ScanBorrowsTheGridsFrameAndGivesItBack) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 20, ShortStr(), row, 0));
  ASSERT_TRUE(FillFrameNyr(dat, 101));
  ASSERT_TRUE(MoveFrameUbn(dat, frcuARU));
  const std::string before = Rig().FrameBlock(dat.jes->crux);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(IdOf(DataFrameUbn(dat, 1)), 102);
  const std::vector<std::int32_t> ids = ScanIds(dat, 4);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kGoodsRows));
  EXPECT_TRUE(dat.jes->fram);
  // Rows and header as they were; dfu tells only how the last request shifted the rows.
  const std::string after = Rig().FrameBlock(dat.jes->crux);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 4), before.substr(0, 4));
  EXPECT_EQ(after.substr(8), before.substr(8));
  EXPECT_EQ(IdOf(DataFrameUbn(dat, 1)), 102);
  EXPECT_EQ(HeadFrameUbn(dat)->ron, 102);
  // The grid goes on moving from where it was.
  ASSERT_TRUE(MoveFrameUbn(dat, frcuARU));
  EXPECT_EQ(IdOf(DataFrameUbn(dat, 1)), 103);
  ASSERT_TRUE(DoneFrameNyr(dat));
  CloseUbnNyr(dat);
}

TEST_F(ServerFrames, FrameStartsAtAKey) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 10, ShortStr(), row, 1500));
  EXPECT_EQ(row, 1500);
  EXPECT_EQ(HeadFrameUbn(dat)->qnt, 10);
  EXPECT_EQ(IdOf(DataFrameUbn(dat, 1)), 1500);
  EXPECT_EQ(DataFrameUbn(dat, 0), nullptr);
  EXPECT_EQ(DataFrameUbn(dat, 11), nullptr);
  ASSERT_TRUE(DoneFrameNyr(dat));
  EXPECT_FALSE(FillFrameNyr(dat, 1));  // no frame any more
  CloseUbnNyr(dat);
}

// A scan that cannot make or fill its first frame, or move a grid's frame to
// the top, fails at its start with the scan's code: no caller takes no rows, or
// the rows from the grid's place on, for the data.
TEST_F(ServerFrames, AScanThatCannotStartFailsWithItsCode) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  TFault refused = TFault::Patch(rcmFrameCursor, 4, 0);
  for (int skip : {0, 1}) {  // the frame refused when made, when filled
    SCOPED_TRACE(skip);
    refused.skip = skip;
    Rig().Hooks().Arm(refused);
    EXPECT_FALSE(BegScanUbn(dat, 9));
    EXPECT_EQ(dat.jes->eFrame, kScanMoveFailed);
    EXPECT_FALSE(dat.jes->fram);
    Rig().Hooks().Clear();
  }
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 20, ShortStr(), row, 0));
  ASSERT_TRUE(MoveFrameUbn(dat, frcuARU));
  refused.skip = 1;  // the grid's frame block comes, its move to the top does not
  Rig().Hooks().Arm(refused);
  EXPECT_FALSE(BegScanUbn(dat, 4));
  EXPECT_EQ(dat.jes->eFrame, kScanMoveFailed);
  ASSERT_TRUE(dat.jes->fram);
  EXPECT_EQ(HeadFrameUbn(dat)->ron, 2) << "the grid's frame is handed back";
  EXPECT_EQ(IdOf(DataFrameUbn(dat, 1)), 2);
  ASSERT_TRUE(DoneFrameNyr(dat));
  CloseUbnNyr(dat);
}

// A server frame that cannot be made, filled or moved leaves the failure's
// code in the handle's crex, where a grid finds it for its warning: the
// server's own, the client's for a lost connection, and the frame-move code
// for a refusal that names none, so that no failure shows as code 0.
TEST_F(ServerFrames, AFrameThatFailsLeavesItsCodeInTheHandle) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  const struct {
    const char* what;
    TFault fault;
    bool (*load)(BDSK&);
    std::int32_t code;
  } cases[] = {
      {"made", TFault::Refuse(rcmFrameCursor, 284),
       [](BDSK& d) { std::int32_t r = 0; return InitFramePos(d, 20, ShortStr(), r, 0); }, 284},
      {"filled", TFault::Refuse(rcmFrameCursor, 126), [](BDSK& d) { return FillFrameNyr(d, 3); }, 126},
      {"moved, refused without a code", TFault::Patch(rcmFrameCursor, 4, 0),
       [](BDSK& d) { return MoveFrameUbn(d, frcuARU); }, kScanMoveFailed},
      {"moved, the connection lost", TFault::Of(rcmFrameCursor, TFaultKind::DropBefore),
       [](BDSK& d) { return MoveFrameUbn(d, frcuPGU); }, errRsvNoServer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::int32_t row = 0;
    ASSERT_TRUE(InitFramePos(dat, 20, ShortStr(), row, 0));
    dat.crex = 0;
    Rig().Hooks().Arm(c.fault);
    EXPECT_FALSE(c.load(dat));
    EXPECT_EQ(dat.crex, c.code);
    Rig().Hooks().Clear();
  }
  CloseUbnNyr(dat);
}

TEST_F(ServerFrames, ServerGoneMidScanEndsTheScanWithItsCode) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kGoodsSel, dat, 0));
  ASSERT_TRUE(BegScanUbn(dat, 9));
  for (std::int32_t i = 1; i <= 10; ++i) ASSERT_EQ(IdOf(NextScanUbn(dat)), i);
  Rig().StopServer();
  EXPECT_EQ(NextScanUbn(dat), nullptr);
  EXPECT_EQ(dat.jes->eFrame, kScanMoveFailed);
  EndScanUbn(dat);
  CloseUbnNyr(dat);
  EXPECT_EQ(dat.jes, nullptr);
}

}  // namespace
