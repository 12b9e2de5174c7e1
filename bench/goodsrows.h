// The benchmarks' table GOODS (ID, NAME, PRICE) with keys 1..rows: the rows
// loaded into a store in one transaction, a turvsqld on loopback serving them,
// and that server with the access service connected to it and the record
// layer's access installed.
//
//   LoadGoodsRows(store, 1000000, err);    // false when the commit fails
//   GoodsServer s("BENCH", "BENCH", 1000); // s.srv.Port(); s.failed: the step that failed
//   GoodsService svc("RBENCH", 1000000);   // svc.h: the connection, 0 when it failed
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <utility>
#include <unistd.h>

#include "dbclient/serverrs.h"
#include "foundation/heaps.h"
#include "foundation/pipes.h"
#include "localdata/nyrflat.h"
#include "localdata/ubina.h"
#include "server/catalog.h"
#include "server/server.h"
#include "server/sqlstore.h"
#include "server/users.h"

// The service's start and connect (dbclient/zuv.h), named by hand: that header's
// table kinds would meet the record layer's in a program that uses both.
extern std::atomic<bool> ZuvNoProtocol;
extern std::string& ZuvRegistryBlock;
bool ZuvCreate(std::string_view name, TServErrs* errs, bool chDir);
void ZuvFree();
std::int32_t ZuvConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                         std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err);

inline bool LoadGoodsRows(TSqlStore& store, int rows, std::int32_t& err) {
  store.Run("begin", {}, err);
  for (int i = 1; i <= rows; ++i)
    store.Run("insert into GOODS values (?, ?, ?)",
              {TSqlValue::MakeInt(i), TSqlValue::MakeText("goods item " + std::to_string(i % 5000)),
               TSqlValue::MakeReal(i * 0.25)},
              err);
  return store.Run("commit", {}, err);
}

// A turvsqld on loopback named name over a fresh data file in /tmp/TAG_XXXXXX,
// holding GOODS with `rows` rows and the one user. dialect: GOODS made through
// the catalogue in the dialect's types; otherwise a plain SQL table. failed
// names the first step that failed ("store", "load", "server start"), null
// when none; the steps after a failed one still run.
struct GoodsServer {
  std::string dir, name;
  TTurvServer srv;
  const char* failed = nullptr;

  GoodsServer(const std::string& tag, std::string serverName, int rows, bool dialect = true,
              const std::string& user = "IVANOV", const std::string& password = "secret")
      : name(std::move(serverName)) {
    std::string tmpl = "/tmp/" + tag + "_XXXXXX";
    dir = mkdtemp(tmpl.data());
    TServerOptions o;
    o.dataFile = dir + "/data.db";
    o.name = name;
    std::int32_t err = 0;
    {
      TSqlStore store;
      if (!store.Open(o.dataFile, err)) failed = "store";
      TUserStore(store, 1000).AddUser(user, password, err);
      if (dialect)
        CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE", err);
      else
        store.Run("create table GOODS (ID integer primary key, NAME text, PRICE real)", {}, err);
      if (!LoadGoodsRows(store, rows, err) && !failed) failed = "load";
    }
    if (!srv.Start(o, err) && !failed) failed = "server start";
  }
  ~GoodsServer() {
    srv.Stop();
    std::filesystem::remove_all(dir);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(srv.Port()); }
};

struct GoodsService {
  GoodsServer server;
  TServErrs errs;
  std::int32_t h = 0;
  bool live = false;  // the heaps and the service were started

  GoodsService(const std::string& tag, int rows) : server(tag, tag + std::to_string(getpid()), rows) {
    if (server.failed) return;
    InitHeapJes();
    live = true;
    ZuvNoProtocol = true;
    ZuvRegistryBlock = tag + std::to_string(getpid());
    if (!ZuvCreate(tag + "_cli", &errs, false)) return;
    std::int32_t kod = 0, err = 0;
    h = ZuvConnToDB("SUPPLY", server.name, server.Address(), nepTcpIP, "IVANOV", "secret", kod, err);
    SetNyrFlat(&ZuvFlat());
    InstallRecordAccess();
  }
  ~GoodsService() {
    if (live) {
      RemoveRecordAccess();
      SetNyrFlat(nullptr);
      ZuvFree();
      DoneHeapJes();
    }
  }
};
