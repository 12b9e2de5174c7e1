// Field values to text by base type.
#include "foundation/fieldtext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/dates.h"
#include "foundation/fisa.h"
#include "foundation/lebytes.h"
#include "foundation/numtext.h"

namespace {

// The n-byte little-endian value at the start of the field.
std::uint64_t LittleEndian(std::string_view f, int n) {
  return GetUN(reinterpret_cast<const unsigned char*>(f.data()), n);
}

template <class T>
T Raw(std::string_view f) {
  // Copied, not read through a cast pointer, because a field may start at any address. The bytes
  // are taken in the machine's own order, unlike in LittleEndian.
  T v;
  std::memcpy(&v, f.data(), sizeof v);
  return v;
}

}  // namespace

std::string FieldToStr(std::string_view f, int type, int width, int mode) {
  const int size = FbtSize(type);
  // A field shorter than its type gives an empty text. The fixed-size reads below rely on this
  // check and make none of their own.
  if (f.size() < static_cast<std::size_t>(size)) return {};
  switch (type) {
    case fbtNone: return {};
    case fbtByte: return ByteToStrF(static_cast<std::uint8_t>(f[0]), width, mode);
    case fbtWord: return WordToStrF(static_cast<std::uint16_t>(LittleEndian(f, 2)), width, mode);
    case fbtLint: return IntToStrF(static_cast<std::int32_t>(LittleEndian(f, 4)), width, mode);
    case fbtInt8: return Int64ToStrF(static_cast<std::int64_t>(LittleEndian(f, 8)), width, mode);
    case fbtSing: return RealToStrF(width, mode, Raw<float>(f));
    case fbtDoub: return RealToStrF(width, mode, Raw<double>(f));
    case fbtStrn: {
      // The first byte is the length, so an empty field has none to read. A length beyond the
      // field is cut by substr: 10 in a 4-byte field gives 3 characters.
      if (f.empty()) return {};
      const std::size_t n = static_cast<unsigned char>(f[0]);
      return std::string(f.substr(1, n));
    }
    // Without a zero byte the whole field is the text.
    case fbtLStr: return std::string(f.substr(0, f.find('\0')));
    case fbtDate: return DatelToStr(Raw<BZDATEL>(f), width, mode);
    case fbtTime: return TimelToStr(Raw<BZTIMEL>(f), width, mode);
    case fbtDaTi: return DaTiToStrF(static_cast<BZDATIM>(LittleEndian(f, 4)), width, mode);
    // For other types the text depends on the type alone, not on the field's bytes.
    default: {
      std::string s;
      FbtToConst(type, s);
      return s;
    }
  }
}

std::string BitsetText(std::string_view field, std::size_t count) {
  // Limiting the count to the bits present keeps field[i / 8] in range.
  std::string text(std::min(count, field.size() * 8), '0');
  // The lowest bit comes first: byte 0x05 with count 4 gives "1010".
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(field[i / 8]) >> (i % 8)) & 1) text[i] = '1';
  return text;
}
