// The server's storage over SQLite: connection, prepared statements, bound values.
#include "server/sqlstore.h"

#include <sqlite3.h>

#include "foundation/retryclock.h"
#include "server/access.h"
#include "server/owners.h"
#include "server/reqbound.h"
#include "server/sqlfold.h"

TSqlStore::~TSqlStore() { Close(); }

namespace {

// SQLite keeps memory statistics by default, counting every allocation and
// free under one mutex of the whole process: with many sessions reading at
// once, their threads met there at each row. Nothing here reads them (no heap
// limit, no status), so they are switched off once, before SQLite starts; a
// process that started SQLite before keeps its own setting.
void StartSqlite() {
  [[maybe_unused]] static const int started = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_initialize();
  }();
}

// A connection to path with extended codes and the folding functions.
sqlite3* Connect(const char* path, int flags) {
  StartSqlite();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK || !RegisterFolding(db)) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// The table an authorizer's action writes, empties (a delete with no WHERE is
// one), drops or alters, or null.
const char* ChangedTable(int action, const char* a, const char* b) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE: return a;
    case SQLITE_ALTER_TABLE: return b;
    default: return nullptr;
  }
}

}  // namespace

int TSqlStore::BusyWait(void* store, int tries) {
  auto& s = *static_cast<TSqlStore*>(store);
  const auto clock = GetRetryClock();
  const std::int64_t now = clock->NowMs();
  if (tries == 0) s.busySince_ = now;
  if (now - s.busySince_ >= kBusyMs) return 0;  // the last try was at the busy time itself
  clock->SleepMs(1);
  return 1;
}

sqlite3* TSqlStore::Attach(sqlite3* db) {
  if (!db) return nullptr;
  sqlite3_busy_handler(db, BusyWait, this);
  sqlite3_set_authorizer(db, Authorizer, this);
  return db;
}

bool TSqlStore::Open(const std::string& path, std::int32_t& err) {
  err = 0;
  Close();
  if (!(db_ = Attach(Connect(path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)))) {
    err = kErrStore;
    return false;
  }
  // WAL with NORMAL sync: SQLite writes each commit to the log and syncs it
  // only at checkpoints; a session syncs the log before it tells a commit
  // (SyncLog, server/commitsync.h), so that several commits share one sync.
  if (!Run("pragma journal_mode=wal", {}, err) || !Run("pragma synchronous=normal", {}, err)) {
    Close();
    return false;
  }
  if (!Run("pragma journal_size_limit=" + std::to_string(kLogLimitBytes), {}, err)) {
    Close();
    return false;
  }
  return true;
}

bool TSqlStore::OpenReader(const TSqlStore& other, std::int32_t& err) {
  err = 0;
  Close();
  const char* path = other.db_ ? sqlite3_db_filename(other.db_, "main") : nullptr;
  if (!path || !(db_ = Attach(Connect(path, SQLITE_OPEN_READONLY)))) {
    err = kErrStore;
    return false;
  }
  if (other.restricted_) Restrict(other.role_, other.login_);
  if (other.bound_ || other.maxBytes_) Bound(other.bound_, other.maxBytes_);
  return true;
}

void TSqlStore::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void TSqlStore::Bound(TRequestBound* bound, int maxBytes) {
  bound_ = bound;
  maxBytes_ = maxBytes;
  if (!db_) return;
  sqlite3_progress_handler(
      db_, bound ? TRequestBound::kBoundSteps : 0,
      [](void* b) { return static_cast<TRequestBound*>(b)->Check() != 0 ? 1 : 0; }, bound);
  if (maxBytes > 0) sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, maxBytes);
}

void TSqlStore::Restrict(std::string role, std::string login) {
  role_ = std::move(role);
  login_ = std::move(login);
  restricted_ = true;
}

int TSqlStore::Authorizer(void* store, int action, const char* a, const char* b, const char* db, const char* inner) {
  auto& s = *static_cast<TSqlStore*>(store);
  if (action == SQLITE_READ && s.reads_ && a) s.reads_->Note(a);
  const int rc = s.restricted_ ? Authorize(store, action, a, b, db, inner) : SQLITE_OK;
  // Asked as the statement prepares, before it runs: a write that will find
  // no row is noted too, and its lists read again for nothing.
  if (rc == SQLITE_OK && s.changed_)
    if (const char* table = ChangedTable(action, a, b)) s.changed_->insert(table);
  return rc;
}

void TSqlStore::TReads::Note(const char* table) {
  if (into_.insert(FoldUpperUtf8(table)).second && grew_) grew_();
}

std::string TSqlStore::LastError() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }

bool TSqlStore::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

bool TSqlStore::SyncLog(std::int32_t& err) {
  // In WAL mode the journal is the log, which a connection opens with its
  // first read. One not open (no methods) is no sync: refused, never taken as done.
  sqlite3_file* log = nullptr;
  err = 0;
  if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
      !log->pMethods || log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
    err = kErrLogNotOnDisk;
  return err == 0;
}

bool TSqlStore::Run(std::string_view sql, const std::vector<TSqlValue>& params, std::int32_t& err,
                    std::vector<TSqlRow>* rows, std::vector<std::string>* names, std::int64_t* changes,
                    std::vector<std::string>* decls) {
  TSqlStmt st(*this, sql, err);
  if (!st.Ok() || !st.Bind(params, err)) return false;
  if (names) *names = st.ColumnNames();
  if (decls) *decls = st.ColumnDecls();
  while (st.Step(err))
    if (rows) rows->push_back(st.Row());
  if (err) return false;
  if (changes) *changes = sqlite3_changes64(db_);
  return true;
}

bool TSqlStore::RunOwn(std::string_view sql, std::int32_t& err) {
  TOwn own(*this);
  return Run(sql, {}, err);
}

bool TSqlStore::Checkpoint(bool whole, std::int64_t* logBytes) {
  if (!db_ || InTransaction()) return false;
  int frames = -1, copied = -1;  // -1 while another copy kept this one from looking
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  if (whole && frames >= 0 && copied == frames) {
    // Without the busy handler: the write lock is held while this waits, and no
    // writer may wait for a reader through it.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    for (int i = 0; i < kTries; ++i) {
      int left = -1;  // stays -1 when the write lock could not be had: the log is as the copy left it
      const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &left, nullptr);
      if (left >= 0) frames = left;
      if (rc != SQLITE_BUSY) break;
      GetRetryClock()->SleepMs(1);
    }
    sqlite3_busy_handler(db_, BusyWait, this);
  }
  // A frame of the log is a page and its 24-byte header.
  if (logBytes) *logBytes = frames < 0 ? -1 : frames * (PageSize() + 24);
  return true;
}

std::int64_t TSqlStore::PageSize() {
  TOwn own(*this);
  sqlite3_stmt* st = nullptr;
  std::int64_t size = 0;
  if (sqlite3_prepare_v2(db_, "pragma page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    size = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return size;
}

void TSqlStore::Hold(const void* holder, std::function<void()> finish) {
  Release(holder);
  holders_.emplace_back(holder, std::move(finish));
}

void TSqlStore::Release(const void* holder) {
  std::erase_if(holders_, [holder](const auto& h) { return h.first == holder; });
}

void TSqlStore::FinishHolders() {
  // Each routine releases its holder; they run from a copy of the list.
  const auto holders = std::move(holders_);
  holders_.clear();
  for (const auto& h : holders) h.second();
}

int TSqlStmt::Prepare(std::string_view sql, const char*& tail) {
  store_->wantOwners_ = store_->structure_ = store_->denied_ = false;
  store_->table_.clear();
  store_->index_.clear();
  if (!store_->Handle()) return SQLITE_MISUSE;
  return sqlite3_prepare_v2(store_->Handle(), sql.data(), static_cast<int>(sql.size()), &st_, &tail);
}

TSqlStmt::TSqlStmt(TSqlStore& store, std::string_view sql, std::int32_t& err) : store_(&store) {
  err = 0;
  const char* tail = nullptr;
  int rc = Prepare(sql, tail);
  if (rc != SQLITE_OK && store.wantOwners_ && !store.owners_) {
    // The rules needed to know whose the tables are: again with the owners at hand.
    auto owners = std::make_unique<TTableOwners>();
    if (!owners->Load(store, err)) return;
    store.owners_ = std::move(owners);
    ownersLoaded_ = true;
    rc = Prepare(sql, tail);
  }
  const bool structure = store.structure_;
  if (rc != SQLITE_OK || !st_) {
    // A refusal of the role is 335 whatever SQLite answers: after a schema
    // change was undone its prepare fails with SQLITE_SCHEMA, not SQLITE_AUTH.
    err = store.denied_ || rc == SQLITE_OK || rc == SQLITE_ERROR ? kErrSyntax : Code(store, rc);
    if (st_) sqlite3_finalize(st_);
    st_ = nullptr;
    return;
  }
  // One statement per text: anything after it but blanks and a ";" is refused,
  // so that a text cannot carry a second statement.
  for (; tail && tail < sql.data() + sql.size(); ++tail) {
    if (*tail != ' ' && *tail != ';' && *tail != '\n' && *tail != '\r' && *tail != '\t') {
      sqlite3_finalize(st_);
      st_ = nullptr;
      err = kErrSyntax;
      return;
    }
  }
  if (!sqlite3_stmt_readonly(st_) || sqlite3_column_count(st_) == 0) store.FinishHolders();
  if (structure && !BeginStructure(err)) {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }
}

TSqlStmt::~TSqlStmt() {
  if (st_) sqlite3_finalize(st_);
  std::int32_t ignored = 0;
  if (structure_) EndStructure(false, ignored);  // never run to its end: undone
  if (ownersLoaded_) store_->owners_.reset();
}

bool TSqlStmt::BeginStructure(std::int32_t& err) {
  if (!MainTables(*store_, before_, err) || !store_->RunOwn("savepoint structure", err)) return false;
  structure_ = true;
  return true;
}

bool TSqlStmt::EndStructure(bool done, std::int32_t& err) {
  structure_ = false;
  TSqlStore& s = *store_;
  const bool admin = s.Role() == kRoleAdmin;
  done = done && RecordTableOwners(s, before_, s.Login(), admin, err) && (admin || NoTableHidden(s, err));
  std::int32_t ignored = 0;
  if (!done) s.RunOwn("rollback to structure", ignored);
  s.RunOwn("release structure", ignored);
  return done;
}

int TSqlStmt::ParamCount() const { return st_ ? sqlite3_bind_parameter_count(st_) : 0; }

bool TSqlStmt::Bind(const std::vector<TSqlValue>& params, std::int32_t& err) {
  err = 0;
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
  if (static_cast<int>(params.size()) > ParamCount()) {
    err = kErrSyntax;
    return false;
  }
  for (std::size_t k = 0; k < params.size(); ++k) {
    const TSqlValue& v = params[k];
    int i = static_cast<int>(k) + 1, rc = SQLITE_OK;
    switch (v.kind) {
      case TSqlValue::Null: rc = sqlite3_bind_null(st_, i); break;
      case TSqlValue::Int: rc = sqlite3_bind_int64(st_, i, v.i); break;
      case TSqlValue::Real: rc = sqlite3_bind_double(st_, i, v.r); break;
      case TSqlValue::Text:
        rc = sqlite3_bind_text(st_, i, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
      case TSqlValue::Blob:
        rc = sqlite3_bind_blob(st_, i, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) {
      err = Code(*store_, rc);  // a value past the length bound: too little memory
      return false;
    }
  }
  return true;
}

bool TSqlStmt::Step(std::int32_t& err) {
  err = 0;
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) err = Code(*store_, sqlite3_extended_errcode(sqlite3_db_handle(st_)));
  if (structure_) EndStructure(rc == SQLITE_DONE, err);
  return false;
}

std::int32_t TSqlStmt::Code(const TSqlStore& store, int rc) {
  // A refusal of the role is a text the session may not run; a column's check
  // fails only for a value longer than its declared size; an interrupted
  // statement was stopped by its bound, for the bound's reason.
  switch (rc & 0xFF) {
    case SQLITE_AUTH: return kErrSyntax;
    case SQLITE_TOOBIG:
    case SQLITE_NOMEM: return kErrNoMemory;
    case SQLITE_FULL: return kErrStoreFull;
    case SQLITE_INTERRUPT: return store.BoundBy() && store.BoundBy()->Reason() ? store.BoundBy()->Reason() : kErrTimedOut;
    default: return rc == SQLITE_CONSTRAINT_CHECK ? kErrTooLong : kErrStore;
  }
}

int TSqlStmt::ColumnCount() const { return sqlite3_column_count(st_); }

std::string TSqlStmt::ColumnName(int i) const {
  const char* n = sqlite3_column_name(st_, i);
  return n ? n : "";
}

std::string TSqlStmt::ColumnDecl(int i) const {
  const char* d = sqlite3_column_decltype(st_, i);
  return d ? d : "";
}

bool TSqlStmt::ColumnIsStored(int i) const { return sqlite3_column_origin_name(st_, i) != nullptr; }

std::vector<std::string> TSqlStmt::ColumnNames() const {
  std::vector<std::string> v;
  for (int i = 0; i < ColumnCount(); ++i) v.push_back(ColumnName(i));
  return v;
}

std::vector<std::string> TSqlStmt::ColumnDecls() const {
  std::vector<std::string> v;
  for (int i = 0; i < ColumnCount(); ++i) v.push_back(ColumnDecl(i));
  return v;
}

TSqlRow TSqlStmt::Row() const {
  TSqlRow row;
  Row(row);
  return row;
}

void TSqlStmt::Row(TSqlRow& row) const {
  row.resize(static_cast<std::size_t>(ColumnCount()));
  for (int i = 0; i < ColumnCount(); ++i) Column(i, row[static_cast<std::size_t>(i)]);
}

TSqlValue TSqlStmt::Column(int i) const {
  TSqlValue v;
  Column(i, v);
  return v;
}

void TSqlStmt::Column(int i, TSqlValue& v) const {
  v.i = 0;
  v.r = 0;
  v.s.clear();
  switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: v.kind = TSqlValue::Int, v.i = sqlite3_column_int64(st_, i); break;
    case SQLITE_FLOAT: v.kind = TSqlValue::Real, v.r = sqlite3_column_double(st_, i); break;
    case SQLITE_TEXT:
      v.kind = TSqlValue::Text;
      v.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)), sqlite3_column_bytes(st_, i));
      break;
    case SQLITE_BLOB: {
      v.kind = TSqlValue::Blob;
      auto p = static_cast<const char*>(sqlite3_column_blob(st_, i));
      if (p) v.s.assign(p, sqlite3_column_bytes(st_, i));
      break;
    }
    default: v.kind = TSqlValue::Null; break;
  }
}
