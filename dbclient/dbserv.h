// What cursors, transactions and temporary tables need of the database layer.
//
// The database access service and its databases own the lists of cursors,
// users, transactions and temporary tables; those lists in turn reach back to
// the service for a few things: the protocol file, the connection of a
// database for the calling thread, the user entry of a handle, and the
// service's own cursor and table routines. TDbcServ is that seam; the service
// implements it, and tests implement it with a small service of their own.
// EODB is the database entry as these lists see it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/wire/protocol.h"
#include "dbclient/rsvlog.h"
#include "dbclient/rsvqbj.h"
#include "foundation/pipes.h"
#include "foundation/shortstr.h"

class TRsvObj;
struct ERSV;
class TCuxList;
class TTraList;
class TPusList;
class TOpaList;
class TODBObj;

// Marks of a database entry (set of BODBSV).
enum BODBSV : std::uint32_t { rsuBreak = 0, rsuCliTE = 1 };

// An entry of the list of open databases: its name, server, computer, connection and marks.
struct EODB {
  ShortStr Name;          // database name, upper case
  ShortStr serna, nen;    // server and computer (a.b.c.d:port for TCP)
  TPRONIP prt = nepNIL;   // transport
  TCuxList* cux = nullptr;  // its cursors
  TTraList* tra = nullptr;  // its transactions
  TPusList* pus = nullptr;  // its users
  TOpaList* opa = nullptr;  // its temporary tables
  std::int64_t FTraC = 0;   // last local transaction number given
  TODBObj* oda = nullptr;   // the database object that owns the lists above; none in stand-ins
  std::uint32_t rsu = 0;    // BODBSV marks
};

// What the lists of the service need of the service itself: its protocol, locks and lists.
class TDbcServ {
 public:
  virtual ~TDbcServ() = default;
  // A line of the service's protocol.
  virtual void OutProt(const std::string& s) { DbcLog(s); }
  // The user entry of a local user handle, or null.
  virtual EUSR* UsrOfUhnd(std::int32_t uhnd) = 0;
  // The database entry of connection c whose user holds the server handle rhnd, or null.
  virtual EODB* DbOfRemote(TRsvObj* c, std::int32_t rhnd) = 0;
  // The calling thread's connection to db's server (added when missing); null
  // with err 1 when there is none. where names the caller for the protocol.
  virtual TRsvObj* GetRsv(EODB* db, const char* where, std::int32_t& err) = 0;
  // The calling thread's connection to a server, added when missing; null when none.
  virtual ERSV* AddSrv(std::string_view server, std::string_view computer, TPRONIP prt) = 0;
  // The service's cursor close by local handle: h becomes 0 when the cursor went.
  virtual void CloseCursor(std::int32_t& h, std::int32_t& err) = 0;
  // The service's frame routine by local handle.
  virtual bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                           void*& a, std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) = 0;
  // The service's close of a temporary table (h becomes 0).
  virtual void CloseTbl(std::int32_t& h) = 0;
  // Tells the application that a cursor's data changed (reopened, records moved).
  virtual void MessageRegenViewCurs(std::int32_t h, CSMKLI kind, std::int32_t dr) { (void)h, (void)kind, (void)dr; }
};
