/*
 * Checks the file layer end to end on real files in a scratch folder, from opening and sharing to
 * whole-buffer transfers, mapping and error reports. Paths come from the fixture, Spit and Slurp
 * set up and inspect contents, and the calls under test work on handles in between. Several tests
 * lean on state that belongs to the whole process: the last error, the IoStat counters, the fault
 * hook, the current folder and a resource limit. The last error is therefore read straight after
 * the call that failed, and whatever a test changes is put back before later code depends on it.
 */
#include "foundation/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/cp1251.h"
#include "foundation/qbject.h"
#include "foundation/syserr.h"
#include "testing/foundation/testdir.h"
#include "testing/foundation/waits.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ScratchTest {
 protected:
  void TearDown() override {
    // Hooks set by the tests capture locals by reference. A failed ASSERT leaves the test early,
    // so the hook is dropped here, before the base class does any work that could call it.
    SetFileFault(nullptr);
    ScratchTest::TearDown();
  }
};

enum Mode { kCreate, kOpen, kRd, kAny };
// Lets the sharing table pick an open call by value. The return after the switch is reached only
// by a value outside the four modes.
bool OpenIn(Mode m, FHANDLE& h, const std::string& p, std::uint32_t& err) {
  switch (m) {
    case kCreate: return FCreate(h, p, err);
    case kOpen: return FOpen(h, p, err);
    case kRd: return FOpenRd(h, p, err);
    case kAny: return FOpenAny(h, p, err);
  }
  return false;
}

TEST_F(FilesTest, OpenModesCreateTruncateAndReportErrors) {
  Spit(P("f"), "hello");
  FHANDLE h;
  std::uint32_t err = 99;
  ASSERT_TRUE(FCreate(h, P("f"), err));
  // 183 arrives together with success: creating over an existing file empties it and still tells
  // the caller that it was there.
  EXPECT_EQ(err, 183u);  // it was there
  EXPECT_EQ(FSize64(h), 0);
  FClose(h);
  EXPECT_FALSE(FOpen(h, P("missing"), err));
  EXPECT_EQ(err, 2u);
  EXPECT_EQ(h, kBadHandle);
  // Code 3 means that a folder on the way is missing, while code 2 above means that only the last
  // name is.
  EXPECT_FALSE(FOpenRd(h, P("nofolder/x"), err));
  EXPECT_EQ(err, 3u);
  EXPECT_FALSE(FOpen(h, dir_.string(), err));  // a folder is not a file
  EXPECT_EQ(err, 5u);
  ASSERT_TRUE(FOpenAny(h, P("new"), err));
  EXPECT_EQ(err, 0u);
  FClose(h);
  EXPECT_TRUE(FileExist(P("new")));
}

TEST_F(FilesTest, ReadWriteSeekTruncateAndStatistics) {
  FHANDLE h;
  std::uint32_t err, n;
  ASSERT_TRUE(FCreate(h, P("rw"), err));
  // The counters run on across tests, so the checks compare with a snapshot instead of fixed
  // values.
  std::uint64_t writes = IoStat.Writes, wbytes = IoStat.WriteBytes, reads = IoStat.Reads;
  ASSERT_TRUE(FWrite(h, "0123456789", 10, n));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(IoStat.Writes, writes + 1);
  EXPECT_EQ(IoStat.WriteBytes, wbytes + 10);
  EXPECT_EQ(FSeek(h, 4), 4u);
  char buf[16] = {};
  // Asking for 16 bytes at position 4 of a 10-byte file succeeds with n = 6. A short count is no
  // error, and neither is the zero count that follows.
  ASSERT_TRUE(FRead(h, buf, sizeof buf, n));
  EXPECT_EQ(std::string(buf, n), "456789");
  EXPECT_EQ(IoStat.Reads, reads + 1);
  ASSERT_TRUE(FRead(h, buf, sizeof buf, n));
  EXPECT_EQ(n, 0u);  // end of file
  EXPECT_EQ(FSeek64(h, 3), 3);
  // Cuts at the current position, which is why the seek to 3 comes first: "0123456789" becomes
  // "012".
  ASSERT_TRUE(FTrunc(h));
  EXPECT_EQ(FSize(h), 3u);
  std::uint64_t ns = 0;
  EXPECT_TRUE(FFlush(h, ns));
  FClose(h);
  EXPECT_EQ(Slurp(P("rw")), "012");
}

// A file read once gives the space of what was read back: the front reads as
// zeros, the rest and the size stay, and the disk holds only the rest.
TEST_F(FilesTest, AFilesFrontGoesBackToTheDisk) {
  const std::string bytes(std::size_t{1} << 20, 'x');
  FHANDLE h;
  std::uint32_t err;
  ASSERT_TRUE(FCreate(h, P("front"), err));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(FWriteAll(h, bytes.data(), bytes.size(), err));
  struct stat before {}, after {};
  ASSERT_EQ(fstat(static_cast<int>(h), &before), 0);
  // Not every file system can give back the middle or front of a file. The handle is closed first
  // because GTEST_SKIP returns from the test.
  if (!FFreeBefore(h, 3 << 20)) {
    FClose(h);
    GTEST_SKIP() << "the file system keeps its space: " << SysLastError();
  }
  // An empty front is a valid request and must succeed without touching the data.
  EXPECT_TRUE(FFreeBefore(h, 0));
  ASSERT_EQ(fstat(static_cast<int>(h), &after), 0);
  FClose(h);
  EXPECT_EQ(after.st_size, before.st_size);
  // st_blocks counts units of 512 bytes, so freeing 3 MiB must lower it by at least 6144, while
  // st_size above stays at 4 MiB.
  EXPECT_LE(after.st_blocks * 512, before.st_blocks * 512 - (3 << 20));
  const std::string back = Slurp(P("front"));
  EXPECT_EQ(back, std::string(std::size_t{3} << 20, '\0') + bytes);
}

TEST_F(FilesTest, ShareModesBetweenHandlesOfOneProcess) {
  Spit(P("s"), "data");
  // Readers share with readers and read-write handles with each other, but the two kinds exclude
  // one another whichever comes first.
  struct Case {
    Mode first, second;
    bool ok;
  } cases[] = {
      {kRd, kRd, true},     {kOpen, kOpen, true},  {kOpen, kAny, true},     {kRd, kOpen, false},
      {kRd, kCreate, false}, {kRd, kAny, false},   {kOpen, kRd, false},     {kCreate, kRd, false},
  };
  for (const Case& c : cases) {
    FHANDLE a, b;
    std::uint32_t err;
    ASSERT_TRUE(OpenIn(c.first, a, P("s"), err));
    // A successful create has just emptied the file, so its text is put back for the content check
    // at the end of the round.
    if (c.first == kCreate) Spit(P("s"), "data");
    EXPECT_EQ(OpenIn(c.second, b, P("s"), err), c.ok) << c.first << " then " << c.second;
    if (c.ok) FClose(b);
    else EXPECT_EQ(err, 32u);
    FClose(a);
    EXPECT_EQ(Slurp(P("s")), "data") << "a refused create must not truncate";
  }
}

TEST_F(FilesTest, ShareModesBetweenProcesses) {
  Spit(P("s"), "data");
  // One pipe tells the parent that the child has the file open, the other keeps the child holding
  // it until the parent has made its checks.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    FHANDLE h;
    std::uint32_t err;
    char c = FOpenRd(h, P("s"), err) ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    ByteWithin(release[0], c);
    // Leaves without running the exit handlers or flushing the stdio buffers inherited from the
    // parent, which would otherwise act twice.
    _exit(0);
  }
  char c = 0;
  ASSERT_TRUE(ByteWithin(ready[0], c));
  ASSERT_EQ(c, 'y');
  FHANDLE h;
  std::uint32_t err;
  EXPECT_FALSE(FOpen(h, P("s"), err));
  EXPECT_EQ(err, 32u);
  EXPECT_TRUE(FOpenRd(h, P("s"), err));
  FClose(h);
  (void)!write(release[1], &c, 1);
  // The child never closes its handle itself; its exit does. The open below can succeed only after
  // that.
  ChildStatus(pid);
  EXPECT_TRUE(FOpen(h, P("s"), err));  // the reader is gone
  FClose(h);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(FilesTest, WholeFileLocks) {
  Spit(P("l"), "0123456789");
  FHANDLE a, b;
  std::uint32_t err;
  ASSERT_TRUE(FOpen(a, P("l"), err));
  // Both handles are opened for reading and writing, so the opens themselves do not collide and
  // any refusal below comes from the lock.
  ASSERT_TRUE(FOpen(b, P("l"), err));
  ASSERT_TRUE(FLock(a));
  EXPECT_FALSE(FLock(b));
  EXPECT_EQ(SysLastError(), 33u);
  // The same refusal must reach another process. The child answers 0 only if the open succeeds,
  // the lock fails and the last error is 33, so a failed open cannot pass for a held lock.
  EXPECT_EQ(InChild([&] {
              FHANDLE c;
              std::uint32_t e;
              return FOpen(c, P("l"), e) && !FLock(c) && SysLastError() == 33 ? 0 : 1;
            }),
            0);
  // The holder's file grew before it unlocked: the unlock still frees everything.
  std::uint32_t n;
  // The lock was taken at 10 bytes and is released at 14. If some range stayed locked after the
  // growth, the FLock on b would fail.
  FSeek(a, 10);
  FWrite(a, "more", 4, n);
  ASSERT_TRUE(FUnLock(a));
  EXPECT_TRUE(FLock(b));
  FClose(b);  // closing the handle drops its lock
  EXPECT_TRUE(FLock(a));
  FClose(a);
  FHANDLE e;
  ASSERT_TRUE(FCreate(e, P("empty"), err));
  // A file with no bytes must still be lockable, so the lock cannot depend on there being content
  // to cover.
  EXPECT_TRUE(FLock(e));
  FClose(e);
}

TEST_F(FilesTest, FileTimesAndExistence) {
  Spit(P("t"), "x");
  struct tm t = {};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 59;
  // Leaves it to mktime to find out whether summer time applies, so the hour stays 13 in local
  // time.
  t.tm_isdst = -1;
  struct timeval tv[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimes(P("t").c_str(), tv), 0);
  // The high half is the date: (2025 - 1980) << 9 | 1 << 5 | 1 = 0x5A21. Seconds are kept in steps
  // of two, so 59 is stored as 29 and comes back as 58 in the next check.
  EXPECT_EQ(static_cast<std::uint32_t>(FileDosTime(P("t"))), (0x5A21u << 16) | (13u << 11) | (45u << 5) | 29u);
  EXPECT_EQ(DaTiStrS(FileDaTi(P("t"))), " 1.01.2025-13:45:58.000");
  // A file from 1970 exists although a DOS time cannot hold its time.
  struct timeval epoch[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(utimes(P("t").c_str(), epoch), 0);
  // DOS dates start in 1980. The -1 here means "no such time", not "no such file", so existence
  // has to be asked with FileExist.
  EXPECT_EQ(FileDosTime(P("t")), -1);
  EXPECT_EQ(FileDaTi(P("t")), 0u);
  EXPECT_TRUE(FileExist(P("t")));
  EXPECT_FALSE(FileExist(dir_.string()));
  EXPECT_EQ(FileDosTime(dir_.string()), -1);
  EXPECT_FALSE(FileExist(P("missing")));
  EXPECT_EQ(FileDosTime(P("missing")), -1);
}

TEST_F(FilesTest, FoldersAndCyrillicNames) {
  // Only the last folder of a path is made; with \A missing, the call fails with 3 and creates
  // nothing above it.
  EXPECT_FALSE(MakeDir("\\A\\B\\"));
  EXPECT_EQ(SysLastError(), 3u);
  EXPECT_TRUE(MakeDir("\\A\\"));
  EXPECT_TRUE(MakeDir("\\A/B"));
  EXPECT_FALSE(MakeDir("\\A"));
  EXPECT_EQ(SysLastError(), 183u);
  EXPECT_TRUE(MakeDir("\\Папка"_w));
  FHANDLE h;
  std::uint32_t err;
  ASSERT_TRUE(FCreate(h, "\\Папка\\файл.txt"_w, err));
  FClose(h);
  // Names are passed in code page 1251 but stand on the disk in UTF-8. The check also shows that a
  // leading backslash starts at the scratch folder.
  EXPECT_TRUE(fs::exists(dir_ / "Папка" / "файл.txt"));
  // The current folder belongs to the process, so it is saved here and restored before the test
  // goes on.
  std::string cwd = fs::current_path().string();
  ASSERT_TRUE(SetCurDir("\\Папка"_w));
  EXPECT_EQ(GetCurDir(), cp1251::Utf8To1251((dir_ / "Папка").string()));
  ASSERT_TRUE(SetCurDir(cwd));
  EXPECT_TRUE(FDelete("\\Папка\\файл.txt"_w));
  EXPECT_FALSE(FDelete("\\Папка\\файл.txt"_w));
  EXPECT_EQ(SysLastError(), 2u);
}

TEST_F(FilesTest, RenameReplacesTheTargetInOneStep) {
  Spit(P("new"), "new");
  Spit(P("dst"), "old");
  std::uint32_t err = 0;
  ASSERT_TRUE(FRename(P("new"), P("dst"), err));
  EXPECT_EQ(Slurp(P("dst")), "new");
  EXPECT_FALSE(FileExist(P("new")));
  EXPECT_FALSE(FRename(P("missing"), P("dst"), err));
  EXPECT_EQ(err, 2u);
  // A missing target folder gives 3, a missing source gives 2, so the caller can tell which side
  // was wrong.
  EXPECT_FALSE(FRename(P("dst"), P("no/dst"), err));
  EXPECT_EQ(err, 3u);
}

TEST(SplitPath, Table) {
  // Either slash ends the folder, and only the last dot after it starts the extension. So the dot
  // in "dir.x" is ignored, "archive.tar.gz" splits at "gz", and ".hidden" is all extension with an
  // empty name.
  struct Case {
    std::string path, folder, name, ext, file;
  } cases[] = {
      {"C:\\dir.x\\file", "C:\\dir.x", "file", "", "file"},
      {"archive.tar.gz", "", "archive.tar", "gz", "archive.tar.gz"},
      {"a/b\\c.d", "a/b", "c", "d", "c.d"},
      {".hidden", "", "", "hidden", ".hidden"},
      {"dir\\", "dir", "", "", ""},
      {"noext", "", "noext", "", "noext"},
  };
  for (const Case& c : cases) {
    std::string folder, name, ext, file;
    SplitPath(c.path, folder, name, ext);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
    FileNameExt(c.path, folder, file);
    EXPECT_EQ(file, c.file) << c.path;
  }
}

TEST_F(FilesTest, MappedFiles) {
  CFIMEM m;
  Spit(P("empty"), "");
  // A file without bytes gives no mapping, and b has to be null so that the failure shows there
  // too.
  EXPECT_FALSE(OpenCFIMEM(P("empty"), m, 0));
  EXPECT_EQ(m.b, nullptr);
  m.tmo = 0;
  EXPECT_FALSE(OpenCFIMEM(P("missing"), m, 0));  // one attempt is still made
  EXPECT_EQ(m.err, 2u);
  EXPECT_FALSE(OpenCFIMEM(P("missing"), m, 2));
  Spit(P("m"), "abcdef");
  ASSERT_TRUE(OpenCFIMEM(P("m"), m, 1));
  EXPECT_EQ(m.z, 6);
  // Opened with 1, the mapping is writable, and the change must be in the file once it is closed.
  static_cast<char*>(m.b)[0] = 'X';
  EXPECT_TRUE(CloseCFIMEM(m));
  EXPECT_EQ(Slurp(P("m")), "Xbcdef");
  ASSERT_TRUE(OpenCFIMEM(P("m"), m, 0));
  EXPECT_EQ(std::string(static_cast<char*>(m.b), 6), "Xbcdef");
  CloseCFIMEM(m);
}

TEST_F(FilesTest, FaultSeamFailsChosenOperations) {
  FHANDLE h;
  std::uint32_t err, n;
  ASSERT_TRUE(FCreate(h, P("f"), err));
  int reads = 0;
  // The counter moves only on reads, because && stops at other operations. The first read gets 33
  // and the later ones get 0, which lets them through.
  SetFileFault([&](FileOp op) -> std::uint32_t { return op == FileOp::Read && ++reads == 1 ? 33 : 0; });
  char buf[4];
  EXPECT_FALSE(FRead(h, buf, 4, n));
  EXPECT_EQ(SysLastError(), 33u);
  EXPECT_TRUE(FRead(h, buf, 4, n));  // the retry goes through
  SetFileFault([](FileOp op) -> std::uint32_t { return op == FileOp::Open ? 32 : 0; });
  FHANDLE g;
  EXPECT_FALSE(FOpen(g, P("f"), err));
  EXPECT_EQ(err, 32u);
  // A flush and a rename fail alike; an operation on an open file names it.
  std::string named;
  SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
    if (op != FileOp::Flush && op != FileOp::Rename) return 0;
    named = path;
    return 112;
  });
  std::uint64_t ns = 0;
  EXPECT_FALSE(FFlush(h, ns));
  EXPECT_EQ(SysLastError(), 112u);
  // The hook gets the resolved path of an open handle, so the expected name is made canonical as
  // well in case the scratch path runs through a link.
  EXPECT_EQ(named, fs::canonical(P("f")).string());
  EXPECT_FALSE(FRename(P("f"), P("g"), err));
  EXPECT_EQ(err, 112u);
  EXPECT_TRUE(FileExist(P("f")));
  SetFileFault(nullptr);
  EXPECT_TRUE(FWrite(h, "ab", 2, n));
  FClose(h);
}

// Whole-buffer transfers go in pieces of at most 1 MiB, each a write or read the
// seam sees; a piece that comes back short is the end of the disk or the file.
TEST_F(FilesTest, WholeBufferWritesAndReadsGoInPiecesAndFailOnAShortOne) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  int writes = 0, reads = 0;
  SetFileFault([&](FileOp op) -> std::uint32_t {
    writes += op == FileOp::Write;
    reads += op == FileOp::Read;
    return 0;
  });
  // No piece, exactly one and one plus a byte. For the last, (1048577 + 1048575) / 1048576 = 2
  // calls are expected.
  for (const std::size_t n : {std::size_t{0}, kPiece, kPiece + 1}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    // i * 7 alone repeats every 256 bytes, so byte 1048576 would equal byte 0. The added i / 251
    // makes it 4177 mod 256 = 81 and exposes a piece put in the wrong place.
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    FHANDLE h;
    std::uint32_t err = 1;
    ASSERT_TRUE(FCreate(h, P("whole"), err));
    writes = reads = 0;
    EXPECT_TRUE(FWriteAll(h, data.data(), n, err));
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(writes, static_cast<int>((n + kPiece - 1) / kPiece));
    ASSERT_EQ(FSeek(h, 0), 0u);
    std::string back(n, '\1');
    err = 1;
    EXPECT_TRUE(FReadAll(h, back.data(), n, err));
    EXPECT_EQ(err, 0u);
    // Equal counts also show that a whole read stops at its count, without an extra read to look
    // for the end.
    EXPECT_EQ(reads, writes);
    EXPECT_TRUE(back == data);
    char more;
    EXPECT_FALSE(FReadAll(h, &more, 1, err));  // the end of the file before the count
    EXPECT_EQ(err, kErrHandleEof);
    FClose(h);
  }
  SetFileFault(nullptr);

  // A file past its size limit takes only what fits and the write says so.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process. Ignored, it lets the write past the limit return an
  // error instead.
  const auto oldSig = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  FHANDLE h;
  std::uint32_t err = 0;
  bool created = FCreate(h, P("short"), err), wrote = false;
  const std::string data(3000, 'x');
  if (created) wrote = FWriteAll(h, data.data(), data.size(), err);
  // Limit and signal go back before any ASSERT can leave the test, or later tests could not write
  // past 1000 bytes.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSig);
  ASSERT_TRUE(created);
  FClose(h);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(err, kErrDiskFull);
  EXPECT_EQ(Slurp(P("short")).size(), 1000u);
}

// A read from a pipe gives what the writer has written so far: a whole read
// takes piece after piece until its count, and fails when the writer stops short.
TEST_F(FilesTest, AWholeReadGathersShortReads) {
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "cut");
    // Opening a FIFO blocks until the other end is opened too, so the writer needs a thread of its
    // own.
    std::thread writer([&] {
      const int fd = open(P("fifo").c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, "abc", 3), 3);
      // Starts above zero so that the loop asks at least once. FIONREAD reports the bytes still
      // unread; at 0 the reader has "abc", and "def" can only arrive in a second read.
      int queued = 1;
      for (; queued > 0; std::this_thread::yield()) {  // until the reader took "abc" alone
        ASSERT_EQ(ioctl(fd, FIONREAD, &queued), 0);
      }
      if (complete) {
        ASSERT_EQ(write(fd, "def", 3), 3);
      }
      close(fd);
    });
    FHANDLE h;
    std::uint32_t err = 0;
    ASSERT_TRUE(FOpenRd(h, P("fifo"), err)) << err;
    char buf[6] = {};
    EXPECT_EQ(FReadAll(h, buf, sizeof buf, err), complete);
    EXPECT_EQ(err, complete ? 0u : kErrHandleEof);
    EXPECT_EQ(std::string(buf, complete ? 6 : 3), complete ? "abcdef" : "abc");
    FClose(h);
    writer.join();
  }
}

// A whole file up to its limit, one byte past it refused; a read that fails
// part-way leaves no shorter text behind.
TEST_F(FilesTest, AWholeFileIsReadUpToItsLimitOrNotAtAll) {
  Spit(P("four"), "abcd");
  std::string text = "old";
  std::uint32_t err = 1;
  EXPECT_TRUE(FReadFile(P("four"), text, 4, err));
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(err, 0u);
  // The limit is checked against the whole size: four bytes pass with 4 and fail with 3, and the
  // old text is emptied instead of cut.
  EXPECT_FALSE(FReadFile(P("four"), text, 3, err));
  EXPECT_EQ(err, kErrNotEnoughMemory);
  EXPECT_EQ(text, "");
  Spit(P("empty"), "");
  text = "old";
  EXPECT_TRUE(FReadFile(P("empty"), text, 0, err));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(FReadFile(P("missing"), text, 4, err));
  EXPECT_EQ(err, kErrFileNotFound);

  // Two pieces and one byte, so the failure of the second read comes when a full piece has already
  // been read.
  Spit(P("big"), std::string((std::size_t{1} << 20) * 2 + 1, 'z'));
  int reads = 0;
  SetFileFault([&](FileOp op) -> std::uint32_t { return op == FileOp::Read && ++reads == 2 ? 30 : 0; });
  EXPECT_FALSE(FReadFile(P("big"), text, INT64_MAX, err));
  SetFileFault(nullptr);
  EXPECT_EQ(err, 30u);
  // The error must survive the clean-up inside FReadFile, so that err and the last error agree.
  EXPECT_EQ(SysLastError(), 30u);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(FReadFile(P("big"), text, INT64_MAX, err));
  EXPECT_EQ(text.size(), (std::size_t{1} << 20) * 2 + 1);
}

}  // namespace
