// CRC-32 byte table and routines; see crc32.h.
#include "foundation/crc32.h"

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
  const auto* p = static_cast<const uint8_t*>(buf);
  for (int64_t i = 0; i < len; ++i) state = Crc32Step(p[i], state);
}

uint32_t Crc32Buf(const void* buf, int64_t len) {
  uint32_t state = 0xFFFFFFFFu;
  Crc32Update(state, buf, len);
  return state;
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
