// Block tables: sizing, the spill of a memory-only table, a file-backed table's
// bytes on close, scrambled blocks and the spare byte between blocks, and the
// stop on a refused block write. File bytes are read back with Python's struct.
#include "localdata/blktab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/foundation/oddtmp.h"
#include "testing/localdata/blktest.h"
#include "localdata/dbfopen.h"
#include "localdata/dbu.h"
#include "localdata/filelc.h"
#include "localdata/recutil.h"

namespace {

TEST(BlockSizing, FollowsRecordSizeOptionsAndCap) {
  struct Case {
    std::uint16_t rz;
    SOPEL options;
    std::uint8_t kb;
    std::int32_t zbuf, rblk, zblk;
  } cases[] = {
      {100, 0, 1, 10240, 102, 10201},
      {100, 0, 0, 10240, 102, 10201},
      {1000, 1u << opelChiper, 5, 64512, 64, 64001},
      {100, 0, 255, 65535, 655, 65501},
      {100, 0, 64, 65535, 655, 65501},
      {0, 0, 4, 4096, 0, 0},
  };
  for (const Case& c : cases) {
    const BlkSizing s = SizeBlocks(c.rz, c.options, c.kb);
    EXPECT_EQ(s.zbuf, c.zbuf) << c.rz << "/" << int(c.kb);
    EXPECT_EQ(s.rblk, c.rblk) << c.rz << "/" << int(c.kb);
    EXPECT_EQ(s.zblk, c.zblk) << c.rz << "/" << int(c.kb);
  }
}

TEST_F(BlockTables, MemoryOnlyTableSpillsAtItsFirstBlockChange) {
  BDSK dat;
  const std::string given = (dir_ / "mem.blk").string();
  ASSERT_TRUE(CreateBlkSys("(T)" + given, 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 0));
  EXPECT_TRUE(dat.jes->yTransact);
  EXPECT_EQ(Name(dat), given);
  Fill(dat, 102);
  EXPECT_FALSE(dat.jes->fnag & fnagExists);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
  EXPECT_FALSE(std::filesystem::exists(given));

  Fill(dat, 103);
  ASSERT_TRUE(dat.jes->fnag & fnagExists);
  const std::string spill = Name(dat);
  EXPECT_TRUE(std::filesystem::is_empty(TmpFolder()));  // made there, and named nowhere
  const std::string target = SpillTarget(spill);
  EXPECT_EQ(target.rfind(TmpFolder().string() + "/brenmoor-", 0), 0u) << target;
  EXPECT_TRUE(target.ends_with(".btp (deleted)")) << target;
  struct stat st {};
  ASSERT_EQ(stat(spill.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Header: count before the append, the record size, ten zero bytes; then block 0.
  EXPECT_EQ(Python("import struct,sys; b=open(sys.argv[1],\"rb\").read(); "
                   "print(struct.unpack(\"<iH10s\",b[:16])[:2], b[6:16]==bytes(10), "
                   "struct.unpack(\"<i\",b[16+4*100:20+4*100])[0])",
                   FromOutside(spill)),
            "(102, 100) True 5\n");
  ExpectAll(dat);
  CloseBlkSys(dat, true);
  EXPECT_FALSE(std::filesystem::exists(spill));
}

TEST_F(BlockTables, FileBackedTableIsCutAndStampedOnClose) {
  BDSK dat;
  const std::string path = (dir_ / "sub" / "t.blk").string();
  ASSERT_TRUE(CreateBlkSys(path, 100, dat, cldBLK, false, false, 0, 1));
  Fill(dat, 250);
  ExpectAll(dat);
  CloseBlkSys(dat, true);
  BZDATEL today;
  TodayDatel(today);
  const std::string expect = "250 100 " + std::to_string(today.d) + " " + std::to_string(today.m) + " " +
                             std::to_string(today.j) + " b'\\x00\\x00\\x00\\x00' 25016 True\n";
  EXPECT_EQ(Python("import struct,sys; b=open(sys.argv[1],\"rb\").read(); "
                   "h=struct.unpack(\"<iHBBH\",b[:10]); "
                   "ok=all(struct.unpack(\"<i\",b[16+(n-1)*100:20+(n-1)*100])[0]==n for n in range(1,251)); "
                   "print(*h, b[12:16], len(b), ok)",
                   path),
            expect);
}

// A file-backed table whose file is opened for each exchange compares the
// count the file holds with its own; a file without header counts its size.
TEST_F(BlockTables, FileOpenedForEachExchangeTellsAChangedCount) {
  for (BZCLSDBF kind : {cldBLK, cldJET, cldJEN}) {
    SCOPED_TRACE(kind);
    BDSK dat;
    const std::string path = (dir_ / ("each" + std::to_string(kind))).string();
    ASSERT_TRUE(CreateBlkSys(path, 16, dat, kind, false, false, 0, 0));
    Fill(dat, 3);
    ASSERT_TRUE(FlushBlk(dat));  // the file holds three records
    JXDAT& j = *dat.jes;
    FClose(j.fiws);
    j.fiws = kBadHandle;
    j.fnag = static_cast<std::uint8_t>((j.fnag & ~fnagOpen) | fnagPerExchange);
    std::uint32_t err = 0;
    ASSERT_TRUE(AnBlk(dat, err));
    EXPECT_FALSE(j.yNewRq);
    ASSERT_TRUE(UnLockBDSK(dat));
    dat.rq = 4;
    ASSERT_TRUE(AnBlk(dat, err));
    EXPECT_TRUE(j.yNewRq);
    ASSERT_TRUE(UnLockBDSK(dat));
    dat.rq = 3;
    if (kind == cldJEN) {
      std::int32_t count = 0;
      FOpen(j.fiws, path, err);
      EXPECT_TRUE(EmuHJET(dat, count));
      EXPECT_EQ(count, 3);
      FClose(j.fiws);
      j.fiws = kBadHandle;
      std::filesystem::resize_file(path, 49);  // no whole number of records
      EXPECT_FALSE(AnBlk(dat, err));
      EXPECT_FALSE(j.fnag & fnagOpen);
      std::filesystem::resize_file(path, 48);
    }
    CloseBlkSys(dat, true);
    EXPECT_EQ(std::filesystem::file_size(path), (kind == cldJEN ? 0u : 16u) + 48u);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());

  // A kind without a file layout is shown and the file still opens.
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "other").string(), 16, dat, cldBLK, false, false, 0, 0));
  JXDAT& j = *dat.jes;
  FClose(j.fiws);
  j.fiws = kBadHandle;
  j.fnag = static_cast<std::uint8_t>((j.fnag & ~fnagOpen) | fnagPerExchange);
  j.tpd = cldNyr;
  std::uint32_t err = 0;
  EXPECT_TRUE(AnBlk(dat, err));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "не определен CLSDBF-тип"_w);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "AnBlk");
  j.tpd = cldBLK;
  CloseBlkSys(dat, true);
}

// A table file that another program holds for a moment delays the exchange
// instead of failing it; one held past the wait fails it with 33. The pauses
// are the retry clock's, so nothing here sleeps.
TEST_F(BlockTables, ExchangeWaitsWhileAnotherHoldsTheFile) {
  struct Releasing : CountingClock {
    FHANDLE held = kBadHandle;
    int releaseAt = 0;
    void SleepMs(std::uint32_t ms) override {
      CountingClock::SleepMs(ms);
      if (pauses == releaseAt) FUnLock(held);
    }
  };
  const std::string path = (dir_ / "held.blk").string();
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys(path, 16, dat, cldBLK, false, false, 0, 0));
  Fill(dat, 3);
  ASSERT_TRUE(FlushBlk(dat));
  JXDAT& j = *dat.jes;
  FClose(j.fiws);
  j.fiws = kBadHandle;
  j.fnag = static_cast<std::uint8_t>((j.fnag & ~fnagOpen) | fnagPerExchange);
  for (int releaseAt : {1, 3, -1}) {
    SCOPED_TRACE(releaseAt);
    auto clock = std::make_shared<Releasing>();
    SetRetryClock(clock);
    std::uint32_t err = 0;
    ASSERT_TRUE(FOpen(clock->held, path, err));
    ASSERT_TRUE(FLock(clock->held));
    clock->releaseAt = releaseAt;
    const bool ok = AnBlk(dat, err);
    if (releaseAt > 0) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(clock->pauses, releaseAt);
      EXPECT_TRUE(j.fnag & fnagOpen);
      EXPECT_TRUE(UnLockBDSK(dat));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(err, 33u);
      EXPECT_GE(clock->now, kAnBlkLockWaitMs);
      EXPECT_LT(clock->now, kAnBlkLockWaitMs + 1000);
      EXPECT_FALSE(j.fnag & fnagOpen);
      EXPECT_EQ(j.fiws, kBadHandle);
    }
    FClose(clock->held);
  }
  CloseBlkSys(dat, true);
}

// The spare byte that every block transfer carries is the first byte of the
// next block: going back and forth must never overwrite it with a stale value.
TEST_F(BlockTables, SpareByteBetweenBlocksSurvivesPlainAndScrambled) {
  for (SOPEL extra : {SOPEL{0}, SOPEL(1u << opelChiper)}) {
    SCOPED_TRACE(extra);
    BDSK dat;
    ASSERT_TRUE(CreateBlkSys((dir_ / "s.blk").string(), 1000, dat, cldBLK, true, false,
                             static_cast<SOPEL>((1u << opelCreateTmp) | extra), 63));
    ASSERT_EQ(dat.jes->rblk, 64);
    Fill(dat, 200);
    std::vector<std::uint8_t> changed = Rec(1000, 64);
    changed[999] = 0xEE;
    ASSERT_TRUE(OutRecBlk(64, dat, changed.data()));
    ASSERT_TRUE(SeekBlk(65, dat));
    ASSERT_TRUE(SeekBlk(150, dat));
    std::vector<std::uint8_t> got(1000);
    ASSERT_TRUE(InpRecBlk(64, dat, got.data()));
    EXPECT_EQ(got, changed);
    ASSERT_TRUE(OutRecBlk(64, dat, Rec(1000, 64).data()));
    ExpectAll(dat);
    const std::string spill = Name(dat);
    const std::string first =
        Python("import sys; b=open(sys.argv[1],\"rb\").read(); print(b[16:20].hex())", FromOutside(spill));
    EXPECT_EQ(first == "01000000\n", extra == 0) << first;
    CloseBlkSys(dat, true);
  }
}

// A memory-only table spills in any temporary folder the system opens: one
// named outside code page 1251, or one where another user took the name
// brenmoor-UID first; nothing is made or left in any of them.
TEST_F(BlockTables, AMemoryOnlyTableSpillsInAnyTemporaryFolder) {
  const std::vector<OddTmp> folders = MakeOddTmpFolders(dir_ / "odd");
  const std::string before = Listing(dir_ / "odd");
  for (const OddTmp& t : folders) {
    SCOPED_TRACE(t.what);
    setenv("TMPDIR", t.dir.c_str(), 1);
    BDSK dat;
    ASSERT_TRUE(CreateBlkSys(P("m.blk"), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
    Fill(dat, 500);
    ExpectAll(dat);
    EXPECT_EQ(Listing(dir_ / "odd"), before);
    CloseBlkSys(dat, true);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(Listing(dir_ / "odd"), before);
}

TEST_F(BlockTables, BoundsPositionTagsAndAFailedAppend) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "b.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  Fill(dat, 102);
  std::vector<std::uint8_t> got(100);
  EXPECT_FALSE(InpRecBlk(0, dat, got.data()));
  EXPECT_FALSE(InpRecBlk(103, dat, got.data()));
  EXPECT_FALSE(dat.jes->ySeex);
  EXPECT_EQ(AtBlk(103, dat), nullptr);
  EXPECT_EQ(std::memcmp(AtBlk(7, dat), Rec(100, 7).data(), 100), 0);
  EXPECT_TRUE(dat.jes->ySeex);

  ExpectTagRoundTrip(NewPosTagBlk, PosOfTagBlk, dat, 57);
  EXPECT_EQ(PosOfTagBlk(dat, nullptr), 0);

  // The 103rd record needs the spill file; when it cannot be made, nothing is counted.
  SetFileFault([](FileOp op) { return op == FileOp::Open ? 13u : 0u; });
  EXPECT_FALSE(AddBlk(dat, Rec(100, 103).data()));
  SetFileFault(nullptr);
  EXPECT_EQ(dat.rq, 102);
  EXPECT_TRUE(std::filesystem::is_empty(TmpFolder()));  // the name taken for it is given back
  Fill(dat, 103);
  ExpectAll(dat);
  CloseBlkSys(dat, true);
}

TEST_F(BlockTables, FilterTableReadsThroughItsParent) {
  BDSK parent, filter;
  ASSERT_TRUE(CreateBlkSys((dir_ / "p.blk").string(), 100, parent, cldBLK, true, false, 1u << opelCreateTmp, 0));
  ASSERT_TRUE(CreateBlkSys((dir_ / "f.blk").string(), 4, filter, cldBLK, true, false, 1u << opelCreateTmp, 0));
  Fill(parent, 10);
  for (std::int32_t n : {9, 3}) ASSERT_TRUE(AddBlk(filter, &n));
  filter.jes->predok = &parent;
  EXPECT_EQ(std::memcmp(AtBlk(1, filter), Rec(100, 9).data(), 100), 0);
  EXPECT_EQ(std::memcmp(AtBlk(2, filter), Rec(100, 3).data(), 100), 0);
  CloseBlkSys(filter, true);
  CloseBlkSys(parent, true);
}

// A table writes and deletes its own files only. Every case puts user files of
// fixed bytes beside the table's name (and at it, for a memory-only table) and
// runs the table from set-up through a spill to close: the files must come
// through byte for byte, and a file-backed table must keep all its records.
TEST_F(BlockTables, FilesOfTheUserComeThroughByteForByte) {
  struct Case {
    const char* what;
    const char* table;                    // the name the table is given
    std::vector<const char*> userFiles;   // present before, intact after
    bool memoryOnly;
  } cases[] = {
      {"file-backed, no extension", "TABLE", {"TABLE.bls"}, false},
      {"file-backed, named like its companion", "x.bls", {"x.blk"}, false},
      {"file-backed in a dotted folder", "d.v1/TABLE", {"d.v1/TABLE.bls", "d.bls"}, false},
      {"memory-only at a user's table and companion", "u.blk", {"u.blk", "u.bls"}, true},
      {"memory-only at a name without extension", "u", {"u", "u.bls"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_ / "t");
    std::filesystem::create_directories(dir_ / "t" / "d.v1");
    std::vector<std::string> bytes;
    for (const char* f : c.userFiles) {
      bytes.push_back(std::string(f) + std::string(300, '\xA5') + '\0' + "end");
      Spit((dir_ / "t" / f).string(), bytes.back());
    }
    const std::string table = (dir_ / "t" / c.table).string();
    BDSK dat;
    ASSERT_TRUE(CreateBlkSys(table, 100, dat, cldBLK, c.memoryOnly, false, c.memoryOnly ? 1u << opelCreateTmp : 0, 1));
    EXPECT_TRUE(std::filesystem::exists(table));
    Fill(dat, 250);
    ExpectAll(dat);
    CloseBlkSys(dat, true);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      EXPECT_EQ(Slurp((dir_ / "t" / c.userFiles[i]).string()), bytes[i]) << c.userFiles[i];
    if (!c.memoryOnly) {
      EXPECT_EQ(std::filesystem::file_size(table), 16u + 250u * 100u);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(TmpFolder()));
}

// A flush of a file-backed table writes the held block, then the header with
// the count, then cuts the file after the last record: when the header cannot
// be read or written the flush says so, and the file is still cut.
TEST_F(BlockTables, FlushTellsAHeaderThatDidNotReachTheFile) {
  struct Case {
    const char* what;
    FileOp op;
    int passing;  // calls of op on the table's file that go through first
    bool ok;
  } cases[] = {
      {"nothing fails", FileOp::Open, 1000, true},
      {"the header's write", FileOp::Write, 1, false},  // after the block's
      {"the header's read", FileOp::Read, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = P("flush.blk");
    BDSK dat;
    ASSERT_TRUE(CreateBlkSys(path, 100, dat, cldBLK, false, false, 0, 1));
    Fill(dat, 150);
    int calls = 0;
    SetFileFault([&](FileOp op, const std::string& p) -> std::uint32_t {
      return op == c.op && std::filesystem::path(p).filename() == "flush.blk" && calls++ >= c.passing ? 5 : 0;
    });
    EXPECT_EQ(FlushBlk(dat), c.ok);
    SetFileFault(nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), 16u + 150u * 100u);
    ExpectAll(dat);
    CloseBlkSys(dat, true);
  }
}

// A file-backed table still takes its companion with it.
TEST_F(BlockTables, FileBackedTableDeletesItsCompanion) {
  Spit(P("c.bls"), "old");
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys(P("c.blk"), 100, dat, cldBLK, false, false, 0, 1));
  EXPECT_FALSE(std::filesystem::exists(P("c.bls")));
  CloseBlkSys(dat, true);
}

// Without a temporary folder a memory-only table cannot spill: it says so and
// stays in memory, and the file at its name is neither written nor deleted.
TEST_F(BlockTables, MemoryOnlyTableWithoutTemporaryFolderWritesNothing) {
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  const std::string given = P("own.blk"), mine = "user's bytes\r\n";
  Spit(given, mine);
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys(given, 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  Fill(dat, 102);
  EXPECT_FALSE(AddBlk(dat, Rec(100, 103).data()));
  EXPECT_EQ(dat.rq, 102);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Ошибка создания уникального имени: 3"_w);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "SeekBlk");
  EXPECT_EQ(Slurp(given), mine);
  CloseBlkSys(dat, true);
  EXPECT_EQ(Slurp(given), mine);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

// A box provider that frees the disk before it answers, as a user asked to
// try again would.
struct FreeingBoxes : RecordingBoxes {
  FileSizeLimit* limit = nullptr;  // lifted at the first box
  int Show(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) override {
    if (limit) limit->Lift();
    return RecordingBoxes::Show(owner, text, caption, style);
  }
};

// 306 records of 100 bytes lie in three blocks; the disk fills while block 1
// goes out to the spill file, after 48 of its records. The block that went in
// part is no success: after its tries comes the question, the user frees space
// and says Yes, and every record reads back as it was written.
TEST_F(BlockTables, BlockTheSpillFileTakesOnlyInPartIsWrittenAgainAfterTheQuestion) {
  auto boxes = std::make_shared<FreeingBoxes>();
  SetMesBoxProvider(boxes);
  boxes->Script({IDYES});
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "full.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 0));
  Fill(dat, 204);  // block 0 in the file, block 1 in memory
  {
    FileSizeLimit limit(16 + 10200 + 48 * 100);
    boxes->limit = &limit;
    Fill(dat, 306);
    boxes->limit = nullptr;
  }
  ExpectAll(dat);
  const auto shown = boxes->Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Попытаться еще ? ( При отказе последует перезагрузка ! )"_w);
  EXPECT_EQ(shown[0].caption, "SetBufBlk");
  EXPECT_EQ(LogLines("err_data.txt").size(), 20u);
  CloseBlkSys(dat, true);
}

// The same full disk under a dBASE file's records as they are loaded: the
// save after the question writes the user's records as they were.
TEST_F(BlockTables, DbaseFileLoadedOnAFullDiskIsSavedWhole) {
  const std::string path = P("big.dbf");
  Python(R"PY(import struct, sys
rows = [b" %6d%-93s" % (n, b"row %d" % n) for n in range(1, 307)]
f = open(sys.argv[1], "wb")
f.write(struct.pack("<BBBBIHH17xB2x", 3, 99, 1, 2, len(rows), 32 + 64 + 1, 100, 0x65))
f.write(struct.pack("<11sc4xBB14x", b"ID", b"N", 6, 0))
f.write(struct.pack("<11sc4xBB14x", b"TEXT", b"C", 93, 0))
f.write(b"\r" + b"".join(rows) + b"\x1a")
)PY", path);
  const std::string before = Slurp(path);
  ASSERT_EQ(before.size(), 97u + 306u * 100u + 1u);
  FISA fis;
  FIPRA id;
  id.tit = "ID", id.typ = 'l', id.ofset = 1, id.lenf = 4, id.tfbs = fbtLint;
  fis.paf = {id};
  fis.qfl = 1, fis.siz = 4;
  auto boxes = std::make_shared<FreeingBoxes>();
  SetMesBoxProvider(boxes);
  boxes->Script({IDYES});
  BDSK dat;
  std::int32_t err = 0;
  {
    FileSizeLimit limit(10200 + 48 * 100);  // the spill file of a dBASE table has no header of its own
    boxes->limit = &limit;
    ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err)) << err;
    boxes->limit = nullptr;
  }
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].caption, "SetBufBlk");
  std::string detail;
  ASSERT_TRUE(SaveDbfUbn(dat, err, detail)) << err;
  CloseDbfUbn(dat, true);
  const std::string after = Slurp(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(4), before.substr(4)) << "all but the date";
}

// A memory-only table's spill file of its own, without a name, is opened once
// when the table spills and held open: no exchange after opens or closes a
// file, and the close of the table gives every descriptor back.
TEST_F(BlockTables, ASpillFileOfItsOwnIsOpenedOnce) {
  const auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = descriptors();
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "x.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 0));
  Fill(dat, 103);  // spilled
  ASSERT_TRUE(dat.jes->fnag & fnagExists);
  int opens = 0, closes = 0;
  SetFileFault([&](FileOp op, const std::string&) -> std::uint32_t {
    opens += op == FileOp::Open, closes += op == FileOp::Close;
    return 0;
  });
  Fill(dat, 306);
  for (const std::int32_t n : {1, 306, 150, 1, 306}) ASSERT_TRUE(SeekBlk(n, dat));
  ExpectAll(dat);
  SetFileFault(nullptr);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(closes, 0);
  CloseBlkSys(dat, true);
  EXPECT_EQ(descriptors(), before);
}

// A block exchange of a table that spills at the name it was given opens the
// file, writes the held block, reads the target and closes the file, in that
// order. Whichever step fails
// (the faults the export's fault sweep makes), the file is closed after it, so
// no descriptor is left to the next exchange; the buffer, the block it names
// and the current record agree (the target once it was read, whatever the
// close says after; the old ones when the target could not be had), and every
// record reads back, both ways.
TEST_F(BlockTables, EveryExchangeClosesItsFileAndKeepsTheTableWholeWhicheverStepFails) {
  struct Case {
    const char* what;
    FileOp op;  // every such call on the spill file fails until a box is shown
    bool ok, moved;
  } cases[] = {
      {"the open", FileOp::Open, false, false},
      {"the write, done again after the question", FileOp::Write, true, true},
      {"the read", FileOp::Read, false, false},
      {"the close", FileOp::Close, false, true},
  };
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "x.blk").string(), 100, dat, cldBLK, false, false, 1u << opelCreateTmp, 0));
  Fill(dat, 306);  // three blocks
  const JXDAT& j = *dat.jes;
  const std::string spill = Name(dat), target = spill;
  for (const Case& c : cases) {
    for (const std::int32_t n : {1, 150, 306}) {
      SCOPED_TRACE(std::string(c.what) + ", to record " + std::to_string(n));
      ASSERT_TRUE(SeekBlk(n == 1 ? 306 : 1, dat));
      const std::int32_t from = dat.ntek;
      const std::size_t shown = boxes_->Boxes().size();
      if (c.op == FileOp::Write) boxes_->Script({IDYES});
      SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
        return op == c.op && (path == spill || path == target) && boxes_->Boxes().size() == shown ? 5 : 0;
      });
      const bool ok = SeekBlk(n, dat);
      SetFileFault(nullptr);
      EXPECT_EQ(ok, c.ok);
      EXPECT_FALSE(j.fnag & fnagOpen);
      EXPECT_EQ(j.fiws, kBadHandle);
      EXPECT_EQ(dat.ntek, c.moved ? n : from);
      EXPECT_EQ(j.tblk, (dat.ntek - 1) / j.rblk);
      ExpectAll(dat);
      ExpectAll(dat);
    }
  }
  CloseBlkSys(dat, true);
}

using BlockTablesDeathTest = BlockTables;

TEST_F(BlockTablesDeathTest, RefusedBlockWriteStopsWith20058) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "w.blk").string(), 100, dat, cldBLK, false, false, 0, 1));
  Fill(dat, 102);
  EXPECT_EXIT(
      {
        SetFileFault([](FileOp op) { return op == FileOp::Write ? 28u : 0u; });
        SeekBlk(103, dat);
      },
      ::testing::ExitedWithCode(kExitBlockWrite & 0xFF), "exit code 20058");
  // A block the disk takes only in part is refused the same way.
  EXPECT_EXIT(
      {
        FileSizeLimit limit(16 + 48 * 100);
        SeekBlk(103, dat);
      },
      ::testing::ExitedWithCode(kExitBlockWrite & 0xFF), "exit code 20058");
  CloseBlkSys(dat, true);
}

// A run stopped on a full disk (the user refuses the question, exit 20058)
// takes its spill file with it, leaving the disk as full as it found it: the
// file has no name to leave behind.
TEST_F(BlockTablesDeathTest, AStopOnAFullDiskLeavesNoSpillFile) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "s.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 0));
  Fill(dat, 204);  // block 0 in the spill file, block 1 in memory
  ASSERT_TRUE(dat.jes->fnag & fnagExists);
  EXPECT_EXIT(
      {
        FileSizeLimit limit(16 + 10200 + 48 * 100);
        Fill(dat, 306);
      },
      ::testing::ExitedWithCode(kExitBlockWrite & 0xFF), "exit code 20058");
  EXPECT_TRUE(std::filesystem::is_empty(TmpFolder()));
  CloseBlkSys(dat, true);
}

TEST_F(BlockTables, BlockWriteIsRepeatedWhenTheUserSaysYes) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "y.blk").string(), 100, dat, cldBLK, false, false, 0, 1));
  Fill(dat, 102);
  // Writes fail until the retry question has been asked once.
  SetFileFault([&](FileOp op) { return op == FileOp::Write && boxes_->Boxes().empty() ? 28u : 0u; });
  boxes_->Script({IDYES});
  ASSERT_TRUE(SeekBlk(103, dat));
  SetFileFault(nullptr);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "SetBufBlk");
  Fill(dat, 103);
  ExpectAll(dat);
  CloseBlkSys(dat, true);
}

}  // namespace
