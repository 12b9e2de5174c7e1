// Log lines; see logfile.h.
#include "foundation/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/ospath.h"
#include "foundation/syserr.h"

namespace {

std::atomic<LogStampFn> gStamp{nullptr};

// Makes the missing folders of a log under the log root, owner-only: they are
// the program's own, and the first line must land as well as the others.
// Folders that exist stay as they are.
bool MakeLogFolders(const std::string& name) {
  std::string os;
  std::uint32_t err = 0;
  if (name.empty() || name[0] != '\\' || !OsPath(name, os, err)) return false;
  for (std::size_t slash = os.find('/', 1); slash != std::string::npos; slash = os.find('/', slash + 1))
    if (mkdir(os.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  return true;
}

}  // namespace

void SetLogStamp(LogStampFn stamp) { gStamp = stamp; }

bool LogToFile(const ShortStr& name, const std::string& text, std::int32_t number) {
  std::string line;
  if (!text.empty()) {
    LogStampFn stamp = gStamp;
    line = (stamp ? stamp() : std::string(NowStr().view())) + ": " + text;
  }
  if (number != 0) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    std::string num(digits, end);
    if (num.size() == 1) num = "0" + num;
    line = "#" + num + "-" + line;
  }
  if (line.empty()) line = std::string(25, '-');
  return AppendLineToFile(std::string(name.view()), line);
}

void LogToFileA(const std::string& text, const std::string& name) { LogToFile(ShortStr(name), text, 0); }

bool AppendLineToFile(const std::string& name, const std::string& text) {
  FHANDLE h;
  std::uint32_t err;
  if (!FOpenAny(h, name, err) && !(err == kErrPathNotFound && MakeLogFolders(name) && FOpenAny(h, name, err)))
    return false;
  int fd = static_cast<int>(h);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
  bool locked = FLock(h);  // a lock held elsewhere is not waited for
  std::string line = text + "\r\n";
  std::uint32_t written = 0;
  const bool ok = FWrite(h, line.data(), static_cast<std::uint32_t>(line.size()), written) && written == line.size();
  if (locked) FUnLock(h);
  FClose(h);
  return ok;
}

void LogError(const std::string& text) { LogToFile(ShortStr(kErrorLogName), text, 0); }
