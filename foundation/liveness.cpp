// Liveness locks over open-file-description locks; see liveness.h.
#include "foundation/liveness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/cp1251.h"
#include "foundation/ospath.h"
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

std::string KObjFileName(const std::string& name) {
  std::string s = cp1251::Cp1251ToUtf8(name);
  for (char& c : s)
    if (c == '/' || c == '\\') c = '_';
  return s;
}

int LivenessOpen(const std::string& fileName, bool& first, std::uint32_t& err) {
  std::string dir;
  if (!PrivateDir("kobj", dir, err)) return -1;
  std::string path = dir + "/" + fileName + ".live";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    err = SysErrPath(errno, path);
    return -1;
  }
  first = LockByte0(fd, F_WRLCK, false);
  if (!first && !LockByte0(fd, F_RDLCK, true)) {
    err = SysErr(errno);
    close(fd);
    return -1;
  }
  err = 0;
  return fd;
}

void LivenessReady(int fd) { LockByte0(fd, F_RDLCK, false); }
