// Huffman blocks arrive from the server in frame replies: any bytes must be
// refused or decoded without reading past the block or writing past the
// target, and whatever decodes must code back to a block that decodes the same,
// and to the same block when it is walked in pieces and coded through a small buffer.
// fuzz-deps: wire
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbclient/wire/huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // The last byte picks the capacity so that short targets are tried too.
  const unsigned pick = size ? data[size - 1] : 0;
  const std::int32_t cap = pick % 2 ? 1 << 16 : static_cast<std::int32_t>(pick) * 16;
  std::vector<unsigned char> block(data, data + size), out(static_cast<std::size_t>(cap));
  std::int32_t n = cap;
  if (!HuffDecode(block.data(), static_cast<std::int32_t>(size), out.data(), n)) return 0;
  if (n < 0 || n > cap) std::abort();
  // Read as a frame block (halves after a 16-byte head) it decodes the same.
  std::vector<unsigned char> framed(static_cast<std::size_t>(cap));
  std::int32_t fn = cap;
  if (!HuffDecode(block.data(), static_cast<std::int32_t>(size), framed.data(), fn, 16) || fn != n ||
      (n > 0 && std::memcmp(framed.data(), out.data(), static_cast<std::size_t>(n)) != 0))
    std::abort();
  unsigned char* again = nullptr;
  std::int32_t az = 0;
  if (!HuffCode(out.data(), n, again, 0, az)) std::abort();
  // Coded as a frame block, the bytes are the same.
  unsigned char* twin = nullptr;
  std::int32_t tz = 0;
  if (!HuffCode(out.data(), n, twin, 0, tz, 16) || tz != az || std::memcmp(twin, again, static_cast<std::size_t>(az)) != 0)
    std::abort();
  HuffFree(twin, tz);
  const std::size_t piece = 1 + pick % 97;
  const THuffWalk w(n, -1, [&](const HuffPut& put) {
    for (std::size_t at = 0; at < static_cast<std::size_t>(n); at += piece)
      put(out.data() + at, std::min(piece, static_cast<std::size_t>(n) - at));
  });
  std::vector<unsigned char> buf(16 + pick % 64), walked;
  const auto sink = [&](const unsigned char* p, std::size_t k) { return walked.insert(walked.end(), p, p + k), true; };
  if (!w.Fits(0) || w.BlockSize() != az || !w.Code(buf.data(), buf.size(), 0, sink) ||
      walked != std::vector<unsigned char>(again, again + az))
    std::abort();
  std::vector<unsigned char> back(static_cast<std::size_t>(n));
  std::int32_t bn = n;
  if (!HuffDecode(again, az, back.data(), bn) || bn != n ||
      (n > 0 && std::memcmp(back.data(), out.data(), static_cast<std::size_t>(n)) != 0))
    std::abort();
  HuffFree(again, az);
  return 0;
}
