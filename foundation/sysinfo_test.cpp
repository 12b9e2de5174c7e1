/*
 * Checks the system layer against the running machine. Where a value varies, the expected one is
 * read independently from the C library or the steady clock; where it does not, it comes from a
 * fixed table. Tests about folders redirect the environment through a guard that puts it back at
 * the end of the test, and the file tests work in scratch folders of their own under /tmp. Output
 * variables mostly start at values no success would give, so a call that forgets to write them is
 * noticed.
 */
#include "foundation/sysinfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "foundation/cp1251.h"
#include "testing/foundation/oddtmp.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name saves its value; a later one in the same test would otherwise
    // save the test's own value as the old one.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The value is copied because setenv may invalidate what getenv returned. nullopt means the
      // variable was not set, which differs from set but empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Runs also when a failed ASSERT leaves the test early, so the next test finds the old
  // environment.
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SysInfo, VersionKindTable) {
  // The last five rows are gaps that must give 0: 5.3 and 6.5 lie just past the known minors,
  // while 10 takes any minor, as 10.5 shows.
  struct { int major; unsigned minor; int kind; } cases[] = {
      {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {6, 0, 4}, {6, 1, 5}, {6, 2, 6}, {6, 3, 7}, {6, 4, 8},
      {10, 0, 8}, {10, 5, 8}, {4, 0, 0}, {5, 3, 0}, {6, 5, 0}, {11, 0, 0}, {0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionKind(c.major, c.minor), c.kind) << c.major << "." << c.minor;
  OSVERS v;
  ASSERT_TRUE(GetOSVers(v));
  EXPECT_GE(v.major, 3);  // the kernel's release
  EXPECT_EQ(v.versionKind, VersionKind(v.major, v.minor));
  EXPECT_LE(v.servicePack.size(), 128u);
  EXPECT_EQ(OsVers().major, v.major);
  EXPECT_EQ(OsVers().minor, v.minor);
}

TEST(SysInfo, MachineAndUser) {
  EXPECT_GE(CPUCount(), 1);
  int err = -1;
  ShortStr name;
  ASSERT_TRUE(GetCompName(err, name));
  EXPECT_EQ(err, 0);
  // The buffer is zeroed and gethostname gets one byte less, since a name cut to fit need not be
  // terminated.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(name, std::string_view(host).substr(0, 15));
  EXPECT_EQ(VerBuild(), "1");
  EXPECT_EQ(KbdLang(), "  ");
  EXPECT_FALSE(CapsLockOn());
  // Lambdas without captures convert to the plain function pointers the provider takes.
  SetKbdProvider([] { return ShortStr("RU"); }, [] { return true; });
  EXPECT_EQ(KbdLang(), "RU");
  EXPECT_TRUE(CapsLockOn());
  // The provider is process-wide, so it is taken out again; left in, it would answer in tests that
  // run later.
  SetKbdProvider(nullptr, nullptr);
  EXPECT_EQ(KbdLang(), "  ");
}

// The call runs in a child process, so that its exit does not end the test program.
TEST(SysInfo, ExitProcessEndsAtOnceWithItsCode) {
  EXPECT_EXIT(KExitProcess(7), ::testing::ExitedWithCode(7), "");
}

TEST(SysInfo, LibrariesByName) {
  HLIB lib = KLoadLib("libm.so.6");
  ASSERT_NE(lib, nullptr);
  // The type must match the C function exactly, as nothing checks the cast. The pointer is good
  // only until the library is freed below.
  auto cosine = reinterpret_cast<double (*)(double)>(KGetProc(lib, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(KGetProc(lib, "no_such_entry"), nullptr);
  EXPECT_TRUE(KFreeLib(lib));
  EXPECT_EQ(KLoadLib("libno_such_library.so"), nullptr);
  EXPECT_FALSE(KFreeLib(nullptr));
  EXPECT_EQ(KGetProc(nullptr, "cos"), nullptr);
}

TEST(SysInfo, SpecialFoldersFollowTheXdgVariables) {
  EnvGuard env;
  env.Set("HOME", "/home/u");
  env.Set("XDG_DOCUMENTS_DIR", nullptr);
  // A relative path does not count, so kind 1 must fall back to the folder under HOME.
  env.Set("XDG_CONFIG_HOME", "relative/ignored");
  env.Set("XDG_DATA_HOME", nullptr);
  env.Set("BRENMOOR_COMMON", nullptr);
  // Indexed by kind. Entry 3 equals entry 2 because BRENMOOR_COMMON is unset here.
  const char* want[] = {"/home/u/Documents/", "/home/u/.config/", "/home/u/.local/share/", "/home/u/.local/share/",
                        "/", "/usr/lib/", "/opt/", "/usr/local/lib/", "/usr/local/share/", "/usr/sbin/",
                        "/home/u/.local/bin/"};
  for (int kind = 0; kind <= 10; ++kind) {
    std::string path;
    int err = -5;
    ASSERT_TRUE(GetSpecDir(kind, path, err)) << kind;
    EXPECT_EQ(path, want[kind]) << kind;
    EXPECT_EQ(err, 0);
  }
  for (int kind : {-1, 11}) {
    // Starts non-empty to show that a refused kind clears the path.
    std::string path = "x";
    int err = 0;
    EXPECT_FALSE(GetSpecDir(kind, path, err));
    EXPECT_EQ(path, "");
    EXPECT_EQ(err, -1);
  }
  env.Set("XDG_DATA_HOME", "/x/Данные");
  // A value that already ends with a slash must not get a second one.
  env.Set("XDG_DOCUMENTS_DIR", "/docs/");
  std::string path;
  ASSERT_TRUE(GetLocAppDir(path));
  EXPECT_EQ(path, "/x/" + std::string("Данные"_w) + "/");  // 1251 inside the system
  ASSERT_TRUE(GetComAppDir(path));
  EXPECT_EQ(path, "/x/" + std::string("Данные"_w) + "/");
  env.Set("BRENMOOR_COMMON", "/srv/common");
  ASSERT_TRUE(GetComAppDir(path));
  EXPECT_EQ(path, "/srv/common/");
  int err;
  ASSERT_TRUE(GetSpecDir(0, path, err));
  EXPECT_EQ(path, "/docs/");
}

TEST(SysInfo, TemporaryFolderAndFiles) {
  EnvGuard env;
  // An array and not a pointer to a literal, since mkdtemp writes the final name over the X's.
  char dir[] = "/tmp/brenmoor-sysinfo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  env.Set("TMPDIR", dir);
  std::string path;
  int err = -5;
  ASSERT_TRUE(GetTmpDir(path, err));
  EXPECT_EQ(path, std::string(dir) + "/");
  std::string a, b;
  ASSERT_TRUE(GetTmpFile(a, err));
  ASSERT_TRUE(GetTmpFile(b, err));
  EXPECT_EQ(err, 0);
  EXPECT_NE(a, b);
  for (const std::string& f : {a, b}) {
    // rfind from position 0 finds the text only at the very start, so this is a prefix check.
    EXPECT_EQ(f.rfind(path, 0), 0u) << f;
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Both files must go first: rmdir removes only an empty folder.
    unlink(f.c_str());
  }
  rmdir(dir);
  env.Set("TMPDIR", "/nonexistent-brenmoor/dir");
  EXPECT_FALSE(GetTmpFile(a, err));
  EXPECT_EQ(a, "");
  EXPECT_EQ(err, 3);  // a folder on the path is missing
  env.Set("TMPDIR", nullptr);
  ASSERT_TRUE(GetTmpDir(path, err));
  EXPECT_EQ(path, "/tmp/");
}

// A work file is the program's alone whatever the temporary folder is: in a
// folder named outside code page 1251, or where another user took the name
// brenmoor-UID first, it is made (mode 0600), written and read back, and no
// name of it is left in any folder, nor anything made in one that was in the way.
TEST(SysInfo, PrivateTemporaryFilesInAnyTemporaryFolder) {
  EnvGuard env;
  char root[] = "/tmp/brenmoor-private-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::vector<OddTmp> folders = MakeOddTmpFolders(root);
  // Taken after the odd folders are built, so any name a work file leaves behind shows as a
  // difference.
  const std::string before = Listing(root);
  for (const OddTmp& t : folders) {
    SCOPED_TRACE(t.what);
    env.Set("TMPDIR", t.dir.c_str());
    FHANDLE h = kBadHandle, again = kBadHandle;
    std::uint32_t err = 99;
    ASSERT_TRUE(OpenPrivateTmpFile("btp", h, err));
    EXPECT_EQ(err, 0u);
    std::uint32_t n = 0;
    ASSERT_TRUE(FWrite(h, "rows", 4, n));
    EXPECT_EQ(Listing(root), before);  // already nameless
    char target[4096] = {};
    // readlink adds no terminating zero; the zeroed buffer with one byte held back supplies it.
    ASSERT_GT(readlink(FHandleName(h).c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind(t.dir.string() + "/brenmoor-", 0), 0u) << target;
    // Linux appends " (deleted)" to the link target of an open file whose name is gone, so this
    // shows both the extension it was made with and that it is unnamed.
    EXPECT_TRUE(std::string(target).ends_with(".btp (deleted)")) << target;
    struct stat st {};
    ASSERT_EQ(fstat(static_cast<int>(h), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The second handle has its own position and reads from the start, while h stands after the
    // four bytes written.
    ASSERT_TRUE(FOpen(again, FHandleName(h), err));  // what a table opens for each exchange
    char got[4] = {};
    EXPECT_TRUE(FReadAll(again, got, 4, err));
    EXPECT_EQ(std::string(got, 4), "rows");
    FClose(again);
    FClose(h);
  }
  EXPECT_EQ(Listing(root), before);
  env.Set("TMPDIR", "/nonexistent-brenmoor/dir");
  FHANDLE h = kBadHandle;
  std::uint32_t err = 0;
  EXPECT_FALSE(OpenPrivateTmpFile("btp", h, err));
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(h, kBadHandle);
  std::filesystem::remove_all(root);
}

// Each span the counter measures lies between the spans of the standard steady
// clock read just inside and just outside it; ticks count at QPFreq per second.
TEST(SysInfo, CounterIsMonotonicAndMeasuresWhatTheSteadyClockSees) {
  // Must come before QPFreqCopy, which only reads the stored copy.
  InitQPFreq();
  EXPECT_EQ(QPFreqCopy(), QPFreq());
  std::int64_t last = QPCNow();
  for (int i = 0; i < 10000; ++i) {
    const std::int64_t now = QPCNow();
    // Equal readings are allowed, as two calls can fall within the same tick.
    ASSERT_GE(now, last);
    last = now;
  }
  using Steady = std::chrono::steady_clock;
  struct Span {
    std::int64_t measured, inside, outside;  // the counter's; the steady clock's, in nanoseconds
  };
  // The order of the readings makes the bounds hold. With t0 = 0, stamp at 40, t1 = 100, t2 =
  // 1000100, the counter's end at 1000150 and t3 = 1000200, inside is 1000000, measured 1000110
  // and outside 1000200.
  const auto measure = [](std::int64_t (*elapsed)(std::int64_t&)) {
    const auto ns = [](Steady::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
    const auto t0 = Steady::now();
    std::int64_t stamp = QPCNow();
    const auto t1 = Steady::now();
    while (Steady::now() - t1 < std::chrono::milliseconds(1)) {
    }  // a span long enough that a wrong scale shows
    const auto t2 = Steady::now();
    const std::int64_t got = elapsed(stamp);
    const auto t3 = Steady::now();
    // The elapsed functions both return the span and store it over the stamp.
    EXPECT_EQ(got, stamp);
    return Span{stamp, ns(t2 - t1), ns(t3 - t0)};
  };
  const Span ticks = measure(QPCElapsed);
  EXPECT_GE(TicksToNs(ticks.measured, QPFreq()), ticks.inside);
  EXPECT_LE(TicksToNs(ticks.measured, QPFreq()), ticks.outside);
  const Span nanos = measure(QPCElapsedNs);
  EXPECT_GE(nanos.measured, nanos.inside);
  EXPECT_LE(nanos.measured, nanos.outside);
}

TEST(SysInfo, TicksToNsIntegerAndFloatingPathsAgree) {
  const std::int64_t freq = 3579545;  // an odd frequency: neither path divides evenly
  EXPECT_EQ(TicksToNs(freq, freq), 1000000000);
  EXPECT_EQ(TicksToNs(2 * freq, freq), 2000000000);
  EXPECT_EQ(TicksToNs(0, freq), 0);
  EXPECT_EQ(TicksToNs(100, 0), 0);
  EXPECT_EQ(TicksToNs(100, -1), 0);
  // The first two values lie on either side of one second, where the method changes. The last is
  // about 279365 seconds: its ticks times 1e9 would be 1e21, too large for 64 bits.
  for (std::int64_t t : {freq - 1, freq + 1, 3 * freq + 12345, std::int64_t{1000000000000}}) {
    const auto exact = static_cast<long double>(t) * 1e9L / freq;
    // One nanosecond of slack allows for either way of rounding to a whole number.
    EXPECT_LE(std::fabs(static_cast<long double>(TicksToNs(t, freq)) - exact), 1.0L) << t;
  }
}

TEST(SysInfo, DurationTexts) {
  // Below a minute there are three decimals of the chosen unit; from a minute on, whole seconds
  // with later parts padded to two digits: 3907 s = 3600 + 5 * 60 + 7 gives "1h05m07s". A negative
  // span keeps its sign.
  struct { std::int64_t ns; std::string want; } cases[] = {
      {0, "0"},
      {999, "999" + std::string("нс"_w)},
      {1000, "1.000mks"},
      {1500000, "1.500ms"},
      {12345000, "12.345ms"},
      {5007000000, "5.007s"},
      {61000000000, "1m01s"},
      {307000000000, "5m07s"},
      {3661000000000, "1h01m01s"},
      {3907000000000, "1h05m07s"},
      {-1500, "-1.500mks"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NsToStr(c.ns), c.want) << c.ns;
    EXPECT_EQ(DurToStr(c.ns), c.want) << c.ns;
  }
}

}  // namespace
