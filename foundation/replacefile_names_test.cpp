// Where a save may write: only over a regular file, never over a file
// another user laid in a sticky folder open to all, never under a temporary
// name that is the target's own or a user's file, whatever files others laid
// at its temporary names, and wherever the system takes the file's path.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/replacefile.h"
#include "foundation/syserr.h"
#include "testing/foundation/asuser.h"
#include "testing/foundation/savetrial.h"
#include "testing/foundation/testdir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65533;  // another user, who lays files where the saver saves

class SaveNames : public ScratchTest {
 protected:
  // A sticky folder open to all, as the temporary folder is, owned by owner.
  fs::path StickyFolder(const std::string& name, uid_t owner = 0, mode_t mode = 01777) {
    const fs::path dir = dir_ / name;
    fs::create_directories(dir);
    EXPECT_EQ(chown(dir.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(dir.c_str(), mode), 0);
    return dir;
  }
  // A file with text, given to owner with mode.
  static void Lay(const fs::path& f, const std::string& text, uid_t owner, mode_t mode) {
    Spit(f.string(), text);
    ASSERT_EQ(chown(f.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(f.c_str(), mode), 0);
  }
  static struct stat Lstat(const fs::path& f) {
    struct stat st {};
    EXPECT_EQ(lstat(f.c_str(), &st), 0) << f;
    return st;
  }
};

// A FIFO, a device or a socket at the target, directly or through the user's
// own link, is refused with its code and stays as it was: a save made a
// regular file of an export's FIFO before and answered success, and root's
// save through a link to a device node put a file of mode 0666 in its place.
TEST_F(SaveNames, OnlyARegularFileIsReplaced) {
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = P("socket");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  const bool device = mknod(P("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as root
  fs::create_symlink(P("pipe"), P("to-pipe.dbf"));
  if (device) fs::create_symlink(P("null"), P("to-null.ink"));
  const std::set<std::string> before = savetrial::Names(dir_);
  struct Case {
    const char* dest;
    const char* node;  // what it is or leads to
  };
  for (const Case c : {Case{"pipe", "pipe"}, Case{"to-pipe.dbf", "pipe"}, Case{"socket", "socket"},
                       Case{"null", "null"}, Case{"to-null.ink", "null"}}) {
    if (!device && std::string(c.node) == "null") continue;
    SCOPED_TRACE(c.dest);
    const struct stat was = Lstat(P(c.node));
    std::uint32_t err = 0;
    EXPECT_FALSE(ReplaceFileText(P(c.dest), "export", err));
    EXPECT_EQ(err, kErrNotAFile);
    const struct stat now = Lstat(P(c.node));
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(savetrial::Names(dir_), before) << "the links stay and no file is left";
  }
  close(sock);
}

// In a sticky folder open to all, a file that neither the saver nor the
// folder's owner made is refused before anything is made or written, as the
// kernel refuses to open it: root's export to a report.dbf another user made
// first went into that user's file, keeping its owner and mode, and a plain
// user's save wrote the whole file before its rename failed. The user's own
// file, the folder owner's (which root saves for its owner), a new name and
// a folder that is not sticky save.
TEST_F(SaveNames, AFileAnotherUserLaidInAStickyFolderIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs files of other users, which only root can make";
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    bool there;  // a report.dbf is there, of owner's
    uid_t owner;
    uid_t saver;
    bool refused;
  };
  const Case cases[] = {
      {"laid, root saves", 01777, 0, true, kOther, 0, true},
      {"laid, a user saves", 01777, 0, true, kOther, kTestUser, true},
      {"laid in another's folder", 01777, kOther, true, 0, kTestUser, true},
      {"the user's own", 01777, 0, true, kTestUser, kTestUser, false},
      {"the folder owner's", 01777, kOther, true, kOther, 0, false},
      {"a new name", 01777, 0, false, 0, kTestUser, false},
      {"not sticky", 0777, 0, true, kOther, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = StickyFolder(c.name, c.folderOwner, c.folderMode), f = folder / "report.dbf";
    if (c.there) Lay(f, "planted", c.owner, 0666);
    const auto save = [&] {
      int writes = 0;
      SetFileFault([&](FileOp op, const std::string&) -> std::uint32_t { return writes += op == FileOp::Write, 0; });
      std::uint32_t err = 0;
      EXPECT_EQ(ReplaceFileText(f.string(), "export", err), !c.refused);
      SetFileFault(nullptr);
      EXPECT_EQ(err, c.refused ? kErrAccessDenied : 0u);
      if (c.refused) { EXPECT_EQ(writes, 0) << "refused before anything is written"; }
    };
    if (c.saver == 0) save();
    else EXPECT_RUN_AS(AsUid(c.saver, {}, save));
    const struct stat st = Lstat(f);
    EXPECT_EQ(Slurp(f.string()), c.refused ? "planted" : "export");
    if (c.refused) {
      EXPECT_EQ(st.st_uid, c.owner);
      EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
    EXPECT_EQ(savetrial::Names(folder), std::set<std::string>{"report.dbf"});
  }
}

// A temporary name is never the target's own: a name at the system's limit
// that ends as a temporary name does was deleted by every save of it (the
// save answered 2 and left no file). Nor is it a file a user named like one:
// a.dbf.~1.tmp of the user's went at the next save of a.dbf.
TEST_F(SaveNames, ATemporaryNameIsNeverTheTargetsOwnNorAUsersFile) {
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    SCOPED_TRACE(slot);
    const std::string tail = TempBeside("x", slot).substr(1);
    const std::string leaf = std::string(NAME_MAX - tail.size(), 'a') + tail, dest = P(leaf);
    for (int s = 1; s <= kSaveSlots; ++s) EXPECT_NE(TempBeside(dest, s), dest) << s;
    Spit(dest, "old");
    std::uint32_t err = 0;
    EXPECT_TRUE(ReplaceFileText(dest, "new", err)) << err;
    EXPECT_EQ(Slurp(dest), "new");
    EXPECT_EQ(savetrial::Names(dir_), (std::set<std::string>{"run", leaf}));
    fs::remove(dest);
  }
  Spit(P("a.dbf"), "old");
  std::set<std::string> users = {"run", "a.dbf"};
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    const std::string name = "a.dbf.~" + std::to_string(slot) + ".tmp";
    Spit(P(name), "the user's");
    users.insert(name);
  }
  std::uint32_t err = 0;
  EXPECT_TRUE(ReplaceFileText(P("a.dbf"), "new", err)) << err;
  EXPECT_EQ(savetrial::Names(dir_), users);
  EXPECT_EQ(Slurp(P("a.dbf.~1.tmp")), "the user's");
}

// Files another user laid at every temporary name of the user's export in a
// sticky folder open to all, which the user may not remove, stopped every
// later save of it with 80. The save now takes a name no one can foresee and
// leaves the laid files be; so does root, who could remove them but must not
// touch another user's files there. Both where the file system makes an
// unnamed file and where the names are taken at the start.
TEST_F(SaveNames, FilesAnotherUserLaidAtTheTemporaryNamesStopNoSave) {
  if (getuid() != 0) GTEST_SKIP() << "needs files of other users, which only root can make";
  for (const uid_t saver : {kTestUser, uid_t{0}}) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(saver ? "a user" : "root") + (unnamed ? ", unnamed" : ", named from the start"));
      const fs::path folder = StickyFolder("tmp"), f = folder / "export.dbf";
      std::set<std::string> laid;
      for (int slot = 1; slot <= kSaveSlots; ++slot) {
        Lay(TempBeside(f.string(), slot), "laid", kOther, 0644);
        laid.insert(fs::path(TempBeside(f.string(), slot)).filename().string());
      }
      Lay(f, "old", saver, 0644);
      const auto save = [&] {
        bool refused = unnamed;
        SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
          if (refused || op != FileOp::Open || path != TempBeside(f.string(), 1)) return 0;
          return refused = true, SysErr(EOPNOTSUPP);  // the unnamed file's
        });
        std::uint32_t err = 0;
        EXPECT_TRUE(ReplaceFileText(f.string(), "new", err)) << err;
        SetFileFault(nullptr);
      };
      if (saver == 0) save();
      else EXPECT_RUN_AS(AsUid(saver, {}, save));
      EXPECT_EQ(Slurp(f.string()), "new");
      laid.insert("export.dbf");
      EXPECT_EQ(savetrial::Names(folder), laid) << "the laid files stay and the save leaves nothing";
      for (int slot = 1; slot <= kSaveSlots; ++slot) EXPECT_EQ(Slurp(TempBeside(f.string(), slot)), "laid");
      fs::remove_all(folder);
    }
  }
}

// What a killed save of a write-only file (mode 0200) left at its temporary
// names goes at the next save: whether a writer holds it is asked without
// reading it, which the user may not. Eight such stopped every save with 80.
// Run as a user without root's rights, to whom the mode means what it says.
TEST_F(SaveNames, TheLeftoversOfAWriteOnlyFileGo) {
  const std::string home = UserDir(dir_ / "home"), f = home + "/drop.dbf";
  Lay(f, "old", TestUser(), 0200);
  for (int slot = 1; slot <= kSaveSlots; ++slot) Lay(TempBeside(f, slot), "left", TestUser(), 0200);
  EXPECT_AS_USER([&] {
    std::uint32_t err = 0;
    EXPECT_TRUE(ReplaceFileText(f, "new", err)) << err;
  });
  EXPECT_EQ(savetrial::Names(home), std::set<std::string>{"drop.dbf"});
  EXPECT_EQ(Lstat(f).st_size, 3);
  EXPECT_EQ(Lstat(f).st_mode & 07777, 0200u);
}

// Saves of the build before named their files "target.~PID.N.tmp" at once,
// and one killed before its rename left it for good. The first save in the
// folder removes those of processes no longer running that no writer holds,
// of any file of the folder; a running process's, a held one, a link, a
// folder and names that only look alike stay.
TEST_F(SaveNames, LeftoversOfTheBuildBeforeGoOnceTheirProcessEnded) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(ExitCode(ended), 0);
  const std::string dead = std::to_string(ended), self = std::to_string(getpid());
  const std::string cut = std::string(NAME_MAX - (".~" + dead + ".1.tmp").size(), 'n') + ".~" + dead + ".1.tmp";
  const std::vector<std::string> gone = {"t.dbf.~" + dead + ".1.tmp", "t.dbf.~" + dead + ".17.tmp",
                                         "u.dbf.~" + dead + ".2.tmp", cut};
  const std::vector<std::string> kept = {"t.dbf.~" + self + ".1.tmp",  "t.dbf.~" + dead + ".3.tmp",
                                         "t.dbf.~" + dead + ".01.tmp", "t.dbf.~" + dead + ".x.tmp",
                                         ".~" + dead + ".1.tmp",       "t.dbf.~" + dead + ".1.tmp.bak",
                                         "t.dbf.~" + dead + ".4.tmp",  "t.dbf.~" + dead + ".5.tmp"};
  const fs::path dir = dir_ / "folder";
  fs::create_directories(dir);
  for (const std::string& n : gone) Spit((dir / n).string(), "left");
  for (const std::string& n : kept) Spit((dir / n).string(), "kept");
  FHANDLE held;
  std::uint32_t err = 0;
  ASSERT_TRUE(FOpen(held, (dir / kept[1]).string(), err));  // a save of the build before, running
  fs::remove(dir / kept[6]);
  fs::create_symlink(dir / "t.dbf", dir / kept[6]);
  fs::remove(dir / kept[7]);
  fs::create_directory(dir / kept[7]);
  Spit((dir / "t.dbf").string(), "old");
  EXPECT_TRUE(ReplaceFileText((dir / "t.dbf").string(), "new", err)) << err;
  FClose(held);
  std::set<std::string> left(kept.begin(), kept.end());
  left.insert("t.dbf");
  EXPECT_EQ(savetrial::Names(dir), left);
  EXPECT_EQ(Slurp((dir / "t.dbf").string()), "new");
}

// A file whose whole path is within 7 bytes of the system's limit (any
// program may open it) is saved, made anew and saved again: the temporary
// name is longer than the target's and failed every save with 206 before.
TEST_F(SaveNames, AFileWhosePathTheSystemTakesIsSaved) {
  for (const std::size_t length : {std::size_t{PATH_MAX - 1}, std::size_t{PATH_MAX - 7}}) {
    SCOPED_TRACE(length);
    fs::path folder = dir_ / "deep";
    while (length - folder.string().size() > NAME_MAX + 1) folder /= std::string(200, 'd');
    fs::create_directories(folder);
    const std::string leaf(length - folder.string().size() - 1, 'f'), f = (folder / leaf).string();
    ASSERT_EQ(f.size(), length);
    std::uint32_t err = 0;
    EXPECT_TRUE(ReplaceFileText(f, "made", err)) << err;
    EXPECT_TRUE(ReplaceFileText(f, "saved", err)) << err;
    EXPECT_EQ(Slurp(f), "saved");
    EXPECT_EQ(savetrial::Names(folder), std::set<std::string>{leaf});
    fs::remove_all(dir_ / "deep");
  }
}

}  // namespace
