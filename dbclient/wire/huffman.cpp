// Huffman coder and decoder of frame blocks.
//
// The coder's tree follows a fixed tie rule (see Coder::Build) so that the same
// data always gives the same bytes on either side of the wire. Codes are kept as bit strings of
// up to 255 bits, the deepest a tree of 256 leaves can be, so skewed counts in
// large blocks code correctly; the decoder looks codes up a byte at a time and
// walks on bit by bit for longer ones, so it has no code limit.
#include "dbclient/wire/huffman.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "foundation/crc32.h"
#include "foundation/lebytes.h"

MEMSTAT MemHuff;

namespace {

constexpr int kLeaves = 256;
constexpr int kNodes = 2 * kLeaves - 1;

// A node of the code tree: its two children, or the byte of a leaf.
struct Node {
  int left = -1, right = -1;  // -1 for a leaf
  std::uint8_t value = 0;
};

// A code as a bit string, first branch first, most significant bit first.
struct Code {
  std::uint64_t bits[4] = {0, 0, 0, 0};
  int len = 0;
};

// The 32 bits of a stream of nwords words from bit `at` on, zeros past its end.
std::uint32_t BitsAt(const unsigned char* words, std::int64_t nwords, std::uint64_t at) {
  const auto w = static_cast<std::int64_t>(at / 32);
  const std::uint64_t hi = w < nwords ? GetU32(words + 4 * w) : 0;
  const std::uint64_t lo = w + 1 < nwords ? GetU32(words + 4 * (w + 1)) : 0;
  return static_cast<std::uint32_t>((hi << 32 | lo) << (at % 32) >> 32);
}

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

// Builds the tree from the byte counts and returns its root. The two entries of
// least count are joined, the least as the right child, until one is left;
// among equal counts the later entry is the lesser, where the leaves come in
// the order of their byte values and each joined node after every entry made
// before it. (This is the order that pairwise passes over the list of entries
// give, which blocks have always been coded with.) A heap of keys holds the
// count above and the node's number inverted below, so that its least key is
// the next entry to join.
int Coder::Build(const std::uint64_t* counts) {
  constexpr int kNodeBits = 9;
  constexpr std::uint64_t kNodeMask = (1u << kNodeBits) - 1;
  static_assert(kNodes <= kNodeMask + 1);
  std::uint64_t heap[kLeaves];
  int n = 0;
  for (int v = 0; v < kLeaves; ++v)
    if (counts[v]) heap[n++] = counts[v] << kNodeBits | (kNodeMask - Leaf(static_cast<std::uint8_t>(v)));
  if (n == 0) return Leaf(0);
  const auto later = std::greater<std::uint64_t>();
  std::make_heap(heap, heap + n, later);
  const auto pop = [&] {
    std::pop_heap(heap, heap + n--, later);
    return heap[n];
  };
  const auto node = [&](std::uint64_t key) { return static_cast<int>(kNodeMask - (key & kNodeMask)); };
  while (n > 1) {
    const std::uint64_t r = pop(), l = pop();
    const int joined = Inner(node(l), node(r));
    heap[n++] = ((l >> kNodeBits) + (r >> kNodeBits)) << kNodeBits | (kNodeMask - joined);
    std::push_heap(heap, heap + n, later);
  }
  return node(heap[0]);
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

// Appends bits to a buffer: 32-bit words filled from bit 31 down, stored
// little-endian. When the buffer has no room for the next word, its bytes go
// to the sink and it fills from its start again; after a sink refused them the
// words are made and dropped.
class BitWriter {
 public:
  // Words go to buf[at .. room).
  BitWriter(unsigned char* buf, std::size_t room, std::size_t at, const HuffSink& sink)
      : buf_(buf), end_(buf + room), out_(buf + at), keptAt_(out_), sink_(sink) {}
  // Appends v (below 2^n, n <= 32), most significant bit first. Bits of acc_
  // above the nacc_ waiting ones are stale; no word ever takes them.
  void Put(std::uint32_t v, int n) {
    acc_ = acc_ << n | v;
    nacc_ += n;
    if (nacc_ >= 32) {
      nacc_ -= 32;
      Word(static_cast<std::uint32_t>(acc_ >> nacc_));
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
  // Appends the codes of n bytes; those of up to 32 bits, nearly all of
  // them, go in with one step each from `shortCode`. The bits waiting stay in
  // locals through the run, where no word written can touch them.
  void PutBytes(const unsigned char* p, std::size_t n, const Code* codes, const std::uint32_t* shortCode) {
    std::uint64_t acc = acc_;
    int nacc = nacc_;
    for (std::size_t i = 0; i < n; ++i) {
      const int len = codes[p[i]].len;
      if (len > 32) {
        acc_ = acc, nacc_ = nacc;
        PutCode(codes[p[i]]);
        acc = acc_, nacc = nacc_;
        continue;
      }
      acc = acc << len | shortCode[p[i]];
      nacc += len;
      if (nacc >= 32) {
        nacc -= 32;
        Word(static_cast<std::uint32_t>(acc >> nacc));
      }
    }
    acc_ = acc, nacc_ = nacc;
  }
  // Appends the len bits written from bit `from` on again, when they are still
  // in the buffer and it has room for them; false, writing nothing, otherwise.
  bool PutAgain(std::uint64_t from, std::uint64_t len) {
    const auto room = static_cast<std::uint64_t>(end_ - out_) / 4;
    if (from / 32 < kept_ || room < (static_cast<std::uint64_t>(nacc_) + len) / 32 + 1) return false;
    // The copy may reach into the word still being filled: it is written first.
    if (nacc_) PutU32(out_, static_cast<std::uint32_t>(acc_ << (32 - nacc_)));
    const std::int64_t nwords = (out_ - keptAt_) / 4 + (nacc_ ? 1 : 0);
    const std::uint64_t at = from - kept_ * 32;
    std::uint64_t k = 0;
    for (; k + 32 <= len; k += 32) Put(BitsAt(keptAt_, nwords, at + k), 32);
    if (const int rest = static_cast<int>(len - k)) Put(BitsAt(keptAt_, nwords, at + k) >> (32 - rest), rest);
    return true;
  }
  // Writes the word being filled and hands the rest of the buffer to the sink.
  void Finish() {
    if (nacc_) Word(static_cast<std::uint32_t>(acc_ << (32 - nacc_)));
    nacc_ = 0;
    if (out_ != buf_) HandOut();
  }
  std::uint64_t Written() const { return words_ * 32 + static_cast<unsigned>(nacc_); }
  bool Failed() const { return failed_; }

 private:
  void Word(std::uint32_t v) {
    if (end_ - out_ < 4) HandOut();
    PutU32(out_, v);
    out_ += 4;
    ++words_;
  }
  void HandOut() {
    if (!failed_ && !sink_(buf_, static_cast<std::size_t>(out_ - buf_))) failed_ = true;
    out_ = keptAt_ = buf_;
    kept_ = words_;
  }
  unsigned char* const buf_;
  unsigned char* const end_;
  unsigned char* out_;
  unsigned char* keptAt_;  // where word kept_ of the stream lies, the first still in the buffer
  std::uint64_t kept_ = 0, words_ = 0;
  const HuffSink& sink_;
  std::uint64_t acc_ = 0;
  int nacc_ = 0;
  bool failed_ = false;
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
  // Bits read so far.
  std::uint64_t Read() const { return static_cast<std::uint64_t>(next_) * 32 - static_cast<unsigned>(have_); }
  std::uint64_t Size() const { return static_cast<std::uint64_t>(words_) * 32; }
  // Whether the len bits from bit b on equal those from bit a on (both within the stream).
  bool Same(std::uint64_t a, std::uint64_t b, std::uint64_t len) const {
    std::uint64_t k = 0;
    for (; k + 32 <= len; k += 32)
      if (BitsAt(p_, words_, a + k) != BitsAt(p_, words_, b + k)) return false;
    const int rest = static_cast<int>(len - k);
    return rest == 0 || (BitsAt(p_, words_, a + k) ^ BitsAt(p_, words_, b + k)) >> (32 - rest) == 0;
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
// those bits lead to from the root, how many of them the way used (fewer when
// it ends at a leaf) and, at a leaf, its value. Deeper codes walk on from that
// node bit by bit.
constexpr int kDecodeBits = 8;

// The table that decodes eight bits at a time: for each node and next byte, where the walk ends.
struct DecodeTable {
  // Where one node and byte lead: the node reached, the bits used, and the byte when a leaf was
  // met.
  struct Entry {
    std::uint16_t node;
    std::uint8_t len;
    std::uint8_t value;
    bool leaf;
  };
  const Node* nodes;
  Entry at[1 << kDecodeBits];

  explicit DecodeTable(const Node* tree) : nodes(tree) {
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
        const Entry e{static_cast<std::uint16_t>(it.node), static_cast<std::uint8_t>(it.depth), nd.value,
                      nd.left < 0};
        for (unsigned k = it.code << spare, end = (it.code + 1) << spare; k < end; ++k) at[k] = e;
        continue;
      }
      stack[top++] = Item{nd.right, it.depth + 1, it.code << 1 | 1};
      stack[top++] = Item{nd.left, it.depth + 1, it.code << 1};
    }
  }

  // Decodes n bytes into out; false when the stream ends first.
  bool Decode(BitReader& r, unsigned char* out, std::int32_t n) const {
    for (std::int32_t i = 0; i < n; ++i) {
      const Entry e = at[r.Peek(kDecodeBits)];
      if (!r.Skip(e.len)) return false;
      if (e.leaf) {
        out[i] = e.value;
        continue;
      }
      int nd = e.node;
      while (nodes[nd].left >= 0) {
        unsigned b;
        if (!r.Bit(b)) return false;
        nd = b ? nodes[nd].right : nodes[nd].left;
      }
      out[i] = nodes[nd].value;
    }
    return true;
  }
};

// Counts bytes through four tables so that runs of one byte do not wait on one counter.
struct ByteCounter {
  std::uint64_t part[4][kLeaves] = {};
  void Add(const unsigned char* in, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) ++part[0][in[i]], ++part[1][in[i + 1]], ++part[2][in[i + 2]], ++part[3][in[i + 3]];
    for (; i < n; ++i) ++part[0][in[i]];
  }
  // Adds weight for every byte counted to counts.
  void AddTo(std::uint64_t weight, std::uint64_t* counts) const {
    for (int v = 0; v < kLeaves; ++v) counts[v] += weight * (part[0][v] + part[1][v] + part[2][v] + part[3][v]);
  }
};

// The length of the equal halves that follow the first `twin` of n bytes, or 0.
std::int32_t TwinHalf(std::int32_t twin, std::int32_t n) {
  return twin >= 0 && twin < n && (n - twin) % 2 == 0 ? (n - twin) / 2 : 0;
}

// The check value of n bytes whose last 2 * half bytes are two equal halves.
std::uint32_t TwinCrc(const unsigned char* p, std::int32_t n, std::int32_t half) {
  const std::int32_t head = n - 2 * half;
  const std::uint32_t h = Crc32Buf(p + head, half);
  return Crc32Combine(Crc32Combine(Crc32Buf(p, head), h, half), h, half);
}

// Hands the bytes a walk gives to one of two takers: those before `head` to
// the first, the rest to the second.
void Split(const HuffWalk& walk, std::uint64_t head, const HuffPut& before, const HuffPut& after) {
  std::uint64_t at = 0;
  walk([&](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t first = at < head ? static_cast<std::size_t>(std::min<std::uint64_t>(n, head - at)) : 0;
    if (first) before(p, first);
    if (n > first) after(p + first, n - first);
    at += n;
  });
}

// The largest block with what precedes it: its size is an int32.
constexpr std::uint64_t kMaxBlock = std::numeric_limits<std::int32_t>::max();

// Codes size bytes into the block of the size it asks room(size) for, when
// `before` bytes and the block together fit kMaxBlock; false otherwise, before
// any room is asked for.
template <class Room>
bool CodeBlock(const void* data, std::int32_t size, std::int32_t twin, std::uint64_t before, Room room) {
  if (size < 0 || (size > 0 && data == nullptr)) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  std::int32_t half = TwinHalf(twin, size);
  if (half && std::memcmp(in + size - 2 * half, in + size - half, static_cast<std::size_t>(half)) != 0) half = 0;
  const std::int32_t head = size - 2 * half;
  const THuffWalk w(size, half ? head : -1,
                    [&](const HuffPut& put) { put(in, static_cast<std::size_t>(head) + static_cast<std::size_t>(half)); });
  if (!w.Fits(before)) return false;
  const auto n = static_cast<std::size_t>(w.BlockSize());
  return w.Code(room(n), n, 0, [](const unsigned char*, std::size_t) { return true; });
}

}  // namespace

// What the count of a walk decided: the code tree, each byte's code and the block's length.
struct THuffWalk::Plan {
  HuffWalk walk;
  std::int32_t size = 0, head = 0, half = 0;  // the block: head bytes, then two halves
  bool whole = false;                         // the walk gave head + half bytes
  std::uint32_t crc = 0;
  Coder c;
  int root = 0;
  std::uint32_t shortCode[kLeaves];  // the codes of up to 32 bits as numbers
  std::uint64_t words = 0;

  // Puts the codes of n bytes, none once the sink has refused.
  void Put(BitWriter& w, const unsigned char* p, std::size_t n) const {
    if (!w.Failed()) w.PutBytes(p, n, c.codes, shortCode);
  }
};

THuffWalk::THuffWalk(std::int32_t size, std::int32_t twin, HuffWalk walk) : plan_(std::make_unique<Plan>()) {
  Plan& k = *plan_;
  k.walk = std::move(walk);
  k.size = std::max(size, 0);
  k.half = TwinHalf(twin, k.size);
  k.head = k.size - 2 * k.half;
  ByteCounter once, twice;
  std::uint32_t crcHead = 0xFFFFFFFF, crcHalf = 0xFFFFFFFF;
  std::uint64_t given = 0;
  Split(
      k.walk, static_cast<std::uint64_t>(k.head),
      [&](const void* p, std::size_t n) {
        once.Add(static_cast<const unsigned char*>(p), n);
        Crc32Update(crcHead, p, static_cast<std::int64_t>(n));
        given += n;
      },
      [&](const void* p, std::size_t n) {
        twice.Add(static_cast<const unsigned char*>(p), n);
        Crc32Update(crcHalf, p, static_cast<std::int64_t>(n));
        given += n;
      });
  k.whole = size >= 0 && given == static_cast<std::uint64_t>(k.head) + static_cast<std::uint64_t>(k.half);
  k.crc = k.half ? Crc32Combine(Crc32Combine(crcHead, crcHalf, k.half), crcHalf, k.half) : crcHead;
  std::uint64_t counts[kLeaves] = {};
  once.AddTo(1, counts);
  twice.AddTo(2, counts);
  k.root = k.c.Build(counts);
  k.c.AssignCodes(k.root);
  std::uint64_t bits = 0;
  for (int i = 0; i < k.c.nnodes; ++i) bits += k.c.nodes[i].left < 0 ? 9 : 1;
  for (int v = 0; v < kLeaves; ++v) bits += counts[v] * static_cast<std::uint64_t>(k.c.codes[v].len);
  k.words = (bits + 31) / 32;
  for (int v = 0; v < kLeaves; ++v) {
    const struct Code& code = k.c.codes[v];
    k.shortCode[v] = code.len && code.len <= 32 ? static_cast<std::uint32_t>(code.bits[0] >> (64 - code.len)) : 0;
  }
}

THuffWalk::~THuffWalk() = default;

bool THuffWalk::Fits(std::uint64_t before) const {
  return plan_->whole && before + kHuffHead + 4 * plan_->words <= kMaxBlock;
}

std::int32_t THuffWalk::BlockSize() const { return static_cast<std::int32_t>(kHuffHead + 4 * plan_->words); }

bool THuffWalk::Code(unsigned char* buf, std::size_t room, std::size_t used, const HuffSink& sink) const {
  const Plan& k = *plan_;
  unsigned char* head = buf + used;
  std::memcpy(head, "HUFF", 4);
  PutI32(head + 4, k.size);
  PutU32(head + 8, k.crc);
  BitWriter w(buf, room, used + kHuffHead, sink);
  WriteTree(k.c, k.root, w);
  // The halves are coded once and their bits placed again while the buffer
  // still holds them; otherwise the second half is walked and coded again.
  const auto put = [&](const void* p, std::size_t n) { k.Put(w, static_cast<const unsigned char*>(p), n); };
  std::uint64_t from = 0;  // where the first half's bits begin
  bool inHalf = false;
  Split(k.walk, static_cast<std::uint64_t>(k.head), put, [&](const void* p, std::size_t n) {
    if (!inHalf) inHalf = true, from = w.Written();
    put(p, n);
  });
  if (k.half && !w.PutAgain(from, w.Written() - from))
    Split(k.walk, static_cast<std::uint64_t>(k.head), [](const void*, std::size_t) {}, put);
  w.Finish();
  return !w.Failed();
}

bool HuffCode(const void* data, std::int32_t size, unsigned char*& block, std::int32_t prefix,
              std::int32_t& blockSize, std::int32_t twin) {
  block = nullptr;
  blockSize = 0;
  if (prefix < 0) return false;
  return CodeBlock(data, size, twin, static_cast<std::uint64_t>(prefix), [&](std::uint64_t n) -> unsigned char* {
    const std::uint64_t total = static_cast<std::uint64_t>(prefix) + n;
    block = static_cast<unsigned char*>(CountedAlloc(MemHuff, total));
    std::memset(block, 0, static_cast<std::size_t>(prefix));
    blockSize = static_cast<std::int32_t>(total);
    return block + prefix;
  });
}

bool HuffCodeAppend(const void* data, std::int32_t size, std::string& out, std::int32_t twin) {
  const std::size_t at = out.size();
  return CodeBlock(data, size, twin, at, [&](std::uint64_t n) -> unsigned char* {
    out.resize(at + n);
    return reinterpret_cast<unsigned char*>(out.data()) + at;
  });
}

void HuffFree(unsigned char*& block, std::int32_t blockSize) {
  if (block) CountedFree(MemHuff, block, static_cast<std::size_t>(blockSize));
  block = nullptr;
}

bool HuffDecode(const void* block, std::int32_t blockSize, void* target, std::int32_t& targetSize,
                std::int32_t twin) {
  const auto* p = static_cast<const unsigned char*>(block);
  if (p == nullptr || blockSize < kHuffHead || std::memcmp(p, "HUFF", 4) != 0) return false;
  if ((blockSize - kHuffHead) % 4 != 0) return false;
  const std::int32_t n = GetI32(p + 4);
  if (n < 0 || targetSize < n || (n > 0 && target == nullptr)) return false;
  targetSize = n;

  BitReader r(p + kHuffHead, (blockSize - kHuffHead) / 4);
  Node nodes[kNodes];
  if (!ReadTree(r, nodes)) return false;
  const DecodeTable table(nodes);
  auto* out = static_cast<unsigned char*>(target);
  // With halves, the first is decoded and the second taken as a copy when its
  // bits are the first's again; they then decode to the same bytes.
  const std::int32_t half = TwinHalf(twin, n), head = n - 2 * half;
  if (!table.Decode(r, out, head)) return false;
  const std::uint64_t from = r.Read();
  if (!table.Decode(r, out + head, half)) return false;
  const std::uint64_t len = r.Read() - from;
  if (half && r.Read() + len <= r.Size() && r.Same(from, r.Read(), len)) {
    std::memcpy(out + head + half, out + head, static_cast<std::size_t>(half));
    return TwinCrc(out, n, half) == GetU32(p + 8);
  }
  return table.Decode(r, out + head + half, half) && Crc32Buf(out, n) == GetU32(p + 8);
}
