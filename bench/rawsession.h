// One client of turvsqld's raw wire for the benchmarks that play many
// sessions at once: registered, signed in as the goods server's user, with
// its database connected.
//   RawSession s; if (s.Join(port)) s.Ask(RawFrame(26).I32(86, h));
#pragma once

#include <cstdint>
#include <string>

#include "testing/rawclient.h"

struct RawSession {
  RawSocket m, r;
  std::int32_t db = 0;

  // Sends a request and reads its reply's header (+98 -1 when either failed).
  RawFrame Ask(const RawFrame& f, const std::string& tail = {}) {
    RawFrame rep;
    if (!m.Send(f, tail) || !m.Recv(rep)) rep.I32(98, -1);
    return rep;
  }
  bool Join(std::uint16_t port) {
    if (!m.ConnectTcp(port)) return false;
    const std::int32_t id = Ask(RawFrame(93).Text("406.0.6.1")).I32(4);
    RawFrame ack;
    if (!r.ConnectTcp(port) || !r.Send(RawFrame(94).I32(4, id).Text("BENCH")) || !r.Recv(ack)) return false;
    const std::string text = "v1,0,0,SUPPLY,IVANOV,secret,";
    db = Ask(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    return db != 0;
  }
  // Command 42 in a transaction of its own; false when any step failed.
  bool Exec(const std::string& sql) {
    const RawFrame begin = Ask(RawFrame(35).I32(4, db));
    if (begin.I32(98) != 0) return false;
    const std::int64_t t = begin.I64(90);
    const bool ok =
        Ask(RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(sql.size())), sql).I32(98) == 0;
    return Ask(RawFrame(ok ? 36 : 37).I32(4, db).I64(90, t)).I32(98) == 0 && ok;
  }
};
