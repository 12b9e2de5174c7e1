// A stack of rows of texts that may be larger than memory: the spreadsheet
// export reads its records first to last and hands them to the workbook last
// to first, in the row order the workbook streams. Rows are kept in a buffer;
// a full buffer goes to a work file of the program's own with no name
// (OpenPrivateTmpFile: it goes with the process however that ends), and comes
// back a buffer at a time as the rows are taken, the file cut behind it, so
// that while the workbook grows from the rows the stack gives their space
// back. A stack whose rows fit the buffer never touches the disk.
//
//   TextRowStack stack;
//   if (!stack.Push(cells, err)) ...          // err: the system's code (112: the disk is full)
//   while (stack.Pop(cells, err)) ...          // the last pushed first
//   if (err) ...                               // Pop is false at the bottom, or with err
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files.h"

// A stack of rows of cell texts, in memory up to its buffer and then on disk.
class TextRowStack {
 public:
  explicit TextRowStack(std::size_t bufferBytes = std::size_t{1} << 20);
  ~TextRowStack();
  TextRowStack(const TextRowStack&) = delete;
  TextRowStack& operator=(const TextRowStack&) = delete;

  bool Push(const std::vector<std::string>& cells, std::uint32_t& err);
  // The cells of the last row pushed and not yet taken; false with err 0 when none is left.
  bool Pop(std::vector<std::string>& cells, std::uint32_t& err);

 private:
  bool Spill(std::uint32_t& err);
  bool Unspill(std::uint32_t& err);

  std::size_t bufferBytes_;            // the buffer goes to the file once it holds this much
  std::string buf_;                    // rows: a count, each cell's length and bytes, the row's length
  FHANDLE file_ = kBadHandle;          // the unnamed file, once a buffer went there
  std::vector<std::uint64_t> chunks_;  // the sizes of the buffers in the file, first to last
  std::uint64_t fileEnd_ = 0;          // where the next buffer goes
  std::uint64_t kept_ = 0;             // the file's length: beyond fileEnd_ where a cut failed
};
