// Frame blocks against the reference coder: the bytes of every block of a corpus
// of frames and other data stay the bytes blocks were always coded to, and the
// decoder gives back the data, with and without the halves of a frame.
//
// The reference is the plain form of the coder's rule: a list of entries in
// byte order, two bubble passes per join carrying the lesser entry of each
// pair to the right, the last two joined as left and right; codes written bit
// by bit. The corpus digest was taken from the coder of that form.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbclient/wire/huffman.h"
#include "foundation/crc32.h"
#include "foundation/lebytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes RefCode(const Bytes& data) {
  struct Node {
    int left, right, value;
  };
  std::vector<Node> nodes;
  struct Entry {
    std::uint64_t count;
    int node;
  };
  std::vector<Entry> list;
  std::uint64_t counts[256] = {};
  for (unsigned char b : data) ++counts[b];
  for (int v = 0; v < 256; ++v)
    if (counts[v]) {
      nodes.push_back({-1, -1, v});
      list.push_back({counts[v], static_cast<int>(nodes.size()) - 1});
    }
  if (list.empty()) nodes.push_back({-1, -1, 0});
  while (list.size() > 1) {
    const std::size_t last = list.size() - 1;
    for (std::size_t pass = 0; pass < 2; ++pass)
      for (std::size_t j = 0; j + 1 <= last - pass; ++j)
        if (list[j].count < list[j + 1].count) std::swap(list[j], list[j + 1]);
    nodes.push_back({list[last - 1].node, list[last].node, 0});
    list[last - 1] = {list[last - 1].count + list[last].count, static_cast<int>(nodes.size()) - 1};
    list.pop_back();
  }
  const int root = list.empty() ? 0 : list[0].node;
  std::vector<std::string> codes(256);
  std::string tree;
  std::vector<std::pair<int, std::string>> stack{{root, ""}};
  while (!stack.empty()) {
    const auto [n, path] = stack.back();
    stack.pop_back();
    if (nodes[n].left < 0) {
      codes[nodes[n].value] = path;
      tree += '0';
      for (int k = 7; k >= 0; --k) tree += (nodes[n].value >> k & 1) ? '1' : '0';
      continue;
    }
    tree += '1';
    stack.push_back({nodes[n].right, path + '1'});
    stack.push_back({nodes[n].left, path + '0'});
  }
  std::string bits = tree;
  for (unsigned char b : data) bits += codes[b];
  Bytes block(12 + (bits.size() + 31) / 32 * 4, 0);
  std::memcpy(block.data(), "HUFF", 4);
  PutI32(block.data() + 4, static_cast<std::int32_t>(data.size()));
  PutU32(block.data() + 8, Crc32Buf(data.data(), static_cast<std::int64_t>(data.size())));
  for (std::size_t k = 0; k < bits.size(); ++k)
    if (bits[k] == '1') block[12 + k / 32 * 4 + 3 - k % 32 / 8] |= static_cast<unsigned char>(0x80 >> k % 8);
  return block;
}

// A frame as the server sends it: head {qnt, dfu, krz, ron}, qal data rows of
// key, blank-padded name and price, zeros after the qnt rows, and the kern rows.
Bytes Frame(int qal, int qnt, int ron, int nameLen) {
  const int dz = 4 + nameLen + 8;
  Bytes f(16 + 2 * static_cast<std::size_t>(qal) * dz, 0);
  PutI32(f.data(), qnt);
  PutI32(f.data() + 8, dz);
  PutI32(f.data() + 12, ron);
  for (int r = 0; r < qnt; ++r) {
    unsigned char* row = f.data() + 16 + static_cast<std::size_t>(r) * dz;
    PutI32(row, ron + r);
    std::string name = "goods item " + std::to_string((ron + r) % 5000);
    name.resize(static_cast<std::size_t>(nameLen), ' ');
    std::memcpy(row + 4, name.data(), name.size());
    const double price = (ron + r) * 0.25;
    std::memcpy(row + 4 + nameLen, &price, 8);
    std::memcpy(row + static_cast<std::size_t>(qal) * dz, row, static_cast<std::size_t>(dz));
  }
  return f;
}

std::vector<Bytes> Corpus() {
  std::vector<Bytes> corpus;
  for (int qal : {1, 2, 7, 40, 50, 500, 5000})
    for (int qnt : {0, 1, qal / 2, qal}) corpus.push_back(Frame(qal, qnt, 1 + qal * 37, 30));
  corpus.push_back(Frame(40, 40, 999981, 1));
  Bytes spoilt = Frame(50, 50, 7, 30);
  spoilt.back() ^= 1;  // halves that differ in their last bit
  corpus.push_back(spoilt);
  // Ties everywhere: every value once, every value equally often, pairs of counts.
  Bytes all;
  for (int k = 0; k < 3; ++k)
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<unsigned char>(v));
  corpus.push_back(Bytes(all.begin(), all.begin() + 256));
  corpus.push_back(all);
  Bytes pairs;
  for (int v = 0; v < 256; ++v) pairs.insert(pairs.end(), static_cast<std::size_t>(1 + v / 2), static_cast<unsigned char>(255 - v));
  corpus.push_back(pairs);
  // Skewed and random data of many alphabets and sizes, a deep tree.
  std::mt19937 rng(69);
  for (int size : {1, 2, 3, 17, 255, 4096, 65537})
    for (int alphabet : {2, 3, 5, 16, 100, 256}) {
      std::geometric_distribution<int> skew(alphabet > 16 ? 0.05 : 0.4);
      Bytes d(static_cast<std::size_t>(size));
      for (auto& b : d) b = static_cast<unsigned char>(skew(rng) % alphabet * 251 / alphabet);
      corpus.push_back(d);
    }
  Bytes deep;
  for (std::uint64_t a = 1, b = 1, v = 24; v-- > 0;) {
    deep.insert(deep.end(), a, static_cast<unsigned char>(v * 3));
    b += a;
    std::swap(a, b);
  }
  corpus.push_back(deep);
  return corpus;
}

Bytes Code(const Bytes& data, std::int32_t twin) {
  unsigned char* b = nullptr;
  std::int32_t bz = 0;
  EXPECT_TRUE(HuffCode(data.data(), static_cast<std::int32_t>(data.size()), b, 0, bz, twin));
  Bytes out(b, b + bz);
  HuffFree(b, bz);
  return out;
}

TEST(HuffmanCorpus, BlocksEqualTheReferenceAndDecodeBack) {
  std::uint64_t digest = 14695981039346656037u;  // FNV-1a over every block
  for (const Bytes& data : Corpus()) {
    const Bytes ref = RefCode(data);
    for (std::int32_t twin : {-1, 16, 0, 15}) {
      const Bytes block = Code(data, twin);
      ASSERT_EQ(block, ref) << data.size() << " twin " << twin;
      std::string appended(3, '\xAA');  // a reply's header before the block
      ASSERT_TRUE(HuffCodeAppend(data.data(), static_cast<std::int32_t>(data.size()), appended, twin));
      ASSERT_EQ(Bytes(appended.begin() + 3, appended.end()), ref) << data.size() << " twin " << twin;
      Bytes out(data.size() + 1, 0xEE);
      std::int32_t n = static_cast<std::int32_t>(data.size());
      ASSERT_TRUE(HuffDecode(block.data(), static_cast<std::int32_t>(block.size()), out.data(), n, twin));
      ASSERT_EQ(n, static_cast<std::int32_t>(data.size()));
      ASSERT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << data.size() << " twin " << twin;
      EXPECT_EQ(out.back(), 0xEE);
    }
    for (unsigned char b : ref) digest = (digest ^ b) * 1099511628211u;
  }
  EXPECT_EQ(digest, 11924503112720358919u);  // the corpus as the reference form coded it
}

// A block whose second half's bits are not the first's is decoded, not copied:
// a damaged bit in either half is refused by the check value.
TEST(HuffmanCorpus, DamagedHalvesAreRefused) {
  const Bytes data = Frame(50, 50, 100, 30);
  const Bytes block = Code(data, 16);
  for (std::size_t at : {block.size() / 2 + 8, block.size() - 8}) {
    Bytes bad = block;
    bad[at] ^= 0x04;
    Bytes out(data.size());
    std::int32_t n = static_cast<std::int32_t>(data.size());
    EXPECT_FALSE(HuffDecode(bad.data(), static_cast<std::int32_t>(bad.size()), out.data(), n, 16)) << at;
  }
}

}  // namespace
