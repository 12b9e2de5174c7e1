// errno to the system's error numbers; see syserr.h.
#include "foundation/syserr.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// One errno with the system's error number for it.
struct ErrMap {
  int errnum;
  std::uint32_t code;
};

// Several errnos share a code (EACCES, EPERM and EISDIR give 5), so a code does not lead back to
// one errno.
constexpr ErrMap kMap[] = {
    {ENOENT, 2},         {ENOTDIR, 3},        {EMFILE, 4},        {EACCES, 5},
    {EPERM, 5},          {EISDIR, 5},         {EBADF, 6},          {ENOMEM, 8},        {EROFS, 19},
    {EEXIST, 80},        {EINVAL, 87},        {EPIPE, 109},       {ENOSPC, 112},
    {ENAMETOOLONG, 206}, {ENETUNREACH, 10051}, {ECONNRESET, 10054}, {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
};

thread_local std::uint32_t tLastError = 0;

}  // namespace

std::uint32_t SysErr(int errnum, ErrKind kind) {
  if (errnum == 0) return 0;
  // Has to come before the table, where EEXIST stands for a file and gives 80.
  if (errnum == EEXIST && kind == ErrKind::Object) return kErrAlreadyExists;
  for (const ErrMap& m : kMap)
    if (m.errnum == errnum) return m.code;
  return kErrUnmappedBase + static_cast<std::uint32_t>(errnum);
}

std::uint32_t SysErrPath(int errnum, const std::string& osPath, ErrKind kind) {
  if (errnum != ENOENT) return SysErr(errnum, kind);
  auto slash = osPath.find_last_of('/');
  // With no slash, or only the leading one, the folder is the current one or the root, so just the
  // file can be missing.
  if (slash == std::string::npos || slash == 0) return kErrFileNotFound;
  struct stat st;
  std::string folder = osPath.substr(0, slash);
  // A folder that cannot be looked up, or a plain file in its place, counts as a missing path.
  return (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? kErrFileNotFound : kErrPathNotFound;
}

std::uint32_t SysLastError() { return tLastError; }
void SetSysLastError(std::uint32_t err) { tLastError = err; }
