// CRC-32 over byte buffers: the check value that marks a record as changed and
// guards coded frames of the database client.
//
// Reflected polynomial 0xEDB88320, start state 0xFFFFFFFF and no final
// inversion, so the value is the bitwise complement of the usual zlib CRC-32.
//   uint32_t c = Crc32Buf(p, n);                 // whole buffer
//   uint32_t s = 0xFFFFFFFF; Crc32Update(s, a, na); Crc32Update(s, b, nb);  // in pieces
//   Crc32Combine(Crc32Buf(a, na), Crc32Buf(b, nb), nb) == s                 // pieces joined
// The routines keep no state and may run on any thread.
//
// Crc16Tab is a 16-bit check table built at the framework's start (InitCrc16Tab);
// nothing reads it.
#pragma once

#include <cstdint>

// One byte folded into the state.
uint32_t Crc32Step(uint8_t byte, uint32_t state);

// Folds `len` bytes of `buf` into `state`; no start value, no final step.
void Crc32Update(uint32_t& state, const void* buf, int64_t len);

// Start 0xFFFFFFFF, every byte folded in; a length of 0 or below gives 0xFFFFFFFF.
uint32_t Crc32Buf(const void* buf, int64_t len);

// The Crc32Buf of a buffer made of two pieces, from the values of each piece
// and the second's length, without reading the bytes again.
uint32_t Crc32Combine(uint32_t first, uint32_t second, int64_t secondLen);

extern std::uint16_t Crc16Tab[256];
void InitCrc16Tab();
