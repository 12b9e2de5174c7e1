// A server cursor: a SELECT run over SQLite, its rows kept as records in the client's layout.
//
// The cursor keeps the client's structure and answers every row in it. Its
// SELECT runs when it opens and again whenever its parameters change; rows are
// read from the running statement as requests reach them and kept, so the
// first frame of a large result waits for its own rows only. A count asks
// SQLite for the number of rows (the SELECT wrapped in a count, which reads
// no row into a record), a search reads the rest. Counts and positions are
// those of the whole result: the statement reads one snapshot of the database,
// the count runs in the same one, and a change made on the same connection
// first reads it to its end (see TSqlStore::Hold). Outside a transaction the
// SELECT runs on a read connection of the cursor's own, so that it sees every
// commit made before it opened while other cursors of the session keep their
// half-read snapshots, and opening it costs the same whatever they hold; the
// reader is lent by the database's pool (readers.h) while the statement is
// half-read. A half-read statement holds its snapshot, so its session parks
// it when it falls due (SnapshotDue, Park); the next use runs the SELECT
// again at its row, as after a change to a table it reads (every table, as
// SQLite's authorizer reports them at prepare). A row whose evaluation
// fails (an overflow in an expression) fails every read, count and position
// that reaches it, with the code the same expression gives in any statement;
// the rows before it stay readable, and fewer rows never pass for the whole
// result. A current row serves the relative fetches; a fetch past the rows
// kept reads on without keeping the rows it passes (only the row it lands on),
// and a later need of a row passed over runs the SELECT again. A cursor keeps
// at most its budget of records (kErrNoMemory past it). Blob and memo contents
// are read and written through the cursor's single base table, by the row's
// key field and a field's name, both checked against the table's own columns
// before they reach SQL.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "server/dialect.h"
#include "server/readers.h"
#include "server/record.h"
#include "server/rowstore.h"
#include "server/sqlstore.h"

// A table of the store as the schema names it.
struct TTableInfo {
  std::string name;                  // as the schema spells it
  std::vector<std::string> columns;  // as the schema spells them
  std::string rowidKey;              // the integer primary key that is the row's id; empty: none
};
// Looks a table or view up by its UTF-8 name, case-insensitively; err 335 when none.
bool FindTable(TSqlStore& store, std::string_view name, TTableInfo& info, std::int32_t& err);
// The column of info named like the 1251 name from the wire (case-insensitive), or empty.
std::string FindColumn(const TTableInfo& info, std::string_view name);
// An identifier taken from the schema, quoted for SQL.
std::string QuoteIdent(std::string_view name);

// An open cursor of a session: its SELECT, structure, materialised rows and current row.
class TSrvCursor {
 public:
  // readers lends the cursor its read connections (null: it reads on store);
  // budget is the bytes of records it may keep, and shared, when given, the
  // cap its rows' memory counts into with other cursors' (caps.h).
  TSrvCursor(TSqlStore& store, TReaderPool* readers, std::size_t budget, std::int32_t dbh, FISA fisa,
             std::string structText, TCap* shared = nullptr)
      : store_(store), readers_(readers), budget_(budget), dbh_(dbh), fisa_(std::move(fisa)),
        structText_(std::move(structText)) {
    rows_.Charge(shared);
  }
  ~TSrvCursor();
  std::int32_t Dbh() const { return dbh_; }

  // Translates and runs the SELECT (view "?") or the stored view (SELECT ".").
  // A structure without fields gets one field per result column, so that the
  // client can take the cursor's structure from command 77.
  bool Open(std::string_view view, std::string_view select, std::int32_t& err);
  // Binds a parameter text to the markers and runs the SELECT again.
  bool SetParams(std::string_view text, std::int32_t& err);
  // The number of rows; false with err when evaluating the result fails.
  bool Count(std::int64_t& n, std::int32_t& err);
  // Reads rows until n are kept: got is min(count, n). False with err when a
  // row before the n-th cannot be read.
  bool CountUpTo(std::int64_t n, std::int64_t& got, std::int32_t& err);
  // Moves (fetFirst, fetLast, fetRel n) and writes the row into rec (the
  // record size); a move off the rows keeps the position and gives zeros
  // (false, err 0), a move to a row that cannot be read too (err set).
  bool Fetch(std::int32_t mode, std::int64_t n, std::string& rec, std::int32_t& err);
  // The record of row n (1-based, within CountUpTo(n)) as the cursor keeps it.
  const unsigned char* Record(std::int64_t n) const { return rows_.Record(n - 1); }
  // Rows whose records the cursor keeps.
  std::int64_t Kept() const { return rows_.Rows(); }
  std::int64_t Position() const { return cur_; }
  // Makes row p current (clamped to the rows); false when reading to it fails.
  bool SetPosition(std::int64_t p, std::int32_t& err);
  // The 1-based number of the row whose key field holds key, or -1.
  std::int32_t PosKey(std::int64_t key, std::int32_t& err);
  // The first row (seacTopAll) or the last row (seacTopMax) whose first ORDER BY
  // column begins with text (record code page, compared in upper case).
  bool SearchOrder(std::string_view text, std::int32_t mode, std::int32_t& n, std::int32_t& err);
  // Stores a record in the cursor's base table (cutNEW a new row, cutUPD the
  // row of the key in keyArea) and gives its key and the record as the table
  // now holds it. The cursor is not read again here: that is Locate's work,
  // after the write's turn among the writers has gone back.
  bool Save(std::int32_t cut, const std::string& keyArea, const std::string& rec, std::int64_t& key,
            std::string& stored, std::int32_t& err);
  // Runs the SELECT again and makes the row whose key field holds key
  // current: its number, 0 when the SELECT does not show it. A read cut
  // short (its bound, the server's stop) answers 0 and leaves the cursor to
  // read again at its next use, never failing for good.
  std::int32_t Locate(std::int64_t key);
  // Whether the role may write the base table, which a save and a blob update
  // write (MayInsert, table.h); err 335 when it may not.
  bool MayWrite(std::int32_t& err);
  bool ReadBlob(std::string_view field, std::int64_t key, std::string& bytes, std::int32_t& err);
  bool UpdateBlob(std::string_view field, std::int64_t key, const std::string& bytes, std::int32_t& err);

  std::int32_t Database() const { return dbh_; }
  const FISA& Fisa() const { return fisa_; }
  const std::string& BaseTable() const { return baseTable_; }
  // The tables the SELECT read when it last ran (upper-cased, as SQLite's
  // authorizer named them: through joins, subqueries and views), and whether
  // table is one of them.
  const std::set<std::string>& ReadTables() const { return reads_; }
  bool Reads(std::string_view table) const;
  // Another session (or a blob write) changed a table the cursor reads: the
  // rows are read again before the cursor's next use (Refresh, true when it
  // read them), keeping its position.
  void MarkStale() { stale_ = true; }
  // Runs watch each time the SELECT is prepared, before its first step begins
  // its snapshot: the server watches the tables it reads from there on, so a
  // commit that ends while it opens is in its rows or marks it.
  void Watch(std::function<void()> watch) { watch_ = std::move(watch); }
  // Whether the statement is left half-read, holding its connection's
  // snapshot (which no checkpoint passes).
  bool Holding() const { return reading_ != nullptr; }
  // When that snapshot is to go (INT64_MAX: none held): the snapshots of all
  // cursors go together at instants every boundMs on the retry clock, so that
  // now and then none is held and the store's log starts over. A fresh one goes
  // at the first instant after it began; one its cursor went back for (a read
  // after a let-go or a change) stays while its client reads the cursor, and
  // goes at the first instant a whole boundMs after its last use: a cursor read
  // without a pause goes back at most once, whatever its SELECT costs. all:
  // when every snapshot goes (snapgate.h), in use or not: the first instant
  // after it began. One begun while an instant's round starts the log over
  // is brief (its lease says so) and goes from its start: at the session's
  // next look, once the request that began it ends.
  std::int64_t SnapshotDue(std::int64_t boundMs, bool all = false) const;
  // Lets go of that snapshot: the statement ends, and the cursor's next use
  // runs its SELECT again at the same row, as after a change.
  void Park();
  // Notes a use of the cursor by its client and, when it is marked for a new
  // read, first runs the SELECT again up to its row (true then). That way back
  // is given, beyond the request's bound, the time the rows took to read
  // before, so that it never fails a read that would have succeeded without
  // it; the use is noted when it ends, so that its snapshot stays a whole
  // bound after it, however long it took.
  bool Refresh();
  const std::string& StructText() const { return structText_; }

 private:
  static constexpr std::int64_t kAllRows = INT32_MAX;
  bool Run(std::int32_t& err);
  // Runs the SELECT again up to the current row, given the time its rows took.
  void GoBack();
  // Prepares the SELECT on on (reading_, on_), noting the tables it reads.
  void Prepare(TSqlStore& on, std::int32_t& err);
  // Reads rows until n are kept or the statement ends; false when fewer than
  // n are kept because a read failed (then or before).
  bool Reach(std::int64_t n, std::int32_t& err);
  // Reads every row; false with err when one cannot be read.
  bool ReachAll(std::int32_t& err) { return Reach(kAllRows, err); }
  // Reads on without keeping rows until row n is the last read (its record in
  // last_); false when the rows end before it or a read fails (err set).
  bool Skip(std::int64_t n, std::int32_t& err);
  // Reads the statement to its end (kept rows as Reach keeps them, past a
  // skip without keeping), so that its connection is free again. A read that
  // fails there (it runs within the bound of a request that is not this
  // cursor's) leaves the cursor to read again at its next use, as a parked
  // one does, not failing for good.
  void Finish();
  // Ends a read that failed for a reason of the request's, not of the rows:
  // no failure stays, and the next use reads the SELECT again.
  void ReadLater();
  // Rows were read from from (the clock's time) until now: the time the
  // statement took to give them grows, and the client's use of the cursor
  // ends now, so that its snapshot stays a whole bound after the read however
  // long it took.
  void ReadSince(std::int64_t from);
  // The record of row to as a fetch reaches it (see Skip), or null (err set
  // when a read failed, 0 when the rows end before it).
  const unsigned char* Seek(std::int64_t to, std::int32_t& err);
  // Sets up the row store for the structure's record, and keeps the first row
  // again when it has been read.
  void LayRows();
  // Keeps a row; false when the shared cap has no room for it.
  bool Keep(const TSqlRow& row);
  // Ends the statement and lets go of its connection: the session's store's
  // hold, or the reader's lease.
  void StopReading();
  // Gives a structure without fields the result's columns as fields.
  bool AdoptColumns(std::int32_t& err);
  bool BlobTarget(std::string_view field, std::string& col, std::string& keyCol, bool& memo, std::int32_t& err);
  // The table's key column by the catalogue (schema spelling), or empty.
  std::string TablesKeyColumn(const std::string& table);

  // The time on the retry clock as the session's request bound reads it (0 without one).
  std::int64_t Now() const;

  // The store the SELECT runs on: the cursor's own reader outside a
  // transaction (opened at the first such run), else the session's store.
  TSqlStore& Reader();

  TSqlStore& store_;
  TReaderPool* readers_;
  std::size_t budget_;
  TSqlStore* on_ = nullptr;            // the store the running statement reads
  TReaderPool::TLease lease_;          // the reader on_ is, when it is one (after on_, before reading_)
  std::int32_t dbh_;
  FISA fisa_;
  std::string structText_;
  TSqlText sql_;
  std::string baseTable_;  // the first table after FROM
  std::set<std::string> reads_;  // the tables the SELECT reads
  std::string orderColumn_;  // the first ORDER BY column
  std::vector<TSqlValue> params_;
  std::vector<std::string> columns_, decls_;
  TRowStore rows_;
  TSqlRow first_, row_;  // the first row's values (for AdoptColumns), the row being read
  int keyCol_ = -1, orderCol_ = -1;  // the columns whose values rows_ keeps for PosKey and SearchOrder
  std::unique_ptr<TSqlStmt> reading_;  // while rows are left in the statement
  std::int64_t since_ = 0;             // when reading_ began
  std::int64_t usedAt_ = 0;            // when the client's last use of the cursor ended
  std::int64_t spent_ = 0;             // the time reading_ has taken to give its rows so far
  bool wentBack_ = false;              // reading_ was run again to a row the client stood on
  std::int32_t readErr_ = 0;           // the failure that ended the reading, 0 when none
  std::int64_t read_ = 0;              // rows the statement gave; past Kept() when a fetch skipped
  std::int64_t lastAt_ = 0;            // the row a skip landed on, whose record last_ holds (0: none)
  std::string last_;
  std::string countSql_;               // the SELECT wrapped in SQLite's count of its rows
  std::int64_t total_ = -1;            // the rows SQLite counted, -1 before the count
  TFieldMap map_;
  std::int64_t cur_ = 0;
  std::atomic<bool> stale_{false};
  std::function<void()> watch_;
};
