// Saving a user's file: the new file keeps the mode the user gave the old one
// from its first byte, a new file is owner-only where asked, a link stays and
// its target is replaced, a failure at any step keeps the old file, and names
// up to the system's limit (counted in UTF-8 bytes, so Cyrillic letters count
// twice) can be replaced at all.
#include "foundation/replacefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <filesystem>

#include "foundation/cp1251.h"
#include "foundation/syserr.h"
#include "testing/foundation/asuser.h"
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
  for (unsigned mode : {0600u, 0640u, 0604u, 0755u, 0666u}) {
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
  for (const Case c : {Case{"old0600", true, 0600u, NewFile::kAsMade}, Case{"old0604", true, 0604u, NewFile::kAsMade},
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
      if (path.ends_with(".tmp") && op != FileOp::Open) seen.emplace_back(op, Mode(savetrial::SaveFile(path)));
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

// A copy told that nothing was at its target makes the target, and refuses
// one that is there, a link included, leaving it and no temporary file.
TEST_F(ReplaceFile, ACopyToANameNothingHoldsReplacesNothing) {
  namespace fs = std::filesystem;
  const FileStamp none;
  Spit(P("src"), "text");
  ASSERT_TRUE(FCopy(P("src"), P("new"), &none));
  EXPECT_EQ(Slurp(P("new")), "text");
  Spit(P("src"), "other");
  EXPECT_FALSE(FCopy(P("src"), P("new"), &none));
  EXPECT_EQ(SysLastError(), kErrFileChanged);
  EXPECT_EQ(Slurp(P("new")), "text");
  fs::create_symlink(P("new"), P("link"));
  EXPECT_FALSE(FCopy(P("src"), P("link"), &none));
  EXPECT_EQ(Slurp(P("new")), "text");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 4);  // src, new, link, run: no temporary left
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
    const std::string a = TempBeside(dest, 1), b = TempBeside(dest, kSaveSlots);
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
  const std::string tmp = TempBeside(dir_.string() + "/" + full, kSaveSlots);
  EXPECT_EQ(tmp.size() - dir_.string().size() - 1, std::size_t{NAME_MAX});
  EXPECT_EQ(tmp.substr(dir_.string().size() + 1, 200), full.substr(0, 200));
}

// A file the user may not write is not written, though the folder would let
// the save put another file in its place: the save says so (5), the file is as
// it was and no temporary file is left. Run as a user without root's rights.
TEST_F(ReplaceFile, AFileTheUserMayNotWriteIsRefused) {
  namespace fs = std::filesystem;
  const std::string home = UserDir(dir_ / "home");
  struct Case {
    const char* name;
    unsigned mode;
    bool users;       // owned by the test user (else by root, when the test runs as root)
    std::uint32_t err;  // 0: replaced
  };
  const Case cases[] = {{"r0444.ink", 0444, true, 5}, {"r0400.dbf", 0400, true, 5}, {"r0555.txt", 0555, true, 5},
                        {"w0600.ink", 0600, true, 0}, {"w0200.txt", 0200, true, 0},
                        {"root0644.dbf", 0644, false, 5}, {"root0666.dbf", 0666, false, 0}};
  for (const Case& c : cases) {
    const std::string f = home + "/" + c.name;
    Spit(f, "old");
    ASSERT_EQ(chmod(f.c_str(), c.mode), 0);
    if (c.users) { ASSERT_EQ(chown(f.c_str(), TestUser(), TestGroup()), 0); }
  }
  EXPECT_AS_USER([&] {
    umask(022);
    for (const Case& c : cases) {
      if (!c.users && getuid() != kTestUser) continue;  // no file of another user without root
      SCOPED_TRACE(c.name);
      const std::string f = home + "/" + c.name;
      std::uint32_t err = 0;
      EXPECT_EQ(ReplaceFileText(f, "new", err), c.err == 0);
      EXPECT_EQ(err, c.err);
      struct stat st {};
      ASSERT_EQ(stat(f.c_str(), &st), 0);
      // root's group is not the user's to give: the user's group gets the others' bits.
      EXPECT_EQ(st.st_mode & 07777, c.err || c.users ? c.mode : (c.mode & ~070u) | (c.mode & 07u) << 3);
      if (c.err) {
        EXPECT_EQ(Slurp(f), "old");
      } else if (c.mode & 0400) {
        EXPECT_EQ(Slurp(f), "new");
      }
    }
  });
  EXPECT_EQ(std::distance(fs::directory_iterator(home), {}), static_cast<long>(std::size(cases)))
      << "no temporary file is left";
}

// The save keeps the old file's owner and group: root saving a user's
// owner-only file leaves it the user's, so that the user's next run reads it.
TEST_F(ReplaceFile, ASaveByRootKeepsTheFilesOwnerAndGroup) {
  if (getuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const std::string f = P("user.ink");
  Spit(f, "old");
  ASSERT_EQ(chmod(f.c_str(), 0640), 0);
  ASSERT_EQ(chown(f.c_str(), kTestUser, kTestUser), 0);
  ASSERT_TRUE(Replace(f, "new"));
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kTestUser);
  EXPECT_EQ(st.st_gid, kTestUser);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Slurp(f), "new");
}

// Where the save may not give the new file the old file's group, the group's
// bits go: they would open the file to the user's own group instead.
TEST_F(ReplaceFile, GroupBitsGoWhereTheGroupCannotBeKept) {
  if (getuid() != 0) GTEST_SKIP() << "needs a file of a group the test user is not in";
  const std::string home = UserDir(dir_ / "home"), f = home + "/g.ink";
  Spit(f, "old");
  ASSERT_EQ(chown(f.c_str(), kTestUser, 0), 0);
  ASSERT_EQ(chmod(f.c_str(), 0640), 0);
  EXPECT_AS_USER([&] {
    umask(022);
    std::uint32_t err = 0;
    ASSERT_TRUE(ReplaceFileText(f, "new", err)) << err;
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, TestGroup());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Slurp(f), "new");
  });
}

// A file of another group, open to others, saved by a user outside that
// group: the saver's group takes the others' bits, so that a member of it who
// could read or write the file as one of the others still can, and can do no
// more than before.
TEST_F(ReplaceFile, WhereTheGroupCannotBeKeptTheNewGroupHasTheOthersBits) {
  if (getuid() != 0) GTEST_SKIP() << "needs a file of a group the savers are not in";
  constexpr uid_t kMate = 65533;  // another user of the saver's group
  const std::string home = UserDir(dir_ / "home"), f = home + "/shared.dbf";
  for (const mode_t mode : {0666u, 0646u, 0642u, 0606u, 0602u}) {  // the saver writes as one of the others
    SCOPED_TRACE(mode);
    Spit(f, "old");
    ASSERT_EQ(chown(f.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(f.c_str(), mode), 0);
    const auto mateMay = [&] {
      EXPECT_RUN_AS(AsUid(kMate, {TestGroup()}, [&] {
        EXPECT_EQ(access(f.c_str(), R_OK) == 0, (mode & 04) != 0);
        EXPECT_EQ(access(f.c_str(), W_OK) == 0, (mode & 02) != 0);
      }));
    };
    mateMay();
    EXPECT_AS_USER([&] {
      std::uint32_t err = 0;
      ASSERT_TRUE(ReplaceFileText(f, "new", err)) << err;
    });
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, TestGroup());
    EXPECT_EQ(st.st_mode & 07777, (mode & 0707) | (mode & 07) << 3);
    mateMay();
  }
}

// A folder an office shares through its group: two users of the group save
// one file in turn, each keeping it open to the other. Neither may give the
// file back to its former owner; the group stays, the folder's own (setgid)
// or one the saver is a member of, and with it the group's bits.
TEST_F(ReplaceFile, AMembersSaveInASharedFolderKeepsTheFileOpenToItsGroup) {
  if (getuid() != 0) GTEST_SKIP() << "needs two users of one group";
  constexpr uid_t kOwner = 65533, kMember = kTestUser;
  constexpr gid_t kOffice = 65530;
  struct Case {
    const char* folder;
    mode_t mode;  // the folder's
  } cases[] = {{"setgid", 02770}, {"plain", 0770}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto dir = dir_ / c.folder;
    std::filesystem::create_directories(dir);
    ASSERT_EQ(chown(dir.c_str(), 0, kOffice), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    const std::string f = (dir / "prices.dbf").string();
    Spit(f, "owner's");
    ASSERT_EQ(chown(f.c_str(), kOwner, kOffice), 0);
    ASSERT_EQ(chmod(f.c_str(), 0660), 0);
    for (const uid_t saver : {kMember, kOwner, kMember}) {
      SCOPED_TRACE(saver);
      const std::string text = "by " + std::to_string(saver);
      EXPECT_RUN_AS(AsUid(saver, {kOffice}, [&] {
        umask(077);  // the umask never decides who reads it
        std::uint32_t err = 0;
        ASSERT_TRUE(ReplaceFileText(f, text, err)) << err;
      }));
      struct stat st {};
      ASSERT_EQ(stat(f.c_str(), &st), 0);
      EXPECT_EQ(st.st_gid, kOffice);
      EXPECT_EQ(st.st_mode & 07777, 0660u);
      const uid_t other = saver == kOwner ? kMember : kOwner;
      EXPECT_RUN_AS(AsUid(other, {kOffice}, [&] { EXPECT_EQ(Slurp(f), text) << "the other member reads it"; }));
    }
  }
}

// Makes every later call of the given system calls in this process end as
// action says: fail with EPERM, or kill the process.
bool DenyCalls(const std::vector<long>& calls, std::uint32_t action = SECCOMP_RET_ERRNO | EPERM) {
  std::vector<sock_filter> f = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (std::size_t i = 0; i < calls.size(); ++i)
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(calls[i]),
                         static_cast<std::uint8_t>(calls.size() - i), 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, action));
  sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Makes every later change of a file's mode in this process fail, so that a
// file can only have the mode it was made with.
bool DenyModeChanges() { return DenyCalls({__NR_fchmod, __NR_fchmodat}); }

// The temporary file is made with its final mode at the open itself: a
// reader who opened it in the moment after would keep their descriptor
// however it was narrowed later. With every change of mode refused, a save
// whose file needs none (an owner-only file, under umask 0) still succeeds.
TEST_F(ReplaceFile, TheTemporaryFileIsMadeWithItsModeAtTheOpen) {
  Spit(P("old.ink"), "old");
  ASSERT_EQ(chmod(P("old.ink").c_str(), 0600), 0);
  EXPECT_EQ(InChild([&] {
              umask(0);
              if (!DenyModeChanges()) return 2;
              std::uint32_t err = 0;
              const bool replaced = ReplaceFileText(P("old.ink"), "new", err);
              const bool made = ReplaceFileText(P("new.ink"), "new", err, NewFile::kOwnerOnly);
              return replaced && made ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Slurp(P("old.ink")), "new");
  EXPECT_EQ(Mode(P("new.ink")), 0600u);
}

// A file at a temporary name never fails the save, nor is it followed or
// written: a link planted there and a file a writer holds (a save running in
// this process or another) are passed over for the next name no file holds,
// and stay; a file left there by a save killed long ago goes. Every name held,
// one by a link, the save takes a name no one can foresee; only while every
// name is held by a running save does a save fail (80), the file as it was.
// The same where the file system makes no unnamed file and the names are
// taken at the start.
TEST_F(ReplaceFile, AFileAtATemporaryNameIsPassedOverOrRemoved) {
  namespace fs = std::filesystem;
  const std::string dest = P("t.ink"), victim = P("victim");
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named from the start");
    const auto save = [&](const std::string& text) {
      bool refused = unnamed;
      SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
        if (refused || op != FileOp::Open || path != TempBeside(dest, 1)) return 0;
        return refused = true, SysErr(EOPNOTSUPP);  // the unnamed file's
      });
      std::uint32_t err = 0;
      const bool saved = ReplaceFileText(dest, text, err);
      SetFileFault(nullptr);
      return saved ? 0u : err;
    };
    Spit(dest, "old");
    Spit(victim, "victim");
    fs::create_symlink(victim, TempBeside(dest, 1));
    Spit(TempBeside(dest, 2), "left by a save killed long ago");
    std::vector<FHANDLE> held(kSaveSlots + 1, kBadHandle);
    const auto hold = [&](int slot) {
      std::uint32_t err = 0;
      Spit(TempBeside(dest, slot), "a running save's");
      ASSERT_TRUE(FOpen(held[slot], TempBeside(dest, slot), err));
    };
    hold(3);
    EXPECT_EQ(save("new"), 0u);
    EXPECT_EQ(Slurp(dest), "new");
    EXPECT_EQ(Slurp(victim), "victim");
    EXPECT_EQ(fs::read_symlink(TempBeside(dest, 1)), victim);
    EXPECT_FALSE(fs::exists(TempBeside(dest, 2)));
    EXPECT_EQ(Slurp(TempBeside(dest, 3)), "a running save's");
    for (int slot = 2; slot <= kSaveSlots; ++slot)
      if (slot != 3) hold(slot);
    EXPECT_EQ(save("newer"), 0u);
    EXPECT_EQ(Slurp(dest), "newer");
    EXPECT_EQ(fs::read_symlink(TempBeside(dest, 1)), victim);
    EXPECT_EQ(savetrial::Names(dir_).size(), 4u + kSaveSlots - 1) << "run, the file, the victim, the link, the held";
    fs::remove(TempBeside(dest, 1));
    hold(1);
    EXPECT_EQ(save("newest"), 80u);
    EXPECT_EQ(Slurp(dest), "newer");
    FClose(std::exchange(held[kSaveSlots], kBadHandle));  // its writer gone: a leftover now
    EXPECT_EQ(save("last"), 0u);
    EXPECT_EQ(Slurp(dest), "last");
    for (FHANDLE h : held)
      if (h != kBadHandle) FClose(h);
    EXPECT_EQ(savetrial::Names(dir_).size(), 3u + kSaveSlots - 1) << "run, the file, the victim, the held";
    for (int slot = 1; slot <= kSaveSlots; ++slot) fs::remove(TempBeside(dest, slot));
  }
}

// A save lists its folder once in a process at most, the first there, for
// what saves of the build before left: the leftovers of a killed save are
// looked for by name, so a save costs the same among 20,000 other files as
// alone (bench/save_bench.cpp). After the first save any listing kills the
// saving child, saves of the same file or another.
TEST_F(ReplaceFile, ASaveListsItsFolderOnceInAProcessAtMost) {
  Spit(P("t.dbf"), "old");
  EXPECT_EQ(InChild([&] {
              std::uint32_t err = 0;
              if (!ReplaceFileText(P("t.dbf"), "first", err)) return 3;
              std::vector<long> listings = {__NR_getdents64};
#ifdef __NR_getdents
              listings.push_back(__NR_getdents);
#endif
              if (!DenyCalls(listings, SECCOMP_RET_KILL_PROCESS)) return 2;
              return ReplaceFileText(P("t.dbf"), "new", err) && ReplaceFileText(P("u.dbf"), "new", err) ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Slurp(P("t.dbf")), "new");
}

// A user's own program with the set-user or set-group bit keeps it: the bits
// are set once the content is written, since a write by a user without the
// right to keep them clears them. A file that becomes another user's or
// another group's on the save does not pass them on.
TEST_F(ReplaceFile, ASetIdProgramOfTheUsersOwnKeepsItsBits) {
  const std::string home = UserDir(dir_ / "home");
  struct Case {
    const char* name;
    unsigned mode;
    bool users;     // the test user's file (else root's, when the test runs as root)
    unsigned after;
  };
  const Case cases[] = {{"u4755", 04755, true, 04755}, {"g2755", 02755, true, 02755}, {"ug6755", 06755, true, 06755},
                        {"root4777", 04777, false, 0777}, {"root2777", 02777, false, 0777}};
  for (const Case& c : cases) {
    const std::string f = home + "/" + c.name;
    Spit(f, "old");
    if (c.users) { ASSERT_EQ(chown(f.c_str(), TestUser(), TestGroup()), 0); }
    ASSERT_EQ(chmod(f.c_str(), c.mode), 0);
  }
  EXPECT_AS_USER([&] {
    for (const Case& c : cases) {
      if (!c.users && getuid() != kTestUser) continue;  // no file of another user without root
      SCOPED_TRACE(c.name);
      const std::string f = home + "/" + c.name;
      std::uint32_t err = 0;
      ASSERT_TRUE(ReplaceFileText(f, "new", err, NewFile::kProgram)) << err;
      EXPECT_EQ(Slurp(f), "new");
      EXPECT_EQ(Mode(f), c.after);
    }
  });
}

// The kernel's rule for links in a sticky folder that all may write in: a
// link there is followed only by its owner, or when the folder's owner made
// it. Another user could plant one at the name an export goes to and lead it
// to a file of the user's (or, for root, to any file of the system): such a
// link is refused with 5 and nothing behind it is touched, whatever the
// system's own setting. The user's own links, links the folder's owner made
// and links in other folders are followed as ever.
TEST_F(ReplaceFile, ALinkAnotherUserPlantedInAStickyFolderIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs links of other users, which only root can make";
  namespace fs = std::filesystem;
  constexpr uid_t kPlanter = 65533;
  const std::string home = UserDir(dir_ / "home");
  struct Case {
    const char* folder;
    mode_t mode;    // the folder's
    uid_t owner;    // the folder's
    uid_t planter;  // who made the link
    uid_t saver;
    bool refused;
  };
  const Case cases[] = {
      {"planted", 01777, 0, kPlanter, kTestUser, true},
      {"planted for root", 01777, 0, kPlanter, 0, true},
      {"planted in another's", 01777, kPlanter, 0, kTestUser, true},
      {"the user's own", 01777, 0, kTestUser, kTestUser, false},
      {"the folder owner's", 01777, kPlanter, kPlanter, kTestUser, false},
      {"not sticky", 0777, 0, kPlanter, kTestUser, false},
      {"not open to all", 01775, 0, kPlanter, kTestUser, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = dir_ / c.folder, link = folder / "export.xlsx";
    const std::string precious = home + "/precious.txt";
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    Spit(precious, "precious");
    ASSERT_EQ(chown(precious.c_str(), kTestUser, kTestUser), 0);
    ASSERT_EQ(chmod(precious.c_str(), 0644), 0);
    fs::create_symlink(precious, link);
    ASSERT_EQ(lchown(link.c_str(), c.planter, c.planter), 0);
    const auto save = [&] {
      std::uint32_t err = 0;
      EXPECT_EQ(ReplaceFileText(link.string(), "export", err), !c.refused);
      EXPECT_EQ(err, c.refused ? kErrAccessDenied : 0u);
    };
    if (c.saver == 0) save();
    else EXPECT_RUN_AS(AsUid(c.saver, {}, save));
    EXPECT_EQ(Slurp(precious), c.refused ? "precious" : "export");
    EXPECT_EQ(fs::read_symlink(link), precious);
    EXPECT_EQ(savetrial::Names(folder), std::set<std::string>{"export.xlsx"});
    EXPECT_EQ(savetrial::Names(home), std::set<std::string>{"precious.txt"});
  }
}

// What a command prints on its standard output and errors.
std::string Output(const std::string& command) {
  std::string out;
  FILE* f = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  for (std::size_t n; f && (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  if (f) pclose(f);
  return out;
}

// A file's access list and every extended attribute, as getfacl and getfattr
// print them.
std::string AttrsOf(const std::string& f) {
  return Output("getfacl -n --absolute-names '" + f + "'; getfattr -d -m - --absolute-names '" + f + "'");
}

// Why the file system of folder cannot hold what the test needs; empty when it can.
std::string NoAttrsIn(const std::filesystem::path& folder) {
  if (system("command -v getfacl >/dev/null && command -v getfattr >/dev/null") != 0)
    return "getfacl and getfattr are missing (scripts/setup.sh installs acl and attr)";
  const std::string probe = (folder / "probe").string();
  std::ofstream(probe) << "";
  const bool user = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  const bool acl = Output("setfacl -m u:daemon:r-- '" + probe + "' && echo ok") == "ok\n";
  std::filesystem::remove(probe);
  if (!user) return "the file system of " + folder.string() + " holds no user attributes (tmpfs before Linux 6.6)";
  if (!acl) return "the file system of " + folder.string() + " holds no access lists";
  return "";
}

// Saves in folder keep the old file's extended attributes and access list,
// no more and no fewer, whatever the folder's default list would give a new
// file; a new file takes what the folder gives. Saved by the file's owner, a
// user without root's rights.
void AttributesAndListsAreKept(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* folderList;  // the folder's default access list naming user 1, or none
    const char* file;        // commands on the file ('F'), after it took the folder's list
  };
  const Case cases[] = {
      {"an attribute and a list", "", "setfattr -n user.comment -v 'kept whole' F && setfacl -m u:1:rw- F"},
      {"the list taken off, the folder gives one", "u:1:r--", "setfacl -b F"},
      {"its own list, the folder gives another", "u:1:r--", "setfacl -b F && setfacl -m u:2:rw-,g:4:r-- F"},
      {"attributes only, the folder gives a list", "u:1:rw-",
       "setfacl -b F && setfattr -n user.a -v 1 F && setfattr -n user.b -v 0x00ff F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = UserDir(folder / "case");
    if (*c.folderList) {
      ASSERT_EQ(Output(std::string("setfacl -d -m ") + c.folderList + " '" + dir.string() + "'"), "");
    }
    const std::string f = (dir / "export.dbf").string();
    std::ofstream(f) << "old";
    ASSERT_EQ(chown(f.c_str(), TestUser(), TestGroup()), 0);
    ASSERT_EQ(chmod(f.c_str(), 0640), 0);
    std::string setup = c.file;
    for (std::size_t at; (at = setup.find('F')) != std::string::npos;) setup.replace(at, 1, "'" + f + "'");
    ASSERT_EQ(Output(setup), "");
    const std::string before = AttrsOf(f);
    EXPECT_AS_USER([&] {
      umask(022);
      std::uint32_t err = 0;
      ASSERT_TRUE(ReplaceFileText(f, "new", err)) << err;
      if (*c.folderList) { ASSERT_TRUE(ReplaceFileText((dir / "new.dbf").string(), "new", err)) << err; }
    });
    EXPECT_EQ(savetrial::Bytes(f), "new");
    EXPECT_EQ(AttrsOf(f), before);
    if (*c.folderList) {
      EXPECT_NE(AttrsOf((dir / "new.dbf").string()).find("\nuser:1:"), std::string::npos)
          << "a new file takes the folder's list";
    }
    EXPECT_EQ(savetrial::Names(dir).size(), *c.folderList ? 2u : 1u) << "no temporary file is left";
    fs::remove_all(dir);
  }
}

// A file of mode 0640 with an attribute and a list naming another user came
// back from a save with neither, and mode 0660: the group could write it.
TEST_F(ReplaceFile, ASaveKeepsTheFilesAttributesAndAccessList) {
  const std::string why = NoAttrsIn(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  AttributesAndListsAreKept(dir_);
}

// The same in a file system kept in memory (tmpfs), which holds user
// attributes only since Linux 6.6.
TEST_F(ReplaceFile, ASaveKeepsTheFilesAttributesAndAccessListInMemory) {
  const std::filesystem::path shm = "/dev/shm/brenmoor-test-" + std::to_string(getpid());
  std::error_code ec;
  std::filesystem::remove_all(shm, ec);
  if (!std::filesystem::create_directories(shm, ec)) GTEST_SKIP() << "no /dev/shm to try";
  const std::string why = NoAttrsIn(shm);
  if (why.empty()) AttributesAndListsAreKept(shm);
  std::filesystem::remove_all(shm);
  if (!why.empty()) GTEST_SKIP() << why;
}

// Where the group cannot be kept, the owning group's entry of the list takes
// the others' permissions, as the group's bits do without a list; the named
// user keeps what the list gave, and the list's limit stays.
TEST_F(ReplaceFile, WhereTheGroupCannotBeKeptTheListsGroupEntryHasTheOthersPermissions) {
  if (getuid() != 0) GTEST_SKIP() << "needs a file of a group the test user is not in";
  const std::string why = NoAttrsIn(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string home = UserDir(dir_ / "home"), f = home + "/g.ink";
  Spit(f, "old");
  ASSERT_EQ(chown(f.c_str(), kTestUser, 0), 0);
  ASSERT_EQ(chmod(f.c_str(), 0664), 0);
  ASSERT_EQ(Output("setfacl -m u:1:rw- '" + f + "'"), "");
  EXPECT_AS_USER([&] {
    std::uint32_t err = 0;
    ASSERT_TRUE(ReplaceFileText(f, "new", err)) << err;
  });
  EXPECT_EQ(Output("getfacl -n --omit-header --absolute-names '" + f + "'"),
            "user::rw-\nuser:1:rw-\ngroup::r--\nmask::rw-\nother::r--\n\n");
  EXPECT_EQ(Slurp(f), "new");
}


// Where the file system holds no attributes, or not one of them (ENOTSUP,
// made here by refusing the calls), the save goes on without them, as
// before; any other failure to carry one fails the save and keeps the file.
TEST_F(ReplaceFile, AttributesAFileSystemCannotHoldAreLeftOutAndOthersFailTheSave) {
  const std::string why = NoAttrsIn(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string f = P("t.dbf");
  struct Case {
    const char* name;
    std::vector<long> calls;  // refused
    int err;
    std::uint32_t code;  // the save's, 0: saved
  };
  const Case cases[] = {
      {"no listing", {__NR_llistxattr, __NR_flistxattr}, EOPNOTSUPP, 0},
      {"no setting", {__NR_fsetxattr, __NR_fremovexattr}, EOPNOTSUPP, 0},
      {"setting refused", {__NR_fsetxattr}, EPERM, kErrAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(f, "old");
    ASSERT_EQ(setxattr(f.c_str(), "user.comment", "kept", 4, 0), 0);
    EXPECT_EQ(InChild([&] {
                if (!DenyCalls(c.calls, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(c.err))) return 2;
                std::uint32_t err = 0;
                ReplaceFileText(f, "new", err);
                return err == c.code ? 0 : 1;
              }),
              0);
    EXPECT_EQ(Slurp(f), c.code ? "old" : "new");
    EXPECT_EQ(getxattr(f.c_str(), "user.comment", nullptr, 0), c.code ? 4 : -1);
    EXPECT_EQ(savetrial::Names(dir_).size(), 2u) << "no temporary file is left";
  }
}

// A copy to a new name is open to the users its source is open to: it carries
// the source's access list, not only its bits (the owning group, shut out of
// the source by the list, read the copy before); a source without a list
// gives its bits alone.
TEST_F(ReplaceFile, ACopyToANewNameCarriesTheSourcesAccessList) {
  const std::string why = NoAttrsIn(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  const auto list = [](const std::string& f) {
    return Output("getfacl -n --omit-header --absolute-names '" + f + "'");
  };
  struct Case {
    const char* name;
    const char* source;  // the source's list, or none
  };
  for (const Case c : {Case{"a list", "u:1:r--,g::---"}, Case{"a list with a group", "g:4:rw-,o::---"},
                       Case{"no list", ""}}) {
    SCOPED_TRACE(c.name);
    Spit(P("src"), "text");
    ASSERT_EQ(chmod(P("src").c_str(), 0640), 0);
    if (*c.source) { ASSERT_EQ(Output("setfacl -m " + std::string(c.source) + " '" + P("src") + "'"), ""); }
    ASSERT_TRUE(FCopy(P("src"), P("copy")));
    EXPECT_EQ(Slurp(P("copy")), "text");
    EXPECT_EQ(list(P("copy")), list(P("src")));
    EXPECT_EQ(Mode(P("copy")), Mode(P("src")));
    std::filesystem::remove(P("src"));
    std::filesystem::remove(P("copy"));
  }
}

// A save given what the caller saw of the file refuses when the file is no
// longer that file (kErrFileChanged), and keeps what is there now.
TEST_F(ReplaceFile, ASaveRefusesWhenTheFileChangedSinceItWasRead) {
  namespace fs = std::filesystem;
  const std::string dest = P("t.dbf");
  struct Case {
    const char* name;
    bool there;                                   // the file exists when it is read
    std::function<void()> meanwhile;              // what another program does after the read
  };
  const auto sameTime = [&](const std::string& f, const FileStamp& as) {
    const timespec t[2] = {{0, UTIME_OMIT}, {as.mtimeNs / 1000000000, as.mtimeNs % 1000000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), t, 0), 0);
  };
  FileStamp seen;
  const Case cases[] = {
      {"nothing", true, [] {}},
      {"still no file", false, [] {}},
      {"made where none was", false, [&] { Spit(dest, "theirs"); }},
      {"appended", true, [&] { std::ofstream(dest, std::ios::app) << "+"; }},
      {"same size, another time", true,
       [&] {
         Spit(dest, "OLD");
         const timespec t[2] = {{0, UTIME_OMIT}, {seen.mtimeNs / 1000000000 + 1, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, dest.c_str(), t, 0), 0);
       }},
      {"another file, same size and time", true,
       [&] {
         Spit(P("other"), "OLD");
         sameTime(P("other"), seen);
         fs::rename(P("other"), dest);
       }},
      {"gone", true, [&] { fs::remove(dest); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.there) Spit(dest, "old");
    else fs::remove(dest);
    std::uint32_t err = 0;
    ASSERT_TRUE(PathStamp(dest, seen, err));
    c.meanwhile();
    FileStamp before;
    ASSERT_TRUE(PathStamp(dest, before, err));
    const std::string now = before.there ? Slurp(dest) : "";
    const bool same = before == seen;
    FileStamp given = seen;
    EXPECT_EQ(ReplaceFileText(dest, "new", err, NewFile::kAsMade, &given), same);
    if (same) {
      EXPECT_EQ(Slurp(dest), "new");
      FileStamp after;
      ASSERT_TRUE(PathStamp(dest, after, err));
      EXPECT_EQ(given, after) << "the stamp of the new file, for the next save";
    } else {
      EXPECT_EQ(err, kErrFileChanged);
      EXPECT_EQ(fs::exists(dest), before.there);
      if (before.there) { EXPECT_EQ(Slurp(dest), now); }
      EXPECT_EQ(given, seen);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), before.there || same ? 2 : 1);
  }
}

// The check comes last, just before the rename: a change made while the new
// file is being written is not dropped either.
TEST_F(ReplaceFile, AChangeWhileTheNewFileIsWrittenIsNotDropped) {
  const std::string dest = P("t.dbf");
  Spit(dest, "old");
  FileStamp seen;
  std::uint32_t err = 0;
  ASSERT_TRUE(PathStamp(dest, seen, err));
  SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
    if (op == FileOp::Flush && path.ends_with(".tmp")) std::ofstream(dest, std::ios::app) << "+theirs";
    return 0;
  });
  EXPECT_FALSE(ReplaceFileText(dest, "new", err, NewFile::kAsMade, &seen));
  SetFileFault(nullptr);
  EXPECT_EQ(err, kErrFileChanged);
  EXPECT_EQ(Slurp(dest), "old+theirs");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

}  // namespace

namespace {

// How far a save killed at one step of the file layer had come.
struct Killed {
  bool reached = false;  // the save got to the step at all
  bool named = false;    // its file had been given its temporary name before the step
};

// Runs ReplaceFileText(dest, text) in a child that stops at its step-th
// operation of the file layer and is killed there (SIGKILL: no handler, no
// exit routine runs). unnamed false: the file system makes no unnamed file.
Killed SaveKilledAt(const std::string& dest, const std::string& text, int step, bool unnamed) {
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]), close(go[1]);
    int n = 0;
    bool refused = unnamed, named = false;
    SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
      if (!refused && op == FileOp::Open && path.ends_with(".tmp")) return refused = true, SysErr(EOPNOTSUPP);
      if (++n != step) return named = named || (op == FileOp::Rename && path.ends_with(".tmp")), 0;
      char at = named ? 'N' : 's';
      if (write(ready[1], &at, 1) == 1) (void)!read(go[0], &at, 1);  // never answered: killed here
      return 0;
    });
    std::uint32_t err = 0;
    _exit(ReplaceFileText(dest, text, err) ? 0 : 1);
  }
  close(ready[1]), close(go[0]);
  char at = 0;
  Killed k;
  k.reached = read(ready[0], &at, 1) == 1;
  k.named = at == 'N';
  if (k.reached) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]), close(go[1]);
  return k;
}

}  // namespace

// A save killed at any step (as a kill or a power cut ends it) leaves the
// folder as it was: the new file has no name there until it is complete. Only
// when it is killed between the naming and the rename (its close) does the
// complete new file stand under its temporary name, which the next save removes, its
// process gone. Where the file system makes no unnamed file the file has its
// temporary name from the start, and the next save removes that too.
TEST_F(ReplaceFile, ASaveKilledAtAnyStepLeavesTheFolderAsItWas) {
  const std::string dest = P("t.dbf"), big(3 << 20, 'n');
  const std::set<std::string> asItWas = {"run", "t.dbf"};
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named from the start");
    int steps = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE(step);
      Spit(dest, "old");
      const Killed k = SaveKilledAt(dest, big, step, unnamed);
      if (!k.reached) {
        EXPECT_EQ(Slurp(dest), big) << "the save ran to its end";
        break;
      }
      ++steps;
      EXPECT_EQ(Slurp(dest), "old");
      std::set<std::string> names = savetrial::Names(dir_);
      if (unnamed && !k.named) { EXPECT_EQ(names, asItWas); }
      std::uint32_t err = 0;
      ASSERT_TRUE(ReplaceFileText(dest, "next", err));
      EXPECT_EQ(savetrial::Names(dir_), asItWas) << "the next save leaves nothing beside the file";
      EXPECT_EQ(Slurp(dest), "next");
    }
    EXPECT_GE(steps, 6);  // the make, three writes, the flush and the naming or the close at least
  }
}

// The next save removes only what a save of the same file left, once no
// writer holds it open (a save running in this process or another, on this
// machine or on another that shares the folder): a held file, a link, a
// folder, the names of another file's saves and names that only look alike
// stay.
TEST_F(ReplaceFile, OnlyTheLeftoversOfEndedSavesOfTheSameFileGo) {
  namespace fs = std::filesystem;
  const std::string dest = P("t.dbf"), longDest = P(std::string(NAME_MAX, 'n'));
  const std::string leftovers[] = {TempBeside(dest, 1), TempBeside(dest, 4), TempBeside(dest, kSaveSlots),
                                   TempBeside(longDest, 1)};
  const std::string kept[] = {TempBeside(dest, 2), TempBeside(dest, 3), TempBeside(dest, 5),
                              TempBeside(dest, kSaveSlots + 1), TempBeside(P("u.dbf"), 1), P("t.dbf.~1.tmp.tmp"),
                              TempBeside(P("t.dbf.x"), 1), P("t.dbf.~01.tmp"), P("t.dbf~1.tmp")};
  for (const std::string& f : leftovers) Spit(f, "left");
  for (const std::string& f : kept) Spit(f, "kept");
  FHANDLE held;
  std::uint32_t err = 0;
  ASSERT_TRUE(FOpen(held, TempBeside(dest, 2), err));
  fs::remove(TempBeside(dest, 3));
  fs::create_symlink(P("u.dbf"), TempBeside(dest, 3));
  fs::remove(TempBeside(dest, 5));
  fs::create_directory(TempBeside(dest, 5));
  Spit(dest, "old");
  Spit(longDest, "old");
  ASSERT_TRUE(ReplaceFileText(dest, "new", err));
  ASSERT_TRUE(ReplaceFileText(longDest, "new", err));
  FClose(held);
  for (const std::string& f : leftovers) EXPECT_FALSE(fs::exists(fs::symlink_status(f))) << f;
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(f))) << f;
  EXPECT_EQ(Slurp(dest), "new");
}

// A save of the same file that runs while another is between the naming of
// its file and the rename leaves that file be: a save holds its file open to
// the rename, so the other sees a writer at the name and takes the next one.
TEST_F(ReplaceFile, ASaveMeanwhileLeavesARunningSavesFileBe) {
  const std::string dest = P("t.dbf");
  Spit(dest, "old");
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t other = fork();  // before the seam is set: the other save runs without it
  if (other == 0) {
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(2);
    std::uint32_t err = 0;
    c = ReplaceFileText(dest, "other's", err) ? 'y' : 'n';
    _exit(write(done[1], &c, 1) == 1 ? 0 : 3);
  }
  close(go[0]), close(done[1]);
  char answer = 0;
  SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
    if (op == FileOp::Rename && path == dest && answer == 0) {  // named, closed, not yet renamed
      if (write(go[1], "g", 1) != 1 || read(done[0], &answer, 1) != 1) answer = '?';
    }
    return 0;
  });
  std::uint32_t err = 0;
  EXPECT_TRUE(ReplaceFileText(dest, "first", err)) << err;
  SetFileFault(nullptr);
  close(go[1]), close(done[0]);
  EXPECT_EQ(ExitCode(other), 0);
  EXPECT_EQ(answer, 'y') << "the other save went too";
  EXPECT_EQ(Slurp(dest), "first");
  EXPECT_EQ(savetrial::Names(dir_), (std::set<std::string>{"run", "t.dbf"}));
}
