/*
 * Checks the scrambler first against vectors worked out by hand, then against a plain byte-by-byte
 * sum, and last by scrambling and restoring buffers in place. The generators have fixed seeds, so
 * a failure repeats on the next run. The process key, being random, is checked only for its size,
 * its stable address and for not being one repeated byte.
 */
#include "foundation/gronsfeld.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(CodeGronsfeld, HandComputedVectors) {
  struct Case {
    std::string key;
    Bytes in;
    std::uint8_t mode;
    Bytes out;
  };
  // These keys are shorter than eight bytes, so only the single-byte loop runs here. In the fourth
  // case 05 - 10 wraps to F5, and the fourth byte gives F5 again because the three-byte key has
  // started over.
  const std::vector<Case> cases = {
      {"\x01\x02", {0x00, 0x10, 0xFF, 0xFE, 0x7F}, 1, {0x01, 0x12, 0x00, 0x00, 0x80}},  // wrap, key repeats
      {"\x01\x02", {0x01, 0x12, 0x00, 0x00, 0x80}, 2, {0x00, 0x10, 0xFF, 0xFE, 0x7F}},
      {"\xFF", {0x00, 0x01, 0x02}, 1, {0xFF, 0x00, 0x01}},
      {"\x10\x20\x30", {0x05, 0x05, 0x05, 0x05}, 2, {0xF5, 0xE5, 0xD5, 0xF5}},
      {"abc", {0, 0, 0, 0, 0, 0, 0}, 1, {'a', 'b', 'c', 'a', 'b', 'c', 'a'}},  // zeros show the key
  };
  for (const Case& c : cases) {
    Bytes out(c.in.size(), 0xAA);
    CodeGronsfeld(c.key, static_cast<std::int32_t>(c.in.size()), c.in.data(), c.mode, out.data());
    EXPECT_EQ(out, c.out) << "mode " << int(c.mode);
  }
}

TEST(CodeGronsfeld, OtherModesAndEmptyCountsLeaveDestinationAlone) {
  const Bytes in = {1, 2, 3};
  for (auto [mode, n] : std::vector<std::pair<std::uint8_t, std::int32_t>>{
           {0, 3}, {3, 3}, {255, 3}, {1, 0}, {2, -5}}) {
    // The nines would change if a refused call wrote anything.
    Bytes out = {9, 9, 9};
    CodeGronsfeld("k", n, in.data(), mode, out.data());
    EXPECT_EQ(out, (Bytes{9, 9, 9})) << int(mode) << " " << n;
  }
}

// Word steps and tail bytes alike give the sum or difference of single bytes,
// for keys shorter and longer than a word and counts that end mid-word.
TEST(CodeGronsfeld, AgreesByteForByteWithTheSumModulo256) {
  std::mt19937 rng(11);
  for (std::size_t keyLen : {1u, 3u, 8u, 9u, 16u, 4096u}) {
    std::string key(keyLen, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    for (std::size_t n : {7u, 8u, 15u, 4096u, 65536u + 13u}) {
      Bytes in(n);
      // The longest input uses a computed pattern that shifts by one every 256 bytes: byte 0 is 0
      // and byte 256 is 257 modulo 256, or 1.
      for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<unsigned char>(n < 65536 ? rng() : i + i / 256);
      for (std::uint8_t mode : {1, 2}) {
        Bytes out(n), want(n);
        CodeGronsfeld(key, static_cast<std::int32_t>(n), in.data(), mode, out.data());
        for (std::size_t i = 0; i < n; ++i) {
          const unsigned char kb = static_cast<unsigned char>(key[i % keyLen]);
          // The sum is made in int, and the cast brings it back modulo 256, so 0 - 1 becomes 255.
          want[i] = static_cast<unsigned char>(mode == 1 ? in[i] + kb : in[i] - kb);
        }
        ASSERT_EQ(out, want) << keyLen << " " << n << " " << int(mode);
      }
    }
  }
}

TEST(CodeGronsfeld, InPlaceRoundTripsWithManyKeysAndLengths) {
  std::mt19937 rng(7);
  for (std::size_t keyLen : {1u, 2u, 7u, 255u, 4096u, 5000u}) {
    std::string key(keyLen, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    for (std::size_t n : {1u, 16u, 4095u, 4096u, 9000u}) {
      Bytes data(n);
      for (auto& b : data) b = static_cast<unsigned char>(rng());
      Bytes work = data;
      CodeGronsfeld(key, static_cast<std::int32_t>(n), work.data(), 1, work.data());
      // A single byte may meet a zero key byte and stay the same, so a change is demanded only of
      // longer buffers.
      if (n >= 16) {
        EXPECT_NE(work, data);
      }
      CodeGronsfeld(key, static_cast<std::int32_t>(n), work.data(), 2, work.data());
      EXPECT_EQ(work, data) << keyLen << " " << n;
    }
  }
}

TEST(CodeGronsfeld, ProcessKeyIsStableAndNotConstant) {
  const std::string& k = ProcessScrambleKey();
  EXPECT_EQ(k.size(), 4096u);
  EXPECT_EQ(&k, &ProcessScrambleKey());
  EXPECT_NE(k.find_first_not_of(k[0]), std::string::npos);
}

}  // namespace
