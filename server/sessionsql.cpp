// A session's transactions and SQL: commands 35, 36, 37, 42, 43 and 65.
//
// The outermost begin waits for the session's turn among the writers
// (server/writequeue.h), in the order the writers asked, then takes SQLite's
// write lock at once (BEGIN IMMEDIATE), so that several clients writing at once
// take turns instead of failing; a guest's transactions take neither. Every
// SQL text runs inside a transaction that the client began on the same
// database handle, the innermost one open (151 otherwise). The first
// transaction of a handle is its connection's SQLite transaction; a
// transaction begun while another is open
// nests in it as a savepoint: its commit hands its changes to the outer one,
// its rollback undoes only them, and ending a transaction ends those begun
// inside it too. When the outermost commits, the other sessions' cursors on
// the changed tables are told with notice 50, and so are they after a write
// that names no transaction, which commits on its own. A request whose statement
// committed (the outermost commit, a write outside a transaction, the guest's
// account statement) is answered only once the commit is on disk
// (server/commitsync.h); the writers' turn goes back before that wait.
//
// SQLite may end the transaction on its own: a conflict clause (of the
// statement or of a column) or RAISE(ROLLBACK) in a trigger rolls it back, and
// so may a full disk, which ends it in any case and is told as 39 in place
// of 153. After every statement the session asks SQLite whether
// the transaction is still open; when it is not, the handle's transactions are
// lost: the statement answers 153, every later statement naming one of them
// answers 153 and runs nothing, writes that name no transaction wait (153)
// until the client ends them or begins another, and the client's rollback of
// one succeeds (its commit answers 153), ending it and those begun inside it.
// A transaction its client left idle past the bound ends the same way, with
// 10060 in place of 153 (session.cpp).
#include <sqlite3.h>

#include <algorithm>

#include "foundation/logfile.h"
#include "server/session.h"
#include "server/sqlfold.h"

namespace {

inline constexpr std::int32_t kErrNoTransaction = 151;
inline constexpr std::int32_t kErrUnknownTransaction = 263;

RSVHDR ReplyTo(const RSVHDR& rq) {
  RSVHDR r;
  r.cmd = rq.cmd;
  return r;
}

std::string Savepoint(std::int64_t id) { return "t" + std::to_string(id); }

}  // namespace

void TSession::TrackChanges(TSrvDatabase& db) {
  // Rows the hook tells of; tables written, emptied at once, dropped or
  // altered the store's authorizer notes (the hook hears nothing of a table
  // made without rowid), so that every list over them hears of the commit.
  db.store.NoteChanges(&db.changed);
  sqlite3_update_hook(
      db.store.Handle(),
      [](void* p, int, const char*, const char* table, sqlite3_int64) {
        static_cast<std::set<std::string>*>(p)->insert(table);
      },
      &db.changed);
  sqlite3_commit_hook(
      db.store.Handle(),
      [](void* p) {
        *static_cast<bool*>(p) = true;
        return 0;
      },
      &db.committed);
}

int TSession::TransactionAt(const TSrvDatabase& db, std::int64_t id) {
  for (std::size_t i = 0; i < db.trans.size(); ++i)
    if (db.trans[i].id == id) return static_cast<int>(i);
  return -1;
}

std::int32_t TSession::NotOpen(const TSrvDatabase& db, std::int64_t id, std::int32_t none) {
  return std::find(db.lost.begin(), db.lost.end(), id) != db.lost.end() ? db.lostErr : none;
}

bool TSession::Lost(TSrvDatabase& db, std::int32_t& err) {
  if (db.trans.empty() || !db.Writes()) return false;
  // SQLite may or may not end a transaction that met a full disk; it ends here
  // either way, so that it is over whatever SQLite did and the client learns why.
  const bool full = err == kErrStoreFull;
  std::int32_t ignored = 0;
  if (full && db.store.InTransaction()) db.store.RunOwn("rollback", ignored);
  if (db.store.InTransaction()) return false;
  err = full ? kErrStoreFull : kErrRolledBack;
  Lose(db, err);
  return true;
}

void TSession::Lose(TSrvDatabase& db, std::int32_t why) {
  for (const auto& t : db.trans) db.lost.push_back(t.id);
  db.trans.clear();
  db.lostErr = why;
  // Its changes are gone: no other session saw them, this one's cursors read again.
  std::set<std::string> changed;
  changed.swap(db.changed);
  MarkOwnCursors(changed);
}

bool TSession::MayWrite(const TSrvDatabase& db, std::int32_t& err) const {
  if (db.trans.empty() && !db.lost.empty()) return err = db.lostErr, false;
  return true;
}

bool TSession::Write(TSrvDatabase& db, std::int32_t& err, const std::function<bool()>& write) {
  if (!TakeTurn(err)) return false;
  // Alone, the write is its own transaction: what the set holds was only
  // prepared (the role's check of the write), never written.
  if (!db.store.InTransaction()) db.changed.clear();
  const bool ok = write();
  const bool lost = Lost(db, err);
  Changed(db);
  return !lost && Synced(db, err) && ok;
}

void TSession::MarkOwnCursors(const std::set<std::string>& tables) {
  for (auto& [h, cur] : cursors_)
    for (const auto& t : tables)
      if (cur->Reads(t)) cur->MarkStale();
}

void TSession::Changed(TSrvDatabase& db) {
  if (db.store.InTransaction()) return MarkOwnCursors(db.changed);
  std::set<std::string> changed;
  changed.swap(db.changed);
  for (const auto& t : changed) srv_.TableChanged(reg_->id, t);  // marks this session's lists as well
}

bool TSession::DoBegin(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  TSrvDatabase* db = Db(rq.hnd);
  std::int32_t err = 0;
  if (!db) return reply.err = kErrNoDbHandle, SendHeader(reply);
  TSrvTransaction t;
  t.id = srv_.NewHandle();
  const bool outer = db->trans.empty();
  if (outer) db->changed.clear();
  // The outermost begin waits for its turn among the writers and then takes
  // the write lock at once: a deferred begin would read first (the
  // statement's translation reads the catalogue) and then meet a lock held by
  // another writer when it upgrades, where SQLite does not wait. The guest's
  // begin takes nothing (TSrvDatabase::Writes).
  bool ok = true;
  if (db->Writes() && outer) ok = TakeTurn(err) && db->store.RunOwn("begin immediate", err);
  else if (db->Writes()) ok = db->store.RunOwn("savepoint " + Savepoint(t.id), err);
  if (ok) {
    db->trans.push_back(t);
    reply.key = t.id;
  }
  reply.err = err;
  return SendHeader(reply);
}

bool TSession::DoEndTransaction(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  TSrvDatabase* db = Db(rq.hnd);
  if (!db) return reply.err = kErrNoDbHandle, SendHeader(reply);
  const bool commit = rq.cmd == rcmCommitTransaction;
  const auto endLost = [&] {
    // Over already: a rollback succeeds, a commit fails; either way the client is done with it.
    const auto it = std::find(db->lost.begin(), db->lost.end(), rq.key);
    if (it == db->lost.end()) return reply.err = kErrUnknownTransaction, SendHeader(reply);
    db->lost.erase(it, db->lost.end());
    reply.hnd = !commit;
    reply.err = commit ? db->lostErr : 0;
    return SendHeader(reply);
  };
  const int at = TransactionAt(*db, rq.key);
  if (at < 0) return endLost();
  const std::string sp = Savepoint(rq.key);
  std::int32_t err = 0;
  bool ok = true;  // a guest's transactions are the session's bookkeeping only
  if (db->Writes()) {
    if (at == 0) ok = db->store.RunOwn(commit ? "commit" : "rollback", err);
    else if (commit) ok = db->store.RunOwn("release " + sp, err);
    else ok = db->store.RunOwn("rollback to " + sp, err) && db->store.RunOwn("release " + sp, err);
  }
  if (!ok && Lost(*db, err)) return endLost();  // a commit that failed took the transaction with it
  if (ok) {
    db->trans.resize(static_cast<std::size_t>(at));
    if (at == 0 && commit) {
      Changed(*db);
    } else if (!commit) {
      MarkOwnCursors(db->changed);
      if (at == 0) db->changed.clear();
    }
  }
  reply.hnd = Synced(*db, err) && ok;
  reply.err = err;
  return SendHeader(reply);
}

bool TSession::DoSetTransaction(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  TSrvDatabase* db = Db(rq.hnd);
  if (!db) return reply.err = kErrNoDbHandle, SendHeader(reply);
  const int at = TransactionAt(*db, rq.key);
  if (at < 0) return reply.err = NotOpen(*db, rq.key, kErrUnknownTransaction), SendHeader(reply);
  db->trans[static_cast<std::size_t>(at)].apl = static_cast<BARTRA>(rq.Apl());
  db->trans[static_cast<std::size_t>(at)].dpl = static_cast<BARTRA>(rq.Dpl());
  reply.hnd = 1;
  return SendHeader(reply);
}

bool TSession::DoExecSql(const RSVHDR& rq) {
  std::string text;
  if (!ReadPayload(rq.DataLength(), text)) return false;
  RSVHDR reply = ReplyTo(rq);
  TSrvDatabase* db = Db(rq.hnd);
  if (!db) return reply.err = kErrNoDbHandle, SendHeader(reply);
  const int at = TransactionAt(*db, rq.key);
  if (at < 0) return reply.err = NotOpen(*db, rq.key, kErrNoTransaction), SendHeader(reply);
  // A statement runs in the innermost transaction only: in an outer one it
  // would land in the inner one's savepoint and go with the inner's rollback.
  if (static_cast<std::size_t>(at) + 1 != db->trans.size()) return reply.err = kErrNoTransaction, SendHeader(reply);
  const TServerOptions& o = srv_.Options();
  if (!o.sqlLog.empty()) AppendLineToFile(o.sqlLog, db->user + ": " + MaskPasswords(text));
  TSqlExecOutcome out;
  std::int32_t err = 0;
  if (TServerHooks::Take(srv_.Hooks().fullDisk)) db->store.RunOwn("pragma max_page_count = 1", err);
  const TSqlCaller caller{db->user, db->role, [this](std::int32_t& e) { return TakeTurn(e); }};
  reply.hnd = ExecClientSql(db->store, text, o.sqlTranslator, o.hashIterations, caller, out, err);
  const std::int32_t stopped = bound_.Reason();
  if (Lost(*db, err)) reply.hnd = 0, err = stopped ? stopped : err;  // why it stopped tells more
  else if (out.inserted) db->trans[static_cast<std::size_t>(at)].lastKey = out.lastKey;
  Changed(*db);
  if (!Synced(*db, err)) reply.hnd = 0;  // the guest's account statement commits on its own
  reply.Affected() = static_cast<std::int32_t>(out.changes);
  reply.err = err;
  return SendHeader(reply);
}

bool TSession::DoLastKey(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  reply.key = -1;
  TSrvDatabase* db = Db(rq.hnd);
  if (!db) return reply.err = kErrNoDbHandle, SendHeader(reply);
  const int at = TransactionAt(*db, rq.key);
  if (at < 0) return reply.err = NotOpen(*db, rq.key, kErrUnknownTransaction), SendHeader(reply);
  reply.key = db->trans[static_cast<std::size_t>(at)].lastKey;
  return SendHeader(reply);
}
