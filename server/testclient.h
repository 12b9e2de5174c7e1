// The raw wire client of the server's tests: one client's sockets and
// connected database, and the requests the tests of cursors and bounds send.
//   Client c; c.id = Open(c.m, c.r); c.db = Connect(c.m, ...).I32(4);
//   std::int32_t h = c.OpenCursor("select ID, NAME from GOODS");
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dbclient/wire/protocol.h"
#include "testing/rawclient.h"

// ID longint key at 1, NAME string[10] at 5.
inline const std::string kRows = "{SUPPLY,GOODS,2,15,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}]}";

// One client of the raw wire: its sockets and connected database.
struct Client {
  RawSocket m, r;
  std::int32_t id = 0, db = 0;

  RawFrame Ask(const RawFrame& f, const std::string& tail = {}) {
    RawFrame rep;
    EXPECT_TRUE(m.Send(f, tail));
    EXPECT_TRUE(m.Recv(rep));
    return rep;
  }
  std::int64_t Begin() { return Ask(RawFrame(35).I32(4, db)).I64(90); }
  std::int32_t Sql(std::int64_t t, const std::string& text) {
    return Ask(RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text).I32(98);
  }
  std::int32_t End(std::int64_t t, bool commit) { return Ask(RawFrame(commit ? 36 : 37).I32(4, db).I64(90, t)).I32(98); }
  // Command 42 in a transaction of its own; the server's error.
  std::int32_t Exec(const std::string& text) {
    const std::int64_t t = Begin();
    const std::int32_t err = Sql(t, text);
    End(t, err == 0);
    return err;
  }
  // Command 19 with the structure rows; the handle (0 with err on failure).
  std::int32_t OpenCursor(const std::string& sel, std::int32_t* err = nullptr, const std::string& rows = kRows) {
    const std::string text = "v1," + std::to_string(db) + ",?,\"" + sel + "\",0," + rows;
    RawFrame rep = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
    if (err) *err = rep.I32(98);
    return rep.I32(4);
  }
  // Command 25; its result, with the record's key in key and the code in err.
  bool Fetch(std::int32_t c, std::int32_t mode, std::int64_t n, std::int32_t& key, std::int32_t& err) {
    RawFrame rep = Ask(RawFrame(25).I32(86, c).I32(78, mode).I64(90, n).I32(74, 15));
    std::string rec;
    EXPECT_TRUE(m.RecvBytes(15, rec));
    std::memcpy(&key, rec.data(), 4);
    err = rep.I32(98);
    return rep.I32(4) & 0xFF;
  }
  std::int32_t Count(std::int32_t c) { return Ask(RawFrame(26).I32(86, c)).I32(4); }
  // Signs in to SUPPLY on the server at port, by the main socket only.
  void SignIn(std::uint16_t port, const std::string& login = "IVANOV", const std::string& password = "secret") {
    ASSERT_TRUE(m.ConnectTcp(port));
    Ask(RawFrame(93).Text("406.0.6.1"));
    const std::string text = "v1,0,0,SUPPLY," + login + "," + password + ",";
    db = Ask(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    ASSERT_NE(db, 0) << login;
  }
  // The client's timer says it lives: a request with no reply.
  void Life() { EXPECT_TRUE(m.Send(RawFrame(102))); }
};
