// A session's cursor and blob commands (19, 22, 25, 26, 46, 47, 49, 58, 73, 77, 85, 86) and the
// bound on how long its half-read cursors keep their snapshots.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "foundation/logfile.h"
#include "foundation/retryclock.h"
#include "server/session.h"
#include "server/sqlfold.h"
#include "server/strucat.h"

namespace {

// The copies of the log made ahead of an instant's close at most, and what
// the close may be left to copy with the gate shut.
constexpr int kAheadCopies = 4;
constexpr std::int64_t kCloseBytes = 1 << 20;

RSVHDR ReplyTo(const RSVHDR& rq) {
  RSVHDR r;
  r.cmd = rq.cmd;
  return r;
}

}  // namespace

std::vector<std::pair<std::int32_t, std::string>> TSession::CursorTables() const {
  std::vector<std::pair<std::int32_t, std::string>> v;
  for (const auto& [h, cur] : cursors_) v.emplace_back(h, cur->BaseTable());
  return v;
}

std::int64_t TSession::ParkSnapshots(std::int64_t now) {
  TSnapshotGate& gate = srv_.Gate();
  const std::int64_t every = std::max<std::int64_t>(srv_.Options().snapshotMs, 1);
  const bool all = gate.TakesAll();
  std::size_t n = 0;
  std::int64_t next = INT64_MAX, inUse = INT64_MAX;
  for (const auto& [h, cur] : cursors_) {
    const std::int64_t due = cur->SnapshotDue(every, all);
    if (due <= now) {
      cur->Park();
      ++n;
      continue;
    }
    next = std::min(next, due);
    // One kept in use goes at the next instant should the gate take every snapshot then.
    inUse = std::min(inUse, std::max(cur->SnapshotDue(every, true), (now / every + 1) * every));
  }
  // The log is copied as far as no snapshot reads it, at once; during a
  // round the copier alone copies, so that no other copy stands in its way.
  TSqlStore* store = CopyStore();
  switch (gate.Due(this, next, now, inUse, store != nullptr)) {
    case TSnapshotGate::kCopy:
      CopyAhead(*store);
      if (gate.Close()) StartLogOver(*store);
      break;
    case TSnapshotGate::kStartOver: StartLogOver(*store); break;
    case TSnapshotGate::kNothing:
      if (n > 0 && store && !gate.InRound()) store->Checkpoint();
      break;
  }
  srv_.Parked(n);
  return std::min(next, inUse);
}

TSqlStore* TSession::CopyStore() {
  for (auto& [h, db] : dbs_)
    if (!db->store.InTransaction()) return &db->store;
  return nullptr;
}

void TSession::CopyAhead(TSqlStore& store) {
  // The bulk of the log is copied while new snapshots begin, brief; and again
  // while what came during the last copy is more than the close should copy
  // with the gate shut (each copy shorter than the one before while the
  // writers write more slowly than a copy copies). Another connection's copy
  // under way (SQLite's own, after a commit) is waited for, as long as the
  // gate's bound at most.
  const auto clock = GetRetryClock();
  std::int64_t log = 0, before = -1;
  for (int copies = 0, waits = 0; copies < kAheadCopies && store.Checkpoint(false, &log);) {
    if (log >= 0 && log - before <= kCloseBytes) return;
    if (log >= 0) before = log, ++copies;
    else if (++waits > static_cast<int>(srv_.Options().gateMs)) return;
    else clock->SleepMs(1);
  }
}

void TSession::StartLogOver(TSqlStore& store) {
  // SQLite starts its log over only while no writer holds its write lock,
  // and the server's writers take it one after another without a gap: the
  // copy of the rest takes the writers' turn, waited for no longer than the
  // gate's bound (new snapshots wait meanwhile, as long at most), and holds
  // it only while it copies what came since the copy ahead and cuts the log.
  TRequestBound wait;
  wait.Watch(&srv_.StopFlag(), -1);
  wait.Begin(srv_.Options().gateMs);
  std::int32_t err = 0;
  std::int64_t left = -1;  // a log no copy could look at is taken as past the bound
  const bool own = !turn_;  // a session in a write transaction already holds it
  if (!own || srv_.Writers().Take(this, wait, err)) {
    // No commit comes while the turn is held: once the rest is copied, a
    // snapshot that begins reads the data file alone, and need not wait for
    // the log to be cut.
    store.Checkpoint();
    srv_.Gate().Reopen();
    store.Checkpoint(true, &left);
    if (own) srv_.Writers().Give(this);
  }
  srv_.Gate().Copied(left < 0 || left > srv_.Options().logBytes);
}

bool TSession::DoOpenCursor(const RSVHDR& rq) {
  std::string text;
  if (!ReadPayload(rq.Length(), text)) return false;
  RSVHDR reply = ReplyTo(rq);
  OpenItems o;
  std::int32_t err = 0;
  FISA fi;
  TSrvDatabase* db = OpenTarget(ParseOpenCursorText(text, o, err), o, fi, reply.err);
  if (db) {
    if (!srv_.Options().sqlLog.empty()) AppendLineToFile(srv_.Options().sqlLog, db->user + " cursor: " + o.sel);
    auto cur = std::make_unique<TSrvCursor>(db->store, &db->readers, srv_.Options().cursorBytes, o.hdb, std::move(fi),
                                            "v1," + o.structure, &recordBytes_);
    if (FoldUpperUtf8(o.sel).find("[$CUFRAMES]") != std::string::npos) FillCursorFrames(db->store, CursorTables(), err);
    // Watched from before its snapshot begins, inside the open: a commit that
    // ends while the list opens is in its rows or marks it for a new read.
    const std::int32_t h = srv_.NewHandle();
    cur->Watch([this, h, c = cur.get()] { srv_.WatchCursor(reg_->id, h, c); });
    if (err == 0 && cur->Open(o.name, o.sel, err)) {
      reply.hnd = h;
      cursors_[h] = std::move(cur);
    } else {
      srv_.UnwatchCursor(h);
    }
    reply.err = err;
  }
  FreeFisaDomains(fi);
  return SendHeader(reply);
}

bool TSession::DoCursor(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  std::string text;
  if (rq.cmd == rcmParamsCursor && !ReadPayload(rq.Length(), text)) return false;
  std::int32_t h = rq.cmd == rcmCloseCursor ? rq.CursorArg() : rq.cmd == rcmRentgenCursor ? rq.hnd : rq.Cursor();
  TSrvCursor* cur = Cursor(h);
  if (!cur) {
    reply.err = kErrNoHandle;
    if (rq.cmd == rcmCloseCursor) reply.hnd = h;
    if (rq.cmd == rcmPosKeyCursor) reply.hnd = -1;
    return SendHeader(reply);
  }
  std::int32_t err = 0, n = 0;
  std::int64_t count = 0;
  if (rq.cmd != rcmCloseCursor) cur->Refresh();  // a cursor let go of is not read again to close it
  switch (rq.cmd) {
    case rcmCloseCursor: DropCursor(h); break;
    case rcmCountCursor:
      cur->Count(count, err);
      reply.hnd = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
      break;
    case rcmPosKeyCursor: reply.hnd = cur->PosKey(rq.key, err); break;
    case rcmSearchOrderCursor:
      reply.hnd = cur->SearchOrder(rq.txt.view(), rq.SearchMode(), n, err);
      reply.Count() = n;
      break;
    case rcmParamsCursor:
      if (const TSrvDatabase* db = Db(cur->Dbh()); db && !srv_.Options().sqlLog.empty())
        AppendLineToFile(srv_.Options().sqlLog, db->user + " params: " + text);
      reply.hnd = cur->SetParams(text, err);
      break;
    default: break;  // 73: nothing to look at here
  }
  reply.err = err;
  return SendHeader(reply);
}

bool TSession::DoFetch(const RSVHDR& rq) {
  // The reply is the header and exactly z bytes, whatever happens.
  if (rq.Length() < 0 || static_cast<std::size_t>(rq.Length()) > srv_.Options().maxPayload) return false;
  RSVHDR reply = ReplyTo(rq);
  std::string rec;
  if (TSrvCursor* cur = Cursor(rq.Cursor())) {
    cur->Refresh();
    reply.hnd = cur->Fetch(rq.FetchMode(), rq.key, rec, reply.err);
  } else {
    reply.err = kErrNoHandle;
  }
  const std::size_t zeros = FitRecord(rec, static_cast<std::size_t>(rq.Length()));
  return SendHeader(reply, rec, zeros);
}

TSrvDatabase* TSession::WriteTarget(TSrvCursor* cur, std::int32_t& err) {
  TSrvDatabase* db = cur ? Db(cur->Database()) : nullptr;
  if (!db) return err = kErrNoHandle, nullptr;
  // A role that writes nothing is refused whatever the cursor names, a table or none.
  if (!db->Writes()) return err = kErrSyntax, nullptr;
  return MayWrite(*db, err) && cur->MayWrite(err) ? db : nullptr;
}

bool TSession::DoSave(const RSVHDR& rq) {
  // The key area and the record follow the header; the reply always carries zb bytes.
  RSVHDR reply = ReplyTo(rq);
  TSrvCursor* cur = Cursor(rq.Cursor());
  std::int32_t err = 0, ren = 0;
  TSrvDatabase* db = WriteTarget(cur, err);
  std::string keyArea, rec;
  if (!ReadPayload(rq.KeyLength(), keyArea, db) || !ReadPayload(rq.DataLength(), rec, db)) return false;
  std::string stored = rec;  // a save that does not run gives its record back as it came
  std::int64_t key = 0;
  if (db) {
    reply.hnd = Write(*db, err, [&] { return cur->Save(rq.SaveKind(), keyArea, rec, key, stored, err); });
    if (reply.hnd) {
      // The list is read again once the turn has gone back: however long it
      // is, the next writers do not wait for it. That read has a bound of
      // its own: the wait for the turn may have spent most of the request's.
      bound_.Begin(srv_.Options().statementMs);
      ren = cur->Locate(key);
    }
  }
  reply.err = err;
  reply.SavedRecNo() = ren;
  const std::size_t zeros = FitRecord(stored, static_cast<std::size_t>(rq.DataLength()));
  return SendHeader(reply, stored, zeros);
}

bool TSession::DoFisa(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  TSrvCursor* cur = Cursor(rq.CursorArg());
  if (!cur) {
    reply.err = kErrNoHandle;
    return SendHeader(reply);
  }
  std::string text = cur->StructText();
  if (srv_.Hooks().differentStructure) {
    // The same structure under another title: the client must refuse it.
    FISA fi;
    std::string message;
    std::int32_t err = 0;
    if (FisaFromText(text, fi, message)) {
      fi.tit += "_X";
      text = "v1,";
      FisaToText(text, fi, fi.tdb, err);
    }
    FreeFisaDomains(fi);
  }
  reply.Length() = static_cast<std::int32_t>(text.size());
  return SendHeader(reply, text);
}

bool TSession::DoBlob(const RSVHDR& rq) {
  RSVHDR reply = ReplyTo(rq);
  std::string bytes;
  TSrvCursor* cur = Cursor(rq.Cursor());
  std::int32_t err = kErrNoHandle;
  bool ok = false;
  if (rq.cmd == rcmUpdateKyBlob) {
    TSrvDatabase* db = WriteTarget(cur, err);
    if (!ReadPayload(rq.DataLength(), bytes, db)) return false;
    ok = db && Write(*db, err, [&] { return cur->UpdateBlob(rq.txt.view(), rq.key, bytes, err); });
    reply.err = err;
    reply.hnd = ok;
    return SendHeader(reply);
  }
  if (cur) ok = cur->ReadBlob(rq.txt.view(), rq.key, bytes, err);
  reply.err = err;
  // 85: result at +78, size at +74, then the bytes (none on failure).
  if (!ok) bytes.clear();
  reply.Ok() = ok;
  reply.Length() = static_cast<std::int32_t>(bytes.size());
  return SendHeader(reply, bytes);
}
