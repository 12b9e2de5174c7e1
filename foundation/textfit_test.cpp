// Typed text fitted to 1251: look-alikes, what is taken out, the length limit,
// the caret, every 1251 character passing untouched, the Latin letters checked
// against Python's Unicode decomposition, and the box text.
#include "foundation/textfit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/cp1251.h"
#include "testing/foundation/testdir.h"

namespace {

std::string U8(std::u32string_view chars) {
  std::string s;
  for (char32_t c : chars) {
    if (c < 0x80) s += static_cast<char>(c);
    else if (c < 0x800) s += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
      s += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
    else
      s += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
            static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return s;
}

TEST(TextFit, CharactersWithout1251TakeLookAlikesOrAreTakenOut) {
  struct Case {
    const char* typed;
    std::size_t maxLen, caret;
    bool lookAlikes;
    const char* text;  // UTF-8 of the 1251 result
    const char* replaced;
    const char* removed;
    std::size_t caretAfter;
  };
  const Case cases[] = {
      {"≈", 0, 1, true, "~", "≈", "", 1},
      {"ā", 0, 1, true, "a", "ā", "", 1},
      {"ő", 0, 1, true, "o", "ő", "", 1},
      {"→", 0, 1, true, "->", "→", "", 2},
      {"🙂", 0, 1, true, "", "", "🙂", 0},
      {"\xff", 0, 0, true, "", "", "\xEF\xBF\xBD", 0},  // malformed: U+FFFD, named
      {"Цена ≈ 5€ → «ок» ß", 0, 0, true, "Цена ~ 5€ -> «ок» ss", "≈→ß", "", 0},
      {"≈≈ő≈", 0, 4, true, "~~o~", "≈ő", "", 4},
      {"a🙂b", 0, 2, true, "ab", "", "🙂", 1},
      {"a≈b", 0, 3, false, "ab", "", "≈", 2},  // a password takes no look-alikes
      {"ab→", 3, 3, true, "ab", "", "→", 2},   // the look-alike would pass the limit
      {"ab→", 4, 3, true, "ab->", "→", "", 4},
      {"→→", 3, 0, true, "->", "→", "→", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TTextFit f = FitTo1251(c.typed, c.maxLen, c.caret, c.lookAlikes);
    EXPECT_EQ(cp1251::Cp1251ToUtf8(f.text), c.text);
    EXPECT_EQ(U8(f.replaced), c.replaced);
    EXPECT_EQ(U8(f.removed), c.removed);
    EXPECT_EQ(f.caret, c.caretAfter);
    EXPECT_EQ(f.Changed(), *c.replaced || *c.removed);
  }
}

// Every byte of 1251 typed as its character stays that byte, and every
// look-alike is plain ASCII, so that a field in 866 holds it too.
TEST(TextFit, Every1251CharacterStaysAndEveryLookAlikeIsAscii) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const TTextFit f = FitTo1251(cp1251::Cp1251ToUtf8(all), 0, 0, true);
  EXPECT_EQ(f.text, all);
  EXPECT_FALSE(f.Changed());
  for (char32_t c = 0; c < 0x30000; ++c)
    for (unsigned char b : LookAlike(c)) ASSERT_TRUE(b >= 0x20 && b < 0x7F) << std::hex << unsigned(c);
}

class TextFitPy : public ScratchTest {};

// The Latin letters with marks take the letters of their compatibility
// decomposition wherever that is plain ASCII.
TEST_F(TextFitPy, LatinLettersMatchTheirUnicodeDecomposition) {
  const std::string want = Py(
      "import unicodedata\n"
      "for c in range(0xC0, 0x180):\n"
      "    d = ''.join(x for x in unicodedata.normalize('NFKD', chr(c)) if not unicodedata.combining(x))\n"
      "    if d.isascii() and d.isalpha() and d != chr(c): print(hex(c), d)\n");
  std::ostringstream got;
  int n = 0;
  for (char32_t c = 0xC0; c < 0x180; ++c) {
    std::istringstream lines(want);
    for (std::string line; std::getline(lines, line);) {
      std::ostringstream key;
      key << "0x" << std::hex << static_cast<unsigned>(c) << " ";
      if (line.rfind(key.str(), 0) != 0) continue;
      EXPECT_EQ(LookAlike(c), line.substr(key.str().size())) << line;
      ++n;
    }
  }
  EXPECT_GT(n, 150) << want;
}

TEST(TextFit, TheNoticeNamesWhatWasReplacedAndWhatWasTakenOut) {
  const TTextFit f = FitTo1251("a≈«→🙂", 0, 0, true);
  EXPECT_EQ(NameChars(U"«≈\t"), "« U+2248 U+0009"_w);
  EXPECT_EQ(FitNotice(f), "В кодировке 1251 нет этих символов.\r\n"
                          "Заменены похожими: U+2248 на \"~\", U+2192 на \"->\"\r\n"
                          "Убраны из текста: U+1F642"_w);
  EXPECT_EQ(FitNotice(FitTo1251("🙂", 0, 0, true)), "В кодировке 1251 нет этих символов.\r\n"
                                                    "Убраны из текста: U+1F642"_w);
}

}  // namespace
