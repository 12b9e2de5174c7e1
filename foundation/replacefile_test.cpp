// Saving a user's file: the new file keeps the mode the user gave the old one
// from its first byte, a new file is owner-only where asked, a link stays and
// its target is replaced, a failure at any step keeps the old file, and names
// up to the system's limit (counted in UTF-8 bytes, so Cyrillic letters count
// twice) can be replaced at all.
#include "foundation/replacefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include <filesystem>

#include "foundation/cp1251.h"
#include "foundation/syserr.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "testing/foundation/testdir.h"

namespace {

class ReplaceFile : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    oldMask_ = umask(022);
  }
  void TearDown() override {
    umask(oldMask_);
    ScratchTest::TearDown();
  }
  bool Replace(const std::string& dest, const std::string& text, NewFile fresh = NewFile::kAsMade) {
    std::uint32_t err = 0;
    return ReplaceFileText(dest, text, err, fresh);
  }
  static unsigned Mode(const std::string& os) {
    struct stat st {};
    return stat(os.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
  }
  mode_t oldMask_ = 0;
};

TEST_F(ReplaceFile, TheNewFileTakesTheOldFilesMode) {
  for (unsigned mode : {0600u, 0640u, 0604u, 0755u, 0400u, 0666u}) {
    SCOPED_TRACE(mode);
    const std::string dest = P("export.dbf");
    Spit(dest, "old");
    ASSERT_EQ(chmod(dest.c_str(), mode), 0);
    ASSERT_TRUE(Replace(dest, "new"));
    EXPECT_EQ(Slurp(dest), "new");
    EXPECT_EQ(Mode(dest), mode);
    std::filesystem::remove(dest);
  }
}

TEST_F(ReplaceFile, ANewFileIsAsMadeOwnerOnlyOrAProgram) {
  ASSERT_TRUE(Replace(P("public.xls"), "x"));
  EXPECT_EQ(Mode(P("public.xls")), 0644u);
  ASSERT_TRUE(Replace(P("settings.ink"), "x", NewFile::kOwnerOnly));
  EXPECT_EQ(Mode(P("settings.ink")), 0600u);
  ASSERT_TRUE(Replace(P("prog"), "x", NewFile::kProgram));
  EXPECT_EQ(Mode(P("prog")), 0755u);
  // A program that replaces one keeps its mode, executable by its owner.
  ASSERT_EQ(chmod(P("prog").c_str(), 0640), 0);
  ASSERT_TRUE(Replace(P("prog"), "y", NewFile::kProgram));
  EXPECT_EQ(Mode(P("prog")), 0740u);
}

// The temporary file is never open to more users than the file it replaces,
// from its first byte: the seam looks at it at every step of the save.
TEST_F(ReplaceFile, TheTemporaryFileHasItsModeFromItsFirstByte) {
  struct Case {
    const char* name;
    bool exists;
    unsigned mode;  // the old file's, or the one a new file gets
    NewFile fresh;
  };
  for (const Case c : {Case{"old0600", true, 0600u, NewFile::kAsMade}, Case{"old0400", true, 0400u, NewFile::kAsMade},
                       Case{"old0640", true, 0640u, NewFile::kAsMade}, Case{"old0666", true, 0666u, NewFile::kAsMade},
                       Case{"new.ink", false, 0600u, NewFile::kOwnerOnly}}) {
    SCOPED_TRACE(c.name);
    const std::string dest = P(c.name);
    if (c.exists) {
      Spit(dest, "old");
      ASSERT_EQ(chmod(dest.c_str(), c.mode), 0);
    }
    std::vector<std::pair<FileOp, unsigned>> seen;  // the temporary file's mode at each step on it
    SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
      if (path.ends_with(".tmp") && op != FileOp::Open) seen.emplace_back(op, Mode(path));
      return 0;
    });
    std::uint32_t err = 0;
    EXPECT_TRUE(ReplaceFileText(dest, "new", err, c.fresh));
    SetFileFault(nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().first, FileOp::Write);
    for (const auto& [op, mode] : seen) EXPECT_EQ(mode, c.mode) << "at step " << static_cast<int>(op);
    EXPECT_EQ(Mode(dest), c.mode);
    std::filesystem::remove(dest);
  }
}

// A save through a symbolic link replaces the file the link leads to (through
// a chain of links, relative or not, into another folder) and the link stays.
TEST_F(ReplaceFile, ASaveThroughALinkReplacesItsTargetAndTheLinkStays) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "real");
  Spit(P("real/settings.ink"), "old");
  ASSERT_EQ(chmod(P("real/settings.ink").c_str(), 0640), 0);
  fs::create_symlink("real/settings.ink", dir_ / "middle");           // relative to the link's folder
  fs::create_symlink(dir_ / "middle", dir_ / "settings.ink");          // absolute
  std::uint32_t err = 0;
  ASSERT_TRUE(ReplaceFileText(P("settings.ink"), "new", err, NewFile::kOwnerOnly)) << err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "settings.ink")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "middle")));
  EXPECT_EQ(Slurp(P("real/settings.ink")), "new");
  EXPECT_EQ(Mode(P("real/settings.ink")), 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), {}), 1) << "no temporary file is left";

  // A link to a file not made yet: the file is made where the link leads.
  fs::create_symlink("real/fresh.ink", dir_ / "fresh.ink");
  ASSERT_TRUE(ReplaceFileText(P("fresh.ink"), "made", err, NewFile::kOwnerOnly));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "fresh.ink")));
  EXPECT_EQ(Slurp(P("real/fresh.ink")), "made");
  EXPECT_EQ(Mode(P("real/fresh.ink")), 0600u);
}

// A link whose folder is away, a loop of links and a folder are not saved
// over: the save fails with the system's code and the link stays as it was.
TEST_F(ReplaceFile, ALinkThatLeadsNowhereIsRefusedAndKept) {
  namespace fs = std::filesystem;
  fs::create_symlink(dir_ / "away" / "settings.ink", dir_ / "settings.ink");
  fs::create_symlink(dir_ / "loop2", dir_ / "loop1");
  fs::create_symlink(dir_ / "loop1", dir_ / "loop2");
  fs::create_directories(dir_ / "folder");
  struct Case {
    const char* name;
    std::uint32_t err;
  };
  for (const Case c : {Case{"settings.ink", 3u}, Case{"loop1", 20000u + ELOOP}, Case{"folder", 5u}}) {
    SCOPED_TRACE(c.name);
    std::uint32_t err = 0;
    EXPECT_FALSE(ReplaceFileText(P(c.name), "new", err));
    EXPECT_EQ(err, c.err);
  }
  EXPECT_EQ(fs::read_symlink(dir_ / "settings.ink"), dir_ / "away" / "settings.ink");
  EXPECT_FALSE(fs::exists(dir_ / "away"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 5);  // run, the links, the folder
}

// The number of links followed in a row is the system's own: 40 lead to the
// file, 41 are a loop.
TEST_F(ReplaceFile, FortyLinksInARowAreFollowedAndNoMore) {
  namespace fs = std::filesystem;
  Spit(P("f"), "old");
  std::string at = "f";
  for (int i = 1; i <= 41; ++i) {
    const std::string name = "l" + std::to_string(i);
    fs::create_symlink(at, dir_ / name);
    at = name;
  }
  std::uint32_t err = 0;
  EXPECT_TRUE(ReplaceFileText(P("l40"), "new", err)) << err;
  EXPECT_EQ(Slurp(P("f")), "new");
  EXPECT_FALSE(ReplaceFileText(P("l41"), "newer", err));
  EXPECT_EQ(err, 20000u + ELOOP);
  EXPECT_EQ(Slurp(P("f")), "new");
}

// Whatever step of the save fails (the make, a write, the flush, the close,
// the rename), the file is the old one or the complete new one, the save says
// which, and the temporary file is gone.
TEST_F(ReplaceFile, AFailureAtAnyStepLeavesTheOldFileOrTheNewOne) {
  namespace fs = std::filesystem;
  Spit(P("t.txt"), "old");
  const std::string big(3 << 20, 'n');  // three writes
  const auto hits = SweepFileFaults(
      [&] {
        std::uint32_t err = 0;
        const bool ok = ReplaceFileText(P("t.txt"), big, err);
        EXPECT_EQ(ok, err == 0);
        if (!ok) { EXPECT_EQ(err, 112u); }
        return ok;
      },
      [&](const FileFaultHit* hit, bool ok) {
        EXPECT_EQ(ok, hit == nullptr);
        EXPECT_TRUE(Slurp(P("t.txt")) == (ok ? big : "old"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "no temporary file is left";
        Spit(P("t.txt"), "old");
      });
  EXPECT_EQ(FaultKinds(hits), (std::set<FileOp>{FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close,
                                                 FileOp::Rename}));
}

TEST_F(ReplaceFile, CopyReplacesTheTargetWholeWithTheSourcesMode) {
  namespace fs = std::filesystem;
  Spit(P("src"), std::string(200000, 'q'));
  ASSERT_EQ(chmod(P("src").c_str(), 0600), 0);
  ASSERT_TRUE(FCopy(P("src"), P("new")));
  EXPECT_EQ(Slurp(P("new")), std::string(200000, 'q'));
  EXPECT_EQ(Mode(P("new")), 0600u);
  Spit(P("dst"), "old");
  ASSERT_TRUE(FCopy(P("src"), P("dst")));
  EXPECT_EQ(Slurp(P("dst")), std::string(200000, 'q'));
  EXPECT_EQ(Mode(P("dst")), 0644u) << "a replaced file keeps its own mode";
  EXPECT_FALSE(FCopy(P("missing"), P("dst")));
  EXPECT_EQ(SysLastError(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 4);  // src, new, dst, run: no temporary left
  Spit(P("other"), "other");
  TrySaveThroughLink(P("dst"), [&] { return FCopy(P("other"), P("dst")); });
}

// Every name the system takes as a destination can be replaced: 255 bytes of
// Latin, Cyrillic (two bytes each) and euro signs (three bytes each).
TEST_F(ReplaceFile, TemporaryNamesFitWhereverTheNameFits) {
  const std::string cyr = "Я"_w, euro = "€"_w;
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string names[] = {
      std::string(251, 'a') + ".dbf", times(cyr, 120) + ".ink", times(cyr, 125) + "x.ink",
      times(euro, 84) + "abc", times(cyr, 3) + "." + times(cyr, 20), "a", ".ink"};
  for (const std::string& leaf : names) {
    const std::string utf8 = cp1251::Cp1251ToUtf8(leaf);
    SCOPED_TRACE(utf8);
    ASSERT_LE(utf8.size(), 255u);
    const std::string dest = dir_.string() + "/" + leaf;
    const std::string a = TempBeside(dest), b = TempBeside(dest);
    EXPECT_NE(a, b);
    for (const std::string& t : {a, b}) {
      EXPECT_EQ(t.rfind(dir_.string() + "/", 0), 0u);
      EXPECT_LE(cp1251::Cp1251ToUtf8(t.substr(dir_.string().size() + 1)).size(), 255u);
    }
    ASSERT_TRUE(Replace(dest, "one"));
    ASSERT_TRUE(Replace(dest, "two"));
    EXPECT_EQ(Slurp(std::filesystem::path(dir_) / utf8), "two");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // "run" and the file
    std::filesystem::remove(dir_ / utf8);
  }
  // The temporary name of a name at the system's limit is cut to the limit, not below it.
  const std::string full(NAME_MAX, 'n');
  const std::string tmp = TempBeside(dir_.string() + "/" + full);
  EXPECT_EQ(tmp.size() - dir_.string().size() - 1, std::size_t{NAME_MAX});
  EXPECT_EQ(tmp.substr(dir_.string().size() + 1, 200), full.substr(0, 200));
}

}  // namespace
