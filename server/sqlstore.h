// The server's storage: one SQLite database file.
//
// A TSqlStore owns one SQLite connection. Every value reaches SQL as a bound
// parameter of a prepared statement, never as SQL text:
//   TSqlStore db; int32_t err;
//   if (!db.Open(path, err)) ...
//   TSqlStmt st(db, "select n from t where k = ?", err);
//   st.Bind({TSqlValue::Text("key")}, err); while (st.Step(err)) st.Column(0) ...
// Errors are the server's codes: 0 none, kErrSyntax for a text SQLite does not
// accept or the store's role may not run, kErrTooLong for a value a column's
// check refuses, kErrStore for any other failure of the database file.
// A session's store is restricted to its user's role (server/access.h); the
// server's own statements on it (accounts, schema look-ups, the transaction
// commands) run in a TOwn scope:
//   { TSqlStore::TOwn own(store); store.Run("select ... from _USERS ...", ...); }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/owners.h"
#include "server/srverr.h"

class TRequestBound;

struct sqlite3;
struct sqlite3_stmt;


// One SQL value: null, 64-bit integer, real, text (UTF-8) or bytes.
struct TSqlValue {
  enum Kind { Null, Int, Real, Text, Blob } kind = Null;  // The type of an SQL value.
  std::int64_t i = 0;
  double r = 0;
  std::string s;  // text or bytes

  static TSqlValue MakeInt(std::int64_t v) { TSqlValue x; x.kind = Int; x.i = v; return x; }
  static TSqlValue MakeReal(double v) { TSqlValue x; x.kind = Real; x.r = v; return x; }
  static TSqlValue MakeText(std::string v) { TSqlValue x; x.kind = Text; x.s = std::move(v); return x; }
  static TSqlValue MakeBlob(std::string v) { TSqlValue x; x.kind = Blob; x.s = std::move(v); return x; }
  bool operator==(const TSqlValue&) const = default;
};

using TSqlRow = std::vector<TSqlValue>;  // One row of SQL values.

// The SQLite database of the server, with its prepared statements and transaction state.
class TSqlStore {
 public:
  // How long a statement waits for a lock another connection holds (a writer
  // outside the writers' queue, server/writequeue.h), on the retry clock,
  // trying again every millisecond; then it fails with kErrStore.
  static constexpr std::int64_t kBusyMs = 5000;
  // The size the log file is cut back to when it starts over: it starts over
  // once every commit in it is in the data file and no snapshot reads it, and
  // it must not keep the size a burst of writes once gave it.
  static constexpr std::int64_t kLogLimitBytes = 4 << 20;

  TSqlStore() = default;
  ~TSqlStore();
  TSqlStore(const TSqlStore&) = delete;
  TSqlStore& operator=(const TSqlStore&) = delete;

  // Opens (creating when missing) the database file; WAL journal and the busy
  // wait (kBusyMs) so that the connections of several sessions share the file.
  // A commit is written to the log, not synced: SyncLog makes it durable.
  bool Open(const std::string& path, std::int32_t& err);
  // Opens a read-only connection to the file of other, under other's role:
  // a reader whose running statement keeps its own snapshot, apart from
  // other's statements and transaction.
  bool OpenReader(const TSqlStore& other, std::int32_t& err);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Handle() const { return db_; }

  // Runs one statement with bound values; rows, when asked for, receive every
  // result row, names the result columns and decls their declared types (empty
  // for an expression). changes receives the rows changed.
  bool Run(std::string_view sql, const std::vector<TSqlValue>& params, std::int32_t& err,
           std::vector<TSqlRow>* rows = nullptr, std::vector<std::string>* names = nullptr,
           std::int64_t* changes = nullptr, std::vector<std::string>* decls = nullptr);
  // Runs one of the server's own statements without values (a transaction's
  // begin or end, a savepoint) past the role's rules.
  bool RunOwn(std::string_view sql, std::int32_t& err);
  // The text of the last SQLite error of this connection (for the log).
  std::string LastError() const;
  // Whether SQLite holds a transaction open on this connection (BEGIN ran and
  // nothing has ended it: neither COMMIT or ROLLBACK nor SQLite itself).
  bool InTransaction() const;
  // Syncs the write-ahead log through this connection's own handle of it
  // (fdatasync): every commit written to the log before the call is then on
  // disk. False with kErrLogNotOnDisk when the sync fails or the connection
  // has no log open (it has read nothing yet).
  bool SyncLog(std::int32_t& err);

  // From now on every statement stops when bound says so (its code in err), and
  // no text, blob or statement may be longer than maxBytes (kErrNoMemory).
  void Bound(TRequestBound* bound, int maxBytes);
  TRequestBound* BoundBy() const { return bound_; }

  // From now on every statement of a client passes the role's rules, as
  // login's (the owner of the tables its statements make).
  void Restrict(std::string role, std::string login = {});
  const std::string& Role() const { return role_; }
  const std::string& Login() const { return login_; }
  // For the authorizer while a client's statement prepares: the owners of the
  // tables when the statement asked for them (none otherwise), the ask, the
  // note that the statement makes, drops or alters a table, the main table it
  // makes (whose unique and primary key indexes SQLite asks for before the
  // table is anyone's), the index it makes (whose build SQLite asks for as a
  // REINDEX), and the note that it refused.
  const TTableOwners* Owners() const { return owners_.get(); }
  void WantOwners() { wantOwners_ = true; }
  void NoteStructure() { structure_ = true; }
  void NoteTable(std::string_view name) { table_ = name; }
  void NoteIndex(std::string_view name) { index_ = name; }
  void NoteDenied() { denied_ = true; }
  bool MakesTable(std::string_view name) const { return !table_.empty() && table_ == name; }
  bool MakesIndex(std::string_view name) const { return !index_.empty() && index_ == name; }
  // A scope in which the tables that the statements prepared on the store
  // read go into a set, upper-cased, as SQLite's authorizer names them: every
  // table a statement reads, through joins, subqueries and views. SQLite
  // prepares a statement again inside a step when another connection changed
  // the schema since its prepare; a scope around that step notes what it
  // reads then, and grew, when given, runs as each new table goes in.
  class TReads {
   public:
    TReads(TSqlStore& store, std::set<std::string>& into, std::function<void()> grew = {})
        : store_(store), into_(into), grew_(std::move(grew)), was_(store.reads_) {
      store.reads_ = this;
    }
    ~TReads() { store_.reads_ = was_; }
    TReads(const TReads&) = delete;
    TReads& operator=(const TReads&) = delete;

   private:
    friend class TSqlStore;
    void Note(const char* table);
    TSqlStore& store_;
    std::set<std::string>& into_;
    std::function<void()> grew_;
    TReads* was_;
  };
  // From now on every table a statement prepared on the store writes,
  // empties, drops or alters goes into changed as SQLite's authorizer names
  // it: SQLite tells the update hook nothing of a table made without rowid
  // nor of one it empties at once, and a drop or an alter changes no row it
  // would tell of (null: none noted).
  void NoteChanges(std::set<std::string>* changed) { changed_ = changed; }
  // Whether the running statement is the server's own (inside a TOwn scope).
  bool Own() const { return own_ > 0; }
  // A scope in which the server runs its own statements on the store.
  class TOwn {
   public:
    explicit TOwn(TSqlStore& store) : store_(store) { ++store_.own_; }
    ~TOwn() { --store_.own_; }
    TOwn(const TOwn&) = delete;
    TOwn& operator=(const TOwn&) = delete;

   private:
    TSqlStore& store_;
  };

  // Copies into the data file what the log holds and no snapshot still
  // reads, waiting for no one (SQLite's passive checkpoint); false inside a
  // transaction, where it cannot. A read begun once the whole log is copied
  // reads the data file alone and does not keep the log from starting over.
  // whole then copies the rest and starts the log over at once, when no
  // writer holds SQLite's write lock and no snapshot reads the log (SQLite's
  // truncating checkpoint, which waits for neither: a writer is tried again
  // a millisecond later, at most kTries times); a commit need not wait for it.
  // It is not tried when the passive copy left commits uncopied: a snapshot
  // or a transaction reads them, and would keep it from starting over.
  // logBytes, when given, receives the bytes of the log left (0 when it
  // started over, -1 when another connection's copy kept this one from
  // looking).
  bool Checkpoint(bool whole = false, std::int64_t* logBytes = nullptr);
  static constexpr int kTries = 16;

  // A reader that leaves its statement running between uses (a cursor that
  // reads its rows as they are asked for) holds the store with a routine that
  // reads the statement to its end. Before a statement that writes, or that
  // reads no rows (a transaction's begin or end), every holder's routine runs,
  // so that no change of this connection falls into a half-read result.
  void Hold(const void* holder, std::function<void()> finish);
  void Release(const void* holder);
  // Runs every holder's routine. A running statement keeps the connection on
  // the snapshot it began with; with none left, the next statement outside a
  // transaction reads what other connections have committed since.
  void FinishHolders();

 private:
  friend class TSqlStmt;
  // SQLite's busy handler of the store's connection; tries counts the calls for one wait.
  static int BusyWait(void* store, int tries);
  // The page size of the data file (0 when it cannot be read).
  std::int64_t PageSize();
  // Gives db this store's busy handler and authorizer.
  sqlite3* Attach(sqlite3* db);
  std::int64_t busySince_ = 0;  // when the wait under way began
  // SQLite's authorizer of every connection: notes the tables read for a
  // TReads scope, asks the role's rules (access.h) once the store is
  // restricted, and notes the tables a statement they let through writes,
  // empties, drops or alters (NoteChanges).
  static int Authorizer(void* store, int action, const char* a, const char* b, const char* db, const char* inner);

  sqlite3* db_ = nullptr;
  std::string role_, login_;
  bool restricted_ = false;
  std::unique_ptr<TTableOwners> owners_;  // while a statement that asked for them lives
  bool wantOwners_ = false, structure_ = false, denied_ = false;  // what the authorizer met in the last prepare
  std::string table_, index_;
  int own_ = 0;
  TReads* reads_ = nullptr;  // the innermost TReads scope
  std::set<std::string>* changed_ = nullptr;  // NoteChanges
  TRequestBound* bound_ = nullptr;
  int maxBytes_ = 0;
  std::vector<std::pair<const void*, std::function<void()>>> holders_;
};

// One prepared statement of a store. A client's statement that makes, drops
// or alters a table (a temporary one made or altered too) runs in a savepoint
// of its own and leaves the tables' owners up to date when it is done, and no
// temporary table hiding a main one (owners.h); undone when that fails.
class TSqlStmt {
 public:
  TSqlStmt(TSqlStore& store, std::string_view sql, std::int32_t& err);
  ~TSqlStmt();
  TSqlStmt(const TSqlStmt&) = delete;
  TSqlStmt& operator=(const TSqlStmt&) = delete;

  bool Ok() const { return st_ != nullptr; }
  int ParamCount() const;
  // Resets the statement and binds values to its "?" markers in order.
  bool Bind(const std::vector<TSqlValue>& params, std::int32_t& err);
  // Advances to the next row: true with a row, false at the end or on error (err set).
  bool Step(std::int32_t& err);
  // The server's code of an SQLite result code rc other than SQLITE_OK, SQLITE_ROW and SQLITE_DONE.
  static std::int32_t Code(const TSqlStore& store, int rc);
  int ColumnCount() const;
  std::string ColumnName(int i) const;
  std::string ColumnDecl(int i) const;
  TSqlValue Column(int i) const;
  // The same into v, whose text keeps its room for the next row.
  void Column(int i, TSqlValue& v) const;
  // The result's column names and declared types (empty for an expression).
  std::vector<std::string> ColumnNames() const;
  std::vector<std::string> ColumnDecls() const;
  // Whether result column i is a table's column as it is stored (no expression).
  bool ColumnIsStored(int i) const;
  // The values of the current row.
  TSqlRow Row() const;
  void Row(TSqlRow& row) const;

 private:
  // Prepares sql; the SQLite code.
  int Prepare(std::string_view sql, const char*& tail);
  // Around a statement that changes the tables: the tables before it and the savepoint.
  bool BeginStructure(std::int32_t& err);
  // done: the statement ran to its end (else it is undone); false with err when the owners refuse it.
  bool EndStructure(bool done, std::int32_t& err);

  TSqlStore* store_;
  sqlite3_stmt* st_ = nullptr;
  bool structure_ = false;  // between BeginStructure and EndStructure
  bool ownersLoaded_ = false;  // this statement holds the store's owners
  std::vector<std::string> before_;
};
