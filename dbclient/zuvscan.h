// For tests and benchmarks: every row of a cursor read through the flat
// routines as the record layer scans it: a frame of q rows, filled from row 1,
// then page after page forward; after a move the rows go on at dfu + 2.
//
//   std::int32_t err = 0;
//   bool ok = ZuvScanFrames(c, 100, err, [&](const unsigned char* row) { ids.push_back(GetI32(row)); });
#pragma once

#include <cstdint>

#include "dbclient/zuv.h"
#include "foundation/lebytes.h"

// row(data) for each row in order; false when the frame could not be made,
// filled or released (err tells why).
template <class Row>
bool ZuvScanFrames(std::int32_t c, std::int32_t q, std::int32_t& err, Row row) {
  std::int32_t n = 0;
  if (!ZuvFrameInit(c, err, q, n) || !ZuvFrameFill(c, err, 1)) return false;
  for (std::int32_t from = 1;;) {
    const auto* head = static_cast<unsigned char*>(ZuvFrameHead(c, err));
    if (!head) break;
    const std::int32_t qnt = GetI32(head);
    for (std::int32_t r = from; r <= qnt; ++r) row(static_cast<const unsigned char*>(ZuvFrameData(c, err, r)));
    if (from == 1 && qnt < q) break;
    if (!ZuvFrameMove(c, err, frcuPGU)) break;
    head = static_cast<unsigned char*>(ZuvFrameHead(c, err));
    const std::int32_t moved = GetI32(head), dfu = GetI32(head + 4);
    if (moved < dfu + 2) break;
    from = dfu + 2;
  }
  return ZuvFrameDone(c, err);
}
