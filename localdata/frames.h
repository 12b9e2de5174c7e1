// Record frames and sequential scans: a page of consecutive rows of a handle
// that a grid paints, and the record-by-record reading of a whole handle.
//
// On a server cursor the frame is the access service's (its frame routines,
// one round trip per fill or move); on a local block table (cldBLK) it is
// emulated here (JXFRM) with the same header, so a grid works the same way on
// both. A scan on a cursor reads frame by frame; when a grid has a frame open
// on the cursor, the scan borrows it and hands it back unchanged at the end.
// An emulated frame that meets a record it cannot read fails its start, fill,
// move or refresh with kScanMoveFailed in the handle's crex, holding the rows
// before that record. A server frame that cannot be made, filled or moved
// fails with the failure's code in the handle's crex: the server's, the
// client's own for a lost connection, kScanMoveFailed for a refusal that names
// none.
//
//   std::int32_t row = 0;
//   InitFramePos(dat, 20, ShortStr(), row, 0);  FillFrameNyr(dat, 1);
//   for (int i = 1; i <= HeadFrameUbn(dat)->qnt; ++i) paint(DataFrameUbn(dat, i));
//   MoveFrameUbn(dat, frcuPGU);  ...  DoneFrameNyr(dat);
//
//   if (BegScanUbn(dat, 100))
//     while (std::uint8_t* rec = NextScanUbn(dat)) use(rec);
//   EndScanUbn(dat);
//   if (dat.jes->eFrame != 0) ...                // the scan ended short: a move or a read failed
//
// eFrame is 0 when a scan reached the end of the data and kScanMoveFailed when
// it did not: a frame move or a record read failed, or BegScanUbn could not
// make the first frame (it then answers false). A caller never takes the
// records of such a scan for the whole data.
#pragma once

#include <bit>
#include <cstdint>

#include "dbclient/wire/protocol.h"
#include "foundation/shortstr.h"
#include "localdata/bdsk.h"

// The frame header as the service returns it at the start of its frame block.
struct FRUHA {
  std::int32_t qnt = 0;  // rows now in the frame
  std::int32_t dfu = 0;  // after a move: a scan goes on at row dfu + 2
  std::int32_t krz = 0;  // set by the service; 0 in an emulated frame
  std::int32_t ron = 0;  // record number of the first row
};
static_assert(sizeof(FRUHA) == 16);
// The header is read where the service keeps it, as the little-endian bytes of the wire.
static_assert(std::endian::native == std::endian::little);

// The emulated frame of a cldBLK handle: row n is a copy of record ron + n - 1.
struct JXFRM {
  FRUHA hdr;  // the frame header
  std::int32_t qal = 0;  // rows at most
  std::int32_t zel = 0;  // row size
  std::uint8_t* buf = nullptr;  // the rows
  std::int32_t buz = 0;  // size of the row buffer in bytes
};

// A failed frame move or record read ended the scan, or it could not begin; an
// emulated frame could not load a record of its rows; a server frame was
// refused without a code.
inline constexpr std::int32_t kScanMoveFailed = 526;

bool InitFrameNyr(BDSK& dat, std::int32_t rows, const ShortStr& search, bool pos, std::int32_t& row,
                  std::int64_t key);
bool InitFramePos(BDSK& dat, std::int32_t rows, const ShortStr& search, std::int32_t& row, std::int64_t key);
bool InitFrameNoPos(BDSK& dat, std::int32_t rows, const ShortStr& search, std::int32_t& row, std::int64_t key);
bool DoneFrameNyr(BDSK& dat);
bool FillFrameNyr(BDSK& dat, std::int32_t n);
bool MoveFrameUbn(BDSK& dat, FRACUC step);
bool InorFrameNyr(BDSK& dat, std::int32_t n);
FRUHA* HeadFrameUbn(BDSK& dat);
void* DataFrameUbn(BDSK& dat, std::int32_t n);
void* KernFrameUbn(BDSK& dat, std::int32_t n);
// Reloads an emulated frame from its first row; true when there is none.
bool RefreshFrameNoNyr(BDSK& dat);
void StoreFrameNoNyr(BDSK& dat, std::int32_t n);
// The cursor's whole frame as one block (data: the data block behind it when
// its length differs), and such a block handed back.
bool FramFrameUbn(BDSK& dat, void*& block, std::int32_t& size, std::int32_t& dsize, void*& data);
bool FrRsFrameUbn(BDSK& dat, void* block, std::int32_t size);
// PosKeyUbn on a cldBLK handle: the emulated frame placed on record key; the row.
std::int32_t PosKeyFrameNoNyr(BDSK& dat, std::int64_t key);
// Releases the emulated frame of a handle, if any (on close).
void FreeFrameNoNyr(BDSK& dat);

bool BegScanUbn(BDSK& dat, std::int32_t n);
std::uint8_t* NextScanUbn(BDSK& dat);
void EndScanUbn(BDSK& dat);
