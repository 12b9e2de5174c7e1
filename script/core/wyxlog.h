// The script log and the script language's message boxes.
//
// LogWyx appends a numbered line to "xwyx.txt" in the process's current folder:
// the process-wide line count right-aligned in 7 places, ".  " and the text, then
// CR LF. LogWyxRaw appends the text without a number. The three boxes are modal,
// without owner window, with an OK button; they go through the system's box
// provider (foundation/msgbox.h). An empty caption gives an empty title.
//
// Lines pass through one replaceable sink, so that tests see exactly what would
// be written (testkit/diag.h records lines and boxes).
#pragma once

#include <cstdint>
#include <string_view>

// Where the script log's lines go.
class TWyxSink {
 public:
  virtual ~TWyxSink() = default;
  // One finished line without its CR LF.
  virtual void Line(std::string_view text) = 0;
};

// Installs a sink and returns the one it replaces; nil restores the default,
// which appends to "xwyx.txt".
TWyxSink* SetWyxSink(TWyxSink* sink);

void LogWyx(std::string_view text);
void LogWyxRaw(std::string_view text);
void InfoBoxWyx(std::string_view text, std::string_view caption = {});
void WarnBoxWyx(std::string_view text, std::string_view caption = {});
void ErrBoxWyx(std::string_view text, std::string_view caption = {});

// The number of numbered lines written so far; the next line gets count + 1.
std::uint32_t LogWyxCount();
void SetLogWyxCount(std::uint32_t count);

// Ten blanks, CR and LF: the end of each line of an internal-fault box text.
inline constexpr std::string_view kWyxBoxEnd = "          \r\n";
