// Huffman blocks: exact bytes of small blocks, round trips, refusal of damaged blocks.
#include "dbclient/wire/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Code(const Bytes& data, std::int32_t prefix = 0) {
  unsigned char* b = nullptr;
  std::int32_t bz = 0;
  EXPECT_TRUE(HuffCode(data.data(), static_cast<std::int32_t>(data.size()), b, prefix, bz));
  Bytes out(b, b + bz);
  HuffFree(b, bz);
  EXPECT_EQ(b, nullptr);
  return out;
}

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Decodes into a buffer of exactly `cap` bytes so that any overrun is caught.
bool Decode(const Bytes& block, std::int32_t cap, Bytes& out) {
  out.assign(static_cast<std::size_t>(cap), 0xEE);
  std::int32_t n = cap;
  if (!HuffDecode(block.data(), static_cast<std::int32_t>(block.size()), out.data(), n)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

TEST(Huffman, SmallBlocksCodeToExactBytes) {
  struct Case {
    const char* name;
    Bytes data;
    Bytes block;
  } cases[] = {
      // b and c merge first (b left), then that node (left) and a: b 00, c 01, a 1.
      {"abc", Of("abc"),
       {0x48, 0x55, 0x46, 0x46, 0x03, 0x00, 0x00, 0x00, 0x3D, 0xBE, 0xDB, 0xCA,
        0x0C, 0x33, 0x46, 0xCC, 0x00, 0x00, 0x00, 0x40}},
      // Empty data: a lone leaf of value 0.
      {"empty", {}, {0x48, 0x55, 0x46, 0x46, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      // Counts 3 and 1: the rarer value is the right child, code 1.
      {"aaab", Of("aaab"),
       {0x48, 0x55, 0x46, 0x46, 0x04, 0x00, 0x00, 0x00, 0x00, 0x4B, 0x6E, 0xCB,
        0x00, 0x42, 0x4C, 0x98}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.data), c.block) << c.name;
    Bytes out;
    ASSERT_TRUE(Decode(c.block, static_cast<std::int32_t>(c.data.size()), out)) << c.name;
    EXPECT_EQ(out, c.data) << c.name;
  }
}

TEST(Huffman, OneRepeatedByteIsHeadAndTreeOnly) {
  const Bytes data(1000, 'Z');
  const Bytes block = Code(data);
  ASSERT_EQ(block.size(), 16u);  // one word: leaf bit and the value
  Bytes out;
  ASSERT_TRUE(Decode(block, 1000, out));
  EXPECT_EQ(out, data);
}

TEST(Huffman, PrefixIsLeftZeroForTheCallersHeader) {
  const Bytes block = Code(Of("abc"), 110);
  ASSERT_EQ(block.size(), 130u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 110), Bytes(110, 0));
  EXPECT_EQ(Bytes(block.begin() + 110, block.end()), Code(Of("abc")));
}

TEST(Huffman, RandomRoundTrips) {
  struct Case {
    std::size_t size;
    int alphabet;  // distinct byte values drawn from
    unsigned seed;
  } cases[] = {{0, 256, 1}, {1, 256, 2}, {2, 2, 3}, {31, 3, 4}, {255, 256, 5},
               {4096, 256, 6}, {4097, 17, 7}, {65536, 4, 8}, {100000, 256, 9}};
  for (const auto& c : cases) {
    std::mt19937 rng(c.seed);
    std::geometric_distribution<int> skew(0.3);
    Bytes data(c.size);
    for (auto& b : data) b = static_cast<unsigned char>(skew(rng) % c.alphabet * 7);
    const Bytes block = Code(data);
    Bytes out;
    ASSERT_TRUE(Decode(block, static_cast<std::int32_t>(data.size()), out)) << c.size;
    EXPECT_EQ(out, data) << c.size;
  }
}

TEST(Huffman, CodesLongerThan32BitsRoundTrip) {
  // Counts in a Fibonacci row give a tree as deep as it has values: 34 values, codes of 33 bits.
  Bytes data;
  std::uint64_t a = 1, b = 1;
  for (int v = 33; v >= 0; --v) {
    data.insert(data.end(), a, static_cast<unsigned char>(v));
    const std::uint64_t next = a + b;
    a = b;
    b = next;
  }
  const Bytes block = Code(data);
  Bytes out;
  ASSERT_TRUE(Decode(block, static_cast<std::int32_t>(data.size()), out));
  EXPECT_TRUE(out == data);
}

TEST(Huffman, CapacityMustHoldTheWholeBlock) {
  const Bytes data = Of("hello, frames");
  const Bytes block = Code(data);
  const auto n = static_cast<std::int32_t>(data.size());
  Bytes out(data.size());
  std::int32_t cap = n - 1;
  EXPECT_FALSE(HuffDecode(block.data(), static_cast<std::int32_t>(block.size()), out.data(), cap));
  EXPECT_EQ(cap, n - 1);
  EXPECT_TRUE(Decode(block, n, out));
  EXPECT_FALSE(HuffDecode(block.data(), static_cast<std::int32_t>(block.size()), nullptr, cap = n));
}

// A coded block with what precedes it (the caller's prefix, or the text it is
// appended to) has an int32 size: one that ends at INT32_MAX is made, one byte
// more is refused before memory is taken.
TEST(Huffman, TheBlockWithWhatPrecedesItFitsAnInt32Size) {
  const std::string data = "limit";
  const auto size = static_cast<std::int32_t>(data.size());
  const std::int32_t coded = static_cast<std::int32_t>(Code(Of(data)).size());
  unsigned char* b = nullptr;
  std::int32_t bz = -1;
  EXPECT_FALSE(HuffCode(data.data(), size, b, INT32_MAX - coded + 1, bz));
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(bz, 0);
  ASSERT_TRUE(HuffCode(data.data(), size, b, INT32_MAX - coded, bz));
  EXPECT_EQ(bz, INT32_MAX);
  std::string back(data.size(), '\0');
  std::int32_t got = size;
  EXPECT_TRUE(HuffDecode(b + (INT32_MAX - coded), coded, back.data(), got));
  EXPECT_EQ(back, data);
  HuffFree(b, bz);
}

// A block walked in pieces and coded through a buffer of any room is the
// block HuffCode makes of the whole bytes, halves or not, whether the
// buffer still holds the first half when the second comes or it went on.
TEST(Huffman, AWalkedBlockCodedThroughAnyBufferIsTheWholeBlock) {
  std::mt19937 rng(11);
  std::geometric_distribution<int> skew(0.2);
  Bytes head(16), half(5000);
  for (auto& b : head) b = static_cast<unsigned char>(rng());
  for (auto& b : half) b = static_cast<unsigned char>(skew(rng) * 3);
  std::fill(half.begin() + 3000, half.end(), 0);  // the empty rows after the rows a frame holds
  Bytes twins = head;
  twins.insert(twins.end(), half.begin(), half.end());
  twins.insert(twins.end(), half.begin(), half.end());
  const struct {
    const char* what;
    std::int32_t twin;
    std::size_t piece;  // the walk's pieces
    std::size_t room;   // the coder's buffer
    int walks;          // one to count, one to code, one more when the second half is coded again
  } cases[] = {{"halves, room for all", 16, 7, 1 << 16, 2},
               {"halves, the first half gone", 16, 1000, 64, 3},
               {"halves, a few words a round", 16, 333, 20, 3},
               {"halves, no room for the copy", 16, 4096, 2000, 3},
               {"no halves", -1, 512, 256, 2},
               {"one piece", -1, 1 << 20, 1 << 16, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::int32_t bz = 0;
    unsigned char* whole = nullptr;
    ASSERT_TRUE(HuffCode(twins.data(), static_cast<std::int32_t>(twins.size()), whole, 0, bz, k.twin));
    const Bytes expected(whole, whole + bz);
    HuffFree(whole, bz);
    const std::size_t given = k.twin < 0 ? twins.size() : head.size() + half.size();
    int walks = 0;
    const THuffWalk w(static_cast<std::int32_t>(twins.size()), k.twin, [&](const HuffPut& put) {
      ++walks;
      for (std::size_t at = 0; at < given; at += k.piece) put(twins.data() + at, std::min(k.piece, given - at));
    });
    ASSERT_TRUE(w.Fits(0));
    EXPECT_EQ(w.BlockSize(), bz);
    Bytes buf(k.room), got;
    const std::size_t used = 3;  // the caller's own bytes in front of the first round
    ASSERT_TRUE(w.Code(buf.data(), buf.size(), used, [&](const unsigned char* p, std::size_t n) {
      EXPECT_LE(n, k.room);
      got.insert(got.end(), p, p + n);
      return true;
    }));
    EXPECT_EQ(Bytes(got.begin() + used, got.end()), expected);
    EXPECT_EQ(walks, k.walks);
  }
}

// A walk that gives fewer or more bytes than its size is no block; a sink
// that refuses stops the coding, which says so.
TEST(Huffman, AWalkOfTheWrongLengthOrARefusingSinkFails) {
  const Bytes data(1000, 'q');
  for (const std::size_t given : {std::size_t{999}, std::size_t{1001}}) {
    const Bytes more(given, 'q');
    const THuffWalk w(1000, -1, [&](const HuffPut& put) { put(more.data(), more.size()); });
    EXPECT_FALSE(w.Fits(0)) << given;
  }
  Bytes mixed(4000);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<unsigned char>(i * 7);
  const THuffWalk w(4000, -1, [&](const HuffPut& put) { put(mixed.data(), mixed.size()); });
  ASSERT_TRUE(w.Fits(0));
  Bytes buf(64);
  int calls = 0;
  EXPECT_FALSE(w.Code(buf.data(), buf.size(), 0, [&](const unsigned char*, std::size_t) { return ++calls == 1; }));
  EXPECT_TRUE(w.Code(buf.data(), buf.size(), 0, [](const unsigned char*, std::size_t) { return true; }));
}

TEST(Huffman, DamagedBlocksAreRefused) {
  const Bytes data = Of("the quick brown fox jumps over the lazy dog");
  const Bytes block = Code(data);
  const auto n = static_cast<std::int32_t>(data.size());
  Bytes out;

  Bytes bad = block;
  bad[8] ^= 1;  // check value
  EXPECT_FALSE(Decode(bad, n, out));
  bad = block;
  bad[0] = 'h';  // head
  EXPECT_FALSE(Decode(bad, n, out));
  bad = block;
  bad[4] = 0xFF, bad[7] = 0xFF;  // negative length
  EXPECT_FALSE(Decode(bad, n, out));
  bad = block;
  bad[bad.size() - 5] ^= 0x10;  // a code bit
  EXPECT_FALSE(Decode(bad, n, out));
  for (std::size_t cut = 0; cut < block.size(); ++cut) {  // every truncation, exact-size copies
    const Bytes part(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(Decode(part, n, out)) << cut;
  }
  // A tree of inner nodes only never ends: it runs out of nodes or of stream.
  Bytes endless(12 + 4 * 40, 0xFF);
  const unsigned char head[12] = {0x48, 0x55, 0x46, 0x46, 1, 0, 0, 0, 0, 0, 0, 0};
  std::copy(head, head + 12, endless.begin());
  EXPECT_FALSE(Decode(endless, 1, out));
}

}  // namespace
