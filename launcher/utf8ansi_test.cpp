// The launcher's UTF-8 tables and the adapter list.
#include "launcher/utf8ansi.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"

namespace {

// Checks the conversions against fixed byte tables and the adapter list against made-up sources.
// ToAnsi wraps Utf8ToAnsi so that a case can be compared as one expression, Fixed builds an
// adapter source with a chosen list and outcome, and Lines unrolls a TSList into a vector for
// comparison. The last test runs on the real adapters, so it checks the shape of the lines and not
// their content.
std::string ToAnsi(std::string_view utf8, bool keep = true) {
  std::string out;
  Utf8ToAnsi(utf8, keep, out);
  return out;
}

// The cases sit on both sides of each change of the lead-bit pattern: BF is still a continuation
// byte and C0 starts the pairs, F7 is the last four-byte lead and F8 is none.
TEST(Utf8SeqLen, LeadBytes) {
  const struct { std::uint8_t b; int len; } cases[] = {
      {0x41, 0}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
      {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(Utf8SeqLen(c.b), c.len) << int(c.b);
}

// Every Cyrillic letter of 1251 comes back from its UTF-8 form, checked against
// the foundation's own 1251 table.
TEST(Utf8ToAnsi, CyrillicLettersMatchCodePage) {
  // The range crosses the point where the UTF-8 lead byte changes: C0 to EF come from D0 pairs and
  // F0 to FF from D1 pairs, so both offset rules are run.
  for (int b = 0xC0; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(ToAnsi(cp1251::Cp1251ToUtf8(one)), one) << b;
  }
  // These two letters lie outside the contiguous blocks and have table entries of their own.
  EXPECT_EQ(ToAnsi("\xD0\x81\xD1\x91"), "\xA8\xB8");
  EXPECT_EQ(ToAnsi("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string("Привет"_w));
}

TEST(Utf8ToAnsi, PunctuationTable) {
  // Each row gives the input, the result with guillemets kept and the result without. The two
  // results differ just for the quote-like sequences; the rows that give "?" stand for sequences
  // without a table entry.
  const struct { const char* in; const char* keep; const char* plain; } cases[] = {
      {"\xC2\xA0", " ", " "},          {"\xC2\xAB", "\xAB", "\""},   {"\xC2\xAC", " ", " "},
      {"\xC2\xB0", "\x94", "\x94"},    {"\xC2\xB2", "2", "2"},       {"\xC2\xB4", " ", " "},
      {"\xC2\xB7", "-", "-"},          {"\xC2\xB8", ",", ","},       {"\xC2\xB9", "1", "1"},
      {"\xC2\xBA", "\x94", "\x94"},    {"\xC2\xBB", "\xBB", "\""},   {"\xC2\xBC", "/", "/"},
      {"\xC2\xBD", "/", "/"},          {"\xC2\xBE", "/", "/"},       {"\xC3\xB6", " ", " "},
      {"\xCA\xBA", "\xAB", "\""},      {"\xCB\x9A", "\x94", "\x94"}, {"\xCB\x9D", "\xAB", "\""},
      {"\xCC\x81", "\xF3", "\xF3"},    {"\xCE\x84", "'", "'"},       {"\xCE\x99", " ", " "},
      {"\xD0\x86", "I", "I"},          {"\xD9\x92", "\x94", "\x94"}, {"\xC3\xA9", "?", "?"},
      {"\xE2\x80\x91", "-", "-"},      {"\xE2\x80\x93", "-", "-"},   {"\xE2\x80\x94", "-", "-"},
      {"\xE2\x80\x99", "'", "'"},      {"\xE2\x80\x9C", "\xAB", "\""},
      {"\xE2\x80\x9D", "\xBB", "\""},  {"\xE2\x80\xA2", "\x95", "\x95"},
      {"\xE2\x84\x96", "\xB9", "\xB9"}, {"\xEE\x80\x89", " ", " "},   {"\xEF\x80\xAF", " ", " "},
      {"\xE2\x82\xAC", "?", "?"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToAnsi(c.in, true), c.keep) << c.in;
    EXPECT_EQ(ToAnsi(c.in, false), c.plain) << c.in;
  }
}

TEST(Utf8ToAnsi, StrayAndShortSequences) {
  // Literals such as "\x80" "b" are split because a hex escape would otherwise swallow the
  // following "b" as another digit. The fields are std::string with an explicit length where
  // needed, so that the zero byte inside the text is compared too.
  const struct { std::string in; std::string out; } cases[] = {
      {"a\xF0\x9F\x98\x80" "b", "ab"},   // a four-byte sequence vanishes
      {"a\x80" "b", "ab"},               // lone continuation byte dropped
      {"x\xD0", "x?"},                   // cut-short pair at the end
      {"x\xE2\x80", "x?"},               // cut-short triple at the end
      {"\xFF\xF8z", "z"},
      {"\xD0" "A", "?"},                 // the byte after a lead is taken whatever it is
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(ToAnsi(c.in), c.out);
}

TEST(AnsiToUtf8, CodePageText) {
  // The old content shows that the result is replaced and not appended to.
  std::string out = "stale";
  AnsiToUtf8("\xC0", out);
  EXPECT_EQ(out, "\xD0\x90");
  AnsiToUtf8("", out);
  EXPECT_EQ(out, "");
}

AdapterSource Fixed(std::vector<AdapterInfo> list, bool ok = true) {
  // The list is captured by value, so the source stays usable after Fixed returns. It fills out
  // even when it reports failure.
  return [list, ok](std::vector<AdapterInfo>& out) {
    out = list;
    return ok;
  };
}

std::vector<std::string> Lines(TSList& l) {
  std::vector<std::string> out;
  // The end is told by EOL and not by an empty string, because an adapter without an address has
  // an empty line of its own.
  for (std::string s = l.FirstS(); !l.EOL(); s = l.NextS()) out.push_back(s);
  return out;
}

TEST(ListMacAddresses, InjectedAdapters) {
  // The indexes come unsorted as 3, 1, 2, 4. Index 1 is loopback and drops out, leaving 2, 3, 4,
  // the last with an empty address.
  auto list = ListMacAddresses(Fixed({{3, false, {0xAA, 0x0B, 0xCC, 0xDD, 0xEE, 0x0F}},
                                      {1, true, {0, 0, 0, 0, 0, 0}},
                                      {2, false, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02}},
                                      {4, false, {}}}));
  EXPECT_EQ(Lines(*list),
            (std::vector<std::string>{"02-42-AC-11-00-02", "AA-0B-CC-DD-EE-0F", ""}));

  EXPECT_EQ(ListMacAddresses(Fixed({}, false))->Count(), 0);
  // Seventeen adapters are one too many and give an empty list; after pop_back the sixteen left
  // are all listed, though they share one index.
  std::vector<AdapterInfo> many(kMaxAdapters + 1, AdapterInfo{5, false, {1, 2, 3, 4, 5, 6}});
  EXPECT_EQ(ListMacAddresses(Fixed(many))->Count(), 0);
  many.pop_back();
  EXPECT_EQ(ListMacAddresses(Fixed(many))->Count(), static_cast<int>(kMaxAdapters));
}

TEST(ListMacAddresses, ThisMachine) {
  auto list = ListMacAddresses();
  for (const std::string& line : Lines(*list)) {
    if (line.empty()) continue;
    // An address of n bytes takes 3n - 1 characters, so six bytes give 17, and 17 % 3 is 2. The
    // dashes then stand at 2, 5, 8 and so on.
    EXPECT_EQ(line.size() % 3, 2u) << line;
    for (std::size_t k = 2; k < line.size(); k += 3) EXPECT_EQ(line[k], '-');
  }
}

}  // namespace
