// Temporary files renamed over their destination (see replacefile.h).
#include "foundation/replacefile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "foundation/files.h"
#include "foundation/ospath.h"
#include "foundation/syserr.h"

std::string TempBeside(const std::string& dest) {
  static std::atomic<std::uint32_t> seq{0};
  return dest + ".~" + std::to_string(getpid()) + "." + std::to_string(++seq) + ".tmp";
}

bool ReplaceWith(const std::string& tmp, const std::string& dest, std::uint32_t& err) {
  std::string from, to;
  if (!OsPath(tmp, from, err) || !OsPath(dest, to, err)) {
    DropTemp(tmp);
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    err = SysErrPath(errno, to);
    DropTemp(tmp);
    return false;
  }
  err = 0;
  return true;
}

void DropTemp(const std::string& tmp) { FDelete(tmp); }
