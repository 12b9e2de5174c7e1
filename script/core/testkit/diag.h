// Diagnostics recorder for script tests: while it lives, every script log line
// and every message box is recorded here instead of being written or shown.
//
//   TWyxDiag diag;  ...  EXPECT_EQ(diag.lines, (std::vector<std::string>{"      1.  text"}));
//   EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, "text", "caption"}}));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/msgbox.h"
#include "script/core/wyxlog.h"

enum class WyxBox { Info, Warn, Error, Other };  // The kind of a message box the script core showed.

// A message box the script core showed: kind, text and caption.
struct WyxBoxRec {
  WyxBox kind;  // its kind
  std::string text, caption;  // its text and caption
  bool operator==(const WyxBoxRec&) const = default;
};

// Collects the script log and the message boxes for a test.
class TWyxDiag : public TWyxSink {
 public:
  // The line count restarts at start, so that tests see fixed numbers.
  explicit TWyxDiag(std::uint32_t start = 0);
  ~TWyxDiag() override;
  TWyxDiag(const TWyxDiag&) = delete;
  TWyxDiag& operator=(const TWyxDiag&) = delete;

  void Line(std::string_view text) override;
  std::vector<WyxBoxRec> Boxes() const;
  void Clear();

  std::vector<std::string> lines;  // the script log's lines since the start

 private:
  TWyxSink* prev_;  // the sink it replaced
  std::uint32_t count_;  // the log's line count when it was made, given back at its end
  std::shared_ptr<RecordingBoxes> boxes_;  // the recording message-box provider
};
