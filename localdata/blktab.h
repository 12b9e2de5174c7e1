// Block tables: the fixed-size records of a local table, addressed by a 1-based
// record number, kept in one block buffer and, when they do not all fit, in a
// table file (a memory-only table spills at its first change of block to a work
// file of the program's own that has no name in any folder, given back at its
// close or with the process; a file-backed table keeps its file open until close).
//
//   BDSK dat;
//   CreateBlkSys(name, rz, dat, cldBLK, true, false, 1u << opelCreateTmp, 0);
//   AddBlk(dat, rec);  InpRecBlk(5, dat, rec);  std::uint8_t* p = AtBlk(7, dat);
//   CloseBlkSys(dat, true);
//
// Scrambled tables (opelChiper) pass every block through CodeGronsfeld with the
// process's random key, so their files read back only in the writing process.
// The memory-swap and one-record modes are swaplist.h's, record views ubn.h's;
// what the server record path does is reached through BlkSeams, and an empty
// seam does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "localdata/bdsk.h"

// fnag bits (1-based bit numbers as masks).
inline constexpr std::uint8_t fnagOpen = 1u << 0, fnagPerExchange = 1u << 1, fnagSetUp = 1u << 2,
                              fnagMemOnly = 1u << 3, fnagBit6 = 1u << 5, fnagExists = 1u << 7;
inline constexpr int kExitBlockWrite = 20058;

// Buffer size, records per block and block size for a record size and block KB.
struct BlkSizing {
  std::int32_t zbuf = 0, rblk = 0, zblk = 0;  // buffer size, records per block, block size in bytes
};
BlkSizing SizeBlocks(std::uint16_t rz, SOPEL options, std::uint8_t blockKB);

bool CreateBlkSys(std::string name, std::uint16_t rz, BDSK& dat, BZCLSDBF tpd, bool tmpName, bool keepState,
                  SOPEL options, std::uint8_t blockKB);
bool SeekBlk(std::int32_t n, BDSK& dat);
bool InpRecBlk(std::int32_t n, BDSK& dat, void* buf);
bool OutRecBlk(std::int32_t n, BDSK& dat, const void* buf);
std::uint8_t* AtBlk(std::int32_t n, BDSK& dat);
// AtBlk of the record n steps from the current one (ntek); null, as for any
// record outside the table, when that lies beyond the range of record numbers.
std::uint8_t* AtBlkBy(std::int32_t n, BDSK& dat);
bool AddBlk(BDSK& dat, const void* buf);
bool SetBufBlk(BDSK& dat, std::int32_t tb);
bool GetBufBlk(BDSK& dat, std::int32_t tb);
bool WrHead(BDSK& dat);
bool SeekEnd(BDSK& dat);
bool FlushBlk(BDSK& dat);
void CloseBlkSys(BDSK& dat, bool freeAll);
// Opens the table file for a block exchange. A file-backed table opened for
// each exchange (fnag bits 2 set, 4 clear) also compares the record count its
// file holds with rq and sets yNewRq when they differ. The whole-file lock that
// positioning takes is asked again while another holder keeps it, pausing on
// the retry clock, for up to kAnBlkLockWaitMs; then err is 33.
inline constexpr std::int64_t kAnBlkLockWaitMs = 20000;
bool AnBlk(BDSK& dat, std::uint32_t& err);
// The record count of an open file without header (cldJEN): its size in
// records; false when the size is no multiple of rz.
bool EmuHJET(BDSK& dat, std::int32_t& count);
bool LockBDSK(BDSK& dat);
bool UnLockBDSK(BDSK& dat);
void SetBufOneRec(BDSK& dat);
// Mode 0 moves zblk - 1 bytes, mode 1 zblk bytes; other modes fail.
bool ReadBlkBDSK(BDSK& dat, std::uint8_t* buf, int mode);
bool WriteBlkBDSK(BDSK& dat, const std::uint8_t* buf, int mode);
// Position tags of the block kind: the record number in 4 bytes.
std::uint16_t NewPosTagBlk(std::int32_t n, BDSK& dat, void*& tag);
std::int32_t PosOfTagBlk(BDSK& dat, const void* tag);
bool SeekRecBDSK(BDSK& dat, std::int32_t n);
// After a move: a record view is loaded from the record (cleared first past rq).
void RefreshViewBlk(BDSK& dat);
// Open block tables of the process.
std::int32_t OpenBlkCount();

// What the block system asks of the server record path.
struct BlkSeams {
  bool (*SeekRecNyr)(std::int32_t n, BDSK& dat) = nullptr;  // server cursor positioning
  bool (*AddNyr)(BDSK& dat, const void* buf) = nullptr;     // server append
  void* (*AtRecNyr)(BDSK& dat) = nullptr;                   // the server record buffer
};
void SetBlkSeams(const BlkSeams& seams);
// The server record buffer through the seam; null without one.
void* AtRecNyr(BDSK& dat);
