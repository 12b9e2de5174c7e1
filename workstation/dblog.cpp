// The database log and the application server's log files; see dblog.h.
#include "workstation/dblog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/logfile.h"
#include "localdata/recutil.h"
#include "localdata/valtext.h"

namespace {

// Builds log lines and sends them to a plain file, or to dated part files and a message ring.
// WriteDbLog chooses by the settings here, which SetDbLog replaces together under gMu. It holds
// gMu through the write, so the settings cannot change halfway; the locks of AplLogState are then
// taken inside it, one after the other.
std::mutex gMu;
std::uint8_t gMode = 0;
std::string gFile;
// Not owned: the state must live until SetDbLog puts another pointer or null here.
AplLogState* gApl = nullptr;

std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

ShortStr AplLogFileNameOn(AplLogState& log, const BZDATEL& today) {
  if (today.dates() != log.day.dates()) {
    log.part = 1;
    log.bytes = 0;
    log.day = today;
  }
  return ShortStr(log.prefix + std::to_string(today.j) + TwoDigits(today.m) + TwoDigits(today.d) + "_" +
                  TwoDigits(log.part) + ".txt");
}

ShortStr AplLogFileName(AplLogState& log) { return AplLogFileNameOn(log, NowDatel()); }

void AplLogLine(AplLogState& log, const ShortStr& text) {
  std::lock_guard<std::mutex> lock(log.fileLock);
  ShortStr line("[" + std::to_string(syscall(SYS_gettid)) + "] ");
  line += text.view();
  // The name is asked for before the count grows, because a day change in there sets bytes to 0
  // and would lose this line's share.
  LogToFile(AplLogFileName(log), std::string(line.view()), 0);
  log.bytes += static_cast<std::int64_t>(line.size()) + 24;
  // Tested after the write, so the line that passes the limit still ends the old part and the next
  // one opens the new.
  if (log.bytes > log.limit) {
    ++log.part;
    log.bytes = 0;
  }
}

void AplLogAndRing(AplLogState& log, const ShortStr& text) {
  AplLogLine(log, text);
  std::lock_guard<std::mutex> lock(log.ringLock);
  if (!log.ring) return;
  const BZDATIM now = NowDaTi();
  ShortStr moment;
  TextOfTyp('M', 17, 0, moment, &now);
  std::string message = "[" + std::string(moment.view()) + "] " + std::string(text.view());
  WinToDosK(message);
  WriteRingMessage(*log.ring, ShortStr(message));
}

void SetDbLog(std::uint8_t mode, const std::string& file, AplLogState* apl) {
  std::lock_guard<std::mutex> lock(gMu);
  gMode = mode;
  gFile = file;
  gApl = apl;
}

void WriteDbLog(const std::string& text, std::uint8_t level, const std::string& where) {
  std::string line = where;
  // Only pads: a longer place is kept whole and pushes the bar to the right.
  if (line.size() < 25) line.resize(25, ' ');
  line += " | " + text;
  std::lock_guard<std::mutex> lock(gMu);
  const bool important = level == 1 || level == 2;
  if ((gMode == 1 || (gMode == 2 && important)) && !gFile.empty())
    LogToFile(ShortStr(gFile), line, 0);
  else if (gMode == 3 && important && gApl)
    AplLogAndRing(*gApl, ShortStr(line));
}
