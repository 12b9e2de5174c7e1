// The database log of the list routines and the application server's dated log
// files. The workstation leaves the database log off (mode 0).
//
//   SetDbLog(1, "db.txt", nullptr);
//   WriteDbLog("Ошибка [310007]: ...", 0, "TurvUtils`GETSETSEL");  // "TurvUtils`GETSETSEL       | Ошибка ..."
//
//   AplLogState log;  log.prefix = "apl";  log.limit = 1 << 20;
//   AplLogLine(log, "started");   // "[<thread id>] started" in apl20210305_01.txt
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/dates.h"
#include "foundation/shortstr.h"
#include "workstation/msgring.h"

// One application-server log: files <prefix><yyyymmdd>_<part>.txt, a new part
// once a part has grown past the limit, part 1 again on a new day.
struct AplLogState {
  std::string prefix;
  std::int32_t part = 1;
  std::int64_t bytes = 0;
  std::int64_t limit = 0;
  BZDATEL day;
  std::mutex fileLock;
  MessageRingState* ring = nullptr;  // optional; AplLogAndRing also writes there
  std::mutex ringLock;
};

// The file name for today; moves to part 1 when the day changed.
ShortStr AplLogFileName(AplLogState& log);
ShortStr AplLogFileNameOn(AplLogState& log, const BZDATEL& today);
// Appends "[<thread id>] text" (at most 255 characters) under the file lock.
void AplLogLine(AplLogState& log, const ShortStr& text);
// AplLogLine, then "[<moment>] text" in code page 866 to the log's ring.
void AplLogAndRing(AplLogState& log, const ShortStr& text);

// Mode 0 off, 1 every line to the file, 2 levels 1 and 2 to the file, 3 levels
// 1 and 2 to the application-server log.
void SetDbLog(std::uint8_t mode, const std::string& file, AplLogState* apl);
// "%-25s | %s" of where and text, by the mode.
void WriteDbLog(const std::string& text, std::uint8_t level, const std::string& where);
