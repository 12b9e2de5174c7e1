// Huffman coder and decoder of frame blocks.
//
// The coder's tree follows a fixed tie rule (two bubble passes per merge, the
// last two entries joined as left and right) so that the same data always gives
// the same bytes on either side of the wire. Codes are kept as bit strings of
// up to 255 bits, the deepest a tree of 256 leaves can be, so skewed counts in
// large blocks code correctly; the decoder looks codes up a byte at a time and
// walks on bit by bit for longer ones, so it has no code limit.
#include "dbclient/huffman.h"

#include <cstring>
#include <limits>

#include "foundation/crc32.h"
#include "foundation/lebytes.h"

MEMSTAT MemHuff;

namespace {

constexpr int kLeaves = 256;
constexpr int kNodes = 2 * kLeaves - 1;

struct Node {
  int left = -1, right = -1;  // -1 for a leaf
  std::uint8_t value = 0;
};

// A code as a bit string, first branch first, most significant bit first.
struct Code {
  std::uint64_t bits[4] = {0, 0, 0, 0};
  int len = 0;
};

// The work area of one coding: tree nodes and the code of each byte value.
struct Coder {
  Node nodes[kNodes];
  int nnodes = 0;
  Code codes[kLeaves];

  int Leaf(std::uint8_t v) {
    nodes[nnodes] = Node{-1, -1, v};
    return nnodes++;
  }
  int Inner(int l, int r) {
    nodes[nnodes] = Node{l, r, 0};
    return nnodes++;
  }
  int Build(const std::uint64_t* counts);
  void AssignCodes(int root);
};

// Builds the tree from the byte counts and returns its root.
int Coder::Build(const std::uint64_t* counts) {
  struct Entry {
    std::uint64_t count;
    int node;  // -1 until the entry stands for a node
    std::uint8_t value;
  } list[kLeaves];
  int n = 0;
  for (int v = 0; v < kLeaves; ++v)
    if (counts[v]) list[n++] = Entry{counts[v], -1, static_cast<std::uint8_t>(v)};
  if (n == 0) return Leaf(0);
  auto node_of = [&](Entry& e) { return e.node >= 0 ? e.node : Leaf(e.value); };
  if (n == 1) return node_of(list[0]);
  while (n > 1) {
    const int last = n - 1;
    // Two bubble passes, each carrying the smaller entry of every pair to the right.
    for (int pass = 0; pass < 2; ++pass) {
      const int end = last - pass;
      Entry carry = list[0];
      for (int j = 0; j < end; ++j) {
        const Entry next = list[j + 1];
        const bool on = carry.count < next.count;
        list[j] = on ? next : carry;
        carry = on ? carry : next;
      }
      list[end] = carry;
    }
    const int l = node_of(list[last - 1]);
    const int r = node_of(list[last]);
    list[last - 1].node = Inner(l, r);
    list[last - 1].count += list[last].count;
    n = last;
  }
  return list[0].node;
}

// Preorder walk with an explicit stack: left adds 0, right adds 1.
void Coder::AssignCodes(int root) {
  struct Item {
    int node;
    Code path;
  };
  Item stack[kNodes];
  int top = 0;
  stack[top++] = Item{root, Code{}};
  while (top) {
    const Item it = stack[--top];
    const Node& nd = nodes[it.node];
    if (nd.left < 0) {
      codes[nd.value] = it.path;
      continue;
    }
    Item r = Item{nd.right, it.path}, l = Item{nd.left, it.path};
    const int k = it.path.len;
    r.path.bits[k / 64] |= std::uint64_t{1} << (63 - k % 64);
    r.path.len = l.path.len = k + 1;
    stack[top++] = r;
    stack[top++] = l;
  }
}

// Appends bits to a zeroed block: 32-bit words filled from bit 31 down, stored little-endian.
class BitWriter {
 public:
  explicit BitWriter(unsigned char* out) : out_(out) {}
  // Appends the low n bits of v (n <= 32), most significant first.
  void Put(std::uint32_t v, int n) {
    if (n == 0) return;
    acc_ = (acc_ << n) | (v & Mask(n));
    nacc_ += n;
    if (nacc_ >= 32) {
      nacc_ -= 32;
      PutU32(out_, static_cast<std::uint32_t>(acc_ >> nacc_));
      out_ += 4;
      acc_ &= Mask(nacc_);
    }
  }
  void PutCode(const Code& c) {
    for (int k = 0; k < c.len; k += 64) {
      const int nb = c.len - k < 64 ? c.len - k : 64;
      const std::uint64_t v = c.bits[k / 64] >> (64 - nb);
      if (nb > 32) {
        Put(static_cast<std::uint32_t>(v >> 32), nb - 32);
        Put(static_cast<std::uint32_t>(v), 32);
      } else {
        Put(static_cast<std::uint32_t>(v), nb);
      }
    }
  }
  void Flush() {
    if (nacc_) PutU32(out_, static_cast<std::uint32_t>(acc_ << (32 - nacc_)));
  }

 private:
  static std::uint64_t Mask(int n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }
  unsigned char* out_;
  std::uint64_t acc_ = 0;
  int nacc_ = 0;
};

void WriteTree(const Coder& c, int root, BitWriter& w) {
  int stack[kNodes];
  int top = 0;
  stack[top++] = root;
  while (top) {
    const Node& nd = c.nodes[stack[--top]];
    if (nd.left < 0) {
      w.Put(nd.value, 9);  // bit 0, then the 8 bits of the value
      continue;
    }
    w.Put(1, 1);
    stack[top++] = nd.right;
    stack[top++] = nd.left;
  }
}

// Reads bits from the words of a block, never past its end. Up to 64 bits wait
// in `buf_`, first bit highest; bits below the `have_` valid ones are zero.
class BitReader {
 public:
  BitReader(const unsigned char* p, std::int64_t words) : p_(p), words_(words) {}
  // The next n bits (1 <= n <= 32), zero-filled past the end of the stream.
  std::uint32_t Peek(int n) {
    if (have_ < n) Refill();
    return static_cast<std::uint32_t>(buf_ >> (64 - n));
  }
  // Drops n bits of a Peek; false when the stream holds fewer.
  bool Skip(int n) {
    if (have_ < n) return false;
    buf_ <<= n;
    have_ -= n;
    return true;
  }
  bool Bit(unsigned& b) {
    b = Peek(1);
    return Skip(1);
  }
  bool Bits(int n, unsigned& v) {
    v = Peek(n);
    return Skip(n);
  }

 private:
  void Refill() {
    while (have_ <= 32 && next_ < words_) {
      buf_ |= std::uint64_t{GetU32(p_ + 4 * next_++)} << (32 - have_);
      have_ += 32;
    }
  }
  const unsigned char* p_;
  std::int64_t words_, next_ = 0;
  std::uint64_t buf_ = 0;
  int have_ = 0;
};

// Reads a preorder tree of at most kNodes nodes; false when the stream ends or
// the tree would need more nodes than a tree of 256 leaves has.
bool ReadTree(BitReader& r, Node* nodes) {
  int pending[kNodes];  // inner nodes still waiting for a child
  int top = 0, count = 0;
  do {
    if (count == kNodes) return false;
    unsigned inner;
    if (!r.Bit(inner)) return false;
    const int me = count++;
    nodes[me] = Node{};
    if (!inner) {
      unsigned v;
      if (!r.Bits(8, v)) return false;
      nodes[me].value = static_cast<std::uint8_t>(v);
    }
    if (me > 0) {
      Node& parent = nodes[pending[top - 1]];
      if (parent.left < 0) {
        parent.left = me;
      } else {
        parent.right = me;
        --top;
      }
    }
    if (inner) pending[top++] = me;
  } while (top > 0);
  return true;
}

// Codes are looked up kDecodeBits at a time: each entry holds the node that
// those bits lead to from the root and how many of them the way used (fewer
// when it ends at a leaf). Deeper codes walk on from that node bit by bit.
constexpr int kDecodeBits = 8;

struct DecodeTable {
  struct Entry {
    std::uint16_t node;
    std::uint8_t len;
  };
  Entry at[1 << kDecodeBits];

  void Build(const Node* nodes) {
    struct Item {
      int node, depth;
      unsigned code;
    };
    Item stack[kDecodeBits + 2];
    int top = 0;
    stack[top++] = Item{0, 0, 0};
    while (top) {
      const Item it = stack[--top];
      const Node& nd = nodes[it.node];
      if (nd.left < 0 || it.depth == kDecodeBits) {
        const int spare = kDecodeBits - it.depth;
        const Entry e{static_cast<std::uint16_t>(it.node), static_cast<std::uint8_t>(it.depth)};
        for (unsigned k = it.code << spare, end = (it.code + 1) << spare; k < end; ++k) at[k] = e;
        continue;
      }
      stack[top++] = Item{nd.right, it.depth + 1, it.code << 1 | 1};
      stack[top++] = Item{nd.left, it.depth + 1, it.code << 1};
    }
  }
};

}  // namespace

bool HuffCode(const void* data, std::int32_t size, unsigned char*& block, std::int32_t prefix,
              std::int32_t& blockSize) {
  block = nullptr;
  blockSize = 0;
  if (size < 0 || prefix < 0 || (size > 0 && data == nullptr)) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  // Four tables of counts, so that runs of one byte do not wait on one counter.
  std::uint64_t part[4][kLeaves] = {};
  std::int32_t i = 0;
  for (; i + 4 <= size; i += 4) ++part[0][in[i]], ++part[1][in[i + 1]], ++part[2][in[i + 2]], ++part[3][in[i + 3]];
  for (; i < size; ++i) ++part[0][in[i]];
  std::uint64_t counts[kLeaves];
  for (int v = 0; v < kLeaves; ++v) counts[v] = part[0][v] + part[1][v] + part[2][v] + part[3][v];

  Coder c;
  const int root = c.Build(counts);
  c.AssignCodes(root);

  std::uint64_t bits = 0;
  for (int i = 0; i < c.nnodes; ++i) bits += c.nodes[i].left < 0 ? 9 : 1;
  for (int v = 0; v < kLeaves; ++v) bits += counts[v] * static_cast<std::uint64_t>(c.codes[v].len);
  const std::uint64_t total = static_cast<std::uint64_t>(prefix) + kHuffHead + 4 * ((bits + 31) / 32);
  if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;

  block = static_cast<unsigned char*>(CountedAlloc(MemHuff, total));
  std::memset(block, 0, total);
  blockSize = static_cast<std::int32_t>(total);
  unsigned char* head = block + prefix;
  std::memcpy(head, "HUFF", 4);
  PutI32(head + 4, size);
  PutU32(head + 8, Crc32Buf(in, size));
  BitWriter w(head + kHuffHead);
  WriteTree(c, root, w);
  // Codes of up to 32 bits, nearly all of them, go in with one step each.
  std::uint32_t shortCode[kLeaves];
  for (int v = 0; v < kLeaves; ++v) {
    const Code& k = c.codes[v];
    shortCode[v] = k.len && k.len <= 32 ? static_cast<std::uint32_t>(k.bits[0] >> (64 - k.len)) : 0;
  }
  for (i = 0; i < size; ++i) {
    const Code& code = c.codes[in[i]];
    if (code.len <= 32) w.Put(shortCode[in[i]], code.len);
    else w.PutCode(code);
  }
  w.Flush();
  return true;
}

void HuffFree(unsigned char*& block, std::int32_t blockSize) {
  if (block) CountedFree(MemHuff, block, static_cast<std::size_t>(blockSize));
  block = nullptr;
}

bool HuffDecode(const void* block, std::int32_t blockSize, void* target, std::int32_t& targetSize) {
  const auto* p = static_cast<const unsigned char*>(block);
  if (p == nullptr || blockSize < kHuffHead || std::memcmp(p, "HUFF", 4) != 0) return false;
  if ((blockSize - kHuffHead) % 4 != 0) return false;
  const std::int32_t n = GetI32(p + 4);
  if (n < 0 || targetSize < n || (n > 0 && target == nullptr)) return false;
  targetSize = n;

  BitReader r(p + kHuffHead, (blockSize - kHuffHead) / 4);
  Node nodes[kNodes];
  if (!ReadTree(r, nodes)) return false;
  DecodeTable table;
  table.Build(nodes);
  auto* out = static_cast<unsigned char*>(target);
  for (std::int32_t i = 0; i < n; ++i) {
    const DecodeTable::Entry e = table.at[r.Peek(kDecodeBits)];
    if (!r.Skip(e.len)) return false;
    int at = e.node;
    while (nodes[at].left >= 0) {
      unsigned b;
      if (!r.Bit(b)) return false;
      at = b ? nodes[at].right : nodes[at].left;
    }
    out[i] = nodes[at].value;
  }
  return Crc32Buf(out, n) == GetU32(p + 8);
}
