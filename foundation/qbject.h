// Root class and allocation counters.
//
// Every framework class derives from TQbject, whose constructor and destructor
// count live instances. Every unit takes its raw blocks through a pair of
// counted allocators that feed a MEMSTAT record of its own:
//
//   static MEMSTAT gMyUnit;
//   void* p = CountedAlloc(gMyUnit, n);  ...  CountedFree(gMyUnit, p, n);
//
// The counters are for diagnosis only; nothing in the system reads them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes taken, bytes given back, blocks taken, blocks given back.
struct MEMSTAT {
  std::atomic<std::uint64_t> BytesGot{0}, BytesFreed{0}, BlocksGot{0}, BlocksFreed{0};
};

// Process-wide file-I/O statistics: time, requested bytes and calls of reads and writes.
struct IOSTAT {
  std::atomic<std::uint64_t> ReadNs{0}, WriteNs{0}, ReadBytes{0}, WriteBytes{0}, Reads{0}, Writes{0};
};

void CntGet(MEMSTAT& rec, std::uint64_t n);
void CntFree(MEMSTAT& rec, std::uint64_t n);

// Allocates n bytes from the process heap and counts them on rec.
void* CountedAlloc(MEMSTAT& rec, std::size_t n);
// Frees a block taken with CountedAlloc; n is the size it was taken with.
void CountedFree(MEMSTAT& rec, void* p, std::size_t n);

// The foundation's own records.
extern MEMSTAT MemGeneral;     // KGetMem, KFreeMem
extern MEMSTAT MemPstr;        // GetMemPstr, FreeMemPstr
extern MEMSTAT MemCS;          // KGetCS, KFreeCS
extern MEMSTAT MemEles;        // KGetEles, KFreeEles
extern MEMSTAT MemHeapBlocks;  // private-heap blocks
extern MEMSTAT MemQbject, MemXList, MemPList, MemArrayList, MemAIndex, MemKArray, MemKArrayGrow,
    MemObjeList, MemSharedMem, MemPause, MemThrItr;

extern IOSTAT IoStat;

template <class T> void KGetMem(T*& p, std::size_t n) { p = static_cast<T*>(CountedAlloc(MemGeneral, n)); }
template <class T> void KFreeMem(T*& p, std::size_t n) { CountedFree(MemGeneral, p, n); }
template <class T> void GetMemPstr(T*& p, std::size_t n) { p = static_cast<T*>(CountedAlloc(MemPstr, n)); }
template <class T> void FreeMemPstr(T*& p, std::size_t n) { CountedFree(MemPstr, p, n); p = nullptr; }
template <class T> void KGetCS(T*& p, std::size_t n) { p = static_cast<T*>(CountedAlloc(MemCS, n)); }
template <class T> void KFreeCS(T*& p, std::size_t n) { CountedFree(MemCS, p, n); }
template <class T> void KGetEles(T*& p, std::size_t n) { p = static_cast<T*>(CountedAlloc(MemEles, n)); }
template <class T> void KFreeEles(T*& p, std::size_t n) { CountedFree(MemEles, p, n); }

void StatIORead(std::uint64_t ns, std::uint64_t n);
void StatIOWrite(std::uint64_t ns, std::uint64_t n);

void MoveMem(const void* source, void* target, std::size_t n);
void FillMem(void* target, std::size_t n, std::uint8_t value);
std::string DupStr(const std::string& s);
char HexDig(unsigned d);

// Counts instances of a kind for its whole life; a counted class holds one as its
// first member (or base) so that it is counted after TQbject and uncounted before.
class InstanceCount {
 public:
  explicit InstanceCount(MEMSTAT& rec) : rec_(rec) { CntGet(rec_, 1); }
  InstanceCount(const InstanceCount& o) : rec_(o.rec_) { CntGet(rec_, 1); }
  InstanceCount& operator=(const InstanceCount&) { return *this; }
  ~InstanceCount() { CntFree(rec_, 1); }

 private:
  MEMSTAT& rec_;
};

// Root of every framework class.
class TQbject {
 public:
  TQbject() : count_(MemQbject) {}
  virtual ~TQbject() = default;

 private:
  InstanceCount count_;
};
