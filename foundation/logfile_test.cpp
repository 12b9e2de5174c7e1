/*
 * Checks the log writer, from the form of a single line up to appends made by several processes at
 * once. The fixture puts a fixed date-time in front of each line, so tests can compare whole files
 * byte for byte; the clock test removes it and matches a pattern instead. The stamp and the umask
 * belong to the whole process, so whatever changes one has to put it back for the tests that
 * follow.
 */
#include "foundation/logfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "testing/foundation/freshhome.h"
#include "testing/foundation/testdir.h"
#include "testing/foundation/waits.h"

namespace {

class LogFileTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // LogStampFn is a plain function pointer, so this lambda must not capture anything.
    SetLogStamp([] { return std::string(" 5.03.2026- 9:05:07.123"); });
  }
  void TearDown() override {
    SetLogStamp(nullptr);
    ScratchTest::TearDown();
  }
};

// All cases append to one file, which is compared once at the end, so the order of lines is
// checked too. Only a one-character number gets a zero in front: 5 becomes "05", while -4 already
// has two characters and stays. An empty text brings no date-time with it.
TEST_F(LogFileTest, LineFormats) {
  struct Case {
    std::string text;
    std::int32_t number;
    std::string line;
  } cases[] = {
      {"", 0, "-------------------------"},
      {"", 5, "#05-"},
      {"text", 0, " 5.03.2026- 9:05:07.123: text"},
      {"text", 123, "#123- 5.03.2026- 9:05:07.123: text"},
      {"t", -4, "#-4- 5.03.2026- 9:05:07.123: t"},
      {"Ошибка"_w, 7, "#07- 5.03.2026- 9:05:07.123: Ошибка"_w},
  };
  std::string expected;
  for (const Case& c : cases) {
    LogToFile(ShortStr(P("log.txt")), c.text, c.number);
    expected += c.line + "\r\n";
  }
  LogToFileA("last", P("log.txt"));
  expected += " 5.03.2026- 9:05:07.123: last\r\n";
  EXPECT_EQ(Slurp(P("log.txt")), expected);
}

TEST_F(LogFileTest, LinesCarryTheLocalDateAndTime) {
  SetLogStamp(nullptr);
  LogToFile(ShortStr(P("clock.txt")), "x", 0);
  // A one-digit day or hour is padded with a blank, not a zero, hence the blank in the first class
  // of each.
  EXPECT_TRUE(std::regex_match(Slurp(P("clock.txt")),
                               std::regex(R"([ 123]\d\.\d\d\.\d{4}-[ 12]\d:\d\d:\d\d\.\d{3}: x\r\n)")))
      << Slurp(P("clock.txt"));
}

// A log under the log root makes its missing folders at its first line,
// owner-only; a folder that exists stays as it was. On a fresh home the log
// root itself and the folders above it are made as well.
TEST_F(LogFileTest, ALogMakesItsFoldersOwnerOnlyAtItsFirstLine) {
  namespace fs = std::filesystem;
  // With a mask of 022, a folder made as 0755 would keep that mode, so the 0700 found below must
  // come from the log code and not from a strict umask of the user.
  const mode_t mask = umask(022);
  fs::create_directories(dir_ / "Vontel");
  ASSERT_EQ(chmod((dir_ / "Vontel").c_str(), 0755), 0);
  LogError("first");
  LogError("second");
  EXPECT_EQ(Slurp(P("Vontel/Zuv/SYS/errors.txt")),
            " 5.03.2026- 9:05:07.123: first\r\n 5.03.2026- 9:05:07.123: second\r\n");
  auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()); };
  EXPECT_EQ(mode(dir_ / "Vontel"), 0755u);
  EXPECT_EQ(mode(dir_ / "Vontel/Zuv"), 0700u);
  EXPECT_EQ(mode(dir_ / "Vontel/Zuv/SYS"), 0700u);
  {
    FreshHome home(dir_ / "home");
    LogError("fresh");
    EXPECT_EQ(Slurp((home.Sys() / "errors.txt").string()), " 5.03.2026- 9:05:07.123: fresh\r\n");
    for (const fs::path& p : {dir_ / "home/.local", dir_ / "home/.local/state", home.Root(), home.Sys()})
      EXPECT_EQ(mode(p), 0700u) << p;
  }
  // A log elsewhere lies in the user's folders: the program makes none of them.
  EXPECT_FALSE(LogToFile(ShortStr(P("away/log.txt")), "lost", 0));
  EXPECT_FALSE(fs::exists(dir_ / "away"));
  umask(mask);
}

TEST_F(LogFileTest, AppendGoesAheadPastALockAndAfterOthersWrote) {
  AppendLineToFile(P("a.txt"), "one");
  FHANDLE h;
  std::uint32_t err, n;
  ASSERT_TRUE(FOpen(h, P("a.txt"), err));
  ASSERT_TRUE(FLock(h));  // someone holds the file's length: the line still goes in
  AppendLineToFile(P("a.txt"), "two");
  // The handle stands at 0, so its three bytes replace "one" and leave the CR LF. The appends use
  // handles of their own, and "three" still lands after "two".
  FSeek(h, 0);
  FWrite(h, "ONE", 3, n);  // a writer with its own position does not cut the lines
  FClose(h);
  AppendLineToFile(P("a.txt"), "three");
  EXPECT_EQ(Slurp(P("a.txt")), "ONE\r\ntwo\r\nthree\r\n");
}

// Four processes with four threads each write 300 lines, 4800 in all. Each line names its writer
// and index, so the reader can rebuild what it should be.
TEST_F(LogFileTest, ConcurrentWritersLoseAndTearNoLine) {
  constexpr int kProcs = 4, kThreads = 4, kLines = 300;
  const std::string file = P("many.txt");
  auto writeAll = [&](int proc) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLines; ++i) {
          std::ostringstream s;
          // The filler runs from 40 to 89 characters, so lines of different lengths meet in the
          // file.
          s << "p" << proc << " t" << t << " line " << i << " " << std::string(40 + (i % 50), 'x');
          AppendLineToFile(file, s.str());
        }
      });
    for (auto& th : threads) th.join();
  };
  std::vector<pid_t> kids;
  for (int p = 1; p < kProcs; ++p) {
    // The children are forked before this process starts its own writer threads, because a fork
    // copies only the calling thread.
    pid_t pid = fork();
    if (pid == 0) {
      writeAll(p);
      // _exit keeps the child from going on with the test run or flushing buffers inherited from
      // the parent.
      _exit(0);
    }
    kids.push_back(pid);
  }
  writeAll(0);
  for (pid_t pid : kids) EXPECT_EQ(ExitCode(pid), 0);

  std::istringstream in(Slurp(file));
  std::set<std::string> seen;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty());
    // getline removes the LF, so a whole line must still end in CR.
    ASSERT_EQ(line.back(), '\r') << line;
    line.pop_back();
    int p, t, i;
    ASSERT_EQ(std::sscanf(line.c_str(), "p%d t%d line %d", &p, &t, &i), 3) << line;
    std::ostringstream s;
    s << "p" << p << " t" << t << " line " << i << " " << std::string(40 + (i % 50), 'x');
    ASSERT_EQ(line, s.str());
    seen.insert(line);
    ++count;
  }
  // The count rules out lost lines, and the set of equal size rules out a line written twice in
  // place of another.
  EXPECT_EQ(count, kProcs * kThreads * kLines);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
}

}  // namespace
