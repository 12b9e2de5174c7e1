// Paged descriptor lists: tables of fixed-size items addressed by 1-based
// handles, kept in pages taken on first use, with a chain of freed items.
//
//   THDskList l(16, 4096);
//   int32_t h = l.AddItemE();            // -1 when full
//   auto* item = static_cast<char*>(l.GItemQuick(h));
//   l.DelItem(h);
//
// The first 4 bytes of every item are the list's: 0 while the item lives, the
// next free handle (or -1) while it is free. Users keep them 0.
// TDskList locks nothing and takes pages from its subclass; THDskList takes
// counted blocks and locks every operation. Its limits follow the page size as
// if references were 4 bytes wide, so that the same sizes give the same limits
// on every platform.
#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/qbject.h"

// Pages and index of the descriptor lists are counted here.
extern MEMSTAT MemDskList;

// A table of fixed-size items addressed by 1-based handles, stored in pages allocated on first use.
class TDskList : public TQbject {
 public:
  // Throws std::runtime_error (1251 text) for items of fewer than 4 bytes or
  // pages that hold fewer than two items.
  TDskList(std::int32_t ze, std::int32_t zp);
  ~TDskList() override;
  TDskList(const TDskList&) = delete;
  TDskList& operator=(const TDskList&) = delete;

  std::int32_t AddItemE();
  void DelItem(std::int32_t n);
  // The item's address, taking its page on first use; throws std::runtime_error
  // for a handle whose page lies outside the index.
  void* GItem(std::int32_t n);
  // The address of a live item, or nil (and a log line) for any other handle.
  void* GItemQuick(std::int32_t n);
  virtual void Clear();

  std::int32_t PageSize() const { return Fpgz; }
  std::int32_t Count() const { return Fqnt; }
  std::int32_t CountLoop() const { return Fqal; }
  std::int32_t Limit() const { return Fmad; }

 protected:
  virtual void Lock() {}
  virtual void UnLock() {}
  virtual void* AllocPage(std::int32_t size) = 0;
  virtual void FreePage(void* p, std::int32_t size) = 0;
  virtual void LogLine(const std::string&) {}
  // Frees every page; a subclass calls it from its destructor, while its
  // FreePage still exists.
  void FreePages();

 private:
  struct Guard;
  unsigned char* Item(std::int32_t n);
  void* GetItem(std::int32_t n);
  static std::int32_t Head(const unsigned char* item);

  std::int32_t Fpgz, Fzel, Fplq, Fauq, Fmad;
  std::int32_t Fhdl = -1, Fqal = 0, Fqix = -1, Fqnt = 0;
  std::vector<unsigned char*> Fidx;
};

// A handle table that takes its pages from its own heap.
class THDskList : public TDskList {
 public:
  THDskList(std::int32_t ze, std::int32_t zp) : TDskList(ze, zp) {}
  ~THDskList() override { FreePages(); }

 protected:
  void Lock() override { Fscy.lock(); }
  void UnLock() override { Fscy.unlock(); }
  void* AllocPage(std::int32_t size) override;
  void FreePage(void* p, std::int32_t size) override;

 private:
  std::recursive_mutex Fscy;
};

// A named memory block of a database.
struct ENREN {
  ENREN *prv = nullptr, *nxt = nullptr;
  std::string nam;
  void* mem = nullptr;  // counted block of siz bytes, or nil
  std::int32_t siz = 0;
  void* hrp = nullptr;
  bool ipc = false;
};

// The named memory blocks each open database owns; it owns the entries and their blocks.
class TNreList : public TQbject {
 public:
  TNreList() = default;
  ~TNreList() override { Clear(); }
  TNreList(const TNreList&) = delete;
  TNreList& operator=(const TNreList&) = delete;
  void Clear();
  std::int32_t Count() const { return FCount; }

 private:
  std::recursive_mutex FSycRen;
  ENREN *FFirRen = nullptr, *FLstRen = nullptr;
  std::int32_t FCount = 0;
};
