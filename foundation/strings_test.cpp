/*
 * Checks the single-byte text routines against expected results: folding over all 256 byte values,
 * the three comparisons side by side, trims, buffer copies and line picking. Those cases are
 * parameterised through LocaleTest, so the same expectations have to hold for every parameter it
 * supplies. The pstrng test stands apart as a plain one and follows the MemPstr byte counters
 * instead.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/cp1251.h"
#include "testing/foundation/locale_fixture.h"
#include "foundation/qbject.h"

namespace {

class Strings : public LocaleTest {};
BRENMOOR_UNDER_LOCALES(Strings);

TEST_P(Strings, UpCharFoldsExactlyItsRanges) {
  for (int b = 0; b < 256; ++b) {
    // The ranges do not overlap, so at most one rule changes want: 0x61 becomes 0x41, 0xE0 becomes
    // 0x90 and 0xF0 stays.
    int want = b;
    if (b >= 'a' && b <= 'z') want = b - 32;
    if (b >= 0xA0 && b <= 0xAF) want = b - 0x20;
    if (b >= 0xE0 && b <= 0xEF) want = b - 0x50;
    EXPECT_EQ(static_cast<unsigned char>(UpChar(static_cast<char>(b))), want) << b;
  }
  EXPECT_EQ(UpChar('\xA8'), '\x88');  // Ё in 1251
  EXPECT_EQ(UpChar('\xFF'), '\xFF');  // я in 1251 stays
  EXPECT_EQ(UpChar('\xF1'), '\xF1');  // ё in 866 stays
  EXPECT_EQ(UpStr("abc\xE0\xF0"), "ABC\x90\xF0");
  EXPECT_EQ(UpStrS("name"), "NAME");
  ShortStr s("mixed Case");
  UpStrSP(s);
  EXPECT_EQ(s, "MIXED CASE");
}

TEST_P(Strings, Comparisons) {
  // ss, ssu and ssi are the results with no side, only b, or both sides folded. "abc" against
  // itself gives 1 for ssu, because b turns into "ABC" and 'a' (97) is above 'A' (65).
  struct { const char *a, *b; int ss, ssu, ssi; } cases[] = {
      {"AB", "ABC", -1, -1, -1},
      {"ABC", "AB", 1, 1, 1},
      {"abc", "ABC", 1, 1, 0},
      {"abc", "abc", 0, 1, 0},
      {"ABC", "abc", -1, 0, 0},
      {"", "", 0, 0, 0},
      {"\xC0", "a", 1, 1, 1},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CmpSS(c.a, c.b), c.ss) << c.a << "/" << c.b;
    EXPECT_EQ(CmpSSU(c.a, c.b), c.ssu) << c.a << "/" << c.b;
    EXPECT_EQ(CmpSSI(c.a, c.b), c.ssi) << c.a << "/" << c.b;
  }
  // The folding is the 866 one: in 1251 text only а-п meet their capitals' 866 bytes.
  EXPECT_NE(CmpSSI("абв"_w, "АБВ"_w), 0);
  EXPECT_TRUE(SameKW("begin", 5, "BEGIN"));
  EXPECT_FALSE(SameKW("begin", 4, "BEGIN"));
  EXPECT_FALSE(SameKW("BEGIN", 5, "begin"));  // kw is given folded
  EXPECT_TRUE(SameKWS("End", "END"));
  EXPECT_TRUE(SameBuf("ab", 2, "ab", 2));
  EXPECT_FALSE(SameBuf("ab", 2, "abc", 3));
  EXPECT_TRUE(SameBuf(nullptr, 0, nullptr, 0));
  EXPECT_TRUE(SameBufI("aBc", 3, "AbC", 3));
  EXPECT_FALSE(SameBufI("abc", 3, "abd", 3));
}

TEST_P(Strings, TrimsAndBuffers) {
  EXPECT_EQ(TrimA("   "), "");
  EXPECT_EQ(TrimA(" a b "), "a b");
  EXPECT_EQ(TrimA("\t a \t"), "\t a \t");
  EXPECT_EQ(TrimS("  x  "), "x");
  EXPECT_EQ(TrimRS("  x  "), "  x");
  EXPECT_EQ(TrimRS("   "), "");
  EXPECT_EQ(TrimS(std::string(300, 'y')).size(), 255u);
  // A set of its own: only its bytes go, from both ends, inner ones stay.
  EXPECT_EQ(TrimView("\r\n a\r\nb \n", " \r\n"), "a\r\nb");
  EXPECT_EQ(TrimView("\r\n \n", " \r\n"), "");
  EXPECT_EQ(TrimView("\ta\t", " \r\n"), "\ta\t");
  EXPECT_EQ(CutPrefix("abc", "ab"), "c");
  EXPECT_EQ(CutPrefix("abc", "AB"), "abc");
  EXPECT_EQ(CutPrefix("ab", "abc"), "ab");
  EXPECT_EQ(BufToStr(nullptr, 5), "");
  EXPECT_EQ(BufToStr("abc", 0), "");
  // The count, not the NUL in the middle, decides the length.
  EXPECT_EQ(BufToStr("a\0b", 3), std::string("a\0b", 3));
  ShortStr s;
  const std::string big(300, 'z');
  BufToShort(s, big.data(), big.size());
  EXPECT_EQ(s.size(), 255u);
  // A shorter copy after a full one must leave nothing of the 255 bytes showing.
  BufToShort(s, "ab", 2);
  EXPECT_EQ(s, "ab");
}

TEST_P(Strings, GetLineNStopsAtTheEndOfItsText) {
  const std::string text = "A\r\nB\x01";
  struct { int n; const char* want; } cases[] = {{1, "A"}, {2, "B"}, {3, ""}, {0, ""}, {-1, ""}};
  for (const auto& c : cases) {
    // An exact-size heap copy, so that a read past the end is caught.
    auto buf = std::make_unique<char[]>(text.size());
    std::memcpy(buf.get(), text.data(), text.size());
    EXPECT_EQ(GetLineN({buf.get(), text.size()}, c.n), c.want) << c.n;
  }
  EXPECT_EQ(GetLineN("no end", 1), "no end");
  EXPECT_EQ(GetLineN("no end", 2), "");
  EXPECT_EQ(GetLineN("a\rb\rc", 3), "c");
  EXPECT_EQ(GetLineN(std::string(300, 'q') + "\r", 1).size(), 255u);
}

TEST(Pstrng, BlocksAreExactAndCounted) {
  // The counters may already hold the bytes of other blocks, so only differences from here on are
  // compared.
  const auto got = MemPstr.BytesGot.load(), freed = MemPstr.BytesFreed.load();
  pstrng p = nullptr;
  NewPstrng(p, "name");
  EXPECT_EQ(PstrView(p), "name");
  EXPECT_EQ(MemPstr.BytesGot.load() - got, 5u);
  // Gives back the 5 bytes and takes 256, the length byte and the 255 that are kept; at the end
  // 261 stand on both sides.
  SetPstrng(p, std::string(400, 'x'));
  EXPECT_EQ(PstrView(p).size(), 255u);
  FreePstrng(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(PstrView(p), "");
  FreePstrng(p);  // freeing nil is harmless
  EXPECT_EQ(MemPstr.BytesGot.load() - got, MemPstr.BytesFreed.load() - freed);
}

}  // namespace
