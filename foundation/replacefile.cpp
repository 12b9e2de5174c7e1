// The one routine that saves a user's file (see replacefile.h).
#include "foundation/replacefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <climits>
#include <limits>
#include <utility>

#include "foundation/cp1251.h"
#include "foundation/ospath.h"
#include "foundation/syserr.h"

namespace {

constexpr std::size_t kNameMax = NAME_MAX;  // bytes in one name of a path
constexpr int kMaxLinks = 40;               // links followed in a row, as the system's own limit

// Bytes of a 1251 character once it is UTF-8 at the system call.
std::size_t Utf8Size(char c) { return cp1251::Cp1251ToUtf8(std::string_view(&c, 1)).size(); }

int Fd(FHANDLE h) { return static_cast<int>(h); }

// The file that dest leads to through its symbolic links: dest itself when it
// is no link. A target this program cannot name as the system does (a name
// outside code page 1251) is refused rather than written under another name.
bool FollowLinks(const std::string& dest, std::string& target, std::uint32_t& err) {
  std::string os;
  if (!OsPath(dest, os, err)) return false;
  int hops = 0;
  for (struct stat st {}; lstat(os.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    char to[PATH_MAX];
    const ssize_t n = hops < kMaxLinks ? readlink(os.c_str(), to, sizeof to) : (errno = ELOOP, -1);
    if (n < 0 || n == static_cast<ssize_t>(sizeof to)) {
      err = SysErr(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string link(to, static_cast<std::size_t>(n));
    const std::size_t slash = os.rfind('/');
    os = link[0] == '/' || slash == std::string::npos ? link : os.substr(0, slash + 1) + link;
  }
  if (hops == 0) {
    target = dest;
    return true;
  }
  target = cp1251::Utf8To1251(os);
  std::string back;
  if (OsPath(target, back, err) && back == os) return true;
  err = kErrInvalidName;
  return false;
}

// The bits the new file ends with: the old file's (a program stays
// executable by its owner), or those a new file is made with.
mode_t FinalMode(const struct stat* old, NewFile fresh) {
  if (!old) return static_cast<mode_t>(fresh) & 07777;
  mode_t mode = old->st_mode & 07777;
  if (fresh == NewFile::kProgram) mode |= S_IXUSR;
  return mode;
}

// Gives the temporary file, made owner-only and others' bits at most as the
// old file had them, the old file's owner and group, then the rest of its
// mode. Root keeps the owner; anyone keeps the group where they may set it or
// where the folder gave it already (a folder shared through its group). Where
// the group is not the old file's, the old group's bits would open the file
// to another group; that group's members used the file as others before, so
// it gets the others' bits: no more, and none of them loses what they had.
// The file never holds more bits than it ends with.
bool TakeOwnerAndMode(FHANDLE h, const struct stat& old, mode_t mode, std::uint32_t& err) {
  struct stat now {};
  if (fstat(Fd(h), &now) != 0) return err = SysErr(errno), false;
  bool sameGroup = now.st_gid == old.st_gid;
  if (now.st_uid != old.st_uid || !sameGroup) {
    if (fchown(Fd(h), old.st_uid, old.st_gid) == 0) sameGroup = true;
    else if (!sameGroup) sameGroup = fchown(Fd(h), static_cast<uid_t>(-1), old.st_gid) == 0;
  }
  if (!sameGroup) mode = (mode & ~static_cast<mode_t>(070)) | (mode & 07) << 3;
  if ((now.st_mode & 07777) == mode || fchmod(Fd(h), mode) == 0) return true;
  err = SysErr(errno);
  return false;
}

// Whether the save may put its file at os, the target's name for the system:
// the user may write the file there (a file they may only read is theirs to
// keep), and it is still the file the caller read (seen, when given: the same
// file, size and time, or still no file where there was none). st and there
// take what the system said of the target.
bool MayReplace(const std::string& os, const FileStamp* seen, struct stat& st, bool& there, std::uint32_t& err) {
  there = stat(os.c_str(), &st) == 0;
  if (!there && errno != ENOENT) return err = SysErrPath(errno, os), false;
  if (there && S_ISDIR(st.st_mode)) return err = kErrAccessDenied, false;
  if (there && faccessat(AT_FDCWD, os.c_str(), W_OK, AT_EACCESS) != 0) return err = SysErr(errno), false;
  if (!seen || (there ? StatStamp(st) : FileStamp{}) == *seen) return true;
  err = kErrFileChanged;
  return false;
}

// So that the rename survives a crash of the machine, as the file's bytes do.
void SyncFolderOf(const std::string& path) {
  std::string os;
  std::uint32_t err;
  if (!OsPath(path, os, err)) return;
  const std::size_t slash = os.rfind('/');
  const int fd = open(slash == std::string::npos ? "." : os.substr(0, slash + 1).c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Where dest's leaf begins: 0 when there is no folder.
std::size_t LeafOf(const std::string& dest) { return dest.find_last_of("\\/") + 1; }

// The temporary name of save seq of process pid beside dest. Characters come
// off the end of a long name until the temporary name fits the system's limit
// on one name, counted as the system counts it.
std::string TempName(const std::string& dest, long pid, std::uint32_t seq) {
  const std::string tail = ".~" + std::to_string(pid) + "." + std::to_string(seq) + ".tmp";
  const std::size_t leaf = LeafOf(dest);
  std::size_t bytes = tail.size();
  for (std::size_t i = leaf; i < dest.size(); ++i) bytes += Utf8Size(dest[i]);
  std::size_t cut = dest.size();
  while (bytes > kNameMax && cut > leaf) bytes -= Utf8Size(dest[--cut]);
  return dest.substr(0, cut) + tail;
}

// The process whose save of target named name, a path beside target; 0 when
// no save of target gives that name.
long SaverOf(const std::string& target, const std::string& name) {
  if (!name.ends_with(".tmp")) return 0;
  const std::size_t seqAt = name.rfind('.', name.size() - 5) + 1, pidAt = name.rfind(".~", seqAt - 1) + 2;
  if (seqAt == 0 || pidAt < 2 || pidAt >= seqAt) return 0;
  long pid = 0;
  std::uint32_t seq = 0;
  const char* s = name.data();
  if (std::from_chars(s + pidAt, s + seqAt - 1, pid).ec != std::errc() ||
      std::from_chars(s + seqAt, s + name.size() - 4, seq).ec != std::errc() || pid <= 0 ||
      pid > std::numeric_limits<pid_t>::max())
    return 0;
  return TempName(target, pid, seq) == name ? pid : 0;
}

// A save ended by a kill or a power cut may leave its file under its
// temporary name: where the file system makes no unnamed file, or in the
// moment between the naming and the rename. The next save of the same target
// removes such a file once the process that made it no longer runs here and
// no writer holds it open (a save on another machine sharing the folder);
// nothing else in the folder is touched.
void RemoveLeftovers(const std::string& target) {
  std::string os, folderOs;
  std::uint32_t err;
  const std::string folder = target.substr(0, LeafOf(target));
  if (!OsPath(folder.empty() ? "." : folder, folderOs, err)) return;
  DIR* dir = opendir(folderOs.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string leaf = cp1251::Utf8To1251(e->d_name);
    if (cp1251::Cp1251ToUtf8(leaf) != e->d_name) continue;  // no name this program gives
    const std::string name = folder + leaf;
    const long pid = SaverOf(target, name);
    if (pid == 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    FHANDLE h;
    if (!OsPath(name, os, err) || lstat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !FOpenRd(h, name, err))
      continue;
    FClose(h);
    FDelete(name);
  }
  closedir(dir);
}

}  // namespace

std::string TempBeside(const std::string& dest) {
  static std::atomic<std::uint32_t> seq{0};
  return TempName(dest, getpid(), ++seq);
}

bool FileSave::Begin(const std::string& dest, std::uint32_t& err, NewFile fresh, const FileStamp* seen) {
  Drop();
  std::string os;
  struct stat old {};
  bool had = false;
  if (!FollowLinks(dest, target_, err) || !OsPath(target_, os, err) || !MayReplace(os, seen, old, had, err))
    return false;
  expect_ = seen != nullptr;
  if (seen) seen_ = *seen;
  const mode_t mode = FinalMode(had ? &old : nullptr, fresh) & static_cast<mode_t>(within_);
  RemoveLeftovers(target_);
  // Made with no more bits than it ends with, and none for the group until
  // the group is the old file's: the umask never decides who reads it. It has
  // no name until it is complete; where the file system makes no unnamed
  // file it has its temporary name from the start.
  const std::string temp = TempBeside(target_);
  const mode_t bits = had ? mode & 0707 : mode;
  const bool unnamed = FCreateUnnamed(h_, temp, bits, err);
  if (!unnamed && (err != SysErr(EOPNOTSUPP) || !FCreateNew(h_, temp, bits, err))) return false;
  temp_ = temp;
  named_ = !unnamed;
  open_ = unnamed ? FHandleName(h_) : temp_;
  if (had && !TakeOwnerAndMode(h_, old, mode, err)) {
    Drop();
    return false;
  }
  err = 0;
  return true;
}

bool FileSave::Commit(std::uint32_t& err) {
  err = kErrInvalidHandle;
  bool ok = h_ != kBadHandle;
  std::uint64_t ns = 0;
  if (ok && !FFlush(h_, ns)) ok = false, err = SysLastError();
  if (ok && !FStamp(h_, saved_, err)) ok = false;
  // Complete and on the disk: only now does the file get a name in the folder.
  if (ok && !named_) ok = named_ = FGiveName(h_, temp_, err);
  if (h_ != kBadHandle && !FClose(std::exchange(h_, kBadHandle)) && ok) ok = false, err = SysLastError();
  // As late as it can be: what another program wrote since the read is never replaced unseen.
  std::string os;
  struct stat now {};
  bool there = false;
  ok = ok && OsPath(target_, os, err) && MayReplace(os, expect_ ? &seen_ : nullptr, now, there, err);
  if (!ok || !FRename(temp_, target_, err)) {
    Drop();
    return false;
  }
  temp_.clear(), open_.clear();
  named_ = false;
  SyncFolderOf(target_);
  return true;
}

void FileSave::Drop() {
  if (h_ != kBadHandle) FClose(std::exchange(h_, kBadHandle));
  if (std::exchange(named_, false)) FDelete(temp_);
  temp_.clear(), open_.clear();
}

bool ReplaceFileText(const std::string& dest, std::string_view text, std::uint32_t& err, NewFile fresh,
                     FileStamp* seen) {
  FileSave save;
  if (!save.Begin(dest, err, fresh, seen) || !FWriteAll(save.Handle(), text.data(), text.size(), err) ||
      !save.Commit(err))
    return false;
  if (seen) *seen = save.Saved();
  return true;
}

bool FCopy(const std::string& source, const std::string& target, const FileStamp* seen) {
  FHANDLE in;
  std::uint32_t err = 0;
  if (!FOpenRd(in, source, err)) return false;
  struct stat st {};
  bool ok = fstat(Fd(in), &st) == 0;
  if (!ok) err = SysErr(errno);
  FileSave save;
  ok = ok && save.Begin(target, err, static_cast<NewFile>(st.st_mode & 0777), seen);
  char buf[65536];
  for (std::uint32_t got = 1; ok && got > 0;)
    ok = FRead(in, buf, sizeof buf, got) ? FWriteAll(save.Handle(), buf, got, err) : (err = SysLastError(), false);
  FClose(in);
  ok = ok && save.Commit(err);
  if (ok) return true;
  save.Drop();  // before the code is left: the removal of the temporary file resets it
  SetSysLastError(err);
  return false;
}
