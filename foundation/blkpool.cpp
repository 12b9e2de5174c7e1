// Entry pools over a shared chunk chain, and the small helpers of the unit.
#include "foundation/blkpool.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "foundation/numtext.h"
#include "foundation/qbject.h"

BLKPOOL EntryPools[kPoolCount];

namespace {

// Indexed by TPoolNo, so the order must follow the enum: plEBES is entry 6, size 90, and its
// blocks occupy 96 bytes.
constexpr std::int32_t kPoolSizes[kPoolCount] = {25, 12, 12, 16, 20, 57, 90, 12, 12, 28, 29, 16, 24, 26, 21};
// Room for the link to the previous chunk, rounded up so that the first block is 8-byte aligned.
constexpr std::int32_t kChunkStart = PoolBlockBytes(sizeof(void*));

MEMSTAT MemPools;
std::mutex PoolLock;
unsigned char* Chunks = nullptr;      // newest chunk; each starts with the previous one
// Starts as if a chunk were full, so the first request allocates one instead of carving from null.
std::int32_t Carve = kPoolChunk;      // carving position in the newest chunk
std::int32_t ChunkCount = 0;

unsigned char*& PrevChunk(unsigned char* chunk) { return *reinterpret_cast<unsigned char**>(chunk); }
// The free link lives in the block's own first bytes; the smallest size, 12, occupies 16, so a
// pointer fits.
void*& NextFree(void* block) { return *static_cast<void**>(block); }

}  // namespace

std::int32_t PoolBlockBytes(TPoolNo pool) { return PoolBlockBytes(kPoolSizes[pool]); }

void InitEntryPools() {
  std::lock_guard l(PoolLock);
  for (int i = 0; i < kPoolCount; ++i) {
    EntryPools[i] = BLKPOOL{};
    EntryPools[i].Size = kPoolSizes[i];
  }
}

void DoneEntryPools() {
  std::lock_guard l(PoolLock);
  while (Chunks) {
    // The link lies inside the chunk, so it has to be read before the chunk is freed.
    unsigned char* prev = PrevChunk(Chunks);
    CountedFree(MemPools, Chunks, kPoolChunk);
    Chunks = prev;
  }
  Carve = kPoolChunk;
  ChunkCount = 0;
  // The heads point into freed chunks and must go; the counts stay until InitEntryPools.
  for (auto& p : EntryPools) p.Head = nullptr;
}

void* GetPoolBlk(BLKPOOL& pool) {
  const std::int32_t bytes = PoolBlockBytes(pool.Size);
  // A fresh chunk has 8184 usable bytes with 8-byte pointers; a larger block would run past its
  // end.
  if (bytes > kPoolChunk - kChunkStart) throw std::length_error("GetPoolBlk: block larger than a chunk");
  void* block;
  {
    std::lock_guard l(PoolLock);
    if (pool.Head) {
      block = pool.Head;
      pool.Head = NextFree(block);
    } else {
      // The unused tail of the old chunk is given up. With 96-byte blocks, 85 end at 8168 and the
      // 86th opens a new chunk.
      if (Carve + bytes > kPoolChunk) {
        auto* chunk = static_cast<unsigned char*>(CountedAlloc(MemPools, kPoolChunk));
        PrevChunk(chunk) = Chunks;
        Chunks = chunk;
        Carve = kChunkStart;
        ++ChunkCount;
      }
      block = Chunks + Carve;
      Carve += bytes;
    }
    ++pool.In;
    if (++pool.InUse > pool.Max) pool.Max = pool.InUse;
  }
  // Runs outside the lock because the block already belongs to the caller; it also wipes the old
  // free link.
  std::memset(block, 0, static_cast<std::size_t>(bytes));
  return block;
}

void FreePoolBlk(BLKPOOL& pool, void* block) {
  std::lock_guard l(PoolLock);
  // Overwrites the start of the record. The block must come from this same pool, which will hand
  // it out again at its own size.
  NextFree(block) = pool.Head;
  pool.Head = block;
  ++pool.Out;
  --pool.InUse;
}

std::string PoolStatText(const BLKPOOL& pool) {
  std::int32_t in, out, max;
  {
    std::lock_guard l(PoolLock);
    in = pool.In;
    out = pool.Out;
    max = pool.Max;
  }
  return "size=" + StrInt64W(4, pool.Size) + ",  in=" + StrInt64W(9, in) + ",  out=" + StrInt64W(9, out) +
         ",  delta=" + StrInt64W(5, static_cast<std::int64_t>(in) - out) + ",  max=" + StrInt64W(6, max);
}

std::int32_t PoolChunkCount() {
  std::lock_guard l(PoolLock);
  return ChunkCount;
}

std::string LogDateCode(int year, int month, int day) {
  // The bases join the letter and digit runs: 2026 gives 65+26-1=90 'Z', 2027 gives 22+27-1=48
  // '0', 2037 gives 65 'A', and 2063 gives 304, which the mask cuts to 48 '0'.
  const int base = year <= 2026 ? 65 : year <= 2036 ? 22 : year <= 2062 ? 29 : 242;
  std::string s(4, '-');
  s[0] = static_cast<char>(static_cast<unsigned char>((base + year % 2000 - 1) & 0xFF));
  s[1] = static_cast<char>('A' + month - 1);
  // Days 1-10 give 'A', 11-21 'B' and 22-31 'C'.
  s[2] = static_cast<char>('A' + day / 11);
  return s;
}

std::string LogDateCode() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return LogDateCode(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

ShortStr ChannelName(std::string_view name) {
  ShortStr s(name);
  s += "_Channel";
  return s;
}

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

std::int32_t ZeroStructProc(BZSTRUPAR& par, std::int32_t& fieldCount) {
  par = BZSTRUPAR{};
  par.nStruct = "ZERO_STRUCT";
  fieldCount = 0;
  return 0;
}
