// Path mapping for system calls; see ospath.h.
#include "foundation/ospath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/syserr.h"

namespace {

// A variable that is set but empty counts as unset, so both cases take the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string LogRoot() {
  if (const char* root = std::getenv("BRENMOOR_ROOT"); root && *root) return root;
  return EnvOr("XDG_STATE_HOME", EnvOr("HOME", "") + "/.local/state") + "/brenmoor";
}

bool OsPath(const std::string& path, std::string& os, std::uint32_t& err) {
  err = 0;
  // Only a leading "\" means the current drive; "/abs/x" and "C:\dir" take the branch below, which
  // swaps separators and puts no root in front.
  bool rooted = !path.empty() && path[0] == '\\';
  if (rooted && path.size() > 1 && IsSep(path[1])) {
    err = kErrBadNetPath;
    return false;
  }
  if (!rooted) {
    std::string s = path;
    for (char& c : s)
      if (c == '\\') c = '/';
    os = cp1251::Cp1251ToUtf8(s);
    return true;
  }
  // Drive-rooted: rebuild it component by component under the log root.
  std::vector<std::string> parts;
  std::string cur;
  // Runs one step past the end so that the last component is closed like the others. In
  // "\Vontel/Zuv\..\.\SYS\" Zuv is pushed and popped again, "." is skipped, and Vontel and SYS
  // remain.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !IsSep(path[i])) {
      cur += path[i];
      continue;
    }
    if (cur == "..") {
      if (parts.empty()) {
        err = kErrBadPathName;
        return false;
      }
      parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  }
  os = LogRoot();
  for (const std::string& p : parts) os += "/" + cp1251::Cp1251ToUtf8(p);
  // Splitting loses a trailing separator, so it is put back; "\" alone gives the bare log root.
  if (IsSep(path.back()) && !parts.empty()) os += "/";
  return true;
}

bool PrivateDir(const std::string& leaf, std::string& dir, std::uint32_t& err) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  dir = (run && *run) ? std::string(run) + "/brenmoor-" + leaf
                      : EnvOr("TMPDIR", "/tmp") + "/brenmoor-" + leaf + "-" + std::to_string(getuid());
  return OwnerOnlyDir(dir, err);
}

bool OwnerOnlyDir(const std::string& dir, std::uint32_t& err) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    err = SysErrPath(errno, dir);
    return false;
  }
  struct stat st;
  // An entry that already exists gets past mkdir and is judged here. lstat does not follow a
  // symbolic link, so a link is refused even when it leads to a folder of this user.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    err = kErrAccessDenied;
    return false;
  }
  err = 0;
  return true;
}
