/*
 * Runs the pattern matcher and the bracket-aware splitter over tables of inputs with their
 * expected captures. The table tests hand over heap copies without spare bytes, and a shape that
 * should match goes through both matchers, which must agree. The other tests cover empty texts,
 * captures longer than 255 bytes and the life of compiled patterns. Block use is judged by how far
 * the process-wide MemGeneral counters move, so it does not depend on what ran before.
 */
#include "foundation/patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/qbject.h"

namespace {

// An exact-size heap copy, so that ASan catches a read past either end.
struct Exact {
  // An empty text still takes one byte, so view() has a real pointer with a length of 0. No NUL
  // follows the copied bytes, so code that relies on a terminator would leave the block.
  explicit Exact(std::string_view s) : n(s.size()), p(new char[s.size() ? s.size() : 1]) { std::memcpy(p.get(), s.data(), n); }
  // Points into the block, so it must not outlive the Exact it came from.
  std::string_view view() const { return {p.get(), n}; }
  std::size_t n;
  std::unique_ptr<char[]> p;
};

// caps lists the runs that are kept, nine at most, and is read only when ok is true.
struct Case {
  const char* pattern;
  std::string text;
  bool ok;
  std::vector<std::string> caps;
};

// A run ends at the first place the next literal fits, and a closing "%" takes the rest:
// "key=value=x" under "%=%" gives "key" and "value=x". The row with ten "%" signs lists nine
// captures, as the tenth is matched but not kept.
const Case kCases[] = {
    {"%.%.%", "13.12.2026", true, {"13", "12", "2026"}},
    {"%.%.%", "1.2.3.4", true, {"1", "2", "3.4"}},
    {"%.%.%", "1.2", false, {}},
    {"%_BMP", "ACTION_BMP", true, {"ACTION"}},
    {"%_BMP", "ACTION_BMPX", false, {}},
    {"%_BMP", "_BM", false, {}},
    {":%", ":", true, {""}},
    {":%", ":abc", true, {"abc"}},
    {":%", "abc", false, {}},
    {"%=%", "key=value=x", true, {"key", "value=x"}},
    {"%<C=%>%</C>%", "a<C=1>v</C>z", true, {"a", "1", "v", "z"}},
    {"%.%.%.%:%/%", "10.0.0.1:5432/db", true, {"10", "0", "0", "1", "5432", "db"}},
    {"%,%,%,%,%,%,%,%,%,%", "1,2,3,4,5,6,7,8,9,10", true, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"a%b", "ab", true, {""}},
    {"a%b", "axxb", true, {"xx"}},
    {"a%b", "abx", false, {}},
    {"a%b%c", "aXbYc", true, {"X", "Y"}},
    {"%abcd%", "zzabcdyy", true, {"zz", "yy"}},
    {"%abcd%", "zzabcyy", false, {}},
    {"%ab%", "xaby", true, {"x", "y"}},
    {"%abcd", "abc", false, {}},
    {"%.%", ".", true, {"", ""}},
    {"x%", "x", true, {""}},
    {"%", "anything", true, {"anything"}},
    {"%%", "xy", true, {"", "xy"}},
    {"x%%%", "x", true, {"", "", ""}},
    {"abc", "abc", true, {}},
    {"abc", "abcabc", false, {}},
    {"abc", "ab", false, {}},
    {"", "x", false, {}},
};

TEST(Patterns, TableOfShapesAndCaptures) {
  for (const Case& c : kCases) {
    const Exact text(c.text), pat(c.pattern);
    PBL caps;
    // A stale count, which a successful match has to replace rather than add to.
    caps.q = 77;
    ASSERT_EQ(MatchA(text.view(), pat.view(), caps), c.ok) << c.pattern << " on " << c.text;
    // Rows that must fail end here: their captures are not looked at, and MatchS is not run on
    // them.
    if (!c.ok) continue;
    ASSERT_EQ(caps.q, static_cast<int>(c.caps.size())) << c.pattern << " on " << c.text;
    for (std::size_t i = 0; i < c.caps.size(); ++i) {
      EXPECT_EQ(caps.v[i].s, c.caps[i]) << c.pattern << " on " << c.text << " capture " << i;
      EXPECT_EQ(caps.v[i].z, static_cast<int>(c.caps[i].size()));
    }
    PBS shortCaps;
    ASSERT_TRUE(MatchS(text.view(), pat.view(), shortCaps));
    ASSERT_EQ(shortCaps.q, c.caps.size());
    for (std::size_t i = 0; i < c.caps.size(); ++i) EXPECT_EQ(shortCaps.v[i], c.caps[i]);
  }
}

TEST(Patterns, EmptyTextAndLongCaptures) {
  PBL caps;
  caps.q = 5;
  // The matchers differ on an empty text: MatchA refuses it even for "%", while MatchS below
  // accepts it and counts one capture.
  EXPECT_FALSE(MatchA("", "%", caps));
  EXPECT_EQ(caps.q, 5);  // untouched
  PBS s;
  EXPECT_TRUE(MatchS("", "%", s));
  EXPECT_EQ(s.q, 1);
  const std::string big = std::string(300, 'x') + ".y";
  ASSERT_TRUE(MatchS(big, "%.%", s));
  EXPECT_EQ(s.v[0].size(), 255u);
  ASSERT_TRUE(MatchA(big, "%.%", caps));
  EXPECT_EQ(caps.v[0].z, 300);
}

TEST(Patterns, CompiledPatternsGrowAndReleaseTheirBlocks) {
  const auto got = MemGeneral.BlocksGot.load(), freed = MemGeneral.BlocksFreed.load();
  PBS dateCaps;
  ASSERT_TRUE(MatchS("13.12.2026", "%.%.%", dateCaps));
  EXPECT_EQ(MemGeneral.BlocksGot.load(), got);  // up to four pieces take no block
  const std::string pattern = "%-%-%-%-%-%-%-%-%-%-%";  // ten pieces: grows twice
  PBL caps;
  CompiledPat* p = CompilePatA(nullptr, pattern.data(), pattern.size(), &caps);
  EXPECT_TRUE(p->owned);
  EXPECT_EQ(p->count, 10u);
  // Room goes from 4 to 8 to 12, a fixed step; doubling would end at 16.
  EXPECT_EQ(p->room, 12u);
  // Eleven letters and ten dashes make the 21 bytes. Of the eleven runs nine are kept, so the last
  // one is "i".
  EXPECT_TRUE(RunPat(p, "a-b-c-d-e-f-g-h-i-j-k", 21));
  EXPECT_EQ(caps.q, 9);
  EXPECT_EQ(caps.v[8].s, "i");
  EXPECT_FALSE(RunPat(p, "a-b", 3));
  EXPECT_EQ(caps.q, 0);  // reset by every run
  FreePat(p);
  CompiledPat place;
  CompilePat(&place, "%.%", 3);
  EXPECT_FALSE(place.owned);
  EXPECT_TRUE(RunPat(&place, "a.b", 3));  // no captures wanted
  FreePat(&place);
  // Holds when the blocks got since the start were all given back, whatever other code already
  // held by then.
  EXPECT_EQ(MemGeneral.BlocksGot.load() - got, MemGeneral.BlocksFreed.load() - freed);
}

TEST(Patterns, SplitTop) {
  struct { const char* text; bool ok; const char *before, *after; } cases[] = {
      {"A(x.y).B", true, "A(x.y)", "B"},
      {"A[x.y].B", true, "A[x.y]", "B"},
      {"A).B", false, "", ""},
      {"A.", true, "A", ""},
      {".B", true, "", "B"},
      {"", false, "", ""},
      {"[a.b]", false, "", ""},
      {"A(B", false, "", ""},
      {"a.b.c", true, "a", "b.c"},
  };
  // "[a.b]" fails because its only dot is inside brackets, "A).B" because the stray bracket comes
  // before the dot, and "A(B" because it has no dot.
  for (const auto& c : cases) {
    const Exact text(c.text);
    PBL caps;
    ASSERT_EQ(SplitTop(text.view(), '.', caps), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(caps.q, 2);
    EXPECT_EQ(caps.v[0].s, c.before) << c.text;
    EXPECT_EQ(caps.v[1].s, c.after) << c.text;
  }
}

}  // namespace
