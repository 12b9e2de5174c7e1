// Paged descriptor lists and the list of named memory blocks.
#include "dbclient/dsklist.h"

#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/lebytes.h"

// Items sit in fixed-size pages reached through an index that never moves them, so an item's
// address holds while the table grows. Adding first reuses the head of the chain of freed handles
// and raises the top handle only when that chain is empty; deleting feeds the chain or lowers the
// top. The public operations take the virtual lock through a guard and then work through helpers
// that lock nothing. Pages and the blocks of the named list are counted together here.
MEMSTAT MemDskList;

// Holds the list's lock for one operation.
struct TDskList::Guard {
  explicit Guard(TDskList& l) : l_(l) { l_.Lock(); }
  ~Guard() { l_.UnLock(); }
  TDskList& l_;
};

TDskList::TDskList(std::int32_t ze, std::int32_t zp) : Fpgz(zp), Fzel(ze) {
  if (ze <= 3)
    throw std::runtime_error("TDskList.Create: дескриптор размером менее Z(NN) не поддерживается"_w);
  if (zp / ze <= 1) throw std::runtime_error("TDskList.Create: размера страницы недостаточно"_w);
  Fplq = zp / ze;
  // The index gets one entry per 4 bytes of page size: items of 16 bytes in pages of 4096 give 256
  // items a page, 1024 pages and a limit of 262144.
  Fauq = zp / 4;
  Fmad = Fplq * Fauq;
  Fidx.assign(static_cast<std::size_t>(Fauq), nullptr);
  CntGet(MemDskList, static_cast<std::uint64_t>(Fpgz));
}

TDskList::~TDskList() { CntFree(MemDskList, static_cast<std::uint64_t>(Fpgz)); }

void TDskList::FreePages() {
  for (unsigned char*& p : Fidx) {
    if (p) FreePage(p, Fpgz);
    p = nullptr;
  }
  Fqix = -1;
}

std::int32_t TDskList::Head(const unsigned char* item) { return GetI32(item); }

// Checks neither range nor page, so the caller must know that the page is already taken. With 256
// items a page, handle 257 is the first item of page 1.
unsigned char* TDskList::Item(std::int32_t n) {
  return Fidx[static_cast<std::size_t>((n - 1) / Fplq)] + static_cast<std::size_t>((n - 1) % Fplq) * Fzel;
}

void* TDskList::GetItem(std::int32_t n) {
  // Handles below 1 would fall before the first page.
  if (n < 1) {
    LogLine("TDskList.GetPage: отрицательный номер страницы, будет EXCEPTION"_w);
    throw std::runtime_error("TDskList.GetPage: отрицательный номер страницы"_w);
  }
  const std::int32_t page = (n - 1) / Fplq;
  if (page >= Fauq) {
    const std::string what = "TDskList.GetPage: превышен предел числа дескрипторов. n="_w +
                             std::to_string(page) + ", Fauq=" + std::to_string(Fauq);
    LogLine(what + ", всех "_w + std::to_string(Fqal) + ", рабочих "_w + std::to_string(Fqnt) +
            ", будет EXCEPTION"_w);
    throw std::runtime_error(what);
  }
  unsigned char*& p = Fidx[static_cast<std::size_t>(page)];
  if (!p) {
    p = static_cast<unsigned char*>(AllocPage(Fpgz));
    // A fresh page must be zero, since a head of 0 marks an item as live.
    std::memset(p, 0, static_cast<std::size_t>(Fpgz));
    if (page > Fqix) Fqix = page;
  }
  return Item(n);
}

void* TDskList::GItem(std::int32_t n) {
  Guard g(*this);
  return GetItem(n);
}

std::int32_t TDskList::AddItemE() {
  Guard g(*this);
  std::int32_t n;
  if (Fhdl != -1) {
    n = Fhdl;
    // The link must be read before the item is zeroed below, or the rest of the chain is lost.
    Fhdl = Head(Item(n));
  } else {
    if (Fqal == Fmad) return -1;
    n = ++Fqal;
  }
  std::memset(GetItem(n), 0, static_cast<std::size_t>(Fzel));
  ++Fqnt;
  return n;
}

void TDskList::DelItem(std::int32_t n) {
  Guard g(*this);
  if (n < 1 || n > Fqal || (n - 1) / Fplq >= Fauq) {
    LogLine("Error * TDskList.DelItem. 1 Сбойная рукоятка "_w + std::to_string(n));
    return;
  }
  unsigned char* item = Item(n);
  // A head other than 0 means the item is already in the chain; linking it twice would hand one
  // handle to two users.
  if (Head(item) != 0) {
    LogLine("Error * TDskList.DelItem. 2 Сбойная рукоятка "_w + std::to_string(n));
    return;
  }
  std::memset(item, 0, static_cast<std::size_t>(Fzel));
  // The top handle just lowers the top and stays out of the chain; the next growth gives it again.
  if (n == Fqal) {
    --Fqal;
  } else {
    PutI32(item, Fhdl);
    Fhdl = n;
  }
  --Fqnt;
}

void* TDskList::GItemQuick(std::int32_t n) {
  Guard g(*this);
  try {
    const std::string counts = ", всего "_w + std::to_string(Fqal) + ", реальных "_w + std::to_string(Fqnt);
    if (n < 1 || n > Fqal) {
      // The log shows the handle counted from 0, so handle 3 appears as n=2.
      LogLine("Error * TDskList.GItemQuick. n=" + std::to_string(n - 1) + counts);
      return nullptr;
    }
    unsigned char* item = Item(n);
    if (Head(item) != 0) {
      LogLine("Error * TDskList.GItemQuick. n=" + std::to_string(n - 1) + " удален"_w + counts);
      return nullptr;
    }
    return item;
  } catch (...) {
    LogLine("EXCEPTION in TDskList.GItemQuick. n=" + std::to_string(n));
    LogLine("EXCEPTION in TDskList.GItemQuick. Count=" + std::to_string(Fqnt));
    LogLine("EXCEPTION in TDskList.GItemQuick. CountLoop=" + std::to_string(Fqal));
    throw;
  }
}

void TDskList::Clear() {
  Guard g(*this);
  Fqnt = Fqal = 0;
  Fhdl = -1;
  for (unsigned char* p : Fidx)
    if (p) std::memset(p, 0, static_cast<std::size_t>(Fpgz));
}

void* THDskList::AllocPage(std::int32_t size) {
  return CountedAlloc(MemDskList, static_cast<std::size_t>(size));
}

void THDskList::FreePage(void* p, std::int32_t size) {
  CountedFree(MemDskList, p, static_cast<std::size_t>(size));
}

void TNreList::Clear() {
  std::lock_guard<std::recursive_mutex> g(FSycRen);
  while (ENREN* e = FFirRen) {
    // The entry is unlinked before it is deleted, as its nxt is gone afterwards.
    FFirRen = e->nxt;
    if (e->mem) CountedFree(MemDskList, e->mem, static_cast<std::size_t>(e->siz));
    delete e;
  }
  FLstRen = nullptr;
  FCount = 0;
}
