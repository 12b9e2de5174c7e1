// For the tests above the connection: a small database access service over the
// client's own lists, on one database (SUPPLY on the given server and address)
// and one user. It is the connection's host and the lists' service; a test
// derives from it, serves the routines it needs (closing and framing cursors,
// closing tables and whatever its flat routines ask) and records what it wants.
// The log lines the lists write are kept and can be searched.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/cursors.h"
#include "dbclient/rsvobj.h"
#include "dbclient/tables.h"
#include "dbclient/usrlist.h"
#include "foundation/threads.h"
#include "server/srverr.h"

// A small database access service over the client's own lists, on one database and one user.
class TSvcRig : public TRsvHost, public TDbcServ {
  // First, since the lists below log while they are made.
  std::mutex logMu_;
  std::vector<std::string> log_;

 public:
  TSvcRig(std::string_view server, std::string_view address) {
    db.Name = ShortStr("SUPPLY");
    db.serna = ShortStr(server);
    db.nen = ShortStr(address);
    db.prt = nepTcpIP;
    db.cux = &cux;
    db.tra = &tra;
    db.pus = &pus;
    db.opa = &opa;
  }
  // The connections go before the lists: a connection's read loop looks cursors
  // up in the lists when a notice comes.
  ~TSvcRig() override { Shut(); }

  // Closes every table and cursor and ends the connections, whose read loops
  // call the rig's handlers; a derived rig whose members the lists or the
  // handlers still need (a server of its own, the notices it keeps) calls it
  // first in its destructor.
  void Shut() {
    cots.Clear();
    curs.CloseAllCurs(false);
    rsv.DelThreadSrvs(CurThreadID());
  }

  // The connection to the database's server, made on first use.
  TRsvObj* Conn(std::int32_t& err) { return GetRsv(&db, "test", err); }
  // Signs user in on the database and makes it the rig's user; nullptr when refused.
  EUSR* ConnectUser(std::string_view user, std::string_view psw) {
    std::int32_t kod = 0, err = 0;
    TRsvObj* c = Conn(err);
    const std::int32_t h = c ? c->RemoteConnToDB("SUPPLY", user, psw, false, 0, kod, err) : 0;
    if (h == 0) return nullptr;
    usr = users.AddUsr(user, psw, nullptr, h, &db);
    pus.AddPus(usr, 0);
    c->FXUsr = usr;
    return usr;
  }

  // Closes cursor h as a service does: the server's cursor closed, the local one
  // dropped (h becomes 0). Without a connection, or with keep, the local one
  // stays and only loses its close mark. True when it was dropped.
  bool CloseCursorAt(std::int32_t& h, std::int32_t& err, bool keep = false) {
    err = 0;
    TCursor* c = curs.FindCurLock(h);
    if (!c) return err = kErrNoHandle, false;
    TRsvObj* conn = Conn(err);
    if (conn) conn->RemoteCloseCursor(err, c->FhndRem);
    if (!conn || keep) {
      c->DropCloseMark();
      return false;
    }
    curs.DelCur(c);
    h = 0;
    return true;
  }

  // The log lines holding part, and their count.
  std::vector<std::string> Lines(std::string_view part) {
    std::lock_guard<std::mutex> lk(logMu_);
    std::vector<std::string> out;
    for (const auto& l : log_)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  int Count(std::string_view part) { return static_cast<int>(Lines(part).size()); }

  void OutProt(const std::string& s) override {
    std::lock_guard<std::mutex> lk(logMu_);
    log_.push_back(s);
  }

  // The connection's side.
  EUSR* UsrOfHnd(TRsvObj*, std::int32_t h) override {
    return usr && (usr->rhnd == h || usr->xhnd == h) ? usr : nullptr;
  }
  std::int32_t GRCursor(TRsvObj*, std::int32_t remote) override { return curs.GRCursor(remote); }
  std::int32_t CursorRemote(std::int32_t local) override { return curs.RemoteOf(local); }
  bool MarkRemoteSources(TRsvObj* c) override { return cots.MarkReOpenSrv(c->Fersv); }
  void ReopenRemoteSources(TRsvObj* c) override { cots.ReOpenSrv(c->Fersv, [&](std::int32_t h) { return RenewedHandle(c, h); }); }
  bool ReConnBase(TRsvObj* c, EUSR* u) override {
    std::int32_t kod = 0, err = 0;
    const std::int32_t h = c->RemoteConnToDB(db.Name.view(), u->nusrA.view(), u->wusr, true, 0, kod, err);
    if (h == 0) return false;
    u->xhnd = u->rhnd;
    u->rhnd = h;
    return cux.ReCopx(err, &db, u);
  }

  // The cursor and table lists' side.
  EUSR* UsrOfUhnd(std::int32_t uhnd) override { return users.Find(uhnd); }
  EODB* DbOfRemote(TRsvObj*, std::int32_t) override { return &db; }
  TRsvObj* GetRsv(EODB* d, const char*, std::int32_t& err) override {
    ERSV* e = rsv.AddSrv(d->serna.view(), d->nen.view(), d->prt);
    if (!e) err = 1;
    return e ? e->obs : nullptr;
  }
  ERSV* AddSrv(std::string_view server, std::string_view computer, TPRONIP prt) override {
    return rsv.AddSrv(server, computer, prt);
  }

  TNamesArea names{64, 4096, "names"};
  TUniqueNums uniq{64};
  TRsvList rsv{this};
  EODB db;
  TCurList curs{*this};
  TUsrList users{*this, uniq};
  TCotList cots{*this};
  TCuxList cux{*this, &db};
  TTraList tra{*this, cots.TableLock()};
  TPusList pus;
  TOpaList opa{cots};
  EUSR* usr = nullptr;
};
