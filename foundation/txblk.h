// The request text buffer: a growable chain of fixed-size blocks in which request
// texts are built before they are copied behind a frame header.
//
//   TXBLK b; InitTxBlk(b, 512);
//   AddTxBlk(b, "v1,"); AddTxBlk(b, name);
//   std::int32_t n = LenTxBlk(b), pos = 110;
//   ... CopyTxBlk(b, frame, pos);   // pos is now 110 + n, the buffer empty
//   DoneTxBlk(b);
//
// Each block holds (block size - 8) text bytes; the text has no terminator.
#pragma once

#include <cstdint>
#include <string_view>

struct TXBLKHDR;

// A growable text buffer of fixed-size blocks in which request texts are built.
struct TXBLK {
  std::int32_t bsize = 0;          // block size the payload is counted from
  std::int32_t payload = 0;        // text bytes per block: bsize - 8
  TXBLKHDR* first = nullptr;       // oldest block
  TXBLKHDR* last = nullptr;        // newest block, the one being filled
  char* cur = nullptr;             // text area of the newest block
  std::int32_t used = 0;           // bytes in the newest block; payload when none
  std::int32_t count = 0;          // blocks in the chain
};

// Zeroes the record and sets the block size; false (and a buffer that refuses
// every text) for a block size that leaves no room for text.
bool InitTxBlk(TXBLK& b, std::int32_t blockSize);
// Appends the bytes of the text; false only for a buffer InitTxBlk refused.
bool AddTxBlk(TXBLK& b, std::string_view text);
std::int32_t LenTxBlk(const TXBLK& b);
// Copies every byte to dest + pos, advances pos by their number and empties the buffer.
void CopyTxBlk(TXBLK& b, void* dest, std::int32_t& pos);
// Frees the blocks and leaves the buffer empty.
void DoneTxBlk(TXBLK& b);
