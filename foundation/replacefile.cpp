// Temporary files renamed over their destination (see replacefile.h).
#include "foundation/replacefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "foundation/cp1251.h"
#include "foundation/ospath.h"
#include "foundation/syserr.h"

namespace {

constexpr std::size_t kNameMax = NAME_MAX;  // bytes in one name of a path

// Bytes of a 1251 character once it is UTF-8 at the system call.
std::size_t Utf8Size(char c) { return cp1251::Cp1251ToUtf8(std::string_view(&c, 1)).size(); }

// Gives path (a system path) the permission bits mode.
bool SetMode(const std::string& path, mode_t mode, std::uint32_t& err) {
  std::string os;
  if (!OsPath(path, os, err)) return false;
  if (chmod(os.c_str(), mode) != 0) {
    err = SysErrPath(errno, os);
    return false;
  }
  return true;
}

// The replacement keeps the old file's group where we may set it; where we may
// not, the group's bits go, for they would open the file to another group.
bool TakeMode(const std::string& tmp, const struct stat& old, std::uint32_t& err) {
  std::string os;
  if (!OsPath(tmp, os, err)) return false;
  mode_t mode = old.st_mode & 07777;
  struct stat now {};
  if (stat(os.c_str(), &now) == 0 && now.st_gid != old.st_gid && chown(os.c_str(), static_cast<uid_t>(-1), old.st_gid) != 0)
    mode &= ~static_cast<mode_t>(070);
  return SetMode(tmp, mode, err);
}

// The temporary file's bytes reach the disk before its name replaces the old
// file's: a crash just after the rename must not leave a short file in its place.
bool FlushTemp(const std::string& tmp, std::uint32_t& err) {
  FHANDLE h;
  if (!FOpenRd(h, tmp, err)) return false;
  std::uint64_t ns;
  const bool ok = FFlush(h, ns);
  if (!ok) err = SysLastError();
  FClose(h);
  return ok;
}

}  // namespace

std::string TempBeside(const std::string& dest) {
  static std::atomic<std::uint32_t> seq{0};
  const std::string tail = ".~" + std::to_string(getpid()) + "." + std::to_string(++seq) + ".tmp";
  const std::size_t leaf = dest.find_last_of("\\/") + 1;  // 0 when there is no folder
  std::size_t bytes = tail.size();
  for (std::size_t i = leaf; i < dest.size(); ++i) bytes += Utf8Size(dest[i]);
  // Characters come off the end of a long name until the temporary name fits
  // the system's limit on one name, counted as the system counts it.
  std::size_t cut = dest.size();
  while (bytes > kNameMax && cut > leaf) bytes -= Utf8Size(dest[--cut]);
  return dest.substr(0, cut) + tail;
}

bool CreateOwnerOnly(FHANDLE& h, const std::string& tmp, std::uint32_t& err) {
  if (!FCreate(h, tmp, err)) return false;
  if (SetMode(tmp, 0600, err)) return true;
  FClose(h);
  h = kBadHandle;
  DropTemp(tmp);
  return false;
}

bool ReplaceWith(const std::string& tmp, const std::string& dest, std::uint32_t& err, NewFile fresh) {
  std::string to;
  bool ok = FlushTemp(tmp, err) && OsPath(dest, to, err);
  struct stat old {};
  if (ok && stat(to.c_str(), &old) == 0)
    ok = TakeMode(tmp, old, err);
  else if (ok && fresh == NewFile::kOwnerOnly)
    ok = SetMode(tmp, 0600, err);
  if (!ok || !FRename(tmp, dest, err)) {
    DropTemp(tmp);
    return false;
  }
  err = 0;
  return true;
}

bool ReplaceFileText(const std::string& dest, std::string_view text, std::uint32_t& err, NewFile fresh) {
  const std::string tmp = TempBeside(dest);
  FHANDLE h;
  if (!(fresh == NewFile::kOwnerOnly ? CreateOwnerOnly(h, tmp, err) : FCreate(h, tmp, err))) return false;
  bool ok = FWriteAll(h, text.data(), text.size(), err);
  if (!FClose(h) && ok) ok = false, err = SysLastError();
  if (!ok) {
    DropTemp(tmp);
    return false;
  }
  return ReplaceWith(tmp, dest, err, fresh);
}

void DropTemp(const std::string& tmp) { FDelete(tmp); }
