/*
 * Checks the CRC-32 routines against fixed values, against zlib as run by Python, and against
 * themselves, with a buffer folded whole, in pieces and by joining the values of two pieces. The
 * last test covers the separate 16-bit table. Random input comes from fixed seeds, so each run
 * sees the same bytes.
 */
#include "foundation/crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

// zlib's CRC-32 of the same bytes, computed by Python; ours is its complement.
uint32_t ZlibCrc(const std::string& hex) {
  std::string cmd = "/usr/bin/python3 -c 'import zlib;print(zlib.crc32(bytes.fromhex(\"" + hex + "\")))'";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char buf[64] = {};
  // Without Python's answer the result is 0, and the caller then expects 0xFFFFFFFF.
  if (!p || !fgets(buf, sizeof buf, p.get())) return 0;
  return static_cast<uint32_t>(std::stoul(buf));
}

TEST(Crc32, KnownValues) {
  // The complement of zlib's 0x352441C2 for the same three bytes.
  EXPECT_EQ(Crc32Buf("abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(Crc32Buf("123456789", 9), 0x340BC6D9u);
  EXPECT_EQ(Crc32Buf("", 0), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Buf("abc", -1), 0xFFFFFFFFu);
}

TEST(Crc32, IsComplementOfZlib) {
  std::mt19937 rng(7);
  std::string bytes, hex;
  for (int i = 0; i < 1000; ++i) {
    uint8_t b = static_cast<uint8_t>(rng());
    bytes.push_back(static_cast<char>(b));
    // Two hex digits and the terminating zero.
    char h[3];
    std::snprintf(h, sizeof h, "%02x", b);
    hex += h;
  }
  EXPECT_EQ(Crc32Buf(bytes.data(), static_cast<int64_t>(bytes.size())), ~ZlibCrc(hex));
}

TEST(Crc32, UpdateInPiecesMatchesWholeBuffer) {
  const std::string s = "The quick brown fox jumps over the lazy dog";
  // The cuts at 0 and at the full size make one piece empty, which must leave the state unchanged.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{20}, s.size()}) {
    uint32_t state = 0xFFFFFFFFu;
    Crc32Update(state, s.data(), static_cast<int64_t>(cut));
    Crc32Update(state, s.data() + cut, static_cast<int64_t>(s.size() - cut));
    EXPECT_EQ(state, Crc32Buf(s.data(), static_cast<int64_t>(s.size()))) << cut;
  }
}

// Joined values against the whole buffer's, over piece lengths around the
// word sizes and across zlib's own piece boundaries.
TEST(Crc32, CombineMatchesWholeBuffer) {
  std::mt19937 rng(11);
  std::string s(70000, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  for (size_t cut : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{33}, size_t{4096}, size_t{65537}})
    for (size_t len : {cut, cut + 1, cut + 9, s.size()}) {
      if (len > s.size()) continue;
      const auto n = static_cast<int64_t>(len), a = static_cast<int64_t>(cut);
      // When len equals cut the second piece is empty, and Crc32Combine must return the first
      // value as it is.
      EXPECT_EQ(Crc32Combine(Crc32Buf(s.data(), a), Crc32Buf(s.data() + cut, n - a), n - a), Crc32Buf(s.data(), n))
          << cut << " " << len;
    }
}

TEST(Crc16Tab, BuiltByItsOwnRule) {
  // The table holds zeros until this call, so it has to come before the checks.
  InitCrc16Tab();
  // For index 0 the register runs 0x1021, 0x3063, 0x70E7, 0xF1EF while bit 15 is 0 before each
  // step, then only shifts: 0xE3DE, 0xC7BC, 0x8F78, 0x1EF0.
  EXPECT_EQ(Crc16Tab[0], 0x1EF0);
  EXPECT_EQ(Crc16Tab[1], 0x0ED1);
  EXPECT_EQ(Crc16Tab[2], 0x3EB2);
  EXPECT_EQ(Crc16Tab[0x80], 0x8F78);
  EXPECT_EQ(Crc16Tab[0xFF], 0x0000);
}

}  // namespace
