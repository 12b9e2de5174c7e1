#include "foundation/cp1251.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/shortstr.h"

namespace {

std::string RunPython(const std::string& code) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("/usr/bin/python3 -c '" + code + "'").c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  return out;
}

TEST(Cp1251, LiteralIsConvertedAtCompileTime) {
  constexpr auto w = "Ошибка [№1]"_w;
  static_assert(w.view().size() == 11);
  EXPECT_EQ(std::string(w), "\xCE\xF8\xE8\xE1\xEA\xE0 [\xB9" "1]");
  EXPECT_EQ(std::string("янв"_w), "\xFF\xED\xE2");
  EXPECT_EQ(std::string("Ёё"_w), "\xA8\xB8");
}

// The forms that once broke the clang build: literals among plain strings in a
// brace-init list, joined with strings on either side, and tables of views.
TEST(Cp1251, LiteralWorksInListsJoinsAndTables) {
  const std::vector<std::string> list{"T", "И"_w, "1"};
  EXPECT_EQ(list[1], "\xC8");
  const std::string tail = "!";
  EXPECT_EQ("Да"_w + tail, "\xC4\xE0!");
  EXPECT_EQ(tail + "Да"_w, "!\xC4\xE0");
  constexpr std::string_view table[] = {cp1251::kText<"Нет">, cp1251::kText<"ok">};
  static_assert(table[0].size() == 3 && table[1] == "ok");
  EXPECT_EQ(table[0], "\xCD\xE5\xF2");
}

TEST(Cp1251, EveryHighByteMatchesPythonCodec) {
  // Python's codec leaves 0x98 undefined; we keep it as U+0098 so it round-trips.
  const std::string expected = RunPython(
      "import sys; sys.stdout.buffer.write(bytes(range(128,256)).replace(b\"\\x98\", b\"\").decode(\"cp1251\").encode(\"utf-8\"))");
  ASSERT_FALSE(expected.empty()) << "python3 is needed for this test";
  std::string all;
  for (int b = 0x80; b < 0x100; ++b)
    if (b != 0x98) all += static_cast<char>(b);
  EXPECT_EQ(cp1251::Cp1251ToUtf8(all), expected);
  EXPECT_EQ(cp1251::Utf8To1251(expected), all);
}

TEST(Cp1251, EveryByteRoundTripsAndUnknownBecomesQuestionMark) {
  std::string all;
  for (int b = 1; b < 0x100; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp1251::Utf8To1251(cp1251::Cp1251ToUtf8(all)), all);
  EXPECT_EQ(cp1251::Utf8To1251("a\xE4\xB8\xAD" "b"), "a?b");    // CJK letter
  EXPECT_EQ(cp1251::Utf8To1251("\xD0"), "?");                    // truncated sequence
  EXPECT_EQ(cp1251::Utf8To1251("\xFF\x80x"), "??x");             // stray bytes
}

// N letters in static storage, for literals of a chosen length.
template <std::size_t N>
inline constexpr std::array<char, N> kLetters = [] {
  std::array<char, N> a{};
  a.fill('a');
  return a;
}();
// Whether a text of N letters converts at compile time as a "..."_w literal does.
template <std::size_t N>
concept ConvertsAsLiteral = requires {
  typename std::integral_constant<std::size_t,
                                  cp1251::Convert<cp1251::kLiteralCap>(std::string_view(kLetters<N>.data(), N)).size>;
};

// A literal of kLiteralCap bytes converts; one byte more is no constant
// expression, so it does not compile.
TEST(Cp1251, LiteralHoldsUpToItsCapacity) {
  static_assert(ConvertsAsLiteral<cp1251::kLiteralCap>);
  static_assert(!ConvertsAsLiteral<cp1251::kLiteralCap + 1>);
  constexpr auto full = cp1251::Convert<cp1251::kLiteralCap>(std::string_view(kLetters<cp1251::kLiteralCap>.data(), cp1251::kLiteralCap));
  EXPECT_EQ(full.view(), std::string(cp1251::kLiteralCap, 'a'));
}

// At the limit the last byte is kept, by assignment and by appending; one
// byte past it is cut off.
TEST(ShortStr, CutsAtItsLimitAndCompares) {
  for (const std::size_t n : {ShortStr::kMax, ShortStr::kMax + 1}) {
    SCOPED_TRACE(n);
    const std::string text = std::string(n - 1, 'x') + 'z';
    EXPECT_EQ(ShortStr(text).view(), std::string_view(text).substr(0, ShortStr::kMax));
    ShortStr joined("a");
    joined += std::string_view(text).substr(1);
    EXPECT_EQ(joined.size(), std::min(n, ShortStr::kMax));
    EXPECT_EQ(joined.view().back(), n <= ShortStr::kMax ? 'z' : 'x');
  }
  ShortStr s(std::string(300, 'x'));
  EXPECT_EQ(s.size(), 255u);
  s = "abc";
  s += std::string(260, 'y');
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(s.view().substr(0, 4), "abcy");
  ShortStr a("abc"), b("abd");
  EXPECT_LT(a, b);
  EXPECT_EQ(a, "abc");
  EXPECT_TRUE(ShortStr().empty());
  static_assert(std::is_trivially_copyable_v<ShortStr>);
}

}  // namespace
