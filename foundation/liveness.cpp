// Per-user named objects and liveness locks; see liveness.h.
#include "foundation/liveness.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/cp1251.h"
#include "foundation/syserr.h"

namespace {

// Open-file-description locks, not flock: turning exclusive into shared is one
// atomic step, so no second opener can slip in and start the object again.
bool LockByte0(int fd, short type, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string KObjOsName(const std::string& name) {
  std::string s = cp1251::Cp1251ToUtf8(name);
  for (char& c : s)
    if (c == '/' || c == '\\') c = '_';
  return "/brenmoor-" + std::to_string(getuid()) + "-" + s;
}

int KObjOpen(const std::string& osName, std::uint32_t& err) {
  int fd = shm_open(osName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    err = SysErr(errno, ErrKind::Object);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    close(fd);
    err = kErrAccessDenied;
    return -1;
  }
  err = 0;
  return fd;
}

int LivenessOpen(const std::string& osName, bool& first, std::uint32_t& err) {
  int fd = KObjOpen(osName, err);
  if (fd < 0) return -1;
  first = LockByte0(fd, F_WRLCK, false);
  if (!first && !LockByte0(fd, F_RDLCK, true)) {
    err = SysErr(errno);
    close(fd);
    return -1;
  }
  return fd;
}

void LivenessReady(int fd) { LockByte0(fd, F_RDLCK, false); }
