// The syncs of the store's log as the system sees them: fsync and fdatasync
// are defined in this program, so every call SQLite makes comes here first
// and goes on to the C library's. A test watches one file (a data file's
// -wal): it counts the syncs of it that began and ended, may hold them at
// their start, and may make the next ones fail with EIO as a failing disk does.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "server/srverr.h"
#include "server/testclient.h"
#include "testing/servertest.h"

namespace {

using SyncFn = int (*)(int);

// The syncs of the watched file; the others pass untouched.
class SyncSeam {
 public:
  static SyncSeam& Get() {
    static SyncSeam seam;
    return seam;
  }
  void Watch(const std::string& path) {
    std::lock_guard<std::mutex> lk(mu_);
    path_ = std::filesystem::weakly_canonical(path).string();
    began_ = ended_ = fail_ = 0;
    held_ = false;
  }
  void Forget() { Watch({}); }
  // The next n syncs of the file fail with EIO.
  void Fail(int n) {
    std::lock_guard<std::mutex> lk(mu_);
    fail_ = n;
  }
  // While held, a sync of the file waits at its start.
  void Hold(bool held) {
    std::lock_guard<std::mutex> lk(mu_);
    held_ = held;
    cv_.notify_all();
  }
  int Began() {
    std::lock_guard<std::mutex> lk(mu_);
    return began_;
  }
  int Ended() {
    std::lock_guard<std::mutex> lk(mu_);
    return ended_;
  }
  bool WaitBegan(int n) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(kHangMs), [&] { return began_ >= n; });
  }
  int Sync(int fd, SyncFn real) {
    if (!Watched(fd)) return real(fd);
    std::unique_lock<std::mutex> lk(mu_);
    ++began_;
    cv_.notify_all();
    cv_.wait(lk, [&] { return !held_; });
    const bool fail = fail_ > 0;
    if (fail) --fail_;
    lk.unlock();
    const int rc = fail ? (errno = EIO, -1) : real(fd);
    const int saved = errno;
    lk.lock();
    ++ended_;
    errno = saved;
    return rc;
  }

 private:
  bool Watched(int fd) {
    std::string path;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (path_.empty()) return false;
      path = path_;
    }
    char buf[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 && std::string(buf, static_cast<std::size_t>(n)) == path;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::string path_;
  int began_ = 0, ended_ = 0, fail_ = 0;
  bool held_ = false;
};

SyncFn Real(const char* name) { return reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" int fsync(int fd) {
  static const SyncFn real = Real("fsync");
  return SyncSeam::Get().Sync(fd, real);
}

extern "C" int fdatasync(int fd) {
  static const SyncFn real = Real("fdatasync");
  return SyncSeam::Get().Sync(fd, real);
}

namespace {

constexpr std::int32_t kUnknownTransaction = 263;

class LogSyncTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    StartServer();
  }
  void TearDown() override {
    SyncSeam::Get().Forget();  // lets a sync a failed test held go on
    ServerTest::TearDown();
  }
  // Signs c in and commits a row of its own (ID 100 + k), then watches the
  // log: a commit into a log that starts over syncs the log's new head
  // inside the commit itself, which would hide a commit's own sync.
  void Join(Client& c, int k) {
    c.SignIn(srv_.Port());
    ASSERT_EQ(c.Exec(Insert(100 + k)), 0);
    SyncSeam::Get().Watch(opt_.dataFile + "-wal");
  }
  static std::string Insert(int id) { return "insert into GOODS (ID, NAME) values (" + std::to_string(id) + ", 'g')"; }
  // Command 8: one record (ID id, NAME "a") appended outside any transaction; the reply.
  static RawFrame Append(Client& c, std::int32_t table, int id) {
    std::string record = std::string("\0\0\0\0\x01" "a", 6) + std::string(9, '\0');
    record[0] = static_cast<char>(id);
    return c.Ask(RawFrame(8).I32(4, table).I32(74, 15), record);
  }
  static std::int32_t OpenTable(Client& c) {
    const std::string text = "v1," + std::to_string(c.db) + ",GOODS,0," + kRows;
    return c.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  }
};

// What the system calls show of a commit: a sync of the log's own file that
// began once the request was sent has ended before its reply, for a commit
// and for a write outside a transaction; a rollback wrote nothing and syncs
// nothing.
TEST_F(LogSyncTest, EveryCommitsReplyFollowsASyncOfTheLogsFile) {
  Client c;
  Join(c, 0);
  const std::int32_t table = OpenTable(c);
  ASSERT_NE(table, 0);
  SyncSeam& seam = SyncSeam::Get();
  const struct {
    const char* what;
    std::function<bool()> done;  // sends the request, reads its reply: whether it says done
    bool syncs;
  } cases[] = {
      {"commit",
       [&] {
         const std::int64_t t = c.Begin();
         return c.Sql(t, Insert(1)) == 0 && c.End(t, true) == 0;
       },
       true},
      {"append outside a transaction", [&] { return Append(c, table, 2).I32(98) == 0; }, true},
      {"rollback",
       [&] {
         const std::int64_t t = c.Begin();
         return c.Sql(t, Insert(3)) == 0 && c.End(t, false) == 0;
       },
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const int before = seam.Began();
    ASSERT_EQ(seam.Ended(), before) << "no sync under way";
    EXPECT_TRUE(k.done());
    EXPECT_EQ(seam.Ended() > before, k.syncs);
  }
  EXPECT_EQ(DataFileValue("select count(*) from GOODS where ID < 100"), 2);
}

// A sync of the log that fails (EIO once, the disk working again after it):
// the commit it should have put on disk is told so; a transaction that was
// open meanwhile cannot commit; no later write runs, whatever its kind, and
// none is both told failed and kept; reads go on. A server started again on
// the file writes again.
TEST_F(LogSyncTest, AFailedSyncTellsItsCommitAndNoWriteRunsAfterIt) {
  Client a, b;
  Join(a, 0);
  Join(b, 1);
  const std::int32_t table = OpenTable(b);
  ASSERT_NE(table, 0);
  SyncSeam& seam = SyncSeam::Get();
  const std::int64_t t = a.Begin();
  ASSERT_EQ(a.Sql(t, Insert(1)), 0);
  seam.Hold(true);
  seam.Fail(1);
  ASSERT_TRUE(a.m.Send(RawFrame(36).I32(4, a.db).I64(90, t)));
  ASSERT_TRUE(seam.WaitBegan(1));
  // The commit's turn went back before its sync: b writes meanwhile.
  const std::int64_t open = b.Begin();
  ASSERT_EQ(b.Sql(open, Insert(2)), 0);
  seam.Hold(false);
  RawFrame reply;
  ASSERT_TRUE(a.m.Recv(reply));
  EXPECT_EQ(reply.I32(98), kErrLogNotOnDisk);
  EXPECT_EQ(reply.I32(4) & 0xFF, 0);

  EXPECT_EQ(b.End(open, true), kErrWritesStopped);
  EXPECT_EQ(b.End(open, false), kUnknownTransaction) << "the refused commit ended it";
  for (Client* c : {&a, &b}) {
    const RawFrame begun = c->Ask(RawFrame(35).I32(4, c->db));
    EXPECT_EQ(begun.I32(98), kErrWritesStopped);
    EXPECT_EQ(begun.I64(90), 0);
  }
  EXPECT_EQ(Append(b, table, 4).I32(98), kErrWritesStopped);
  const RawFrame read = b.Ask(RawFrame(5).I32(4, table));  // reads go on
  EXPECT_EQ(read.I32(98), 0);
  EXPECT_EQ(read.I32(74), 3);  // 1, 100 and 101
  EXPECT_EQ(seam.Began(), 1) << "nothing else reached the log";
  EXPECT_EQ(DataFileValue("select count(*) from GOODS where ID in (2, 4)"), 0);

  srv_.Stop();
  TTurvServer again;
  std::int32_t err = 0;
  ASSERT_TRUE(again.Start(opt_, err)) << err;
  Client c;
  c.SignIn(again.Port());
  EXPECT_EQ(c.Exec(Insert(5)), 0);
  again.Stop();
  EXPECT_EQ(DataFileValue("select count(*) from GOODS where ID in (2, 4, 5)"), 1);
}

}  // namespace
