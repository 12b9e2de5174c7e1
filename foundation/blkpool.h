// Entry pools: fixed-size blocks for the small records that the database
// client's lists make and drop at a high rate.
//
//   InitEntryPools();                       // when the database service starts
//   auto* e = static_cast<EUSR*>(GetPoolBlk(EntryPools[plEUSR]));   // zero-filled
//   FreePoolBlk(EntryPools[plEUSR], e);
//   DoneEntryPools();                       // every block is gone at once
//
// All pools carve their blocks out of one chain of 8192-byte chunks that is
// released only as a whole; returned blocks go on their pool's free chain and
// are reused first. One lock guards all pools. A record kept in a pool must fit
// its block: static_assert(sizeof(EUSR) <= PoolBlockBytes(plEUSR)).
//
// The unit also holds small helpers of the database client: the date code of
// log-file names, the server's channel name, the leap-year test and the default
// structure procedure.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fisa.h"
#include "foundation/shortstr.h"

// A pool of blocks of one size: the free chain and the counts taken and given back.
struct BLKPOOL {
  void* Head = nullptr;     // last returned block
  std::int32_t Size = 0;    // block size
  std::int32_t In = 0;      // blocks taken
  std::int32_t Out = 0;     // blocks returned
  std::int32_t InUse = 0;
  std::int32_t Max = 0;     // the highest number in use so far
};

// The pools of the database client, by the record each one holds.
enum TPoolNo {
  plENREN, plTECUR, plTXCUR, plXEUSR, plETOR, plEUSR, plEBES, plTETRA,
  plXECOT, plEBUS, plERSV, plEOTAD, plTOLOG, plEFIPRA, plMECHKDB, kPoolCount
};

extern BLKPOOL EntryPools[kPoolCount];

inline constexpr std::int32_t kPoolChunk = 8192;

// The bytes a block of the pool occupies: its size rounded up for alignment.
constexpr std::int32_t PoolBlockBytes(std::int32_t size) { return (size + 7) & ~7; }
std::int32_t PoolBlockBytes(TPoolNo pool);

void InitEntryPools();
void DoneEntryPools();
void* GetPoolBlk(BLKPOOL& pool);
void FreePoolBlk(BLKPOOL& pool, void* block);
std::string PoolStatText(const BLKPOOL& pool);
std::int32_t PoolChunkCount();

// "ZLB-": year, month and ten-day letters of a date, then "-".
std::string LogDateCode(int year, int month, int day);
// The code of today's local date.
std::string LogDateCode();
ShortStr ChannelName(std::string_view name);
bool IsLeapYear(int year);
// The structure procedure of a store that has no structure yet: no fields.
std::int32_t ZeroStructProc(BZSTRUPAR& par, std::int32_t& fieldCount);
