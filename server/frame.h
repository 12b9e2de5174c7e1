// A cursor's record frame on the server: the window of rows that command 81 fills and moves.
//
// A frame holds qal rows starting at record ron of its cursor. Every fill and
// move answers the whole frame as one block: a 16-byte head {qnt, dfu, krz, ron}
// (int32 each), qal data rows in the client's record layout (zeros after the qnt
// rows that exist), then qal "kern" rows, which are the same records again, since
// the server keeps no second layout. dfu tells the client how the rows shifted: a
// row that stood at frame row r now stands at r + dfu; after a page forward it is
// the number of the new frame's rows already shown, less one, so that a scan goes
// on at row dfu + 2 and ends when a page forward cannot move.
// A step and a block look at no more of the cursor's rows than StepRows and
// LastRow say, so that a large result is read only as far as the frame goes.
// The block is never built: it is walked, its rows read from where the
// cursor keeps them and its empty rows given as a run of zeros, so that a
// frame costs the rows it holds whatever size its client asked for.
// Rows are numbered 1 .. kMaxFrameRow, as a cursor counts them: no frame
// reaches past that row, whatever first row or step a request names. The
// steps are the wire library's (framestep.h), which the client's emulated
// frames take too.
//   TSrvFrame f; f.Init(30, recSize, maxBytes);  f.Fill(1);  f.Hold(min(count, f.LastRow()));
//   f.Walk([&](int64_t n) { return record(n); }, [&](const void* p, size_t n) { ... });
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "dbclient/wire/framestep.h"

// Builds the frame blocks a cursor's frame requests are answered with.
class TSrvFrame {
 public:
  // Where record n (1-based, within the count the frame holds) lies: its row size's bytes.
  using RowAt = std::function<const unsigned char*(std::int64_t n)>;
  // Takes the next piece of a block.
  using Put = std::function<void(const void* p, std::size_t n)>;

  // qal rows of dz bytes each from row 1; false when qal < 1, dz < 0 or the
  // block would exceed maxBytes (or what its 32-bit size can say).
  bool Init(std::int32_t qal, std::int32_t dz, std::size_t maxBytes);
  std::int32_t BlockSize() const { return 16 + qal_ * 2 * dz_; }
  std::int32_t RowSize() const { return dz_; }
  std::int32_t Rows() const { return qnt_; }

  // Makes record n the first row (n < 1 keeps the first row where it is);
  // false, the frame unchanged, when the frame would end past kMaxFrameRow.
  bool Fill(std::int32_t n);
  // One of the steps TOP, BOT, ARD, ARU, PGD, PGU and NIL; false for any other.
  bool Move(FRACUC step, std::int64_t count);
  // How many of the cursor's rows decide a step: a count capped there moves
  // the frame as the whole count does (BOT needs them all, TOP, ARD, PGD and
  // NIL none).
  std::int64_t StepRows(FRACUC step) const;
  // The frame's last row: a count capped there gives the block the whole count gives.
  std::int64_t LastRow() const { return std::int64_t{ron_} + qal_ - 1; }
  // The frame holds the rows of a cursor of count rows that lie within it.
  void Hold(std::int64_t count);
  // The block's head and data rows, the rows it does not hold zeros, to put
  // in pieces: the block's first kFrameHead + (BlockSize() - kFrameHead) / 2
  // bytes; the kern rows that end the block are the data rows again.
  void Walk(const RowAt& row, const Put& put) const;

  // The frame's state and the cursor's position as an opaque block, and back.
  // Restore takes only a block that Save could have made for a cursor of rows
  // of dz bytes: its size, a first row within the rows, a frame that ends by
  // kMaxFrameRow, a row count within the frame and a position within the rows.
  std::string Save(std::int64_t position) const;
  bool operator==(const TSrvFrame&) const = default;
  bool Restore(const std::string& state, std::int32_t dz, std::size_t maxBytes, std::int64_t& position);

 private:
  void MoveTo(std::int64_t first);
  // What every member keeps, checked where it changes (in builds with assertions).
  void Check() const;
  std::int32_t qal_ = 0, dz_ = 0, ron_ = 1, qnt_ = 0, dfu_ = 0;
};
