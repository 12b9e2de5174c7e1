// CRC-32 byte table and routines; see crc32.h.
#include "foundation/crc32.h"

#include "foundation/lebytes.h"

#include <array>

namespace {

using Table = std::array<uint32_t, 256>;

// kTables[0] is the byte table; kTables[k][i] is the state after byte i and k
// zero bytes, so eight bytes fold in with eight look-ups ("slicing by 8").
constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr std::array<Table, 8> kTables = MakeTables();
constexpr const Table& kTable = kTables[0];


}  // namespace

uint32_t Crc32Step(uint8_t byte, uint32_t state) {
  return kTable[(state ^ byte) & 0xFF] ^ (state >> 8);
}

void Crc32Update(uint32_t& state, const void* buf, int64_t len) {
  const auto* p = static_cast<const uint8_t*>(buf);
  uint32_t c = state;
  for (; len >= 8; len -= 8, p += 8) {
    const uint32_t lo = c ^ GetU32(p), hi = GetU32(p + 4);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
  }
  for (; len > 0; --len) c = Crc32Step(*p++, c);
  state = c;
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
