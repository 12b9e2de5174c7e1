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

// Frees a block of HuffCode and sets the pointer to nil.
void HuffFree(unsigned char*& block, std::int32_t blockSize);

// Decodes a block into `target` of capacity targetSize; on success targetSize
// becomes the decoded length. Fails on a wrong head, a capacity below n (then
// nothing is decoded), a malformed tree, a stream that ends early or a wrong
// check value. With a twin as for HuffCode, the second half is copied from the
// first when its bits are the first's again, and decoded when they are not.
bool HuffDecode(const void* block, std::int32_t blockSize, void* target, std::int32_t& targetSize,
                std::int32_t twin = -1);
