// Parser utilities: the standard type table, name tests and error marks.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/testkit/diag.h"
#include "script/parser/utils.h"

namespace {

TEST(WyxUtils, StandardTypes) {
  struct Row {
    std::string_view name;
    int fbt;
    std::int32_t len;
  };
  // Besides plain hits the rows hold near misses: a wrong case ("s12", "STRING"), a letter among
  // the digits ("S1a") and eleven digits, which is over the limit of nine.
  const Row rows[] = {{"S", fbtStrn, 0},  {"S12", fbtStrn, 12}, {"S1a", 0, 0},        {"s12", 0, 0},
                      {"DWORD", fbtCard, 0}, {"CARDINAL", fbtCard, 0}, {"n", fbtByte, 0}, {"N", fbtWord, 0},
                      {"i", fbtSint, 0},  {"I", fbtIntr, 0},    {"G", fbtLint, 0},    {"String", fbtLStr, 0},
                      {"STRING", 0, 0},   {"R", fbtReal, 0},    {"S99999999999", 0, 0}, {"", 0, 0}};
  for (const Row& r : rows) {
    // Starting from -1 shows that the call sets len itself, also when the name is unknown.
    std::int32_t len = -1;
    EXPECT_EQ(StdTypCode(r.name, len), r.fbt) << r.name;
    EXPECT_EQ(len, r.len) << r.name;
  }
  std::int32_t len;
  EXPECT_EQ(StdTypEntry("G", len)->lbt, lbtGDRKEY);
  EXPECT_EQ(StdTypEntry("UM", len)->mod, "KWIN");
  EXPECT_EQ(StdTypEntry("NN", len)->mod, "");
}

TEST(WyxUtils, NameChecks) {
  struct Row {
    std::string in;
    bool ok;
    std::int32_t pos;
    std::string out;
  };
  // Expected positions refer to the cleaned name. In "Имя1" the first two letters are removed, and
  // the remaining 0xFF is reported at 1. "Ц" is removed whole, so it ends as an empty name with
  // position 0.
  const Row rows[] = {
      {"Name_1", true, 0, "Name_1"},
      {std::string("Имя1"_w), false, 1, "\xFF" "1"},
      {std::string("ЦенаX"_w), true, 0, "X"},
      {"\"" + std::string("текст"_w) + "\"", false, 1, "\"" + std::string("текст"_w) + "\""},
      {"1a", false, 1, "1a"},
      {"a b", false, 2, "a b"},
      {"a\x96" "b", true, 0, "a\x96" "b"},
      {"", false, 0, ""},
      {std::string("Ц"_w), false, 0, ""},
  };
  for (const Row& r : rows) {
    ShortStr s(r.in);
    // No row expects -1, so a call that left pos alone would fail.
    std::int32_t pos = -1;
    EXPECT_EQ(CheckNamPos(s, pos), r.ok) << r.in;
    EXPECT_EQ(pos, r.pos) << r.in;
    EXPECT_EQ(s.view(), r.out) << r.in;
  }
  EXPECT_TRUE(IsPlainName("a.b"));
  for (std::string_view bad : {".a", "1a", "", "a-b"}) EXPECT_FALSE(IsPlainName(bad)) << bad;
  std::int32_t pos;
  EXPECT_TRUE(IsDigitsText("0123", pos));
  EXPECT_FALSE(IsDigitsText("12x4", pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(IsDigitsText("", pos));
  EXPECT_TRUE(IsHexText("0fA9"));
  EXPECT_FALSE(IsHexText("0G"));
  EXPECT_EQ(DropUnder("A_B"), "AB");
  // The two underscores behave in opposite ways: a real '_' disappears, while 0x96 turns into '_'.
  EXPECT_EQ(DropUnder("A\x96" "B"), "A_B");
  EXPECT_EQ(CopyPasName("x_\x96y").view(), "x_y");
  // One case for each outcome: ended by a blank, ended by another character, ended with the text,
  // and a dot accepted as part of the name.
  const NameStop a = NameEnd("abc def", 7), b = NameEnd("ab(c", 4), c = NameEnd("abc", 3), d = NameEndPos("a.b c", 5);
  EXPECT_EQ((std::pair{a.blank, a.stop}), (std::pair{3, -1}));
  EXPECT_EQ((std::pair{b.blank, b.stop}), (std::pair{-1, 2}));
  EXPECT_EQ((std::pair{c.blank, c.stop}), (std::pair{-1, -1}));
  EXPECT_EQ((std::pair{d.blank, d.stop}), (std::pair{3, -1}));
}

TEST(WyxUtils, StatementTextAndPath) {
  EXPECT_EQ(OperTextWyx("a  b\r\n   c\n"), "a b c");
  QYFRE* m = NewQYFRE("Main", "");
  QYOPR* pro = NewOPR(m, oprPRO);
  As<QYPRO>(pro)->nam = BslStr(m, "Run");
  QYOPR* typ = NewOPR(m, oprTYP);
  As<QYTYP>(typ)->nam = BslStr(m, "TOrder");
  QYOPR* with = NewOPR(m, oprWTH);
  QYOPR* stmt = NewOPR(m, oprSMP);
  // The statement's owners are the WITH block, then the procedure, then the type. The WITH block
  // adds nothing to the path, and the type, which has no owner, gives the module name alone.
  pro->own = typ;
  with->own = pro;
  stmt->own = with;
  EXPECT_EQ(OperPathWyx(m, stmt), "Main.TOrder.Run");
  EXPECT_EQ(OperPathWyx(m, typ), "Main");
  DoneQYFRE(m);
}

TEST(WyxUtils, ErrorMarkWindows) {
  QYFRE* m = NewQYFRE("Main", "");
  QYOPR* node = NewOPR(m, oprSMP);
  node->pam = m;
  const std::string tail = " выделено знаком ["_w;
  const auto mark = [&](const std::string& text, std::int32_t pos) {
    // Clearing the text first keeps the result of the previous case from passing for this one; the
    // empty-text case at the end depends on it.
    TakeOsd(node).ser = nullptr;
    ErrMarkWyx(m, node, text.data(), pos, static_cast<std::int32_t>(text.size()));
    return std::string(PView(Osd(node).ser));
  };
  std::string hundred;
  // The character at offset k is the digit k % 10, so a window that is off by one shows up as
  // different text.
  for (int k = 0; k < 100; ++k) hundred += static_cast<char>('0' + k % 10);
  // Position 70 is offset 69. The window starts 40 before it, at 29, and ends at 88, so both sides
  // are cut and get dots.
  std::string marked = hundred.substr(29, 60);
  marked[40] = '~';
  EXPECT_EQ(mark(hundred, 70), "... " + hundred.substr(29, 60) + " ...\r\n... " + marked + " ..." + tail + "~]");
  // positions 40 and 41 sit on either side of the window's move
  std::string m40 = hundred.substr(0, 60);
  m40[39] = '~';
  // Offset 39 is still within the first forty characters, so the window starts at the beginning
  // and only the end gets dots.
  EXPECT_EQ(mark(hundred, 40), hundred.substr(0, 60) + " ...\r\n" + m40 + " ..." + tail + "~]");
  std::string m41 = hundred.substr(0, 60);
  m41[40] = '~';
  EXPECT_EQ(mark(hundred, 41), "... " + hundred.substr(0, 60) + " ...\r\n... " + m41 + " ..." + tail + "~]");
  // the last character, a text of exactly 60, a '~' under the mark, positions outside the text
  std::string last = hundred.substr(59, 41);
  last.back() = '~';
  // Offset 99 starts the window at 59, where 41 characters are left. Nothing follows them, so
  // there are no closing dots.
  EXPECT_EQ(mark(hundred, 100), "... " + hundred.substr(59, 41) + "\r\n... " + last + tail + "~]");
  const std::string sixty = hundred.substr(0, 60);
  // Sixty characters fit the window exactly, so neither side gets dots.
  EXPECT_EQ(mark(sixty, 1), sixty + "\r\n~" + sixty.substr(1) + tail + "~]");
  EXPECT_EQ(mark("a~b", 2), "a~b\r\na?b" + tail + "?]");
  // Position 9 is pulled back to 2, the last character; in the next case 0 is raised to 1.
  EXPECT_EQ(mark("ab", 9), "ab\r\na~" + tail + "~]");
  EXPECT_EQ(mark("ab", 0), "ab\r\n~b" + tail + "~]");
  // blanks collapse before the mark and move the position with them
  EXPECT_EQ(mark("a    b\r\nc", 9), "a bc\r\na b~" + tail + "~]");
  // A length of 0 returns before the error text is touched.
  EXPECT_EQ(mark("", 1), "");
  DoneQYFRE(m);
}

}  // namespace
