// Reading, writing and comparing property byte streams.
#include "toolkit/core/propstream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PropStreamReader, EndsByLengthOrEndByteAndGivesDefaultsWhenCut) {
  TPropStream s;
  std::uint8_t n = 0;

  // The value is 0x018B, low byte first, which is 395. No end byte follows, so the second NextProp
  // stops at the length.
  const Bytes byLength = {0x04, 0x8B, 0x01, 0x00, 0x00};
  s.BegProps(byLength.data(), static_cast<std::int32_t>(byLength.size()) - 1);
  ASSERT_TRUE(s.NextProp(n));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(s.PropInt(), 395);
  EXPECT_FALSE(s.NextProp(n));
  s.EndProps();

  const Bytes byEnd = {0x04, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x05, 0x02, 0x00, 0x00, 0x00};
  s.BegProps(byEnd.data(), static_cast<std::int32_t>(byEnd.size()) - 1);
  ASSERT_TRUE(s.NextProp(n));
  EXPECT_EQ(s.PropInt(), 1);
  EXPECT_FALSE(s.NextProp(n));
  // The entry takes 5 bytes and the end byte one more; the entry behind it is never begun.
  EXPECT_EQ(s.Pos(), 6);

  struct Cut {
    const char* what;
    Bytes bytes;
    int read;  // 0 int, 1 string, 2 char, 3 bool, 4 byte, 5 set
    std::int32_t posAfter;
  } cuts[] = {
      {"integer of 3 bytes", {0x04, 0x01, 0x02, 0x03}, 0, 1},
      {"string of 2 of 5 bytes", {0x19, 0x05, 'a', 'b'}, 1, 2},
      {"no character", {0x07}, 2, 1},
      {"no Boolean", {0x07}, 3, 1},
      {"no byte", {0x07}, 4, 1},
      {"set of 3 of 2 bytes", {0x07, 0x03, 0x05, 0x01}, 5, 4},
  };
  // In each case the number byte reads normally and the value is what is cut. One reader serves
  // all cases, so BegProps must also reset the cursor the previous case left.
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    s.BegProps(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()) - 1);
    ASSERT_TRUE(s.NextProp(n));
    switch (c.read) {
      case 0: EXPECT_EQ(s.PropInt(), 0); break;
      case 1: EXPECT_EQ(s.PropStr(), ""); break;
      case 2: EXPECT_EQ(s.PropChar(), ' '); break;
      case 3: EXPECT_FALSE(s.PropBool()); break;
      case 4: EXPECT_EQ(s.PropByte(), 0); break;
      // The count promises 3 bytes but 2 are there: 0x05 and 0x01 give 0x105, and the third reads
      // as 0 without moving the cursor.
      case 5: EXPECT_EQ(s.PropSet(), 0x105u); break;
    }
    EXPECT_EQ(s.Pos(), c.posAfter);  // reading goes on from here
    s.EndProps();
  }
  EXPECT_FALSE(s.Loading());
}

TEST(PropStreamWriter, EncodingsGrowthAndHandOver) {
  TPropStream s;
  s.BegFix();
  EXPECT_FALSE(s.Loading());
  s.FixSet(7, 0b1101, 4);  // true, false, true, true
  s.FixSet(8, 0, 0);
  // Nine members need a second byte, which holds just member 8: 0xFF, 0x01.
  s.FixSet(9, 0x1FF, 9);
  s.FixInt(4, -2);
  s.FixBool(20, true);
  s.FixChar(3, 'x');
  // The text is cut to 255 bytes, and the length byte says 255 rather than 300 modulo 256.
  s.FixStr(25, std::string(300, 'a'));
  s.FixEnd();
  Bytes out;
  s.EndFix(out);
  // The entries take 20 bytes up to the string's text, then 255 of text and the end byte: 276,
  // which fits one block.
  ASSERT_EQ(out.size(), 512u);
  const Bytes head = {7, 1, 0x0D, 8, 0, 9, 2, 0xFF, 0x01, 4, 0xFE, 0xFF, 0xFF, 0xFF, 20, 1, 3, 'x', 25, 255};
  EXPECT_EQ(Bytes(out.begin(), out.begin() + head.size()), head);
  const std::size_t end = head.size() + 255;
  EXPECT_EQ(out[end - 1], 'a');
  EXPECT_EQ(out[end], 0xFF);
  for (std::size_t i = end + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;

  // Growth by 512 keeps what was written.
  s.BegFix();
  // 210 entries of 5 bytes and the end byte make 1051 bytes, more than two blocks, hence 1536. The
  // numbers stop at 209, below the given mark 254, which a comparison would take as a prefix.
  for (int i = 0; i < 210; ++i) s.FixInt(static_cast<std::uint8_t>(i), i * 1000);
  s.FixEnd();
  s.EndFix(out);
  ASSERT_EQ(out.size(), 1536u);
  s.BegCmp(out);
  std::uint8_t n = 0;
  for (int i = 0; i < 210; ++i) {
    ASSERT_TRUE(s.NextProp(n));
    ASSERT_EQ(n, i);
    ASSERT_EQ(s.PropInt(), i * 1000);
  }
  // The end byte stops this read, since the zero tail behind it would otherwise read as entries
  // numbered 0.
  EXPECT_FALSE(s.NextProp(n));
  s.EndCmp();
}

TEST(PropStreamWriter, A255ByteStringReadsBackWhole) {
  TPropStream s;
  const std::string text(255, '\xFF');  // bytes equal to the end byte are values inside a string
  s.BegFix();
  s.FixStr(25, text);
  s.FixInt(4, 7);
  s.FixEnd();
  Bytes snap;
  s.EndFix(snap);
  s.BegCmp(snap);
  std::uint8_t n = 0;
  ASSERT_TRUE(s.NextProp(n));
  EXPECT_EQ(s.PropStr(), text);
  // Finding the integer here shows that the cursor passed the length byte and all 255 text bytes.
  ASSERT_TRUE(s.NextProp(n));
  EXPECT_EQ(s.PropInt(), 7);
  EXPECT_FALSE(s.NextProp(n));
  s.EndCmp();
}

}  // namespace
