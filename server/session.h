// One registered client: the request loop of its main channel.
//
// Requests are strictly sequential: read a 110-byte header, read exactly the
// payload the command announces (its length checked against the server's
// ceiling first), answer, repeat. A malformed request (unknown command, a
// length out of bounds, a truncated payload) ends this session only. The
// session owns the databases the client connected, with their cursors and
// tables; they go when the session ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dbclient/protocol.h"
#include "server/server.h"
#include "server/cursor.h"
#include "server/sqlstore.h"
#include "server/table.h"

// One connected database: the client's login and its own SQLite connection.
struct TSrvDatabase {
  std::string name, user;
  bool guest = false;  // the account look-up's user: reads the account tables only
  TSqlStore store;
};

class TSession {
 public:
  TSession(TTurvServer& server, std::shared_ptr<TRegistration> reg);
  ~TSession();
  void Run();

 private:
  // Reads len bytes of payload; false for a negative or oversized length or a short read.
  bool ReadPayload(std::int64_t len, std::string& out);
  // Sends a reply through the armed faults; false when the session must end.
  bool Send(std::int32_t cmd, std::string bytes);
  bool SendHeader(const RSVHDR& h, const std::string& tail = {});
  // Answers one request; false ends the session.
  bool Handle(const RSVHDR& rq);

  bool DoConnect(const RSVHDR& rq);
  bool DoDisconnectDb(const RSVHDR& rq);
  bool DoClientDisconnect();
  // Cursor and blob commands (sessioncursor.cpp).
  bool DoOpenCursor(const RSVHDR& rq);
  bool DoCursor(const RSVHDR& rq);
  bool DoFetch(const RSVHDR& rq);
  bool DoSave(const RSVHDR& rq);
  bool DoFisa(const RSVHDR& rq);
  bool DoBlob(const RSVHDR& rq);
  // Table commands (sessiontable.cpp).
  bool DoOpenTable(const RSVHDR& rq);
  bool DoTable(const RSVHDR& rq);
  bool DoAppend(const RSVHDR& rq);

  // Closes a cursor and takes it off the server's watch list.
  void DropCursor(std::int32_t h);
  TSrvDatabase* Db(std::int32_t h);
  TSrvCursor* Cursor(std::int32_t h);
  TSrvTable* Table(std::int32_t h);
  // Parses the structure part of an open request into fi; false when it is malformed.
  static bool ReadStructure(const std::string& part, FISA& fi);

  TTurvServer& srv_;
  std::shared_ptr<TRegistration> reg_;
  int fd_;
  bool ended_ = false;
  std::map<std::int32_t, std::unique_ptr<TSrvDatabase>> dbs_;
  std::map<std::int32_t, std::unique_ptr<TSrvCursor>> cursors_;
  std::map<std::int32_t, std::unique_ptr<TSrvTable>> tables_;
};
