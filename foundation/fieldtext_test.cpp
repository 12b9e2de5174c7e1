/*
 * Feeds raw field bytes to FieldToStr, one table row per case, and a two-byte set to BitsetText,
 * comparing the exact text each gives.
 */
#include "foundation/fieldtext.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/dates.h"
#include "foundation/fisa.h"

namespace {

// Copies the value's memory as it stands, so T must be trivially copyable and numbers come out
// little-endian only on a little-endian host.
template <class T>
std::string Bytes(const T& v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}

TEST(FieldText, DispatchOnBaseType) {
  BZTIDAT p;
  p.d = {13, 12, 2026};
  p.t.h = 17, p.t.m = 37, p.t.s = 46;
  // Fields holding a zero byte need an explicit length, or the string would end there; splitting
  // "\x03" from "abcdef" keeps the hex escape from taking in the letters.
  struct { std::string field; int type, width, mode; std::string want; } cases[] = {
      {"xyz", fbtNone, 5, 5, ""},
      {"\x07", fbtByte, 3, 5, "007"},
      {"\x34\x12", fbtWord, 4, 254, "1234"},
      {Bytes(std::int32_t{-42}), fbtLint, 5, 10, "00-42"},
      {Bytes(std::int64_t{1234567}), fbtInt8, 9, 123, "1'234'567"},
      {Bytes(1.5f), fbtSing, 6, 2, "  1.50"},
      {Bytes(-2.25), fbtDoub, 6, 2, " -2.25"},
      {std::string("\x03" "abcdef", 7), fbtStrn, 0, 0, "abc"},
      {std::string("\xFF" "ab", 3), fbtStrn, 0, 0, "ab"},  // a length byte past the field
      {std::string("text\0junk", 9), fbtLStr, 0, 0, "text"},
      {Bytes(p.d), fbtDate, 10, 0, "13.12.2026"},
      {Bytes(p.t), fbtTime, 0, 0, "17:37:46"},
      {Bytes(RecToDaTi(p)), fbtDaTi, 19, 0, "13.12.2026 17:37:46"},
      {"\x01", fbtBool, 0, 0, "fbt_Bool"},
      {"", fbtLint, 5, 5, ""},  // shorter than its type
      {"\x01\x02", fbtDoub, 5, 5, ""},
      {"", fbtStrn, 0, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldToStr(c.field, c.type, c.width, c.mode), c.want) << c.type;
}

TEST(FieldText, BitsetMembersLowBitFirst) {
  const std::string two("\x05\x80", 2);
  // 0x05 sets bits 0 and 2, giving "10100000"; 0x80 sets bit 7, member 15, giving "00000001".
  EXPECT_EQ(BitsetText(two, 16), "1010000000000001");
  EXPECT_EQ(BitsetText(two, 3), "101");
  EXPECT_EQ(BitsetText(two, 99), "1010000000000001") << "never past the field";
  EXPECT_EQ(BitsetText("", 8), "");
}

}  // namespace
