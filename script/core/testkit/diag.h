// Diagnostics recorder for script tests: while it lives, every script log line
// and every box of the script language is recorded here instead of being written
// or shown.
//
//   TWyxDiag diag;  ...  EXPECT_EQ(diag.lines, (std::vector<std::string>{"      1.  text"}));
#pragma once

#include <string>
#include <vector>

#include "script/core/wyxlog.h"

struct WyxBoxRec {
  WyxBox kind;
  std::string text, caption;
  bool operator==(const WyxBoxRec&) const = default;
};

class TWyxDiag : public TWyxSink {
 public:
  // The line count restarts at start, so that tests see fixed numbers.
  explicit TWyxDiag(std::uint32_t start = 0);
  ~TWyxDiag() override;
  TWyxDiag(const TWyxDiag&) = delete;
  TWyxDiag& operator=(const TWyxDiag&) = delete;

  void Line(std::string_view text) override;
  void Box(WyxBox kind, std::string_view text, std::string_view caption) override;
  void Clear();

  std::vector<std::string> lines;
  std::vector<WyxBoxRec> boxes;

 private:
  TWyxSink* prev_;
  std::uint32_t count_;
};
