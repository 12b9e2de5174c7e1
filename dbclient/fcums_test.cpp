// Record conversion: the conversion matrix, rounding, strings and the row map.
#include "dbclient/fcums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/msgbox.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The vector's length later serves as the field size, so size can make a field wider or narrower
// than T; extra bytes are zero.
template <class T>
Bytes Of(T v, std::size_t size = sizeof(T)) {
  Bytes b(size, 0);
  std::memcpy(b.data(), &v, sizeof(T) < size ? sizeof(T) : size);
  return b;
}

// The length byte takes the whole s.size() even when the characters are cut, so a well-formed
// field needs a text of at most size - 1 characters.
Bytes Short(const std::string& s, std::size_t size) {
  Bytes b(size, 0);
  b[0] = static_cast<unsigned char>(s.size());
  std::memcpy(b.data() + 1, s.data(), std::min(s.size(), size - 1));
  return b;
}

// The fill value shows whether the conversion wrote anything: a refused one leaves each byte of
// the result equal to fill.
Bytes Convert(const Bytes& src, FINBAT a, FINBAT c, std::size_t b, unsigned char fill = 0) {
  Bytes dst(b, fill);
  ConvertFieldValue(src.data(), a, static_cast<std::int32_t>(src.size()), static_cast<std::int32_t>(b), c,
                    dst.data());
  return dst;
}

// Copies the bytes out instead of casting the pointer, so alignment does not matter; b must hold
// at least sizeof(T) bytes.
template <class T>
T As(const Bytes& b) {
  T v{};
  std::memcpy(&v, b.data(), sizeof(T));
  return v;
}

TEST(ConvertFieldValue, IntegersExtendAndNarrow) {
  EXPECT_EQ(As<std::int8_t>(Convert(Of<std::uint8_t>(255), fbtByte, fbtSint, 1)), -1);
  EXPECT_EQ(As<std::int32_t>(Convert(Of<std::uint8_t>(255), fbtByte, fbtLint, 4)), 255);
  EXPECT_EQ(As<std::uint16_t>(Convert(Of<std::int8_t>(-1), fbtSint, fbtWord, 2)), 0xFFFF);
  EXPECT_EQ(As<std::int64_t>(Convert(Of<std::int16_t>(-300), fbtIntr, fbtInt8, 8)), -300);
  // Only the low two bytes survive: 0x12345 leaves 0x2345.
  EXPECT_EQ(As<std::uint16_t>(Convert(Of<std::int32_t>(0x12345), fbtLint, fbtWord, 2)), 0x2345);
  EXPECT_EQ(As<std::int32_t>(Convert(Of<std::int64_t>(-5), fbtInt8, fbtLint, 4)), -5);
  EXPECT_EQ(As<double>(Convert(Of<std::int32_t>(-7), fbtLint, fbtDoub, 8)), -7.0);
  EXPECT_EQ(As<float>(Convert(Of<std::uint16_t>(65535), fbtWord, fbtSing, 4)), 65535.0f);
}

TEST(ConvertFieldValue, RealsRoundHalfToEvenAndSaturate) {
  // The halves check both even neighbours and both signs, while 1e30 and infinity lie beyond 64
  // bits and must stop at the bound.
  struct Case {
    double in;
    std::int64_t out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {-0.5, 0}, {1e30, INT64_MAX},
               {-1e30, INT64_MIN}, {std::nan(""), 0}, {INFINITY, INT64_MAX}};
  for (const auto& c : cases)
    EXPECT_EQ(As<std::int64_t>(Convert(Of(c.in), fbtDoub, fbtInt8, 8)), c.out) << c.in;
  EXPECT_EQ(As<std::int32_t>(Convert(Of(3.5), fbtDoub, fbtLint, 4)), 4);
  // The extended real holds a double exactly and comes back unchanged.
  const Bytes ext = Convert(Of(1.0 / 3), fbtDoub, fbtExtd, 10);
  EXPECT_EQ(As<double>(Convert(ext, fbtExtd, fbtDoub, 8)), 1.0 / 3);
  // The value is rounded only once, on the way to float, because widening a double to long double
  // is exact; hence it equals 0.1f.
  EXPECT_EQ(As<float>(Convert(Of(0.1), fbtDoub, fbtSing, 4)), 0.1f);
}

TEST(ConvertFieldValue, LongintToText) {
  // The sizes include the length byte: 55 needs three bytes and becomes "*" in two, and a size of
  // 1 leaves room for the length alone.
  struct Case {
    std::int32_t v;
    std::size_t size;
    std::string want;
  } cases[] = {{123456, 7, "123456"}, {123456, 5, "*"}, {-12, 4, "-12"}, {5, 2, "5"}, {55, 2, "*"}, {5, 1, ""}};
  for (const auto& c : cases) {
    // The 0xEE fill would show up as a length of 238 if the length byte were not written.
    const Bytes out = Convert(Of(c.v), fbtLint, fbtStrn, c.size, 0xEE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 1), out[0]), c.want) << c.v << "/" << c.size;
  }
}

TEST(ConvertFieldValue, TextToNumbersOnlyWhenWhole) {
  EXPECT_EQ(As<std::int32_t>(Convert(Short("-42", 6), fbtStrn, fbtLint, 4)), -42);
  // Four untouched fill bytes of 0x11 read back as 0x11111111, which proves that a refused text
  // leaves the destination alone.
  EXPECT_EQ(As<std::int32_t>(Convert(Short("12a", 6), fbtStrn, fbtLint, 4, 0x11)), 0x11111111);
  EXPECT_EQ(As<std::int32_t>(Convert(Short("", 6), fbtStrn, fbtLint, 4, 0x11)), 0x11111111);
  EXPECT_EQ(As<double>(Convert(Short("2.75", 6), fbtStrn, fbtDoub, 8)), 2.75);
  // This value exceeds 32 bits, so it checks that texts are parsed in 64.
  EXPECT_EQ(As<std::int64_t>(Convert(Short("9000000000", 12), fbtStrn, fbtInt8, 8)), 9000000000LL);
  // A length byte beyond its field is held to the field.
  Bytes wild = Short("123", 4);
  wild[0] = 200;
  EXPECT_EQ(As<std::int32_t>(Convert(wild, fbtStrn, fbtLint, 4)), 123);
}

TEST(ConvertFieldValue, UnlistedPairsAndShortFieldsChangeNothing) {
  // Among the integer types only fbtLint converts to text, so a fbtIntr source is refused.
  EXPECT_EQ(Convert(Of<std::int16_t>(5), fbtIntr, fbtStrn, 6, 0x22), Bytes(6, 0x22));
  EXPECT_EQ(Convert(Of<std::int32_t>(5), fbtLint, fbtBool, 1, 0x22), Bytes(1, 0x22));
  EXPECT_EQ(Convert(Of<std::int32_t>(5), fbtLint, fbtInt8, 4, 0x22), Bytes(4, 0x22));  // field below its type
  BZDATEL d;
  d.d = 5, d.m = 3, d.j = 2021;
  EXPECT_EQ(As<std::uint32_t>(Convert(Of(d), fbtDate, fbtDaTi, 4)), DatelToDaTi(d));
  // An all-zero date must still be converted: the result is 0 and not the 0x33 fill.
  EXPECT_EQ(As<std::uint32_t>(Convert(Of<std::uint32_t>(0), fbtDate, fbtDaTi, 4, 0x33)), 0u);
}

TEST(TFCums, RowsBothWays) {
  // The recording provider collects the warning box so that its text, caption and style can be
  // checked below.
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TFCums m(4);
  // The row has 27 bytes. The first four entries end at byte 27 exactly, while the fifth would end
  // at 30 + 4 = 34 and so fails Fits.
  m.SetMem(4 + 11 + 8 + 4);
  m.Add({0, 0, fbtLint, fbtLint, 4, 4});        // copied
  m.Add({4, 4, fbtStrn, fbtStrn, 21, 11});      // cut to 10 characters
  m.Add({25, 15, fbtDoub, fbtLint, 8, 4});      // rounded
  m.Add({33, 19, fbtLint, fbtLint, 4, 8});      // size change of a number: warning, nothing copied
  m.Add({37, 30, fbtLint, fbtLint, 4, 4});      // outside the application row: skipped
  // 41 bytes cover the last entry on the kernel side, 37 + 4, so each entry lies inside this row.
  Bytes kern(41, 0);
  const std::int32_t id = 77;
  std::memcpy(kern.data(), &id, 4);
  const Bytes name = Short(std::string(20, 'x'), 21);
  std::memcpy(kern.data() + 4, name.data(), 21);
  const double price = 2.5;
  std::memcpy(kern.data() + 25, &price, 8);

  const unsigned char* app = m.FromKern(kern.data(), 3);
  EXPECT_EQ(m.PosR(), 3);
  EXPECT_EQ(As<std::int32_t>(Bytes(app, app + 4)), 77);
  EXPECT_EQ(app[4], 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(app + 5), 10), std::string(10, 'x'));
  EXPECT_EQ(As<std::int32_t>(Bytes(app + 15, app + 19)), 2);
  // A second conversion meets the same size mismatch again, which is what makes the count of one
  // box below meaningful.
  m.FromKern(kern.data(), 4);
  const auto shown = boxes->Boxes();
  ASSERT_EQ(shown.size(), 1u);  // once per map, not once per row
  EXPECT_EQ(shown[0].text, "Длину поменять может только строковое поле"_w + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(shown[0].caption, "");
  EXPECT_EQ(shown[0].style, MB_ICONWARNING | MB_OK);

  // The field holds 2 as a little-endian integer, so changing its low byte gives 9.
  m.AplR()[15] = 9;  // the application changes the rounded field
  Bytes back(41, 0);
  m.ToKern(back.data());
  EXPECT_EQ(As<std::int32_t>(back), 77);
  // The name stays at 10 characters on its way back, although the kernel field has room for 20.
  EXPECT_EQ(back[4], 10);
  EXPECT_EQ(As<double>(Bytes(back.begin() + 25, back.end())), 9.0);

  // Row 0 clears the application row, and nothing goes back after it.
  app = m.FromKern(kern.data(), 0);
  EXPECT_EQ(Bytes(app, app + 27), Bytes(27, 0));
  Bytes untouched(41, 0x44);
  // FromKern left the row number at 0, so ToKern must return before it touches the buffer.
  m.ToKern(untouched.data());
  EXPECT_EQ(untouched, Bytes(41, 0x44));
  EXPECT_EQ(m.GItem(1)->szx, 4);
  EXPECT_EQ(m.GItem(6), nullptr);
  SetMesBoxProvider(nullptr);
}

}  // namespace
