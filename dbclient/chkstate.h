// Database-check states: while a server checks a database it reports, per
// table, a state and a percentage. A sender keeps one entry per table and state
// and announces it to a window as a delayed message whose first parameter is
// the entry's number; the window's handler reads the entry back with ReadState.
// An entry lives until every message sent for it has been read.
//   TMesCkSrvDB snd(&service, wnd, msg, 50);
//   snd.SendState(cdckTable, "GOODS", 40);   // later, from the window: snd.ReadState(n)
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "dbclient/wire/protocol.h"
#include "foundation/namesarea.h"
#include "foundation/qbject.h"
#include "foundation/shortstr.h"
#include "foundation/thrbase.h"

class TServTbl;

// A database-check state entry, as a reader of the check states receives it.
struct MECHKDB {
  CDBCHECK cdck = cdckNIL;
  ShortStr TableName;
  std::int32_t pro = 0;  // percent
  std::int32_t qsd = 0;  // messages sent and not yet read
};

// The entries of one sender, under their own lock.
class TLiMCheckDB : public TQbject {
 public:
  // One database-check state as it was sent.
  struct Entry {
    std::int32_t n;  // the number the messages carry
    CDBCHECK cdck;
    pstrng name;     // interned: equal names are one pointer
    std::int32_t pro;
    std::int32_t qsd;
  };
  std::mutex FSycMcb;
  std::list<Entry> FEntries;
  std::int32_t FLastN = 0;
};

// Sends the database-check states to a window as posted messages, a little after each change.
class TMesCheckDB : public TCtrMes {
 public:
  TMesCheckDB(HWND wnd, std::uint32_t msg, std::uint32_t delay, TNamesArea* names);
  ~TMesCheckDB() override;

  void SendState(CDBCHECK cdck, std::string_view TableName, std::int32_t pro);
  // The entry of message n; a cleared record when there is none.
  MECHKDB ReadState(std::int32_t n);

  TLiMCheckDB FLso;
  TNamesArea* FNames;
};

// The service's sender: its lines go to the service's protocol.
class TMesCkSrvDB : public TMesCheckDB {
 public:
  TMesCkSrvDB(TServTbl* par, HWND wnd, std::uint32_t msg, std::uint32_t delay);
  ~TMesCkSrvDB() override;
  void OutProt(const std::string& text) override;

  TServTbl* FPar;
};
