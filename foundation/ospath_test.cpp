/*
 * Checks how system paths become operating-system paths, where the log root lies and which private
 * folders are accepted. The path tests run in a fixture that pins BRENMOOR_ROOT, so their expected
 * results do not depend on the user's environment. The folder test works on the real file system
 * under the temporary directory, first creating a folder and then loosening its mode to reach both
 * outcomes.
 */
#include "foundation/ospath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/cp1251.h"

namespace {

class OsPathTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("BRENMOOR_ROOT", "/state/root", 1); }
  void TearDown() override { unsetenv("BRENMOOR_ROOT"); }
};

TEST_F(OsPathTest, MapsSeparatorsDriveRootAndNames) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\\b/c.txt", "a/b/c.txt"},
      {"/abs/x\\y", "/abs/x/y"},
      {"\\Vontel\\Zuv\\SYS\\errors.txt", "/state/root/Vontel/Zuv/SYS/errors.txt"},
      {"\\Vontel/Zuv\\..\\.\\SYS\\", "/state/root/Vontel/SYS/"},
      {"\\Папка\\файл.txt"_w, "/state/root/Папка/файл.txt"},
      {"C:\\dir\\Имя"_w, "C:/dir/Имя"},
  };
  for (const Case& c : cases) {
    std::string os;
    // Starts at a value other than 0, so the check below proves that OsPath writes err on success.
    std::uint32_t err = 99;
    EXPECT_TRUE(OsPath(c.in, os, err)) << c.in;
    EXPECT_EQ(os, c.out);
    EXPECT_EQ(err, 0u);
  }
}

TEST_F(OsPathTest, RefusesEscapesFromTheLogRootAndShares) {
  std::string os;
  std::uint32_t err = 0;
  EXPECT_FALSE(OsPath("\\..\\etc\\passwd", os, err));
  EXPECT_EQ(err, 161u);
  // The first ".." removes a, the second finds nothing left to remove.
  EXPECT_FALSE(OsPath("\\a\\..\\..\\b", os, err));
  EXPECT_EQ(err, 161u);
  EXPECT_FALSE(OsPath("\\\\server\\share\\f", os, err));
  EXPECT_EQ(err, 53u);
}

TEST_F(OsPathTest, LogRootFallsBackToXdgState) {
  unsetenv("BRENMOOR_ROOT");
  setenv("XDG_STATE_HOME", "/xdg", 1);
  EXPECT_EQ(LogRoot(), "/xdg/brenmoor");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(LogRoot(), std::string(getenv("HOME")) + "/.local/state/brenmoor");
}

TEST(PrivateDir, IsOwnerOnlyAndRefusesAnOpenFolder) {
  auto base = std::filesystem::temp_directory_path() / ("privdir-" + std::to_string(getpid()));
  std::filesystem::create_directories(base);
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  std::string dir;
  std::uint32_t err = 99;
  ASSERT_TRUE(PrivateDir("t", dir, err));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The folder exists by now, so the second call gets past mkdir and fails on the group and other
  // bits.
  chmod(dir.c_str(), 0777);
  EXPECT_FALSE(PrivateDir("t", dir, err));
  EXPECT_EQ(err, 5u);
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(base);
}

}  // namespace
