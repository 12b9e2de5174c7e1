// The service's statistics record and monitor list; see servstat.h.
#include "dbclient/servstat.h"

#include <cstring>

#include "dbclient/servtbl.h"

TServStat::TServStat(TServTbl* serv) : Fserv(serv) { CntGet(MemServTbl, 1); }

TServStat::~TServStat() { CntFree(MemServTbl, 1); }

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

void TThrCliLife::OutProt(const std::string& text) { FServ->OutProt(text); }
