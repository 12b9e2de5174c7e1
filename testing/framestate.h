// A saved frame state as turvsqld makes it, built by hand so that a server
// test can give the frame's restore numbers that no server would save.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/lebytes.h"

// First row, rows, rows filled, row size, position: the 24 bytes of a state.
inline std::string FrameState(std::int32_t ron, std::int32_t qal, std::int32_t qnt, std::int32_t dz,
                              std::int64_t pos) {
  std::string s(24, '\0');
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  PutI32(p, ron);
  PutI32(p + 4, qal);
  PutI32(p + 8, qnt);
  PutI32(p + 12, dz);
  PutI64(p + 16, pos);
  return s;
}
