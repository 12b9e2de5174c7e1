// Script log "xwyx.txt" and the script language's boxes (see wyxlog.h).
#include "script/core/wyxlog.h"

#include <atomic>
#include <string>

#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/numtext.h"

namespace {

// Appends the script log's lines to its file.
class TFileSink : public TWyxSink {
 public:
  void Line(std::string_view text) override { AppendLineToFile("xwyx.txt", std::string(text)); }
};

// SetWyxSink falls back to this object for a null argument, so gSink never holds null and the
// callers below need no check.
TFileSink gFileSink;
std::atomic<TWyxSink*> gSink{&gFileSink};
std::atomic<std::uint32_t> gCount{0};

void Box(std::string_view text, std::string_view caption, std::uint32_t icon) {
  MesBox(0, std::string(text), std::string(caption), icon | MB_OK);
}

}  // namespace

// The sink is held by address and not owned, so the caller must keep it alive until another one is
// installed.
TWyxSink* SetWyxSink(TWyxSink* sink) { return gSink.exchange(sink ? sink : &gFileSink); }

void LogWyx(std::string_view text) {
  // fetch_add returns the count before the increment, so after SetLogWyxCount(41) the next line is
  // 42. Concurrent callers get different numbers.
  const std::uint32_t n = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
  std::string line = StrInt64W(7, n);
  line += ".  ";
  line += text;
  gSink.load()->Line(line);
}

// Leaves gCount alone, so raw lines make no gaps in the numbering.
void LogWyxRaw(std::string_view text) { gSink.load()->Line(text); }

void InfoBoxWyx(std::string_view text, std::string_view caption) { Box(text, caption, MB_ICONINFORMATION); }
void WarnBoxWyx(std::string_view text, std::string_view caption) { Box(text, caption, MB_ICONWARNING); }
void ErrBoxWyx(std::string_view text, std::string_view caption) { Box(text, caption, MB_ICONERROR); }

std::uint32_t LogWyxCount() { return gCount.load(std::memory_order_relaxed); }
void SetLogWyxCount(std::uint32_t count) { gCount.store(count, std::memory_order_relaxed); }
