// The small companions of the database access service: its statistics record
// and its list of monitor objects, both made and destroyed with the service,
// and the client-life thread's base, whose lines go to the service's protocol.
//   TMonsList mons(service);  mons.Add(new TSomeMonitor);  mons.Clear();  // the monitor is destroyed
#pragma once

#include <cstdint>
#include <string>

#include "foundation/qbject.h"
#include "foundation/thrbase.h"
#include "foundation/xlist.h"

class TServTbl;

// Element counts of the service: the current and the highest.
struct BSTATS {
  std::int64_t mcEles = 0;
  std::int64_t mxEles = 0;
};

class TServStat : public TQbject {
 public:
  explicit TServStat(TServTbl* serv);
  ~TServStat() override;
  TServStat(const TServStat&) = delete;
  TServStat& operator=(const TServStat&) = delete;

  TServTbl* Fserv;
  BSTATS FStat;
};

// Owns its monitors: each element's body is one object pointer.
class TMonsList : public TXList {
 public:
  explicit TMonsList(TServTbl* serv) : FServ(serv) {}
  ~TMonsList() override;

  void Add(TQbject* monitor);
  // Destroys every element's object, then drops the elements.
  void Clear() override;

  TServTbl* FServ;
};

// A thread of the service that writes its lines to the service's protocol.
class TThrCliLife : public TThrItr {
 public:
  TThrCliLife(TServTbl* serv, std::uint32_t delay) : TThrItr(delay), FServ(serv) {}
  ~TThrCliLife() override { Stop(); }
  void OutProt(const std::string& text) override;

  TServTbl* FServ;
};
