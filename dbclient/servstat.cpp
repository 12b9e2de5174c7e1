// The service's statistics record, monitor list and client-life thread; see servstat.h.
#include "dbclient/servstat.h"

#include <cstring>

#include "dbclient/servtbl.h"
#include "foundation/threads.h"

// Counts live statistics records in MemServTbl, deletes monitor objects through the pointers
// stored in list elements, and runs the thread that keeps posting the client-life message until it
// is stopped.
TServStat::TServStat(TServTbl* serv) : Fserv(serv) { CntGet(MemServTbl, 1); }

TServStat::~TServStat() { CntFree(MemServTbl, 1); }

// By the time the base destructor runs it can no longer reach this override, so the monitors are
// deleted here.
TMonsList::~TMonsList() { Clear(); }

void TMonsList::Add(TQbject* monitor) {
  std::memcpy(AddMem(sizeof monitor), &monitor, sizeof monitor);
}

void TMonsList::Clear() {
  for (void* p = First(); p; p = Next()) {
    TQbject* o = nullptr;
    std::memcpy(&o, p, sizeof o);
    delete o;
  }
  TXList::Clear();
}

TThrCliLife::TThrCliLife(TServTbl* serv, std::uint32_t delay) : TThrItr(delay), FServ(serv) {
  FHtrs = StartThr(Loop, this, Fthrs);
}

void TThrCliLife::OutProt(const std::string& text) { FServ->OutProt(text); }

std::uint32_t TThrCliLife::Loop(void* self) {
  auto* t = static_cast<TThrCliLife*>(self);
  while (!t->Stopping()) {
    t->FServ->PostAppMessage(kMsgClientLife, 0, 0);
    t->FSlep->Pause();
  }
  return 0;
}
