// Script log lines and boxes: numbering, raw lines, the recorder, the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/cp1251.h"
#include "script/core/testkit/diag.h"
#include "script/core/wyxlog.h"

namespace {

TEST(WyxLog, NumberedAndRawLines) {
  // The expected numbers start at 1, so the count must be 0 once the recorder exists.
  TWyxDiag diag;
  LogWyx("first");
  LogWyxRaw("raw");
  LogWyx("Ошибка"_w);
  // Puts the next number at 10000000, which has eight digits: the 7-place field must widen and not
  // cut.
  SetLogWyxCount(9999999);
  LogWyx("eight");
  LogWyx("nine");
  EXPECT_EQ(diag.lines, (std::vector<std::string>{"      1.  first", "raw", "      2.  " + std::string("Ошибка"_w),
                                                  "10000000.  eight", "10000001.  nine"}));
}

TEST(WyxLog, BoxesKeepKindTextAndCaption) {
  TWyxDiag diag;
  InfoBoxWyx("i", "cap");
  WarnBoxWyx("w\r\n");
  ErrBoxWyx("e          \r\n", "ConstrOPR");
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Info, "i", "cap"},
                                                {WyxBox::Warn, "w\r\n", ""},
                                                {WyxBox::Error, "e          \r\n", "ConstrOPR"}}));
  // A box leaves no trace in the script log.
  EXPECT_TRUE(diag.lines.empty());
}

TEST(WyxLog, FileInCurrentFolderWithCrLf) {
  char dir[] = "/tmp/wyxlogXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char* old = getcwd(nullptr, 0);
  // The default sink opens a relative name, so this folder change decides where the file appears.
  ASSERT_EQ(chdir(dir), 0);
  // The count is process-wide, so it is put back for later tests.
  const std::uint32_t count = LogWyxCount();
  SetLogWyxCount(41);
  LogWyx("x");
  // The explicit length 3 keeps the NUL byte; the file then holds 13 + 5 = 18 bytes.
  LogWyxRaw(std::string("a\0b", 3));
  SetLogWyxCount(count);
  std::ifstream in("xwyx.txt", std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), std::string("     42.  x\r\na\0b\r\n", 18));
  std::remove("xwyx.txt");
  ASSERT_EQ(chdir(old), 0);
  std::free(old);
  rmdir(dir);
}

}  // namespace
