// Files: the thin layer through which all file work of the framework goes.
//
// Four open modes (all shared with other openers as Windows share modes would
// allow), reads and writes timed into IoStat, seek, size, truncate, a lock over
// the whole current length, a file mapped into memory, file times, folders and
// path splitting. Every routine returns false (or an invalid value) on failure
// and leaves the system's error number (syserr.h) as the thread's last error;
// routines with an err argument also put it there. Nothing throws.
//
//   FHANDLE h; uint32_t err;
//   if (!FOpenRd(h, "\\Vontel\\Zuv\\SYS\\a.txt", err)) ...   // err 2, 3, 5, 32
//   uint32_t got; FRead(h, buf, n, got); FClose(h);
//
// Share modes are emulated with open-file-description locks on sentinel bytes
// far beyond any data, so they hold between processes and between two handles of
// one process: a read-only open keeps writers out (32) and is kept out by them.
// FLock/FUnLock are open-file-description locks too (conflict 33). Locks are
// advisory: they bind the openers that go through this layer.
//
// Tests make opens, reads, writes, flushes, closes and renames fail on demand with SetFileFault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/dates.h"

using FHANDLE = std::uint32_t;  // The handle of an open file; kBadHandle for none.
inline constexpr FHANDLE kBadHandle = 0xFFFFFFFF;

// Opens: the handle is set (kBadHandle on failure), err is set in every case.
bool FCreate(FHANDLE& h, const std::string& path, std::uint32_t& err);  // rw, create or truncate
bool FOpen(FHANDLE& h, const std::string& path, std::uint32_t& err);    // rw, existing file
bool FOpenRd(FHANDLE& h, const std::string& path, std::uint32_t& err);  // read, others only read
bool FOpenAny(FHANDLE& h, const std::string& path, std::uint32_t& err); // rw, created when missing

// A folder held open, in which files are made, named, renamed and removed by
// their own names alone: a name fits there wherever the system takes it,
// however long the folder's path. Open for reading where the user may read
// the folder, else only to reach the files in it. The seam is asked about
// each step with the folder's part of the name the caller gave and the name.
//
//   FFolder dir; std::string leaf;
//   if (!dir.Open(path, leaf, err)) ...       // the folder of path; leaf: path's own name
//   FCreateNew(h, dir, leaf + ".new", 0600, err); FRename(dir, leaf + ".new", leaf, err);
class FFolder {
 public:
  FFolder() = default;
  FFolder(const FFolder&) = delete;
  FFolder& operator=(const FFolder&) = delete;
  ~FFolder() { Close(); }
  // Opens the folder holding the file path names (the current folder for a
  // bare name); leaf takes the file's own name. 3 when the folder is away, 5
  // for a path that names no file in a folder (ends in a separator, ".", "..").
  bool Open(const std::string& path, std::string& leaf, std::uint32_t& err);
  void Close();
  int Fd() const { return fd_; }
  // The whole name of leaf in the folder, as the caller named the folder.
  std::string Name(const std::string& leaf) const { return path_ + leaf; }

 private:
  int fd_ = -1;
  std::string path_;  // the folder's part of the path given, with its separator
};

// In a folder held open, leaf a name in it: rw, a file that must not exist
// yet (80 when it does, a symbolic link included), made with the permission
// bits mode less the process's umask.
bool FCreateNew(FHANDLE& h, const FFolder& dir, const std::string& leaf, std::uint32_t mode, std::uint32_t& err);
// rw, a file with no name in any folder yet, made in dir with the permission
// bits mode less the umask: it goes with its last handle however the process
// ends, until FGiveName gives it a name. The seam knows it by leaf from its
// open on. SysErr(EOPNOTSUPP) where the folder's file system makes no such file.
bool FCreateUnnamed(FHANDLE& h, const FFolder& dir, const std::string& leaf, std::uint32_t mode,
                    std::uint32_t& err);
// Gives the file of h, made by FCreateUnnamed, the name leaf in dir (80 when
// something is there already, a symbolic link included); the seam sees it as
// a Rename to leaf.
bool FGiveName(FHANDLE h, const FFolder& dir, const std::string& leaf, std::uint32_t& err);
// Renames from over to, both in dir, in one step; the seam sees a Rename to to.
bool FRename(const FFolder& dir, const std::string& from, const std::string& to, std::uint32_t& err);
bool FDelete(const FFolder& dir, const std::string& leaf);
// Whether a writer holds the file of h open through this layer (a save that
// writes it), h open for reading or for writing alone: the file's writer mark
// is asked, and nothing of the file is read or changed.
bool FWriterHolds(FHANDLE h);

// The handle is gone whatever the answer; false when the system reported a
// failure of the last writes (a full disk on a network folder).
bool FClose(FHANDLE h);
bool FFlush(FHANDLE h, std::uint64_t& ns);
bool FWrite(FHANDLE h, const void* buf, std::uint32_t count, std::uint32_t& written);
// The error of one write asked for count bytes that placed written of them
// (ok: what the write answered): 0 when all went, the system's code when it
// failed, and kErrDiskFull when it placed fewer, since a regular file takes
// less only when the disk is full.
std::uint32_t WriteErr(bool ok, std::uint32_t count, std::uint32_t written);
// Writes all n bytes, in pieces a single write takes; false at the first failed
// or short write, err as WriteErr gives it.
bool FWriteAll(FHANDLE h, const void* buf, std::size_t n, std::uint32_t& err);
bool FRead(FHANDLE h, void* buf, std::uint32_t count, std::uint32_t& got);
// Reads exactly n bytes, in as many reads as the file gives them; false at the
// first failed read (err: the system's code) or at the end of the file before
// n bytes came (kErrHandleEof): a read never passes for a shorter whole.
bool FReadAll(FHANDLE h, void* buf, std::size_t n, std::uint32_t& err);
// What a reader saw of a file, so that a later save can tell whether the file
// is still the one it read (replacefile.h): whether it was there, which file
// (device and inode: a file put in its place is another) and its size and
// modification time (a file changed in place).
struct FileStamp {
  bool there = false;
  std::uint64_t dev = 0, ino = 0;
  std::int64_t size = 0, mtimeNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of an open file, or of the file a path names (there false when
// none is there); false with the system's code when the system cannot tell.
bool FStamp(FHANDLE h, FileStamp& stamp, std::uint32_t& err);
bool PathStamp(const std::string& path, FileStamp& stamp, std::uint32_t& err);
// The stamp of a file whose status the caller has already asked the system for.
struct stat;
FileStamp StatStamp(const struct stat& st);
// The whole file at path, opened for reading only: false (text empty) when it
// cannot be opened or read whole, or holds more than max bytes (kErrNotEnoughMemory).
// seen, when given, takes the file's stamp as it was before the read.
bool FReadFile(const std::string& path, std::string& text, std::int64_t max, std::uint32_t& err,
               FileStamp* seen = nullptr);
bool FTrunc(FHANDLE h);
// Gives the disk space of the file's first pos bytes back (they read as zeros
// after, the size stays): for a file read once, front to back. False where the
// file system cannot.
bool FFreeBefore(FHANDLE h, std::int64_t pos);
// New position from the start; 0xFFFFFFFF (FSeek) or -1 (FSeek64) on failure.
std::uint32_t FSeek(FHANDLE h, std::uint32_t pos);
std::int64_t FSeek64(FHANDLE h, std::int64_t pos);
std::uint32_t FSize(FHANDLE h);
std::int64_t FSize64(FHANDLE h);  // -1 on failure
// Whole current length; a lock held by another handle or process gives 33.
bool FLock(FHANDLE h);
bool FUnLock(FHANDLE h);

// The name by which this layer opens the file of an open handle again, a
// file without a name in any folder included ("/proc/self/fd/N"): it holds
// while h is open, in this process.
std::string FHandleName(FHANDLE h);

bool FDelete(const std::string& path);
// Renames from over to (replacing a file there) in one step; err 2, 3, 5, ...
bool FRename(const std::string& from, const std::string& to, std::uint32_t& err);
// The same without replacing: 80 when something is at to already.
bool FRenameNew(const std::string& from, const std::string& to, std::uint32_t& err);
// Last-write time in local time: DOS date in the high 16 bits, time in the low;
// -1 for a missing path, a folder, or a time outside 1980-2107.
std::int32_t FileDosTime(const std::string& path);
// The same time as a packed date and time; 0 where FileDosTime gives -1 or the
// year lies outside what the packed form holds.
BZDATIM FileDaTi(const std::string& path);
// True for an existing file that is not a folder, whatever its time.
bool FileExist(const std::string& path);
// Creates one folder (one trailing separator removed); 183 when it exists, 3 when its parent is missing.
bool MakeDir(const std::string& path);
std::string GetCurDir();
bool SetCurDir(const std::string& path);
void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& ext);
void FileNameExt(const std::string& path, std::string& folder, std::string& file);

// A file mapped into memory. The caller sets tmo (open attempts, at least one is made).
struct CFIMEM {
  std::string way;            // the file's name
  FHANDLE f = kBadHandle;     // the file
  std::uint32_t err = 0;      // error of the last open
  std::uint32_t fm = 0;       // nonzero while the mapping is in place
  std::int32_t tmo = 0;       // open attempts
  std::int64_t z = 0;         // size in bytes
  void* b = nullptr;          // the view
  std::uint32_t e = 0;        // last error of the mapping steps
};
// mode 0 read only, 1 read and write (changes reach the file); an empty file fails.
bool OpenCFIMEM(const std::string& path, CFIMEM& m, int mode);
bool CloseCFIMEM(CFIMEM& m);

// One read or write call on any descriptor: EINTR retried, and a write to a
// closed pipe or socket fails with EPIPE instead of raising SIGPIPE. -1 and errno on failure.
long SysRead(int fd, void* buf, std::size_t n);
long SysWrite(int fd, const void* buf, std::size_t n);

// Test seam: when set, the function is asked before every open, read, write,
// flush, close and rename of this layer (and the exact-count pipe transfers); a
// nonzero answer makes the call fail with that error number. The second form
// also gets a name, so that one file can fail alone: the one an open was
// given, the target of a rename or of a name given, and for a read, write,
// flush or close the name the system gives the open file (empty for pipes; an
// unnamed file's name is the one it was made for). A failed close still lets
// the handle go. An empty function removes the seam.
enum class FileOp { Open, Read, Write, Flush, Close, Rename };
// Decides whether a file operation fails, for tests: the error code, or 0 to let it run.
using FileFaultFn = std::function<std::uint32_t(FileOp, const std::string& path)>;
void SetFileFault(FileFaultFn fault);
void SetFileFault(std::function<std::uint32_t(FileOp)> fault);
inline void SetFileFault(std::nullptr_t) { SetFileFault(FileFaultFn()); }
// Asks the seam; 0 when the call may go ahead (sets the last error otherwise).
std::uint32_t FileFault(FileOp op, const std::string& path = {});
