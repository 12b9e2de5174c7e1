// The steps of a record frame: where a frame of rows over a cursor or a table
// stands after a step. The server's cursor frames and the record layer's
// emulated frames over local tables move by these same steps.
//
//   std::int64_t first = 0;
//   if (FrameStepFirst(frcuPGU, ron, qal, count, first)) reload(first);
#pragma once

#include <cstdint>

#include "dbclient/wire/protocol.h"

// The last row a frame may hold: a cursor's rows are counted in 32 bits.
inline constexpr std::int64_t kMaxFrameRow = INT32_MAX;

// The first row of a frame of qal rows (qal >= 0) that starts at row ron
// (ron >= 1) after step, over count rows (count >= 0): TOP the first row; BOT
// the frame that ends at the last row; ARD and PGD one row and a frame less
// one row back; ARU one row on while a row follows the frame; PGU a frame less
// one row on, at most to the frame that ends at the last row. No step goes
// before row 1, nor past a frame that ends at the last row or at kMaxFrameRow
// (ARU stays where it is rather). False, first untouched, for any other step.
bool FrameStepFirst(FRACUC step, std::int64_t ron, std::int32_t qal, std::int64_t count, std::int64_t& first);
