// Opening a dBASE file as a data handle: the file header and field descriptors
// are read and checked against the file's size (nothing is read past the end;
// a header, descriptor list or record count that does not fit is refused), the
// records are loaded into a block table and a dBASE view maps every program
// field to the dBASE field of the same name (fields without one are unmapped).
// The file itself is written only by SaveDbfUbn, which replaces it as a whole
// (a new file beside it, renamed over it when complete). An NTX index attached
// to the handle orders its record steps (MoveByUbn) from before its first key.
//
//   BDSK dat;  std::int32_t err = 0;
//   if (!OpenDbfUbn("t.dbf", fis, dat, err)) report(err);
//   AttachNtxDbf(dat, "t.ntx", 8, err);          // optional
//   void* rec = MoveByUbn(dat, 1);               // the first record in key order
//   OutRecBlk(2, dat, changed);  SaveDbfUbn(dat, err, detail);
//   CloseDbfUbn(dat, true);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "localdata/bdsk.h"
#include "localdata/expdbf.h"

// "Could not open the source file", "wrong size in the dBASE header" and
// "could not save the file" (a handle without a dBASE file of its own).
inline constexpr std::int32_t kDbfNoFile = 400004, kDbfBadHeader = 400210, kDbfNotSaved = 400020;
// "A value does not fit its field of the dBASE file".
inline constexpr std::int32_t kDbfValueNoFit = 400215;

// The header and field descriptors of a dBASE file as read.
struct DbfHead {
  sDBFHDR hdr;  // the file header
  std::vector<sDBFFLD> flds;  // ofs counts from the deletion mark
};

// p: the bytes of a whole dBASE file of size bytes.
bool ReadDbfHead(const std::uint8_t* p, std::size_t size, DbfHead& h, std::int32_t& err);
bool OpenDbfUbn(const std::string& path, const FISA* fis, BDSK& dat, std::int32_t& err);
// Writes the records (the current one first brought up to date) back to the file
// the handle was opened from, with the record count and today's date in the
// header. Only the fields the program changed differ from what was read. A
// changed value its field cannot take whole fails the save with
// kDbfValueNoFit and detail naming the field, the record and the value
// (the first such, by record); the other failures are the dBASE writer's
// 400203 (header), 400207 (records), 400206 (end mark), or the system's code:
// 5 for a file the user may not write, kErrFileChanged (400022,
// replacefile.h) when the file is no longer the one read or last saved
// (another program added or changed records, or put another file there), for
// a save would drop what it wrote. On failure the old file is left as it was.
bool SaveDbfUbn(BDSK& dat, std::int32_t& err, std::string& detail);
// Attaches the NTX index at path with qslot page slots, read only. The header
// page at 0 holds the root page's offset at byte 4; the root is read and checked
// at once. An index that cannot be opened or used gives kDbfNoFile.
bool AttachNtxDbf(BDSK& dat, const std::string& path, std::uint16_t qslot, std::int32_t& err);
