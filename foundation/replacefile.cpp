// The one routine that saves a user's file (see replacefile.h).
#include "foundation/replacefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <tuple>
#include <string_view>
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

// A name of the file layer (1251) as the system takes it.
std::string Os(const std::string& name) { return cp1251::Cp1251ToUtf8(name); }

// The folder of os, a name for the system.
std::string FolderOf(const std::string& os) {
  const std::size_t slash = os.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : os.substr(0, slash);
}

// The kernel's rule for folders that all may write in (sticky and open to
// all, as the temporary folder is): a link or a file of owner's there is
// followed or replaced only when this user or the folder's owner made it.
// Another user could lay one at a name a save is known to go to: a link
// leading to a file of this user's (for root, to any file of the system), or
// a file of their own that a save would fill and they would read. The rule
// holds whatever the system's own setting and for root too, since the save
// follows links and checks what it replaces itself.
bool LaidByAnother(const struct stat& folder, uid_t owner) {
  constexpr mode_t kOpenToAll = S_ISVTX | S_IWOTH;
  return owner != geteuid() && (folder.st_mode & kOpenToAll) == kOpenToAll && folder.st_uid != owner;
}

// The same for a file of owner's in the folder dir holds open.
bool LaidByAnother(const FFolder& dir, uid_t owner) {
  struct stat folder {};
  return owner != geteuid() && (fstat(dir.Fd(), &folder) != 0 || LaidByAnother(folder, owner));
}

// Whether this user may follow the link at os (link: what lstat said of it).
bool MayFollow(const std::string& os, const struct stat& link, std::uint32_t& err) {
  struct stat dir {};
  if (link.st_uid == geteuid()) return true;
  if (stat(FolderOf(os).c_str(), &dir) != 0) return err = SysErr(errno), false;
  if (!LaidByAnother(dir, link.st_uid)) return true;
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

// Whether the save may put its file at leaf in dir: a regular file or none is
// there (a FIFO, a device or a socket is no file to replace: the save would
// put a file where a reader, a device or a server was, and a folder is not
// written over), not one another user laid in a sticky folder open to all,
// the user may write it (a file they may only read is theirs to keep), and it
// is still the file the caller read (seen, when given: the same file, size
// and time, or still no file where there was none). st and there take what
// the system said of the target.
bool MayReplace(const FFolder& dir, const std::string& leaf, const FileStamp* seen, struct stat& st, bool& there,
                std::uint32_t& err) {
  const std::string os = Os(leaf);
  there = fstatat(dir.Fd(), os.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) return err = SysErr(errno), false;
  if (there && S_ISDIR(st.st_mode)) return err = kErrAccessDenied, false;
  if (there && !S_ISREG(st.st_mode)) return err = kErrNotAFile, false;
  if (there && LaidByAnother(dir, st.st_uid)) return err = kErrAccessDenied, false;
  if (there && faccessat(dir.Fd(), os.c_str(), W_OK, AT_EACCESS) != 0) return err = SysErr(errno), false;
  if (!seen || (there ? StatStamp(st) : FileStamp{}) == *seen) return true;
  err = kErrFileChanged;
  return false;
}

// So that the rename survives a crash of the machine, as the file's bytes do
// (a folder the user may not read is not open for it, and is left as it is).
void SyncFolder(const FFolder& dir) { fsync(dir.Fd()); }

// Where dest's leaf begins: 0 when there is no folder.
std::size_t LeafOf(const std::string& dest) { return dest.find_last_of("\\/") + 1; }

// What every temporary name of a save ends with: the program's mark, so that
// no name a user gives a file is taken for one, then the slot or a number no
// one can foresee.
constexpr std::string_view kTailMark = ".~brenmoor-save-";
std::string SlotTail(int slot) { return std::string(kTailMark) + std::to_string(slot) + ".tmp"; }
std::string UnforeseenTail() {
  std::uint64_t n = 0;
  if (getrandom(&n, sizeof n, 0) != static_cast<ssize_t>(sizeof n))  // interrupted: the clock, at least unlike the last
    n = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(n));
  return std::string(kTailMark) + hex + ".tmp";
}

// leaf with tail, shortened from its end until the name fits the system's
// limit on one name (counted as the system counts it), and never leaf itself
// (a name at the limit that ends in tail).
std::string WithTail(const std::string& leaf, const std::string& tail) {
  std::size_t bytes = tail.size(), cut = leaf.size();
  for (char c : leaf) bytes += Utf8Size(c);
  while (bytes > kNameMax && cut > 0) bytes -= Utf8Size(leaf[--cut]);
  if (cut > 0 && cut + tail.size() == leaf.size() && leaf.ends_with(tail)) --cut;
  return leaf.substr(0, cut) + tail;
}

// What stands at one of a target's temporary names.
enum class Slot { kFree, kRunning, kBlocked };

// Frees the temporary name os (the system's form) in dir of a file a save
// left there, ended by a kill or a power cut where the file system makes no
// unnamed file or between the naming and the rename: a plain file that no
// writer holds open through the file layer (every save holds its file so from
// the make to the rename, from any process on any machine that shares the
// folder). The writer is asked of a handle open for reading or, for a file the
// user may only write (the save of a write-only file), for writing; nothing of
// the file is read or written. kRunning: a running save's file; kBlocked: a
// link, a folder, a file another user laid in a sticky folder open to all or
// one this user may not remove, all of which stay.
Slot ClearSlot(const FFolder& dir, const std::string& os) {
  constexpr int kProbe = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const auto same = [](const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
  };
  struct stat st {}, held {};
  if (fstatat(dir.Fd(), os.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Slot::kFree : Slot::kBlocked;
  if (!S_ISREG(st.st_mode) || LaidByAnother(dir, st.st_uid)) return Slot::kBlocked;
  int fd = openat(dir.Fd(), os.c_str(), O_RDONLY | kProbe);
  if (fd < 0 && errno == EACCES) fd = openat(dir.Fd(), os.c_str(), O_WRONLY | kProbe);
  if (fd < 0) return Slot::kBlocked;
  Slot slot = Slot::kBlocked;
  if (fstat(fd, &held) == 0 && same(held, st)) {
    if (FWriterHolds(static_cast<FHANDLE>(fd))) slot = Slot::kRunning;
    // Still the file at the name: another save may have removed it and named its own there.
    else if (fstatat(dir.Fd(), os.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same(st, held) &&
             unlinkat(dir.Fd(), os.c_str(), 0) == 0)
      slot = Slot::kFree;
  }
  close(fd);
  return slot;
}

// The next save of the same target frees its temporary names of what ended
// saves left there. The names are looked up one by one, never by listing the
// folder: a save costs the same among many files as alone.
void RemoveLeftovers(const FFolder& dir, const std::string& leaf) {
  for (int slot = 1; slot <= kSaveSlots; ++slot) ClearSlot(dir, Os(WithTail(leaf, SlotTail(slot))));
}

// Gives the save's file the first of leaf's temporary names in dir that no
// file holds, through take (which makes or names the file at a name, and
// fails with 80 where the name is taken): a leftover there goes, a file a
// running save holds, a link or a folder are passed over. Where every name is
// held and not all by running saves (a file another user laid there, which
// this user may not remove), the file takes a name no one can foresee; only
// kSaveSlots saves running at once fail the next with 80.
bool TakeFreeName(const FFolder& dir, const std::string& leaf, std::string& temp, std::uint32_t& err,
                  const std::function<bool(const std::string&)>& take) {
  int running = 0;
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    temp = WithTail(leaf, SlotTail(slot));
    Slot held = Slot::kFree;
    for (int tries = 0; tries < 2 && held == Slot::kFree; ++tries) {  // once more when a leftover went
      if (take(temp)) return true;
      if (err != kErrFileExists) return temp.clear(), false;
      held = ClearSlot(dir, Os(temp));
    }
    running += held == Slot::kRunning;
  }
  for (int tries = 0; running < kSaveSlots && tries < kSaveSlots; ++tries) {
    temp = WithTail(leaf, UnforeseenTail());
    if (take(temp)) return true;
    if (err != kErrFileExists) break;
  }
  temp.clear();
  return false;
}

// Whether name (the system's form) is one a save of the build before gave its
// file: a name, ".~", the number of the saving process, ".", a count from 1,
// ".tmp"; pid takes the number.
bool FormerTempName(std::string_view name, long& pid) {
  constexpr std::string_view kEnd = ".tmp";
  // A number without a leading zero at the end of name, taken off it.
  const auto number = [&name](long& n) {
    std::size_t at = name.size();
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at;
    const std::string_view digits = name.substr(at);
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    name.remove_suffix(digits.size());
    return true;
  };
  long count = 0;
  if (!name.ends_with(kEnd)) return false;
  name.remove_suffix(kEnd.size());
  if (!number(count) || !name.ends_with('.')) return false;
  name.remove_suffix(1);
  if (!number(pid) || !name.ends_with(".~")) return false;
  return name.size() > 2;
}

// A save of the build before named its file at once, with the number of its
// process, and left it for good when it was killed before the rename. Such
// names cannot be looked up (the number is not known), so the first save in a
// folder in a process lists the folder once and removes those of processes no
// longer running, as ClearSlot removes a leftover; no later save in that
// process lists it again. A folder is known by its device, number and time of
// making, so that one made anew under a number the system gave before is
// listed too.
void RemoveFormerLeftovers(const FFolder& dir) {
  using Folder = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::uint32_t>;
  static std::mutex mu;
  static auto* swept = new std::set<Folder>;  // never freed: a save may run at the process's end
  struct statx folder {};
  if (statx(dir.Fd(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &folder) != 0) return;
  const Folder key{makedev(folder.stx_dev_major, folder.stx_dev_minor), folder.stx_ino,
                   folder.stx_btime.tv_sec, folder.stx_btime.tv_nsec};
  {
    const std::lock_guard<std::mutex> lock(mu);
    if (!swept->insert(key).second) return;
  }
  const int fd = openat(dir.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* list = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!list) {
    if (fd >= 0) close(fd);
    return;
  }
  long pid = 0;
  for (const dirent* e; (e = readdir(list)) != nullptr;)
    if (FormerTempName(e->d_name, pid) && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ClearSlot(dir, e->d_name);
  closedir(list);
}

// Gives the new file h the access list of the file open at source, where it
// has one; where their groups differ the owning group's entry takes the
// others' permissions, as a replaced file's does.
bool TakeListOf(FHANDLE h, FHANDLE source, std::uint32_t& err) {
  std::string list;
  if (!SizedAnswer([&](char* b, std::size_t n) { return fgetxattr(Fd(source), kAccessList, b, n); }, list)) {
    if (errno == ENODATA || Unheld(errno)) return true;
    return err = SysErr(errno), false;
  }
  struct stat from {}, to {};
  if (fstat(Fd(source), &from) != 0 || fstat(Fd(h), &to) != 0) return err = SysErr(errno), false;
  if (from.st_gid != to.st_gid) list = GroupAsOthers(std::move(list));
  if (fsetxattr(Fd(h), kAccessList, list.data(), list.size(), 0) == 0 || Unheld(errno)) return true;
  return err = SysErr(errno), false;
}

}  // namespace

std::string TempBeside(const std::string& dest, int slot) {
  const std::size_t leaf = LeafOf(dest);
  return dest.substr(0, leaf) + WithTail(dest.substr(leaf), SlotTail(slot));
}

bool FileSave::Begin(const std::string& dest, std::uint32_t& err, NewFile fresh, const FileStamp* seen) {
  Drop();
  std::string os;
  struct stat old {};
  bool had = false;
  if (!FollowLinks(dest, target_, err) || !OsPath(target_, os, err) || !dir_.Open(target_, leaf_, err) ||
      !MayReplace(dir_, leaf_, seen, old, had, err)) {
    Drop();
    return false;
  }
  expect_ = seen != nullptr;
  if (seen) seen_ = *seen;
  mode_ = FinalMode(had ? &old : nullptr, fresh) & within_;
  RemoveFormerLeftovers(dir_);
  RemoveLeftovers(dir_, leaf_);
  // Made with no more bits than it ends with, and none for the group until
  // the group is the old file's: the umask never decides who reads it. It has
  // no name until it is complete; where the file system makes no unnamed
  // file it has its temporary name from the start.
  const mode_t bits = static_cast<mode_t>(had ? mode_ & 0707 : mode_);
  const auto makeNamed = [&](const std::string& t) { return FCreateNew(h_, dir_, t, bits, err); };
  const bool unnamed = FCreateUnnamed(h_, dir_, WithTail(leaf_, SlotTail(1)), bits, err);
  if (!unnamed && (err != SysErr(EOPNOTSUPP) || !TakeFreeName(dir_, leaf_, temp_, err, makeNamed))) {
    Drop();
    return false;
  }
  named_ = !unnamed;
  open_ = FHandleName(h_);
  if ((had && !TakeOwnerAndMode(h_, os, old, mode_, err)) ||
      (!had && listOf_ != kBadHandle && !TakeListOf(h_, listOf_, err))) {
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
    ok = named_ =
        TakeFreeName(dir_, leaf_, temp_, err, [&](const std::string& t) { return FGiveName(h_, dir_, t, err); });
  // Held open to the rename, so that another save of the same file meanwhile
  // sees a writer at the name and leaves the file be.
  const int hold = ok ? dup(Fd(h_)) : -1;
  if (ok && hold < 0) ok = false, err = SysErr(errno);
  if (h_ != kBadHandle && !FClose(std::exchange(h_, kBadHandle)) && ok) ok = false, err = SysLastError();
  // As late as it can be: what another program wrote since the read is never replaced unseen.
  struct stat now {};
  bool there = false;
  ok = ok && MayReplace(dir_, leaf_, expect_ ? &seen_ : nullptr, now, there, err) && FRename(dir_, temp_, leaf_, err);
  if (hold >= 0) close(hold);
  if (!ok) {
    Drop();
    return false;
  }
  named_ = false;
  SyncFolder(dir_);
  Drop();
  return true;
}

void FileSave::Drop() {
  if (h_ != kBadHandle) FClose(std::exchange(h_, kBadHandle));
  if (std::exchange(named_, false)) FDelete(dir_, temp_);
  temp_.clear(), open_.clear();
  dir_.Close();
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
  save.ListOf(in);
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
