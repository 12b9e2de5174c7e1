// The small companions of the database access service: its statistics record
// and its list of monitor objects, both made and destroyed with the service,
// and the client-life thread, whose lines go to the service's protocol.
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

// The service's element counts: the current and the highest.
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

// The client-life thread: every delay it posts the life message (1031) to the
// service's application window. The window's thread answers it with the life
// signal on its own connections, since a connection is used only by the thread
// that made it. Its lines go to the service's protocol.
class TThrCliLife : public TThrItr {
 public:
  TThrCliLife(TServTbl* serv, std::uint32_t delay);
  ~TThrCliLife() override { Stop(); }
  void OutProt(const std::string& text) override;

  TServTbl* FServ;

 private:
  static std::uint32_t Loop(void* self);
};
