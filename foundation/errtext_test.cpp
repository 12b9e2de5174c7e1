/*
 * Checks which codes ErrorText has a text for and the exact code page 1251 bytes of some of them.
 * kListed is the reference: the sweep compares it with ErrorText in both directions, using
 * Fallback to recognize a code without a text. Another test collects the codes that the file layer
 * and the text tree can raise and requires a text for each. The rest covers the shift of server
 * codes and the captions of the protocol modes.
 */
#include "foundation/errtext.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/otree.h"
#include "foundation/replacefile.h"
#include "foundation/syserr.h"

namespace {

// Turns bytes into hex so that expected texts do not depend on the encoding of this source. The
// loop variable is unsigned because Cyrillic bytes are above 0x7F: as negative numbers they would
// index before the digit table. 0xCD becomes "cd".
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The codes that have a text of their own, as first-last ranges.
const std::vector<std::pair<std::int32_t, std::int32_t>> kListed = {
    {0, 9}, {16, 17}, {19, 20}, {26, 26}, {29, 34}, {36, 36}, {38, 39}, {50, 55}, {80, 80}, {87, 87},
    {109, 109}, {112, 112}, {123, 123}, {158, 158}, {161, 161}, {183, 183}, {206, 206}, {231, 231},
    {10051, 10051}, {10054, 10054}, {10060, 10061}, {10065, 10065}, {100000, 100005}, {100010, 100011},
    {200000, 200003}, {200006, 200010}, {200100, 200102}, {300001, 300005}, {300010, 300010}, {300020, 300026}, {300030, 300036},
    {300101, 300103}, {300200, 300203}, {300402, 300406}, {310000, 310009}, {310100, 310107},
    {310200, 310203}, {310300, 310313}, {310400, 310401}, {310408, 310408}, {310412, 310413},
    {310500, 310506}, {400000, 400025}, {400101, 400115}, {400200, 400215}, {500000, 500011},
    {600000, 600067}, {900000, 900002}, {1000001, 1000002}, {1000019, 1000019}, {1000029, 1000029}, {1000039, 1000039},
    {1000100, 1000127}, {1000151, 1000151},
    {1000195, 1000195}, {1000200, 1000210}, {1000236, 1000236}, {1000263, 1000263}, {1000300, 1000300},
    {1000310, 1000312}, {1000316, 1000316}, {1000327, 1000328}, {1000335, 1000335}, {1000347, 1000347},
    {1000558, 1000569}, {1000572, 1000572}, {1000639, 1000639}, {1010060, 1010060}, {2100033, 2100033}, {2100039, 2100039},
    {8000000, 8000002}, {9999986, 9999996}, {9999998, 9999999},
};

// Builds the whole text given for an unknown code, number included. A comparison with it therefore
// fails also when the wrong number is shown.
std::string Fallback(std::int32_t code) {
  // "Код ошибки [" code "]: Нет описания" in code page 1251.
  const std::string head = "\xCA\xEE\xE4 \xEE\xF8\xE8\xE1\xEA\xE8 [";
  const std::string tail = "]: \xCD\xE5\xF2 \xEE\xEF\xE8\xF1\xE0\xED\xE8\xFF";
  return head + std::to_string(code) + tail;
}

TEST(ErrorText, ExactlyTheListedCodesHaveTexts) {
  std::set<std::int32_t> listed;
  for (auto [a, b] : kListed)
    for (std::int32_t c = a; c <= b; ++c) listed.insert(c);
  // Guards the table itself: ranges that overlap or are mistyped change the total. A text added or
  // removed means changing kListed and this number together.
  ASSERT_EQ(listed.size(), 375u);
  // Every listed code and its neighbourhood, and a few far codes.
  std::set<std::int32_t> probe = {-1, -5, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), 5000000, 9999997, 10000000};
  // Twenty codes on either side of each range catch a text at a neighbouring number, such as 10
  // after the range 0-9. The listed codes lie far from the integer limits, so the arithmetic
  // cannot overflow.
  for (auto [a, b] : kListed)
    for (std::int32_t c = a - 20; c <= b + 20; ++c) probe.insert(c);
  for (std::int32_t c : probe) {
    const std::string t = ErrorText(c);
    if (listed.count(c)) {
      // Both checks are needed, since an empty text would also differ from the fallback.
      EXPECT_NE(t, Fallback(c)) << c;
      EXPECT_FALSE(t.empty()) << c;
    } else {
      EXPECT_EQ(t, Fallback(c)) << c;
    }
  }
}

// Whatever the file layer reports, mapped from any errno or made by a wrapper
// itself, and the codes of the foundation's own refusals, the user reads a
// text, never "Нет описания". Only an errno without a number of the system's
// (20000 + errno) has none, so that it never shows an unrelated text.
TEST(ErrorText, EveryCodeTheProgramRaisesHasAText) {
  // Starts with the codes named by constants, which wrappers may return without any errno; the
  // loop below adds the mapped ones. The set merges codes that several errno values share.
  std::set<std::int32_t> raised = {
      kErrFileNotFound, kErrPathNotFound,  kErrAccessDenied,    kErrInvalidHandle, kErrNotEnoughMemory,
      kErrShareViolation, kErrLockViolation, kErrHandleEof,     kErrBadNetPath,    kErrFileExists,
      kErrInvalidParameter, kErrBrokenPipe, kErrDiskFull,        kErrInvalidName,   kErrBadPathName,
      kErrAlreadyExists, kErrFileNameTooLong, kErrPipeBusy,      kErrFileChanged,   kTreeTextNotWhole,
      kTreeTextUtf8,     kTreeTextTooBig};
  // Goes well past the errno values in use, with both kinds, because SysErr takes the kind into
  // account. Results from kErrUnmappedBase up are left out: they stand for an errno with no
  // mapping and are expected to show the fallback.
  for (int errnum = 1; errnum < 4096; ++errnum)
    for (const ErrKind kind : {ErrKind::File, ErrKind::Object})
      if (const std::uint32_t code = SysErr(errnum, kind); code < kErrUnmappedBase)
        raised.insert(static_cast<std::int32_t>(code));
  for (const std::int32_t code : raised) EXPECT_NE(ErrorText(code), Fallback(code)) << code;
  // The number of ENOTSUP differs between systems, so both sides are computed from the constant.
  EXPECT_EQ(ErrorText(kErrUnmappedBase + ENOTSUP), Fallback(kErrUnmappedBase + ENOTSUP));
}

// The entries -5, 10, 1000000 and 600068 have no text of their own. They fix the bytes of the
// fallback independently of the Fallback helper, which the sweep relies on; 600068 is one past the
// end of its range.
TEST(ErrorText, BytesOfChosenCodes) {
  // Expected bytes come from Python's cp1251 codec.
  const std::vector<std::pair<std::int32_t, const char*>> cases = {
      {0, "cde5f220eef8e8e1eae8"},
      {1000103, "cfeee2f2eef0ede0ff20f0e5e3e8f1f2f0e0f6e8ff20ede5e4eeeff3efede0"},
      {9999994, "cde520eeeff0e5e4e5ebe5ede020f0f3eaeeffe4eae020e4ebff20f0e0e1eef2fb20f120e1e0e7eee920e4e0ededfbf5"},
      {400213, "d0e0e7ece5f020efeeebff20f3eae0e7e0ededfbe920e220e4e5f1eaf0e8f2eef0e520e820eeeff0e5e4e5ebe5ededfbe920f120"
               "efeeeceef9fcfe20f1ece5f9e5ede8e920ede520f1eee2efe0e4e0e5f2"},
      {2100033, "cde520f3f1f2e0edeee2ebe5ede020f1e2ffe7fc20efeeebff205b25735d20e8f1f2eef7ede8eae020e820efeeebff205b25735d"
                "20eff0e8e5ecede8eae0"},
      {310002, "caeee420e0e4f0e5f1e020e4eef1f2e0e2eae820c7e5f0e4e5ede020f3e6e520e8f1efeeebfce7f3e5f2f1ff"},
      {600001, "5b54457863656c4372656174655d20cce5f2eee420ede520ede0e9e4e5ed"},
      {600067, "5b54457863656c47657443656c6c56616c7565537472696e675d20cce5f2eee420ede520ede0e9e4e5ed"},
      {-5, "caeee420eef8e8e1eae8205b2d355d3a20cde5f220eeefe8f1e0ede8ff"},
      {10, "caeee420eef8e8e1eae8205b31305d3a20cde5f220eeefe8f1e0ede8ff"},
      {1000000, "caeee420eef8e8e1eae8205b313030303030305d3a20cde5f220eeefe8f1e0ede8ff"},
      {600068, "caeee420eef8e8e1eae8205b3630303036385d3a20cde5f220eeefe8f1e0ede8ff"},
      {112, "cde5e4eef1f2e0f2eef7edee20ece5f1f2e020ede020e4e8f1eae5"},
  };
  for (auto [code, hex] : cases) EXPECT_EQ(Hex(ErrorText(code)), hex) << code;

  std::string t = "old";
  // This text has two placeholders, and both must still be there for the caller to fill. The
  // second search starts after the first "%s", two characters on, so it cannot find the same one
  // again.
  ErrorText(400006, t);
  const auto first = t.find("%s");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(t.find("%s", first + 2), std::string::npos);
}

TEST(ErrorText, ServerCodesShift) {
  EXPECT_EQ(PubErrorCode(0), 0);
  EXPECT_EQ(PubErrorCode(1), 1000001);
  EXPECT_EQ(ErrorText(PubErrorCode(1)), ErrorText(1000001));
  // Negative codes are shifted as well: -1 + 1000000 = 999999, just below the server range, where
  // no text exists.
  EXPECT_EQ(PubErrorCode(-1), 999999);
  EXPECT_EQ(ErrorText(PubErrorCode(-1)), Fallback(999999));
  EXPECT_EQ(PubErrorCode(102), 1000102);
  // The largest code wraps: one step leads to the minimum, and the other 999999 are added to it.
  EXPECT_EQ(PubErrorCode(std::numeric_limits<std::int32_t>::max()),
            std::numeric_limits<std::int32_t>::min() + 999999);
}

TEST(ErrorText, ProtocolModeCaptions) {
  // In the order of the enumeration, since the loop uses the mode's number as the index.
  const std::vector<std::string> want = {"c1e5e720eff0eef2eeeaeeebe0", "cfeeebedfbe920eff0eef2eeeaeeeb",
                                         "cff0eef2eeeaeeeb20eef8e8e1eeea", "cff0eef2eeeaeeeb20f1e5f0e2e5f0e0"};
  for (int m = 0; m < 4; ++m) EXPECT_EQ(Hex(ModeOutProtCaption(static_cast<TEnumModeOutProt>(m))), want[m]);
  EXPECT_EQ(ModeOutProtCaption(TEnumModeOutProt016), "");
  // The fixed underlying type holds a mode to one byte.
  EXPECT_EQ(sizeof(TEnumModeOutProt), 1u);
}

}  // namespace
