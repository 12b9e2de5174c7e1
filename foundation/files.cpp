// File layer over POSIX descriptors; see files.h.
#include "foundation/files.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "foundation/cp1251.h"
#include "foundation/dosdate.h"
#include "foundation/ospath.h"
#include "foundation/qbject.h"
#include "foundation/syserr.h"
#include "foundation/sysinfo.h"

namespace {

// Share-mode sentinels: one byte read-locked by every handle with write access,
// one by every handle that denies writers. Whole-file locks stop below them.
constexpr off_t kShareBase = LLONG_MAX - 16;
constexpr off_t kWriterByte = kShareBase;
constexpr off_t kDenyWriteByte = kShareBase + 1;

std::mutex gFaultMu;
FileFaultFn& gFault = *new FileFaultFn;
std::atomic<bool> gFaultSet{false};

bool Fail(std::uint32_t err) {
  SetSysLastError(err);
  return false;
}

bool Ok() {
  SetSysLastError(0);
  return true;
}

int Fd(FHANDLE h) { return static_cast<int>(h); }

bool OfdLock(int fd, short type, off_t start, off_t len) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open file description holds a lock on the byte.
bool OfdHeldByOther(int fd, off_t byte) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

// How a file open treats a file that exists or not.
enum class OpenMode { Create, Existing, ReadOnly, Any, New, Unnamed };

// The names the seam knows unnamed files by, by descriptor, while they are open.
std::mutex gUnnamedMu;
std::unordered_map<int, std::string>& gUnnamed = *new std::unordered_map<int, std::string>;
std::atomic<bool> gAnyUnnamed{false};

void ForgetUnnamed(int fd) {
  if (!gAnyUnnamed) return;
  std::lock_guard<std::mutex> lock(gUnnamedMu);
  gUnnamed.erase(fd);
  gAnyUnnamed = !gUnnamed.empty();
}

// A file of the folder of os (from at) that has no name yet; a kernel that
// knows no such file (EISDIR) is a file system that makes none.
int OpenUnnamed(int at, const std::string& os, int access, mode_t perm) {
  const std::size_t slash = os.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : os.substr(0, slash);
  const int fd = openat(at, folder.c_str(), access | O_CLOEXEC | O_TMPFILE, perm);
  if (fd < 0 && errno == EISDIR) errno = EOPNOTSUPP;
  return fd;
}

// Opens an existing file at os (from the folder at), or creates it when
// allowed; `existed` tells which. A new file is made with the permission bits
// perm (less the umask) and never through a symbolic link left at its name.
int OpenOrCreate(int at, const std::string& os, int access, OpenMode mode, mode_t perm, bool& existed) {
  const bool create = mode != OpenMode::Existing && mode != OpenMode::ReadOnly;
  existed = false;
  if (mode == OpenMode::New) return openat(at, os.c_str(), access | O_CLOEXEC | O_CREAT | O_EXCL, perm);
  if (mode == OpenMode::Unnamed) return OpenUnnamed(at, os, access, perm);
  for (;;) {
    int fd = openat(at, os.c_str(), access | O_CLOEXEC);
    existed = fd >= 0;
    if (fd >= 0 || errno != ENOENT || !create) return fd;
    fd = openat(at, os.c_str(), access | O_CLOEXEC | O_CREAT | O_EXCL, perm);
    if (fd >= 0 || errno != EEXIST) return fd;  // lost a race with another creator: open it
  }
}

// Opens path, or with in the name path in that folder.
bool OpenFile(FHANDLE& h, const std::string& path, std::uint32_t& err, OpenMode mode, mode_t perm = 0666,
              const FFolder* in = nullptr) {
  h = kBadHandle;
  std::string os;
  const std::string name = in ? in->Name(path) : path;  // what the seam knows the file by
  if ((err = FileFault(FileOp::Open, name)) != 0 || !OsPath(path, os, err)) return Fail(err);
  bool reader = mode == OpenMode::ReadOnly;
  bool existed = false;
  int fd = OpenOrCreate(in ? in->Fd() : AT_FDCWD, os, reader ? O_RDONLY : O_RDWR, mode, perm, existed);
  if (fd < 0) return Fail(err = SysErrPath(errno, os));
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) err = kErrAccessDenied;
  // Mark our own access first, then look for the other side, so that of two
  // conflicting opens at the same moment at least the later one sees the earlier.
  else if (!OfdLock(fd, F_RDLCK, reader ? kDenyWriteByte : kWriterByte, 1) ||
           OfdHeldByOther(fd, reader ? kWriterByte : kDenyWriteByte))
    err = kErrShareViolation;
  else if (mode == OpenMode::Create && ftruncate(fd, 0) != 0)
    err = SysErr(errno);
  if (err != 0) {
    close(fd);
    return Fail(err);
  }
  h = static_cast<FHANDLE>(fd);
  if (mode == OpenMode::Unnamed) {
    std::lock_guard<std::mutex> lock(gUnnamedMu);
    gUnnamed[fd] = name;
    gAnyUnnamed = true;
  }
  // An open that may create reports 183 when the file was already there, as a Windows open does.
  err = (existed && (mode == OpenMode::Create || mode == OpenMode::Any)) ? kErrAlreadyExists : 0;
  SetSysLastError(err);
  return true;
}

}  // namespace

void SetFileFault(FileFaultFn fault) {
  std::lock_guard<std::mutex> lock(gFaultMu);
  gFaultSet = static_cast<bool>(fault);
  gFault = std::move(fault);
}

void SetFileFault(std::function<std::uint32_t(FileOp)> fault) {
  if (!fault) return SetFileFault(FileFaultFn());
  SetFileFault(FileFaultFn([fault = std::move(fault)](FileOp op, const std::string&) { return fault(op); }));
}

std::uint32_t FileFault(FileOp op, const std::string& path) {
  if (!gFaultSet) return 0;
  std::lock_guard<std::mutex> lock(gFaultMu);
  std::uint32_t err = gFault ? gFault(op, path) : 0;
  if (err != 0) SetSysLastError(err);
  return err;
}

long SysRead(int fd, void* buf, std::size_t n) {
  for (;;) {
    ssize_t r = read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return static_cast<long>(r);
  }
}

long SysWrite(int fd, const void* buf, std::size_t n) {
  for (;;) {
    ssize_t r = send(fd, buf, n, MSG_NOSIGNAL);
    if (r < 0 && errno == ENOTSOCK) {
      // A pipe or a file: hold SIGPIPE back for this one call and swallow it.
      sigset_t pipeSig, old;
      sigemptyset(&pipeSig);
      sigaddset(&pipeSig, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSig, &old);
      r = write(fd, buf, n);
      int e = errno;
      if (r < 0 && e == EPIPE && !sigismember(&old, SIGPIPE)) {
        struct timespec zero = {};
        sigtimedwait(&pipeSig, nullptr, &zero);
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      errno = e;
    }
    if (r >= 0 || errno != EINTR) return static_cast<long>(r);
  }
}

bool FCreate(FHANDLE& h, const std::string& path, std::uint32_t& err) {
  return OpenFile(h, path, err, OpenMode::Create);
}
bool FOpen(FHANDLE& h, const std::string& path, std::uint32_t& err) {
  return OpenFile(h, path, err, OpenMode::Existing);
}
bool FOpenRd(FHANDLE& h, const std::string& path, std::uint32_t& err) {
  return OpenFile(h, path, err, OpenMode::ReadOnly);
}
bool FOpenAny(FHANDLE& h, const std::string& path, std::uint32_t& err) {
  return OpenFile(h, path, err, OpenMode::Any);
}
bool FCreateNew(FHANDLE& h, const FFolder& dir, const std::string& leaf, std::uint32_t mode, std::uint32_t& err) {
  return OpenFile(h, leaf, err, OpenMode::New, static_cast<mode_t>(mode & 07777), &dir);
}
bool FCreateUnnamed(FHANDLE& h, const FFolder& dir, const std::string& leaf, std::uint32_t mode,
                    std::uint32_t& err) {
  return OpenFile(h, leaf, err, OpenMode::Unnamed, static_cast<mode_t>(mode & 07777), &dir);
}

bool FWriterHolds(FHANDLE h) { return OfdHeldByOther(Fd(h), kWriterByte); }

bool FFolder::Open(const std::string& path, std::string& leaf, std::uint32_t& err) {
  Close();
  const std::size_t at = path.find_last_of("\\/") + 1;
  path_ = path.substr(0, at);
  leaf = path.substr(at);
  std::string os = ".";
  if (leaf.empty() || leaf == "." || leaf == "..") return Fail(err = kErrAccessDenied);
  if (!path_.empty() && !OsPath(path_, os, err)) return Fail(err);
  fd_ = open(os.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0 && errno == EACCES) fd_ = open(os.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return Fail(err = errno == ENOENT ? kErrPathNotFound : SysErr(errno));
  err = 0;
  return Ok();
}

void FFolder::Close() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  path_.clear();
}

namespace {

// Asks the seam about an operation on an open file, naming the file as the
// system knows it; only a test that set the seam pays for the name.
std::uint32_t HandleFault(FileOp op, FHANDLE h) {
  if (!gFaultSet) return 0;
  if (gAnyUnnamed) {
    std::unique_lock<std::mutex> lock(gUnnamedMu);
    const auto it = gUnnamed.find(Fd(h));
    if (it != gUnnamed.end()) {
      const std::string name = it->second;
      lock.unlock();
      return FileFault(op, name);
    }
  }
  char name[PATH_MAX];
  const ssize_t n = readlink(FHandleName(h).c_str(), name, sizeof name);
  return FileFault(op, n > 0 ? std::string(name, static_cast<std::size_t>(n)) : std::string());
}

}  // namespace

std::string FHandleName(FHANDLE h) { return "/proc/self/fd/" + std::to_string(Fd(h)); }

bool FClose(FHANDLE h) {
  const std::uint32_t err = HandleFault(FileOp::Close, h);
  ForgetUnnamed(Fd(h));
  // The descriptor is released even when close reports an error: retrying it
  // could close a descriptor another thread has just been given.
  const bool ok = close(Fd(h)) == 0;
  if (err) return Fail(err);
  return ok ? Ok() : Fail(SysErr(errno));
}

bool FFlush(FHANDLE h, std::uint64_t& ns) {
  std::int64_t t = QPCNow();
  std::uint32_t err = HandleFault(FileOp::Flush, h);
  bool ok = !err && (fsync(Fd(h)) == 0 || errno == EINVAL);  // pipes and sockets have nothing to flush
  if (!ok && !err) err = SysErr(errno);
  ns = static_cast<std::uint64_t>(QPCElapsedNs(t));
  return ok ? Ok() : Fail(err);
}

namespace {
// One read or write of count bytes: the injected fault, else the system call,
// timed into its statistics; moved: the bytes that went.
template <class Buf>
bool Transfer(FileOp op, long (*sys)(int, Buf, std::size_t), void (*stat)(std::uint64_t, std::uint64_t), FHANDLE h,
              Buf buf, std::uint32_t count, std::uint32_t& moved) {
  moved = 0;
  std::int64_t t = QPCNow();
  std::uint32_t err = HandleFault(op, h);
  long r = err ? -1 : sys(Fd(h), buf, count);
  if (r < 0 && !err) err = SysErr(errno);
  stat(static_cast<std::uint64_t>(QPCElapsedNs(t)), count);
  if (r < 0) return Fail(err);
  moved = static_cast<std::uint32_t>(r);
  return Ok();
}
}  // namespace

bool FWrite(FHANDLE h, const void* buf, std::uint32_t count, std::uint32_t& written) {
  return Transfer(FileOp::Write, SysWrite, StatIOWrite, h, buf, count, written);
}

std::uint32_t WriteErr(bool ok, std::uint32_t count, std::uint32_t written) {
  if (!ok) return SysLastError();
  return written == count ? 0 : kErrDiskFull;
}

bool FWriteAll(FHANDLE h, const void* buf, std::size_t n, std::uint32_t& err) {
  const auto* p = static_cast<const char*>(buf);
  for (std::size_t at = 0; at < n;) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(n - at, std::size_t{1} << 20));
    std::uint32_t written = 0;
    const bool ok = FWrite(h, p + at, piece, written);
    if ((err = WriteErr(ok, piece, written)) != 0) return false;
    at += piece;
  }
  err = 0;
  return true;
}

bool FRead(FHANDLE h, void* buf, std::uint32_t count, std::uint32_t& got) {
  return Transfer(FileOp::Read, SysRead, StatIORead, h, buf, count, got);
}

bool FReadAll(FHANDLE h, void* buf, std::size_t n, std::uint32_t& err) {
  auto* p = static_cast<char*>(buf);
  for (std::size_t at = 0; at < n;) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(n - at, std::size_t{1} << 20));
    std::uint32_t got = 0;
    if (!FRead(h, p + at, piece, got)) return err = SysLastError(), false;
    if (got == 0) return err = kErrHandleEof, Fail(err);
    at += got;
  }
  err = 0;
  return true;
}

FileStamp StatStamp(const struct stat& st) {
  FileStamp stamp;
  stamp.there = true;
  stamp.dev = st.st_dev, stamp.ino = st.st_ino, stamp.size = st.st_size;
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

bool FStamp(FHANDLE h, FileStamp& stamp, std::uint32_t& err) {
  stamp = FileStamp{};
  struct stat st;
  if (fstat(Fd(h), &st) != 0) return Fail(err = SysErr(errno));
  stamp = StatStamp(st);
  err = 0;
  return Ok();
}

bool PathStamp(const std::string& path, FileStamp& stamp, std::uint32_t& err) {
  stamp = FileStamp{};
  std::string os;
  if (!OsPath(path, os, err)) return Fail(err);
  struct stat st;
  if (stat(os.c_str(), &st) == 0) stamp = StatStamp(st);
  else if (errno != ENOENT) return Fail(err = SysErrPath(errno, os));
  err = 0;
  return Ok();
}

bool FReadFile(const std::string& path, std::string& text, std::int64_t max, std::uint32_t& err, FileStamp* seen) {
  text.clear();
  FHANDLE h = kBadHandle;
  if (!FOpenRd(h, path, err)) return false;
  FileStamp stamp;
  const std::int64_t size = FStamp(h, stamp, err) ? stamp.size : -1;
  bool ok = size >= 0;
  if (seen) *seen = stamp;
  if (!ok) err = SysLastError();
  else if (size > max) ok = false, err = kErrNotEnoughMemory;
  else text.resize(static_cast<std::size_t>(size)), ok = FReadAll(h, text.data(), text.size(), err);
  FClose(h);
  if (!ok) text.clear();
  return ok ? Ok() : Fail(err);
}

bool FTrunc(FHANDLE h) {
  off_t pos = lseek(Fd(h), 0, SEEK_CUR);
  return (pos >= 0 && ftruncate(Fd(h), pos) == 0) ? Ok() : Fail(SysErr(errno));
}

bool FFreeBefore(FHANDLE h, std::int64_t pos) {
  return pos <= 0 || fallocate(Fd(h), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, pos) == 0 ? Ok()
                                                                                                : Fail(SysErr(errno));
}

std::int64_t FSeek64(FHANDLE h, std::int64_t pos) {
  off_t r = lseek(Fd(h), pos, SEEK_SET);
  if (r < 0) Fail(SysErr(errno)); else Ok();
  return r;
}

std::uint32_t FSeek(FHANDLE h, std::uint32_t pos) {
  return static_cast<std::uint32_t>(FSeek64(h, pos));
}

std::int64_t FSize64(FHANDLE h) {
  struct stat st;
  if (fstat(Fd(h), &st) != 0) return Fail(SysErr(errno)), -1;
  Ok();
  return st.st_size;
}

std::uint32_t FSize(FHANDLE h) { return static_cast<std::uint32_t>(FSize64(h)); }

bool FLock(FHANDLE h) {
  std::int64_t size = FSize64(h);
  if (size < 0) return false;
  if (size == 0) return Ok();  // a length of 0 would mean "to the end of all offsets"
  // A handle open for reading only can hold a shared lock only.
  int acc = fcntl(Fd(h), F_GETFL) & O_ACCMODE;
  if (OfdLock(Fd(h), acc == O_RDONLY ? F_RDLCK : F_WRLCK, 0, std::min<std::int64_t>(size, kShareBase))) return Ok();
  return Fail(errno == EAGAIN || errno == EACCES ? kErrLockViolation : SysErr(errno));
}

bool FUnLock(FHANDLE h) {
  // Everything below the share sentinels, so a file that grew meanwhile is unlocked too.
  return OfdLock(Fd(h), F_UNLCK, 0, kShareBase) ? Ok() : Fail(SysErr(errno));
}

bool FDelete(const std::string& path) {
  std::string os;
  std::uint32_t err;
  if (!OsPath(path, os, err)) return Fail(err);
  return unlink(os.c_str()) == 0 ? Ok() : Fail(SysErrPath(errno, os));
}

bool FDelete(const FFolder& dir, const std::string& leaf) {
  std::string os;
  std::uint32_t err;
  if (!OsPath(leaf, os, err)) return Fail(err);
  return unlinkat(dir.Fd(), os.c_str(), 0) == 0 ? Ok() : Fail(SysErr(errno));
}

bool FRename(const FFolder& dir, const std::string& from, const std::string& to, std::uint32_t& err) {
  std::string src, dst;
  if ((err = FileFault(FileOp::Rename, dir.Name(to))) != 0 || !OsPath(from, src, err) || !OsPath(to, dst, err))
    return Fail(err);
  if (renameat(dir.Fd(), src.c_str(), dir.Fd(), dst.c_str()) != 0) return Fail(err = SysErr(errno));
  err = 0;
  return Ok();
}

bool FRename(const std::string& from, const std::string& to, std::uint32_t& err) {
  std::string src, dst;
  if ((err = FileFault(FileOp::Rename, to)) != 0 || !OsPath(from, src, err) || !OsPath(to, dst, err))
    return Fail(err);
  if (rename(src.c_str(), dst.c_str()) != 0) return Fail(err = SysErrPath(errno, dst));
  err = 0;
  return Ok();
}

bool FGiveName(FHANDLE h, const FFolder& dir, const std::string& leaf, std::uint32_t& err) {
  std::string dst;
  if ((err = FileFault(FileOp::Rename, dir.Name(leaf))) != 0 || !OsPath(leaf, dst, err)) return Fail(err);
  // Through the descriptor's name in /proc: linking the descriptor itself
  // (AT_EMPTY_PATH) takes a right a user lacks.
  if (linkat(AT_FDCWD, FHandleName(h).c_str(), dir.Fd(), dst.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return Fail(err = SysErr(errno));
  err = 0;
  return Ok();
}

bool FRenameNew(const std::string& from, const std::string& to, std::uint32_t& err) {
  std::string src, dst;
  if ((err = FileFault(FileOp::Rename, to)) != 0 || !OsPath(from, src, err) || !OsPath(to, dst, err))
    return Fail(err);
  // A file system that cannot rename so (EINVAL) moves nothing: the file stays where it is.
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0)
    return Fail(err = SysErrPath(errno, dst));
  err = 0;
  return Ok();
}

std::int32_t FileDosTime(const std::string& path) {
  std::string os;
  std::uint32_t err;
  struct stat st;
  struct tm t;
  if (!OsPath(path, os, err)) return Fail(err), -1;
  if (stat(os.c_str(), &st) != 0) return Fail(SysErrPath(errno, os)), -1;
  if (!S_ISREG(st.st_mode) || !localtime_r(&st.st_mtime, &t)) return Fail(kErrFileNotFound), -1;
  int year = t.tm_year + 1900;
  if (year < 1980 || year > 2107) return Fail(kErrInvalidParameter), -1;
  std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  Ok();
  return static_cast<std::int32_t>((date << 16) | time);
}

BZDATIM FileDaTi(const std::string& path) {
  std::int32_t dos = FileDosTime(path);
  if (dos == -1) return 0;
  BZDATEL date = DosToDatel(static_cast<std::uint16_t>(static_cast<std::uint32_t>(dos) >> 16));
  if (date.j < kDaTiFirstYear || date.j > kDaTiLastYear) return 0;
  return DTToDaTi(date, DosToTimel(static_cast<std::uint16_t>(dos & 0xFFFF)));
}

bool FileExist(const std::string& path) {
  std::string os;
  std::uint32_t err;
  struct stat st;
  return OsPath(path, os, err) && stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeDir(const std::string& path) {
  std::string p = path;
  if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  std::string os;
  std::uint32_t err;
  if (!OsPath(p, os, err)) return Fail(err);
  if (mkdir(os.c_str(), 0777) == 0) return Ok();
  return Fail(errno == ENOENT ? kErrPathNotFound : SysErr(errno, ErrKind::Object));
}

std::string GetCurDir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return Fail(SysErr(errno)), std::string();
  Ok();
  return cp1251::Utf8To1251(buf);
}

bool SetCurDir(const std::string& path) {
  std::string os;
  std::uint32_t err;
  if (!OsPath(path, os, err)) return Fail(err);
  return chdir(os.c_str()) == 0 ? Ok() : Fail(SysErrPath(errno, os));
}

void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& ext) {
  auto isSep = [](char c) { return c == '\\' || c == '/'; };
  std::string rest = path;
  ext.clear();
  for (std::size_t i = rest.size(); i-- > 0 && !isSep(rest[i]);)
    if (rest[i] == '.') {
      ext = rest.substr(i + 1);
      rest.resize(i);
      break;
    }
  std::size_t i = rest.size();
  while (i > 0 && !isSep(rest[i - 1])) --i;
  name = rest.substr(i);
  folder = i > 0 ? rest.substr(0, i - 1) : std::string();
}

void FileNameExt(const std::string& path, std::string& folder, std::string& file) {
  std::string name, ext;
  SplitPath(path, folder, name, ext);
  file = ext.empty() ? name : name + "." + ext;
}

bool OpenCFIMEM(const std::string& path, CFIMEM& m, int mode) {
  m.way = path;
  m.b = nullptr;
  m.fm = 0;
  if (mode != 0 && mode != 1) return Fail(m.e = kErrInvalidParameter);
  bool opened = false;
  for (std::int32_t left = m.tmo > 1 ? m.tmo : 1; left > 0 && !opened; --left) {
    opened = mode == 0 ? FOpenRd(m.f, path, m.err) : FOpen(m.f, path, m.err);
    if (!opened && left > 1) sched_yield();
  }
  if (!opened) return Fail(m.e = m.err);
  m.z = FSize64(m.f);
  void* view = m.z > 0 ? mmap(nullptr, static_cast<std::size_t>(m.z), mode == 0 ? PROT_READ : PROT_READ | PROT_WRITE,
                              MAP_SHARED, Fd(m.f), 0)
                       : MAP_FAILED;
  if (view == MAP_FAILED) {
    m.e = m.z > 0 ? SysErr(errno) : kErrInvalidParameter;  // an empty file has nothing to map
    FClose(m.f);
    m.f = kBadHandle;
    return Fail(m.e);
  }
  m.b = view;
  m.fm = 1;
  return Ok();
}

bool CloseCFIMEM(CFIMEM& m) {
  if (m.b) munmap(m.b, static_cast<std::size_t>(m.z));
  if (m.f != kBadHandle) FClose(m.f);
  m.b = nullptr;
  m.fm = 0;
  m.f = kBadHandle;
  return true;
}
