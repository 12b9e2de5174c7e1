// The one routine that saves a user's file (see replacefile.h).
#include "foundation/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/ospath.h"
#include "foundation/syserr.h"

namespace {

constexpr std::size_t kNameMax = NAME_MAX;  // bytes in one name of a path
constexpr int kMaxLinks = 40;               // links followed in a row, as the system's own limit

// Bytes of a 1251 character once it is UTF-8 at the system call.
std::size_t Utf8Size(char c) {
  return static_cast<unsigned char>(c) < 0x80 ? 1 : cp1251::Cp1251ToUtf8(std::string_view(&c, 1)).size();
}

int Fd(FHANDLE h) { return static_cast<int>(h); }

// The folder of os, a name for the system.
std::string FolderOf(const std::string& os) {
  const std::size_t slash = os.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : os.substr(0, slash);
}

// Whether this user may follow the link at os (link: what lstat said of it),
// by the kernel's rule for folders that all may write in: in a sticky one, a
// link is followed only by its owner, or when the folder's owner made it.
// There another user could plant a link at the name a save goes to and lead
// it to a file of this user's (or, for root, to any file of the system). The
// rule holds whatever the system's own setting, since the save follows links
// itself.
bool MayFollow(const std::string& os, const struct stat& link, std::uint32_t& err) {
  constexpr mode_t kOpenToAll = S_ISVTX | S_IWOTH;
  struct stat dir {};
  if (link.st_uid == geteuid()) return true;
  if (stat(FolderOf(os).c_str(), &dir) != 0) return err = SysErr(errno), false;
  if ((dir.st_mode & kOpenToAll) != kOpenToAll || dir.st_uid == link.st_uid) return true;
  err = kErrAccessDenied;
  return false;
}

// The file that dest leads to through its symbolic links: dest itself when it
// is no link. A target this program cannot name as the system does (a name
// outside code page 1251) is refused rather than written under another name.
bool FollowLinks(const std::string& dest, std::string& target, std::uint32_t& err) {
  std::string os;
  if (!OsPath(dest, os, err)) return false;
  int hops = 0;
  for (struct stat st {}; lstat(os.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    if (!MayFollow(os, st, err)) return false;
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

// The attributes a save carries over: the user's own (user.*) and the access
// list. The system's (security.*: the label its policy gives each new file, a
// program's capabilities, which any write drops; trusted.*) stay as the new
// file gets them.
constexpr char kAccessList[] = "system.posix_acl_access";
bool Carried(std::string_view name) { return name.starts_with("user.") || name == kAccessList; }

// A file system that holds no such attribute (ENOTSUP, the same number as
// EOPNOTSUPP here): the save goes on without it.
bool Unheld(int e) { return e == ENOTSUP; }

// An answer of the system whose size is not known before (the names of a
// file's attributes, the value of one): asks the size, then reads it, again
// while it grew in between. Empty on a failure, with errno set.
bool SizedAnswer(const std::function<ssize_t(char*, std::size_t)>& ask, std::string& out) {
  out.clear();
  for (;;) {
    const ssize_t size = ask(nullptr, 0);
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    const ssize_t got = ask(out.data(), out.size());
    if (got >= 0) return out.resize(static_cast<std::size_t>(got)), true;
    out.clear();
    if (errno != ERANGE) return false;
  }
}

// The carried names in the system's list of a file's attribute names (each ended by NUL).
std::vector<std::string> CarriedNames(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0, end; at < list.size(); at = end + 1) {
    end = std::min(list.find('\0', at), list.size());
    if (Carried(std::string_view(list).substr(at, end - at))) names.push_back(list.substr(at, end - at));
  }
  return names;
}

// An access list in the system's form (a 4-byte version, then entries of a
// 2-byte tag, 2-byte permissions and a 4-byte id, little-endian) whose owning
// group's entry takes the others' permissions.
std::string GroupAsOthers(std::string list) {
  constexpr std::uint16_t kOwningGroup = 0x04, kOthers = 0x20;
  auto* p = reinterpret_cast<unsigned char*>(list.data());
  std::uint16_t others = 0;
  for (std::size_t at = 4; at + 8 <= list.size(); at += 8)
    if (GetU16(p + at) == kOthers) others = GetU16(p + at + 2);
  for (std::size_t at = 4; at + 8 <= list.size(); at += 8)
    if (GetU16(p + at) == kOwningGroup) PutU16(p + at + 2, others);
  return list;
}

// Gives the new file h the carried attributes of the old file at os, no more
// and no fewer: one the folder gave it (an access list, by the folder's
// default one) that the old file lacks goes. Where the group is not the old
// file's (sameGroup false) the owning group's entry of the access list gets
// the others' permissions, as TakeOwnerAndMode gives the group the others'
// bits. list: the new file has an access list.
bool TakeAttributes(FHANDLE h, const std::string& os, bool sameGroup, bool& list, std::uint32_t& err) {
  std::string oldNames, newNames;
  if ((!SizedAnswer([&](char* b, std::size_t n) { return llistxattr(os.c_str(), b, n); }, oldNames) ||
       !SizedAnswer([&](char* b, std::size_t n) { return flistxattr(Fd(h), b, n); }, newNames)) &&
      !Unheld(errno))
    return err = SysErr(errno), false;
  const std::vector<std::string> keep = CarriedNames(oldNames);
  for (const std::string& name : CarriedNames(newNames))
    if (std::find(keep.begin(), keep.end(), name) == keep.end() && fremovexattr(Fd(h), name.c_str()) != 0 &&
        errno != ENODATA)
      return err = SysErr(errno), false;
  list = false;
  for (const std::string& name : keep) {
    std::string value;
    if (!SizedAnswer([&](char* b, std::size_t n) { return lgetxattr(os.c_str(), name.c_str(), b, n); }, value)) {
      if (errno == ENODATA) continue;  // gone since the listing
      return err = SysErr(errno), false;
    }
    const bool isList = name == kAccessList;
    if (isList && !sameGroup) value = GroupAsOthers(std::move(value));
    if (fsetxattr(Fd(h), name.c_str(), value.data(), value.size(), 0) == 0) list = list || isList;
    else if (!Unheld(errno)) return err = SysErr(errno), false;
  }
  return true;
}

// Gives the temporary file, made owner-only and others' bits at most as the
// old file had them, the old file's owner and group, its attributes and
// access list, then the rest of its mode. Root keeps the owner; anyone keeps
// the group where they may set it or where the folder gave it already (a
// folder shared through its group). Where the group is not the old file's,
// the old group's bits would open the file to another group; that group's
// members used the file as others before, so it gets the others' bits (in an
// access list, its entry gets the others' permissions and the group's bits,
// the list's limit on its named users and groups, stay): no more, and none of
// them loses what they had. The set-user and set-group bits stay only with
// the owner and the group they were set for. The file never holds more bits
// than it ends with; mode takes them, and Commit gives it the set-user and
// set-group bits once its content is written.
bool TakeOwnerAndMode(FHANDLE h, const std::string& os, const struct stat& old, std::uint32_t& mode,
                      std::uint32_t& err) {
  struct stat now {};
  if (fstat(Fd(h), &now) != 0) return err = SysErr(errno), false;
  bool sameOwner = now.st_uid == old.st_uid, sameGroup = now.st_gid == old.st_gid, list = false;
  if (!sameOwner || !sameGroup) {
    if (fchown(Fd(h), old.st_uid, old.st_gid) == 0) sameOwner = sameGroup = true;
    else if (!sameGroup) sameGroup = fchown(Fd(h), static_cast<uid_t>(-1), old.st_gid) == 0;
  }
  if (!TakeAttributes(h, os, sameGroup, list, err)) return false;
  if (fstat(Fd(h), &now) != 0) return err = SysErr(errno), false;
  if (!sameGroup && !list) mode = (mode & ~070u) | (mode & 07u) << 3;
  if (!sameOwner) mode &= ~static_cast<std::uint32_t>(S_ISUID);
  if (!sameGroup) mode &= ~static_cast<std::uint32_t>(S_ISGID);
  const mode_t bits = static_cast<mode_t>(mode) & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if ((now.st_mode & 07777) == bits || fchmod(Fd(h), bits) == 0) return true;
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
  const int fd = open(FolderOf(os).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Where dest's leaf begins: 0 when there is no folder.
std::size_t LeafOf(const std::string& dest) { return dest.find_last_of("\\/") + 1; }

// Gives the save's file the first of the target's temporary names that no
// file holds, through take (which makes or names the file at a name, and
// fails with 80 where the name is taken): a file a running save holds, a
// leftover a writer still holds open, a link or a folder are passed over.
bool TakeFreeName(const std::string& target, std::string& temp, std::uint32_t& err,
                  const std::function<bool(const std::string&)>& take) {
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    temp = TempBeside(target, slot);
    if (take(temp)) return true;
    if (err != kErrFileExists) break;
  }
  temp.clear();
  return false;
}

// A save ended by a kill or a power cut may leave its file under its
// temporary name: where the file system makes no unnamed file, or in the
// moment between the naming and the rename. The next save of the same target
// removes such a file once no writer holds it open through the file layer
// (every save holds its file so from the make to the rename, from any process
// on any machine that shares the folder); nothing else in the folder is
// touched. The names are looked up one by one, never by listing the folder:
// a save costs the same among many files as alone.
void RemoveLeftovers(const std::string& target) {
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    const std::string name = TempBeside(target, slot);
    std::string os;
    std::uint32_t err;
    struct stat st {}, held {};
    FHANDLE h;
    if (!OsPath(name, os, err) || lstat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !FOpenRd(h, name, err))
      continue;
    // Still the file at the name: another save may have removed it and named its own there.
    if (fstat(Fd(h), &held) == 0 && lstat(os.c_str(), &st) == 0 && st.st_ino == held.st_ino &&
        st.st_dev == held.st_dev)
      FDelete(name);
    FClose(h);
  }
}

}  // namespace

std::string TempBeside(const std::string& dest, int slot) {
  const std::string tail = ".~" + std::to_string(slot) + ".tmp";
  const std::size_t leaf = LeafOf(dest);
  std::size_t bytes = tail.size();
  for (std::size_t i = leaf; i < dest.size(); ++i) bytes += Utf8Size(dest[i]);
  std::size_t cut = dest.size();
  while (bytes > kNameMax && cut > leaf) bytes -= Utf8Size(dest[--cut]);
  return dest.substr(0, cut) + tail;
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
  mode_ = FinalMode(had ? &old : nullptr, fresh) & within_;
  RemoveLeftovers(target_);
  // Made with no more bits than it ends with, and none for the group until
  // the group is the old file's: the umask never decides who reads it. It has
  // no name until it is complete; where the file system makes no unnamed
  // file it has its temporary name from the start.
  const mode_t bits = static_cast<mode_t>(had ? mode_ & 0707 : mode_);
  const auto makeNamed = [&](const std::string& t) { return FCreateNew(h_, t, bits, err); };
  const bool unnamed = FCreateUnnamed(h_, TempBeside(target_, 1), bits, err);
  if (!unnamed && (err != SysErr(EOPNOTSUPP) || !TakeFreeName(target_, temp_, err, makeNamed))) return false;
  named_ = !unnamed;
  open_ = unnamed ? FHandleName(h_) : temp_;
  if (had && !TakeOwnerAndMode(h_, os, old, mode_, err)) {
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
  // The set-user and set-group bits only now that the content is written: a
  // write by a user without the right to keep them clears them.
  if (ok && (mode_ & (S_ISUID | S_ISGID)) != 0 && fchmod(Fd(h_), static_cast<mode_t>(mode_)) != 0)
    ok = false, err = SysErr(errno);
  if (ok && !FFlush(h_, ns)) ok = false, err = SysLastError();
  if (ok && !FStamp(h_, saved_, err)) ok = false;
  // Complete and on the disk: only now does the file get a name in the folder.
  if (ok && !named_)
    ok = named_ = TakeFreeName(target_, temp_, err, [&](const std::string& t) { return FGiveName(h_, t, err); });
  // Held open to the rename, so that another save of the same file meanwhile
  // sees a writer at the name and leaves the file be.
  const int hold = ok ? dup(Fd(h_)) : -1;
  if (ok && hold < 0) ok = false, err = SysErr(errno);
  if (h_ != kBadHandle && !FClose(std::exchange(h_, kBadHandle)) && ok) ok = false, err = SysLastError();
  // As late as it can be: what another program wrote since the read is never replaced unseen.
  std::string os;
  struct stat now {};
  bool there = false;
  ok = ok && OsPath(target_, os, err) && MayReplace(os, expect_ ? &seen_ : nullptr, now, there, err) &&
       FRename(temp_, target_, err);
  if (hold >= 0) close(hold);
  if (!ok) {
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
