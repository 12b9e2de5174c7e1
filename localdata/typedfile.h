// File variables: the record layer's typed files with a fixed record size, as
// the swap file and the older table routines use them.
//
//   TFileVar f; f.name = path; uint32_t err;
//   ResetK(f, err);  uint32_t done; BlockReadK(f, buf, 4, done);  CloseK(f);
//
// Routines never raise; they give back an I/O result instead: 0 success, the
// system's error number of a failed open (2, 3, 5, 32, ...), 103 for a file
// that is not open, and the system's number of a failed read or write. Opens,
// closes, seeks and erasures share one process-wide gate, so only one of them
// runs at a time.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/files.h"

inline constexpr std::uint32_t kIoNotOpen = 103;

// A file variable: a file by name, opened, read and written record by record with an I/O result.
struct TFileVar {
  std::string name;              // code page 1251, as the system keeps it
  FHANDLE h = kBadHandle;  // the open file; kBadHandle while closed
  std::uint32_t recsize = 1;  // record size of the reads and writes, in bytes
  std::uint32_t ioerr = 0;       // result of the last call
};

// Open an existing file for reading and writing.
void ResetRecK(TFileVar& f, std::uint32_t& err, std::uint32_t recsize);
void ResetK(TFileVar& f, std::uint32_t& err);
bool ResetOKK(TFileVar& f);
// Create or truncate.
void RewriteK(TFileVar& f, std::uint32_t& err);
void CloseK(TFileVar& f);
// Moves to record n (0-based).
void SeekK(TFileVar& f, std::int64_t n);
bool EraseK(TFileVar& f);
// n records; done gets the whole records moved.
void BlockReadK(TFileVar& f, void* buf, std::uint32_t n, std::uint32_t& done);
void BlockWriteK(TFileVar& f, const void* buf, std::uint32_t n, std::uint32_t& done);
// The record position and whether it stands at the end of the file.
std::int64_t FilePosK(TFileVar& f);
bool EofK(TFileVar& f);
