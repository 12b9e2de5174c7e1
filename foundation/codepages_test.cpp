/*
 * Checks the 866/1251 tables against Python's codecs, byte by byte, and the string, buffer and
 * UTF-16 conversions against fixed bytes. The two codec tests list the bytes expected to change,
 * take their images from a Python process, and expect the remaining bytes to stay as they are.
 * They need python3 at /usr/bin.
 */
#include "foundation/codepages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "testing/foundation/locale_fixture.h"

namespace {

// Each byte's image under Python's codecs, as 256 lines of "hex" or "-" where the
// codec has no answer.
std::vector<int> PythonMap(const char* from, const char* to) {
  // The script uses double quotes only, since the shell command wraps it in single quotes.
  const std::string code = std::string("\nfor b in range(256):\n try: print(bytes([b]).decode(\"") + from +
                           "\").encode(\"" + to + "\").hex())\n except Exception: print(\"-\")\n";
  // If the pipe can't be opened, the loop below reads nothing and the empty result fails the
  // callers' check for 256 entries.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("/usr/bin/python3 -c '" + code + "'").c_str(), "r"), pclose);
  std::vector<int> out;
  char line[16];
  while (p && std::fgets(line, sizeof line, p.get())) out.push_back(line[0] == '-' ? -1 : std::stoi(line, nullptr, 16));
  return out;
}

class CodePages : public LocaleTest {};
BRENMOOR_UNDER_LOCALES(CodePages);

TEST_P(CodePages, DosToWinMatchesPythonOnTheMappedBytesOnly) {
  const std::vector<int> py = PythonMap("cp866", "cp1251");
  ASSERT_EQ(py.size(), 256u) << "python3 is needed for this test";
  std::set<int> mapped = {0xF0, 0xF1, 0xFC, 0xFE};
  for (int b = 0x80; b <= 0xAF; ++b) mapped.insert(b);
  for (int b = 0xE0; b <= 0xEF; ++b) mapped.insert(b);
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    // Unmapped bytes are settled first, so Python's different answer for them, or its -1, is never
    // compared.
    DosToWinCh(c);
    // 866's small square has no 1251 letter; the system writes it as the bullet.
    const int want = !mapped.count(b) ? b : b == 0xFE ? 0x95 : py[b];
    EXPECT_EQ(static_cast<unsigned char>(c), want) << std::hex << b;
  }
}

TEST_P(CodePages, WinToDosMatchesPythonOnTheMappedBytesOnly) {
  const std::vector<int> py = PythonMap("cp1251", "cp866");
  ASSERT_EQ(py.size(), 256u) << "python3 is needed for this test";
  std::set<int> mapped = {0xA8, 0xB8, 0xB9, 0x95};
  // One range covers all 64 letters А..я here; the 866 side needs two.
  for (int b = 0xC0; b <= 0xFF; ++b) mapped.insert(b);
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    WinToDosCh(c);
    const int want = !mapped.count(b) ? b : b == 0x95 ? 0xFE : py[b];
    EXPECT_EQ(static_cast<unsigned char>(c), want) << std::hex << b;
  }
}

TEST_P(CodePages, RoundTripsAndBuffers) {
  std::string all;
  // Starts with a zero byte, which survives because the conversions go by length and not by a
  // terminator.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string win = DosToWinStr(all);
  EXPECT_EQ(DosToWinStr2(all), win);
  const std::string back = WinToDosStr(win);
  for (int b = 0; b < 256; ++b) {
    // Only mapped bytes can be compared after both steps: the unmapped 866 byte 0xC0 stays 0xC0 in
    // 1251, where it is А, and so comes back as 0x80.
    const bool mapped = (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1) || b == 0xFC || b == 0xFE;
    if (mapped) {
      EXPECT_EQ(back[b], all[b]) << std::hex << b;
    }
  }
  EXPECT_EQ(static_cast<unsigned char>(win[0xB3]), 0xB3);  // box drawing stays
  char c = '\xB9';
  WinToDosCh(c);
  EXPECT_EQ(c, '\xFC');
  c = 'A';
  WinToDosCh(c);
  EXPECT_EQ(c, 'A');
  c = '\x80';
  ConvChar(c, 3);
  EXPECT_EQ(c, '\x80');
  // 0x8F lies in the first letter run (0x80 + 0x0F to 0xC0 + 0x0F) and 0xE0 opens the second.
  std::string buf = "\x8F\xE0";
  DosToWinBuf(buf.data(), buf.size());
  EXPECT_EQ(buf, "\xCF\xF0");
  WinToDosBuf(buf.data(), buf.size());
  EXPECT_EQ(buf, "\x8F\xE0");
}

TEST_P(CodePages, Utf16To1251) {
  EXPECT_EQ(WCharTo1251(u'Я'), '\xDF');
  EXPECT_EQ(WCharTo1251(u'№'), '\xB9');
  EXPECT_EQ(WCharTo1251(u'A'), 'A');
  EXPECT_EQ(WCharTo1251(u'中'), '?');
  EXPECT_EQ(WCharTo1251(0xD83D), '?');
  // ж is U+0436, so 0x0436 - 0x0410 + 0xC0 = 0xE6; € is found by the search at kHigh[8], giving
  // 0x88.
  EXPECT_EQ(WStrTo1251(u"Ёж €"), "\xA8\xE6 \x88");
  EXPECT_EQ(WStrTo1251(u"a\U0001F600b"), "a?b");   // a pair is one character
  EXPECT_EQ(WStrTo1251(std::u16string(1, char16_t{0xD83D})), "?");  // a lone half
}

}  // namespace
