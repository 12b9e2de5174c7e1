// Huffman blocks: how record frames and record blocks travel between client and server.
//
// A block is "HUFF", the uncoded length n (int32), a CRC-32 of the n uncoded
// bytes (Crc32Buf: start 0xFFFFFFFF, no final inversion) and a bit stream in
// little-endian 32-bit words filled from bit 31 down. The stream holds the code
// tree in preorder (1 = inner node with its left then right subtree, 0 + 8 bits
// = leaf) and then the codes of the data bytes.
//
//   unsigned char* b; int32_t bz;
//   HuffCode(data, n, b, 110, bz);     // 110 bytes of room for a frame header
//   ... send b[0..bz) ...
//   HuffFree(b, bz);
//   int32_t cap = sizeof buf;
//   if (HuffDecode(block, blockSize, buf, cap)) ... cap bytes decoded ...
//
// The decoder trusts nothing in the block: it never reads past blockSize, never
// writes past the capacity, and refuses a malformed tree, a truncated stream or
// a wrong check value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/qbject.h"

// Blocks of HuffCode are counted here.
extern MEMSTAT MemHuff;

// Size of the block head ("HUFF", n, check value).
inline constexpr std::int32_t kHuffHead = 12;

// Codes `size` bytes into a new block of prefix + 12 + 4 * words bytes; the
// first `prefix` bytes are zero, left for the caller. Fails only for a
// negative size or prefix or a block that would not fit in an int32.
//
// `twin` says that the bytes after the first twin ones may be two equal halves,
// as a frame's data and kern rows are: the coder then codes the first half and
// places its bits again for the second. The block is the same either way; a
// twin that does not hold only costs a comparison.
bool HuffCode(const void* data, std::int32_t size, unsigned char*& block, std::int32_t prefix,
              std::int32_t& blockSize, std::int32_t twin = -1);

// The same block appended to out; false as for HuffCode, or when out would
// exceed what an int32 counts.
bool HuffCodeAppend(const void* data, std::int32_t size, std::string& out, std::int32_t twin = -1);

// Takes the next piece of a block's bytes.
using HuffPut = std::function<void(const void* p, std::size_t n)>;
// Gives a block's bytes to put, in order, a piece at a time; the same bytes every time it is called.
using HuffWalk = std::function<void(const HuffPut& put)>;
// Takes coded bytes as they are made; false stops the coding.
using HuffSink = std::function<bool(const unsigned char* p, std::size_t n)>;

// The block of bytes its caller walks rather than holds, coded into as little
// room as the caller gives it: the same block HuffCode makes, from its pieces.
// The bytes are walked once to count them when the plan is made and again to
// code them; the coded bytes fill the caller's buffer, which goes to a sink
// each time it is full, so the block never needs its whole length in memory.
//   THuffWalk w(size, twin, [&](const HuffPut& put) { put(head, 16); put(rows, n); ... });
//   if (!w.Fits(110)) ...;  header says w.BlockSize();
//   w.Code(buf, sizeof buf, 110, [&](const unsigned char* p, std::size_t n) { return Write(p, n); });
class THuffWalk {
 public:
  // A block of size bytes. With a twin as for HuffCode (twin >= 0 below size,
  // size - twin even), walk gives only the first twin + (size - twin) / 2
  // bytes and the block is they followed by their last half again.
  THuffWalk(std::int32_t size, std::int32_t twin, HuffWalk walk);
  ~THuffWalk();
  THuffWalk(const THuffWalk&) = delete;
  THuffWalk& operator=(const THuffWalk&) = delete;

  // Whether the walk gave the bytes the size says and the block fits an
  // int32 size with `before` bytes in front of it.
  bool Fits(std::uint64_t before) const;
  // The coded block's length (the head and the stream's words).
  std::int32_t BlockSize() const;
  // Codes the block into buf[used .. room) (room at least used + 16); each
  // time the buffer is full, and at the end, sink takes buf[0 .. filled) and
  // the buffer fills from its start again. False when sink stopped it.
  bool Code(unsigned char* buf, std::size_t room, std::size_t used, const HuffSink& sink) const;

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

// Frees a block of HuffCode and sets the pointer to nil.
void HuffFree(unsigned char*& block, std::int32_t blockSize);

// Decodes a block into `target` of capacity targetSize; on success targetSize
// becomes the decoded length. Fails on a wrong head, a capacity below n (then
// nothing is decoded), a malformed tree, a stream that ends early or a wrong
// check value. With a twin as for HuffCode, the second half is copied from the
// first when its bits are the first's again, and decoded when they are not.
bool HuffDecode(const void* block, std::int32_t blockSize, void* target, std::int32_t& targetSize,
                std::int32_t twin = -1);
