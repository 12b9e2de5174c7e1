// Retries of the local file access on a counting clock with injected failures,
// the file-error dialog, the data-error log, file names and DOS stamps.
#include "localdata/filelc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "foundation/cp1251.h"
#include "foundation/heaps.h"
#include "foundation/syserr.h"
#include "localdata/bdskfile.h"
#include "localdata/recutil.h"
#include "testing/foundation/freshhome.h"
#include "testing/localdata/testenv.h"

namespace {

class FileLc : public RecordLayerTest {
 protected:
  void SetUp() override {
    RecordLayerTest::SetUp();
    InitHeapJes();
    InitJesBDSK(dat_);
  }
  void TearDown() override {
    if (dat_.jes && dat_.jes->fiws != kBadHandle) CloseFileBDSK(dat_);
    FreeJesBDSK(dat_);
    DoneHeapJes();
    RecordLayerTest::TearDown();
  }
  // Fails the first `count` calls of op with err, then lets them through.
  void FailFirst(FileOp op, int count, std::uint32_t err) { FailEvery(op, count, err, 1, 0); }
  // The data-error log opens and writes its file through the same seam, between
  // the table's calls: of every `period` calls of op, the one at `phase` fails
  // (count times in all).
  void FailEvery(FileOp op, int count, std::uint32_t err, int period, int phase) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto left = std::make_shared<std::atomic<int>>(count);
    SetFileFault([=](FileOp o) -> std::uint32_t {
      if (o != op) return 0;
      return (*calls)++ % period == phase && (*left)-- > 0 ? err : 0;
    });
  }
  void OpenTable(const std::string& bytes) {
    Spit(P("t.blk"), bytes);
    SetFileBDSK(dat_, P("t.blk"));
    std::uint32_t err;
    ASSERT_TRUE(OpenFileBDSK(dat_, err));
  }

  BDSK dat_;
};

// Where no folder of the log is there yet (a user's first run), a data error
// still leaves its line.
TEST_F(FileLc, ADataErrorLeavesItsLineOnAFreshHome) {
  FreshHome home(dir_ / "home");
  LogErrData("CreateBlkSys: t.blk");
  EXPECT_EQ(Slurp((home.Sys() / "err_data.txt").string()), "STAMP: CreateBlkSys: t.blk\r\n");
}

TEST_F(FileLc, ReadOfNothingTouchesNothing) {
  FailFirst(FileOp::Read, 100, 5);
  EXPECT_TRUE(ReadAnBDSK(dat_, nullptr, 0));  // no file even open
  EXPECT_EQ(clock_->pauses, 0);
  EXPECT_TRUE(LogLines("err_data.txt").empty());
}

TEST_F(FileLc, LastingReadFailureTriesTwentyTimes) {
  OpenTable("0123456789");
  FailFirst(FileOp::Read, 1000, 5);
  char buf[4];
  EXPECT_FALSE(ReadAnBDSK(dat_, buf, 4));
  const auto lines = LogLines("err_data.txt");
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "STAMP: "_w + std::string("Ошибка чтения из файла "_w) + P("t.blk") + " | err=5");
  EXPECT_EQ(clock_->pauses, 20);
  EXPECT_EQ(clock_->slept, 2000);
  // The last of the twenty tries may still succeed.
  SetFileFault(nullptr);
  clock_->pauses = 0;
  FailFirst(FileOp::Read, 19, 5);
  EXPECT_TRUE(ReadAnBDSK(dat_, buf, 4));
  EXPECT_EQ(clock_->pauses, 19);
}

TEST_F(FileLc, TransferSucceedsAfterFailuresAndShortReadCounts) {
  OpenTable("0123456789");
  FailEvery(FileOp::Write, 3, 33, 2, 0);  // table write, log line, table write, ...
  EXPECT_TRUE(WriteAnBDSK(dat_, "ab", 2));
  EXPECT_EQ(LogLines("err_data.txt").size(), 3u);
  EXPECT_EQ(LogLines("err_data.txt")[2], "STAMP: "_w + std::string("Ошибка записи в файл "_w) + P("t.blk") + " | err=33");
  char buf[20];
  SeekBDSK(dat_, 8);
  EXPECT_TRUE(ReadAnBDSK(dat_, buf, 20));  // two bytes before the end: still success
  EXPECT_EQ(clock_->pauses, 3);
}

// A write the file takes only in part is a failed attempt: the bytes that did
// not go would read back later as zeros. The next attempt goes on where the
// short one stopped, so no byte lands twice. A real file size limit cuts the
// writes; the table's bytes start far out, so the log's own lines stay below it.
TEST_F(FileLc, WriteTheFileTakesOnlyInPartIsAFailedAttempt) {
  struct Freeing : CountingClock {
    FileSizeLimit* limit = nullptr;
    int freeAt = 0;  // the pause at which the limit goes; 0 never
    void SleepMs(std::uint32_t ms) override {
      CountingClock::SleepMs(ms);
      if (pauses == freeAt) limit->Lift();
    }
  };
  constexpr std::int64_t kAt = 100000;
  const std::string data = "abcdefghij";
  struct Case {
    const char* what;
    std::int64_t room;  // bytes the file may take past kAt
    int freeAt;
    bool ok;
    std::vector<std::uint32_t> errs;  // the error of each log line, in order
  } cases[] = {
      {"at the limit", 10, 0, true, {}},
      {"one byte short", 9, 0, false, [] {
         std::vector<std::uint32_t> e(20, 20000 + EFBIG);
         e[0] = kErrDiskFull;
         return e;
       }()},
      {"nothing goes", 0, 0, false, std::vector<std::uint32_t>(20, 20000 + EFBIG)},
      {"space freed at the first pause", 4, 1, true, {kErrDiskFull}},
      {"space freed at the last pause", 4, 19, true, [] {
         std::vector<std::uint32_t> e(19, 20000 + EFBIG);
         e[0] = kErrDiskFull;
         return e;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (dat_.jes->fiws != kBadHandle) CloseFileBDSK(dat_);
    std::filesystem::remove(P("Vontel/Zuv/SYS/err_data.txt"));
    OpenTable(std::string(kAt, 'x'));
    ASSERT_EQ(SeekBDSK(dat_, kAt), kAt);
    auto clock = std::make_shared<Freeing>();
    SetRetryClock(clock);
    bool ok = false;
    {
      FileSizeLimit limit(static_cast<rlim_t>(kAt + c.room));
      clock->limit = &limit;
      clock->freeAt = c.freeAt;
      ok = WriteAnBDSK(dat_, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    EXPECT_EQ(ok, c.ok);
    const std::string file = Slurp(P("t.blk"));
    EXPECT_EQ(file.substr(kAt), data.substr(0, c.ok ? data.size() : static_cast<std::size_t>(c.room)));
    const auto lines = LogLines("err_data.txt");
    std::vector<std::uint32_t> errs;
    for (const std::string& l : lines) {
      EXPECT_TRUE(l.starts_with("STAMP: "_w + std::string("Ошибка записи в файл "_w) + P("t.blk") + " | err=")) << l;
      errs.push_back(static_cast<std::uint32_t>(std::stoul(l.substr(l.rfind('=') + 1))));
    }
    EXPECT_EQ(errs, c.errs);
    EXPECT_EQ(clock->pauses, static_cast<int>(c.errs.size()));
  }
}

TEST_F(FileLc, OpenWithLockRetryTable) {
  Spit(P("t.blk"), "x");
  SetFileBDSK(dat_, P("t.blk"));
  struct Case {
    std::uint32_t err;
    int failures;  // attempts that find the file held
    LOCKFM kind;
    bool ok;
    std::uint32_t errAfter;
    std::size_t lines;
    int attempts;
  } cases[] = {
      {5, 0, lfResetH, false, 5, 1, 0},     // another error: one line, no attempt
      {32, 2, lfResetH, true, 0, 3, 3},     // the third attempt opens
      {32, 39, lfResetH, true, 0, 40, 40},  // the last attempt opens
      {32, 40, lfResetH, false, 32, 41, 40},
      {32, 1000, lfResetH, false, 32, 41, 40},
      {32, 0, lfReWriteH, true, 183, 1, 1}, // a create over an existing file reports 183
      {32, 0, lfSecund, false, 0, 1, 1},    // an attempt that does nothing is never a success
  };
  for (const Case& c : cases) {
    std::filesystem::remove(P("Vontel/Zuv/SYS/err_data.txt"));
    clock_->pauses = 0;
    FailEvery(FileOp::Open, c.failures, 32, 2, 1);  // log line, attempt, log line, attempt, ...
    std::uint32_t err = c.err;
    EXPECT_EQ(OpenWithLockRetry(dat_, err, c.kind), c.ok) << c.err << " " << c.failures;
    SetFileFault(nullptr);
    EXPECT_EQ(err, c.errAfter);
    const auto lines = LogLines("err_data.txt");
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(LastLockRetry().QLC, c.attempts);
    EXPECT_EQ(clock_->pauses, c.failures > 0 ? std::min(c.failures, 40) : 0);
    const std::string tid = "#" + std::to_string(CurThreadID()) + "-STAMP: ";
    if (c.err == 32) EXPECT_EQ(lines.back(), tid + "Ошибка захвата файла "_w + P("t.blk"));
    else EXPECT_EQ(lines[0], tid + "Ошибка открытия файла "_w + P("t.blk") + " | err=5");
    if (c.ok) CloseFileBDSK(dat_);
  }
}

TEST_F(FileLc, RewriteReportsTheCodeInThreeDigits) {
  SetFileBDSK(dat_, P("no/such/folder/t.blk"));
  std::uint32_t err = 0;
  EXPECT_FALSE(RewriteAnBDSK(dat_, true, err));
  EXPECT_EQ(err, 3u);
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "RewriteAnBDSK");
  EXPECT_EQ(boxes[0].text, "Файл: "_w + P("no/such/folder/t.blk") + "          \r\n" + "ошибка: 003"_w);
  EXPECT_FALSE(RewriteAnBDSK(dat_, false, err));
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
}

TEST_F(FileLc, ShowFileErrorTexts) {
  EXPECT_TRUE(ShowFileError(false, 6, "x"));
  EXPECT_TRUE(boxes_->Boxes().empty());
  const std::string pad = "          \r\n";
  struct Case {
    std::uint8_t code;
    std::string first;
  } cases[] = {
      {0, "Файл испорчен: a.blk"_w}, {1, "Файл наделен другой структурой: a.blk"_w},
      {2, "Ошибка записи в файл: a.blk"_w}, {3, "Ошибка чтения из файла: a.blk"_w},
      {4, "Ошибка чтения заголовка файла: a.blk"_w}, {5, "Не определено имя файла или каталог БД"_w},
      {9, "Неизвестная ошибка"_w},
  };
  for (const Case& c : cases) EXPECT_TRUE(ShowFileError(true, c.code, "a.blk"));
  boxes_->Script({IDYES, IDNO});
  EXPECT_TRUE(ShowFileError(true, 6, "a.blk"));
  EXPECT_FALSE(ShowFileError(true, 6, "a.blk"));
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 9u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(boxes[i].text, cases[i].first + pad + "Сообщите программисту."_w + pad);
    EXPECT_EQ(boxes[i].caption, std::string("Ошибка БД"_w));
    EXPECT_EQ(boxes[i].style & MB_BUTTONMASK, MB_OK);
  }
  EXPECT_EQ(boxes[7].text, "Данные блокированы: a.blk"_w + pad + "Попытаться еще ?"_w + pad);
  EXPECT_EQ(boxes[7].style & MB_BUTTONMASK, MB_YESNO);
  EXPECT_EQ(LogLines("err_data.txt")[0], "STAMP: "_w + cases[0].first);
  // The text is a short string: a long name is cut at 255 characters.
  ShowFileError(true, 3, ShortStr(std::string(300, 'n')));
  EXPECT_EQ(boxes_->Boxes().back().text.size(), 255u);
}

// A read of a file variable bears two errors (a box each): the third read
// brings the bytes. The third error ends it (below).
TEST_F(FileLc, FileVariableReadBearsTwoErrors) {
  Spit(P("v.dat"), "abcdef");
  TFileVar f;
  f.name = P("v.dat");
  std::uint32_t err;
  ResetK(f, err);
  ASSERT_EQ(err, 0u);
  char buf[4] = {};
  FailFirst(FileOp::Read, 2, 5);
  EXPECT_TRUE(RdDsn(f, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(boxes_->Boxes().size(), 2u);
  CloseK(f);
}

TEST_F(FileLc, FileVariableTransfersAskTheUser) {
  Spit(P("v.dat"), "abcdef");
  TFileVar f;
  f.name = P("v.dat");
  std::uint32_t err;
  ResetK(f, err);
  ASSERT_EQ(err, 0u);
  char buf[8] = {};
  EXPECT_TRUE(RdDsn(f, buf, 4));
  EXPECT_EQ(DsnCount(), 4);
  EXPECT_TRUE(RdDsn(f, buf, 8));  // the end of the file counts as success
  EXPECT_EQ(DsnCount(), 2);

  // A lasting read error: a box per error, then the file error, then false.
  SeekK(f, 0);
  FailFirst(FileOp::Read, 1000, 5);
  EXPECT_FALSE(RdDsn(f, buf, 4));
  auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "RdDsn");
  EXPECT_EQ(boxes[0].text, "Файл: "_w + P("v.dat") + "          \r\n" + "ошибка: 005"_w);
  EXPECT_EQ(boxes[3].text.substr(0, 22), std::string("Ошибка чтения из файла"_w));

  // A write that moves nothing asks; Yes tries again, No gives up with code 2.
  SetFileFault(nullptr);
  FailFirst(FileOp::Write, 2, 112);  // nothing logs here
  boxes_->Script({IDYES, IDNO});
  EXPECT_FALSE(WrDsn(f, "xy", 2));
  boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[4].caption, "LoopAn");
  EXPECT_EQ(boxes[4].text, std::string("Данные недоступны. Попытаться еще ?"_w));
  EXPECT_EQ(boxes[6].text.substr(0, 20), std::string("Ошибка записи в файл"_w));
  FailFirst(FileOp::Write, 1, 112);
  boxes_->Script({IDYES});
  EXPECT_TRUE(WrDsn(f, "xy", 2));
  CloseK(f);
}

TEST(FileNames, ReplaceExt) {
  EXPECT_EQ(ReplaceExt("a.blk", "bls"), "a.bls");
  EXPECT_EQ(ReplaceExt("a.b.blk", "bls"), "a.b.bls");
  EXPECT_EQ(ReplaceExt("a", "bls"), "a");
  EXPECT_EQ(ReplaceExt("C:\\BASE.V1\\TABLE", "bls"), "C:\\BASE.V1\\TABLE");  // a dotted folder stays
  EXPECT_EQ(ReplaceExt("/data.d/t.blk", "ntx"), "/data.d/t.ntx");
}

TEST_F(FileLc, HandleNames) {
  SetFileBDSK(dat_, "/data.v2/t.blk");
  ShortStr name;
  HandleName(dat_, name);
  EXPECT_EQ(name.view(), "/data.v2/t.blk");
  HandleNameIdx(dat_, kExtBls, name);
  EXPECT_EQ(name.view(), "/data.v2/t.bls");
  HandleNameExt(dat_, "", name);
  EXPECT_EQ(name.view(), "/data.v2/t.blk");
  HandleNameIdx(dat_, 19, name);  // outside the table: unchanged
  EXPECT_EQ(name.view(), "/data.v2/t.blk");
  EXPECT_EQ(LocalFileExt(18), "xls");
}

TEST_F(FileLc, MakeDirsCreatesEachLevelAndKeepsCyrillicNames) {
  const std::string path = P("") + "Склад\\Март/файл.blk"_w;
  MakeDirs(path);
  MakeDirs(path);  // existing levels are passed over
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Склад" / "Март"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Склад" / "Март" / "файл.blk"));
  MakeDirs("plain.txt");
}

TEST(Stamps, DosConversions) {
  EXPECT_EQ(DosToDaTi(0), 0u);
  EXPECT_EQ(DaTiToDos(0), 0);
  const std::int32_t dos = static_cast<std::int32_t>((std::uint32_t{(2021 - 1980) << 9 | 3 << 5 | 5} << 16) |
                                                     (14 << 11 | 5 << 5 | 8 / 2));
  DATIM rec;
  DosToDatim(dos, rec);
  EXPECT_EQ(rec.DT.dates(), (BZDATEL{5, 3, 2021}).dates());
  EXPECT_EQ(rec.TM.times(), (BZTIMEL{0, 8, 5, 14}).times());
  EXPECT_EQ(DatimToDos(rec), dos);
  EXPECT_EQ(DaTiToDos(DosToDaTi(dos)), dos);
  BZTIMEL t;
  t.x = 9;
  NowTimelK(t);
  EXPECT_EQ(t.x, 0);
}

TEST(FileLcStructures, RegisteredInTheirStoredLayout) {
  RegisterFileLcStructures();
  TObjeList* o = Structures()->GetObjek("LALOCK");
  EXPECT_EQ(o->GetValue("unit"), "FILELC");
  const auto* x = reinterpret_cast<const FISA*>(o->GetValueA("PFISA"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->siz, 102);
  EXPECT_EQ(reinterpret_cast<const FISA*>(Structures()->GetObjek("STRUKS")->GetValueA("PFISA"))->siz, 42);
  EXPECT_EQ(reinterpret_cast<const FISA*>(Structures()->GetObjek("DATIM")->GetValueA("PFISA"))->siz, 8);
}

}  // namespace
