// CRC-32 routines over zlib's; see crc32.h.
//
// zlib inverts the state on entry and on exit, so for any state s our fold is
// the complement of zlib's crc32 started from ~s; its combine works on the
// complemented values alike.
#include "foundation/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Step(uint8_t byte, uint32_t state) {
  return kTable[(state ^ byte) & 0xFF] ^ (state >> 8);
}

void Crc32Update(uint32_t& state, const void* buf, int64_t len) {
  const auto* p = static_cast<const Bytef*>(buf);
  uLong c = ~state & 0xFFFFFFFFu;
  // zlib takes the length as an unsigned int: long buffers go in pieces.
  for (constexpr int64_t kPiece = int64_t{1} << 30; len > 0; len -= kPiece, p += kPiece)
    c = crc32(c, p, static_cast<uInt>(std::min(len, kPiece)));
  state = ~static_cast<uint32_t>(c);
}

uint32_t Crc32Buf(const void* buf, int64_t len) {
  uint32_t state = 0xFFFFFFFFu;
  Crc32Update(state, buf, len);
  return state;
}

uint32_t Crc32Combine(uint32_t first, uint32_t second, int64_t secondLen) {
  if (secondLen <= 0) return first;
  return ~static_cast<uint32_t>(crc32_combine64(~first & 0xFFFFFFFFu, ~second & 0xFFFFFFFFu, secondLen));
}

std::uint16_t Crc16Tab[256];

// Note the test on bit 15: the polynomial goes in when the bit is 0.
void InitCrc16Tab() {
  for (unsigned v = 0; v < 256; ++v) {
    std::uint16_t r = 0, w = static_cast<std::uint16_t>(v << 8);
    for (int k = 0; k < 8; ++k) {
      bool high = ((w ^ r) & 0x8000) != 0;
      r = static_cast<std::uint16_t>(high ? r << 1 : (r << 1) ^ 0x1021);
      w = static_cast<std::uint16_t>(w << 1);
    }
    Crc16Tab[v] = r;
  }
}
