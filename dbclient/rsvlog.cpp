// Protocol lines of the database client: the error log or a sink set by a test.
#include "dbclient/rsvlog.h"

#include <mutex>

#include "foundation/logfile.h"

namespace {
std::mutex sinkMu;
std::function<void(const std::string&)>& Sink() {
  static auto& sink = *new std::function<void(const std::string&)>;
  return sink;
}
}  // namespace

void DbcLog(const std::string& line) {
  std::function<void(const std::string&)> s;
  {
    std::lock_guard<std::mutex> lk(sinkMu);
    s = Sink();
  }
  if (s)
    s(line);
  else
    LogError(line);
}

void SetDbcLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lk(sinkMu);
  Sink() = std::move(sink);
}
