// Little-endian byte access for wire and disk layouts.
//
// Every layout that leaves the process (frame headers, coded blocks, file
// headers and pages, key fields of records) is read and written through these
// helpers, one byte at a time, so that no code depends on the host's alignment
// or byte order and no packed struct is ever cast over a buffer. The helpers
// live in the foundation so that its own files and every layer above share them.
#pragma once

#include <cstdint>

inline void PutU32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t GetU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void PutI32(unsigned char* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
inline std::int32_t GetI32(const unsigned char* p) { return static_cast<std::int32_t>(GetU32(p)); }

inline void PutI64(unsigned char* p, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  PutU32(p, static_cast<std::uint32_t>(u));
  PutU32(p + 4, static_cast<std::uint32_t>(u >> 32));
}

inline std::int64_t GetI64(const unsigned char* p) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(GetU32(p)) |
                                   static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

inline void PutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

inline std::uint16_t GetU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The n low bytes (n at most 8) of fields whose width comes from a layout.
inline std::uint64_t GetUN(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

inline void PutUN(unsigned char* p, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Appends the four bytes of v to a byte stream (a vector of bytes or a string).
template <class Bytes>
void AppendI32(Bytes& out, std::int32_t v) {
  unsigned char b[4];
  PutI32(b, v);
  out.insert(out.end(), b, b + 4);
}
