// Opening a dBASE file as a data handle: the file header and field descriptors
// are read and checked against the file's size (nothing is read past the end;
// a header, descriptor list or record count that does not fit is refused), the
// records are loaded into a block table and a dBASE view maps every program
// field to the dBASE field of the same name (fields without one are unmapped).
//
//   BDSK dat;  std::int32_t err = 0;
//   if (!OpenDbfUbn("t.dbf", fis, dat, err)) report(err);
//   InpRecBlk(1, dat, rec);                      // rec in the program layout
//   CloseDbfUbn(dat, true);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "localdata/bdsk.h"
#include "localdata/expdbf.h"

// "Could not open the source file" and "wrong size in the dBASE header".
inline constexpr std::int32_t kDbfNoFile = 400004, kDbfBadHeader = 400210;

struct DbfHead {
  sDBFHDR hdr;
  std::vector<sDBFFLD> flds;  // ofs counts from the deletion mark
};

// p: the bytes of a whole dBASE file of size bytes.
bool ReadDbfHead(const std::uint8_t* p, std::size_t size, DbfHead& h, std::int32_t& err);
bool OpenDbfUbn(const std::string& path, const FISA* fis, BDSK& dat, std::int32_t& err);
