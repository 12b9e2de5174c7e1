// Script log "xwyx.txt" and the script language's boxes (see wyxlog.h).
#include "script/core/wyxlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/wyxtext.h"

namespace {

// Appends the line and CR LF to the log in the current folder; a log that cannot
// be opened is passed over silently, as every log of the system is.
class TFileSink : public TWyxSink {
 public:
  void Line(std::string_view text) override {
    const int fd = ::open("xwyx.txt", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string line(text);
    line += "\r\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
  }
  // Without a display the box becomes a line on the error stream.
  void Box(WyxBox, std::string_view text, std::string_view caption) override {
    std::fprintf(stderr, "[%s] %s\n", cp1251::Cp1251ToUtf8(caption).c_str(), cp1251::Cp1251ToUtf8(text).c_str());
  }
};

TFileSink gFileSink;
std::atomic<TWyxSink*> gSink{&gFileSink};
std::atomic<std::uint32_t> gCount{0};

}  // namespace

TWyxSink* SetWyxSink(TWyxSink* sink) { return gSink.exchange(sink ? sink : &gFileSink); }

void LogWyx(std::string_view text) {
  const std::uint32_t n = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
  std::string line = StrInt64W(7, n);
  line += ".  ";
  line += text;
  gSink.load()->Line(line);
}

void LogWyxRaw(std::string_view text) { gSink.load()->Line(text); }

void InfoBoxWyx(std::string_view text, std::string_view caption) { gSink.load()->Box(WyxBox::Info, text, caption); }
void WarnBoxWyx(std::string_view text, std::string_view caption) { gSink.load()->Box(WyxBox::Warn, text, caption); }
void ErrBoxWyx(std::string_view text, std::string_view caption) { gSink.load()->Box(WyxBox::Error, text, caption); }

std::uint32_t LogWyxCount() { return gCount.load(std::memory_order_relaxed); }
void SetLogWyxCount(std::uint32_t count) { gCount.store(count, std::memory_order_relaxed); }
