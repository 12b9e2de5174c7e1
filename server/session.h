// One registered client: the request loop of its main channel.
//
// Requests are strictly sequential: read a 110-byte header, read exactly the
// payload the command announces (its length checked against the server's
// ceiling first, its room grown only with the bytes that came), answer,
// repeat. A malformed request (unknown command, a length out of bounds, a
// truncated payload) ends this session only, and so does any request but a
// connect, a life signal or a goodbye before the session has signed in. The
// session owns the databases the client connected, with their cursors and
// tables; they go when the session ends. Every byte of a request is awaited
// within the session's bounds: a connection that has not signed in within
// signInMs ends, and transactions left idle past idleTransactionMs roll back.
// A session that writes first takes its turn among the server's writers
// (server/writequeue.h), and answers a request that committed only once the
// commit is on disk (server/commitsync.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <memory>
#include <string>
#include <utility>

#include "dbclient/wire/commatext.h"
#include "dbclient/wire/protocol.h"
#include "server/access.h"
#include "server/server.h"
#include "server/cursor.h"
#include "server/frame.h"
#include "server/readers.h"
#include "server/reqbound.h"
#include "server/sqlstore.h"
#include "server/table.h"

class THuffWalk;

// One open transaction of a database handle. The first is the SQLite
// transaction of the handle's connection; every later one nests in it as a
// savepoint, since one connection has one transaction.
struct TSrvTransaction {
  std::int64_t id = 0;
  BARTRA apl = 0, dpl = 0;   // attributes of command 43; SQLite has no use for them
  std::int64_t lastKey = 0;  // key of the last row an INSERT of this transaction stored
};

// One connected database: the client's login, its own SQLite connection and
// its open transactions, outermost first.
struct TSrvDatabase {
  TSrvDatabase(std::size_t readerCap, TCap* connections, std::function<bool()> passGate)
      : readers(store, readerCap, connections, std::move(passGate)) {}
  TCap::THeld slot;  // its own connection's place among the server's
  std::string name, user;
  std::string role;    // the user's role: kRoleGuest, kRoleAdmin or none (see access.h)
  TSqlStore store;
  TReaderPool readers;  // the cursors' read connections (after store: they go first)
  std::vector<TSrvTransaction> trans;
  // Transactions that ended without the client (SQLite rolled them back on its
  // own: a conflict clause, RAISE(ROLLBACK) in a trigger, a full disk; or the
  // client left them idle too long) that it has not ended yet, outermost first.
  std::vector<std::int64_t> lost;
  std::int32_t lostErr = kErrRolledBack;  // what a request naming a lost one answers
  std::set<std::string> changed;  // tables changed since the outermost transaction began
  bool committed = false;  // a statement committed since the session last waited for the log's sync
  // Whether its transactions are SQLite's. The guest changes nothing of its
  // own, so its transactions are the session's bookkeeping only and never take
  // the write lock; its user statements write in a transaction of their own.
  bool Writes() const { return role != kRoleGuest; }
};

// One client's session: its connection, databases, cursors, tables and transaction.
class TSession {
 public:
  TSession(TTurvServer& server, std::shared_ptr<TRegistration> reg);
  ~TSession();
  void Run();

 private:
  // Reads len bytes of payload, its room growing with what came; false for a
  // negative or oversized length or a short read. Not kept (a request refused
  // before it runs), the bytes are read a step at a time into one step's
  // room, and out holds them only when they fit it (no record is longer).
  bool ReadPayload(std::int64_t len, std::string& out, bool keep = true);
  // Sends a reply through the armed faults, then `zeros` zero bytes and `last`
  // and lets `more` write what follows them, these only when no fault cut or
  // reshaped the reply; false when the session must end (or `more` failed).
  // The zeros pad a record to the size its client asked for and go out a step
  // at a time, so an asked size costs no memory of its own.
  bool Send(std::int32_t cmd, std::string& bytes, std::size_t zeros = 0, std::string_view last = {},
            const std::function<bool()>& more = {});
  bool SendHeader(const RSVHDR& h, const std::string& tail = {}, std::size_t zeros = 0);
  // Writes n bytes of a reply to the client; false when the session must end.
  // What the client does not take at once is written standing aside at the
  // snapshot gate (WriteAside).
  bool ToClient(const void* buf, std::size_t n);
  // Writes the rest of a reply as the client takes it, letting go of the
  // session's snapshots as they fall due meanwhile; false when the client
  // takes no byte for clientWaitMs or its socket fails.
  bool WriteAside(const char* p, std::size_t n);
  // Fits a record to the size its client asked for: cuts it when it is
  // longer; the zeros that pad it to that size.
  static std::size_t FitRecord(std::string& rec, std::size_t asked);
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
  // Frames (sessionframe.cpp).
  bool DoFrame(const RSVHDR& rq);
  // The reply of command cmd with frame f's block over cur (plain empty: the
  // cursor is read as far as the frame goes, which then holds its rows) or
  // with the plain block: its header into head and its block, to be coded
  // while cur, f and plain last; nullptr when it cannot be coded (err 0) or a
  // row of the frame cannot be read (err the cursor's).
  std::unique_ptr<THuffWalk> FrameReply(TSrvCursor& cur, TSrvFrame& f, const std::string& plain, std::int32_t cmd,
                                        RSVHDR& head, std::int32_t& err);
  // Sends a reply with a coded block: whole when the server's frames have
  // room for it (WholeRoom), a piece at a time otherwise; false when the
  // session must end.
  bool SendCoded(const RSVHDR& head, const THuffWalk& block);
  // The room of a reply held whole, taken among the server's frames: only
  // for a reply of at most kFrameRoom, empty when there is none.
  TCap::THeld WholeRoom(const THuffWalk& block);
  // The reply with its block coded whole.
  static std::string CodeWhole(const RSVHDR& head, const THuffWalk& block);
  // Codes the reply to the next page forward of frame f of cursor h in
  // advance, when the server's frames have room to keep it.
  void PageAhead(TSrvCursor& cur, std::int32_t h, const TSrvFrame& f, std::int32_t cmd);
  // Drops the reply coded in advance and gives its room back (before any
  // request but a page forward).
  void ForgetAhead();
  // Transactions and SQL (sessionsql.cpp).
  bool DoBegin(const RSVHDR& rq);
  bool DoEndTransaction(const RSVHDR& rq);
  bool DoSetTransaction(const RSVHDR& rq);
  bool DoExecSql(const RSVHDR& rq);
  bool DoLastKey(const RSVHDR& rq);
  // Position of transaction id in db's stack, or -1.
  static int TransactionAt(const TSrvDatabase& db, std::int64_t id);
  // The code a request naming transaction id gets when id is none of db's open
  // ones: 153 for a lost one, otherwise none (given).
  static std::int32_t NotOpen(const TSrvDatabase& db, std::int64_t id, std::int32_t none);
  // After a statement that ended with err: when SQLite no longer holds the
  // transaction db holds open, db's transactions end as lost (true, err 153);
  // a full disk (39) ends them itself and says so.
  bool Lost(TSrvDatabase& db, std::int32_t& err);
  // Ends db's open transactions as lost; requests naming them answer why.
  void Lose(TSrvDatabase& db, std::int32_t why);
  // Waits for the client's next bytes while the session's time bounds allow:
  // a transaction whose client has not sent its next whole request (a life
  // signal is none) within idleTransactionMs of the last reply is rolled back
  // (the client hears 10060 when it next names it), and a connection not
  // signed in within signInMs of its registration ends (false). While it
  // waits, the snapshots of half-read cursors go as they fall due.
  bool AwaitClient();
  // Reads n bytes of a request, each part after AwaitClient; false when the
  // bounds or the socket end the session.
  bool ReadClient(void* buf, std::size_t n);
  // Whether a transaction of any database of the session is open.
  bool AnyTransaction() const;
  // Waits for the session's turn among the writers (false with the bound's
  // code); refused with kErrWritesStopped once a sync of the log has failed
  // (the queue is closed then).
  bool TakeTurn(std::int32_t& err);
  // Gives the turn back once no write transaction of the session is open
  // (before every reply, after an idle rollback and at the session's end).
  void SettleTurn();
  // After a request's statements on db: when one of them committed, gives
  // the turn back and waits until the log holds the commit on disk; false
  // with the sync's code when it could not be synced (the commit is then not
  // told as done).
  bool Synced(TSrvDatabase& db, std::int32_t& err);
  // Rolls the open transactions of the session back as lost with why: all
  // (its client went quiet) or those that write (a sync of the log failed).
  void RollBack(std::int32_t why, bool all);
  // Runs write, a change that names no transaction (a cursor's save, a blob, a
  // table's append) that MayWrite has let through before its payload was
  // read, in the session's turn, and gives its result; fails with 153 when
  // SQLite ends db's transaction in it. Outside a transaction every list over
  // a table it changed (its triggers' tables too) hears of it at once.
  bool Write(TSrvDatabase& db, std::int32_t& err, const std::function<bool()>& write);
  // Whether a write that names no transaction may run on db now, asked before
  // its payload is kept: false with why (153) while db's last transaction is
  // lost and the client has neither ended it nor begun another (a failed sync
  // of the log refuses it at its turn).
  bool MayWrite(const TSrvDatabase& db, std::int32_t& err) const;
  // The database a write through cursor cur (a save, a blob) goes to, or
  // nullptr with why it may not run now: no such cursor (126), a role that
  // writes nothing (335), MayWrite, or the role's rules on the cursor's table
  // (335). Asked before the request's payload is kept and before its turn is
  // taken.
  TSrvDatabase* WriteTarget(TSrvCursor* cur, std::int32_t& err);
  // Marks this session's cursors on the tables for a new read (no notice).
  void MarkOwnCursors(const std::set<std::string>& tables);
  // After a change to db (a statement, a write that names no transaction, the
  // outermost commit): once no transaction of SQLite's holds it, every list
  // over a table it changed hears of it (notice 50 to the other sessions',
  // a mark to this one's) and db's set of changed tables starts over; while
  // one holds it, only this session's lists read again and the names wait
  // for its commit.
  void Changed(TSrvDatabase& db);
  // Lets the store record the tables its statements change and that they committed.
  static void TrackChanges(TSrvDatabase& db);

  // Passes the snapshot gate before a cursor's new snapshot (snapgate.h),
  // waiting there unless the session holds the writers' turn; true when the
  // snapshot is brief.
  bool PassGate();
  // Lets go of every snapshot of the session's cursors due at now (see
  // TSrvCursor::SnapshotDue; every one when the gate takes all); when the
  // next one still held falls due or, kept in use, may go (INT64_MAX: none
  // held).
  std::int64_t ParkSnapshots(std::int64_t now);
  // The copier of an instant's round copies the log into the data file
  // through store while the gate is still open, until little is left.
  void CopyAhead(TSqlStore& store);
  // With the gate shut at an instant's round: copies the rest of the log
  // into the data file through store and starts it over in the writers'
  // turn, telling the gate the log it left.
  void StartLogOver(TSqlStore& store);
  // The store of a database outside a transaction, through which the log is
  // copied; nullptr when there is none.
  TSqlStore* CopyStore();
  // Closes a cursor and takes it off the server's watch list.
  void DropCursor(std::int32_t h);
  TSrvDatabase* Db(std::int32_t h);
  TSrvCursor* Cursor(std::int32_t h);
  // Every open cursor's handle and base table.
  std::vector<std::pair<std::int32_t, std::string>> CursorTables() const;
  TSrvTable* Table(std::int32_t h);
  // Parses the structure part of an open request into fi; false when it is malformed.
  static bool ReadStructure(const std::string& part, FISA& fi);
  // What an open of a cursor or a table asks before it runs, its text parsed
  // into o (parsed: whether it parsed): a structure that parses into fi (335
  // for either), a database of the session (104) and room under the cap that
  // the session's cursors and tables share (4). The database, or nullptr with err.
  TSrvDatabase* OpenTarget(bool parsed, const OpenItems& o, FISA& fi, std::int32_t& err);

  TTurvServer& srv_;
  std::shared_ptr<TRegistration> reg_;
  int fd_;
  TRequestBound bound_;  // the time bound of the request under way, on every connection of the session
  std::shared_ptr<RetryClock> clock_;  // of the idle and sign-in bounds
  std::int64_t now_ = 0;        // the time clock_ last read
  bool turn_ = false;           // the session holds its turn among the writers
  std::int64_t idleSince_ = 0;  // when the last reply went out
  bool ended_ = false;
  TCap recordBytes_;  // the bytes of records the session's cursors keep (before them: they give back)
  TCap::THeld place_;  // the server's connection place its last database let go of
  std::map<std::int32_t, std::unique_ptr<TSrvDatabase>> dbs_;
  std::map<std::int32_t, std::unique_ptr<TSrvCursor>> cursors_;
  std::map<std::int32_t, std::unique_ptr<TSrvTable>> tables_;
  std::map<std::int32_t, TSrvFrame> frames_;  // by cursor
  struct {
    std::int32_t cursor = 0;  // none when 0
    TSrvFrame from, to;       // the frame before and after the step
    std::string reply;
    TCap::THeld room;  // its room among the server's frames (WholeRoom)
  } ahead_;  // the next page forward's reply, coded while the client reads the last
};
