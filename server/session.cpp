// One registered client: request loop, session commands, databases.
#include "server/session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fisatext.h"
#include "foundation/cp1251.h"
#include "foundation/retryclock.h"
#include "server/netio.h"
#include "server/sqlfold.h"
#include "server/users.h"

namespace {

// The first room a request's payload takes before its bytes come.
constexpr std::size_t kPayloadStep = 64 << 10;

bool MayAskBeforeSignIn(std::int32_t cmd) {
  return cmd == rcmConnToDB || cmd == rcmClientLife || cmd == rcmDisconnect || cmd == rcmAnswerDiscon;
}

}  // namespace

TSession::TSession(TTurvServer& server, std::shared_ptr<TRegistration> reg)
    : srv_(server), reg_(std::move(reg)), fd_(reg_->mainFd), clock_(srv_.Clock()), now_(reg_->registeredMs),
      recordBytes_(server.Options().sessionCursorBytes, 0, &server.RecordBytes()) {
  bound_.Watch(&srv_.StopFlag(), fd_);
}

TSession::~TSession() {
  for (auto& [h, cur] : cursors_) srv_.UnwatchCursor(h);
  // The connections go first, rolling back what is open, so the next writer finds SQLite's lock free.
  cursors_.clear();
  tables_.clear();
  dbs_.clear();
  srv_.Gate().Leave(this);
  SettleTurn();
}

void TSession::DropCursor(std::int32_t h) {
  srv_.UnwatchCursor(h);
  frames_.erase(h);
  cursors_.erase(h);
}

void TSession::Run() {
  unsigned char buf[kRsvHdrSize];
  while (!ended_) {
    RSVHDR rq;
    std::int32_t err = 0;
    if (!ReadClient(buf, sizeof buf) || !RsvDecode(buf, sizeof buf, rq, err)) return;
    if (rq.cmd != rcmFrameCursor || rq.FrameOp() != frmcMove || rq.enm != frcuPGU) ForgetAhead();
    // A transaction SQLite ended in a statement that did not ask (a cursor's
    // read) is lost before any request can write outside it.
    for (auto& [h, db] : dbs_) Lost(*db, err);
    // A turn taken back (a sync of the log failed) takes what was written in
    // it: its commit would stand on a log that is not whole.
    if (turn_ && !srv_.Writers().Holds(this, err)) RollBack(err, false);
    bound_.Begin(srv_.Options().statementMs);
    ParkSnapshots(bound_.StartMs());
    if (!Handle(rq)) return;
  }
}

bool TSession::TakeTurn(std::int32_t& err) {
  if (!srv_.Writers().Take(this, bound_, err)) return false;
  return turn_ = true;
}

bool TSession::PassGate() {
  // The writers' turn is held across work, never across a wait that other
  // sessions' reads decide: a writer's new snapshot begins at once.
  return srv_.Gate().Pass(this, !turn_);
}

void TSession::SettleTurn() {
  const bool writing =
      std::any_of(dbs_.begin(), dbs_.end(), [](const auto& d) { return d.second->Writes() && !d.second->trans.empty(); });
  if (turn_ && !writing) {
    srv_.Writers().Give(this);
    turn_ = false;
  }
}

bool TSession::Synced(TSrvDatabase& db, std::int32_t& err) {
  if (!db.committed) return true;
  db.committed = false;
  const std::uint64_t n = srv_.Commits().Committed();
  SettleTurn();  // the next writers commit while this one waits for the disk
  return srv_.Commits().Wait(n, db.store, err);
}

bool TSession::AnyTransaction() const {
  return std::any_of(dbs_.begin(), dbs_.end(), [](const auto& d) { return !d.second->trans.empty(); });
}

bool TSession::AwaitClient() {
  const TServerOptions& o = srv_.Options();
  for (bool ready = false;;) {
    std::int64_t left = INT64_MAX;
    if (!reg_->signedIn) {
      left = reg_->registeredMs + o.signInMs - now_;
      if (left < 0) return false;
    }
    if (AnyTransaction()) {
      const std::int64_t idle = idleSince_ + o.idleTransactionMs - now_;
      if (idle < 0) {
        RollBack(kErrTimedOut, true);
        continue;
      }
      left = std::min(left, idle);
    }
    const std::int64_t due = ParkSnapshots(now_);
    if (due != INT64_MAX) left = std::min(left, due - now_);
    if (ready || left == INT64_MAX) return true;
    // A clock that is not the real one is looked at again after the same
    // number of real milliseconds at the latest.
    pollfd p{fd_, POLLIN, 0};
    const int k = poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left + 1, INT_MAX)));
    if (k < 0 && errno != EINTR) return false;
    // Read after the wait: bytes that came are judged by the time they came at.
    now_ = clock_->NowMs();
    ready = k > 0;
  }
}

void TSession::RollBack(std::int32_t why, bool all) {
  // What the transactions hold (the write lock, a snapshot) goes back.
  for (auto& [h, db] : dbs_) {
    if (db->trans.empty() || (!all && !db->Writes())) continue;
    std::int32_t err = 0;
    if (db->Writes()) db->store.RunOwn("rollback", err);
    Lose(*db, why);
  }
  SettleTurn();
}

bool TSession::ReadClient(void* buf, std::size_t n) {
  for (auto p = static_cast<char*>(buf); n > 0;) {
    if (!AwaitClient()) return false;
    const ssize_t k = recv(fd_, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool TSession::ReadPayload(std::int64_t len, std::string& out, bool keep) {
  out.clear();
  if (len < 0 || static_cast<std::uint64_t>(len) > srv_.Options().maxPayload) return false;
  const auto whole = static_cast<std::size_t>(len);
  if (!keep) {
    out.resize(std::min(whole, kPayloadStep));
    for (std::size_t left = whole, n = 0; left > 0; left -= n)
      if (!ReadClient(out.data(), n = std::min(left, out.size()))) return false;
    if (whole > out.size()) out.clear();
    return true;
  }
  // The room grows with what came: a first step, then as much again as has
  // come, so a length announced and never sent costs one step.
  for (std::size_t have = 0; have < whole; have = out.size()) {
    out.resize(have + std::min(whole - have, std::max(have, kPayloadStep)));
    if (!ReadClient(out.data() + have, out.size() - have)) return false;
  }
  return true;
}

bool TSession::Send(std::int32_t cmd, std::string& bytes, std::size_t zeros, std::string_view last,
                    const std::function<bool()>& more) {
  const std::size_t whole = bytes.size();
  TFaultOutcome f = srv_.Hooks().Apply(cmd, bytes);
  if (f.hang) {
    srv_.WaitForStop();
    return false;
  }
  // The next writer's turn comes before the reply that ends this one's, so
  // that what the client does next finds it given.
  SettleTurn();
  // A transaction is idle from its last reply on: a life signal, which has
  // none, comes from the client's timer and not its user and keeps nothing open.
  idleSince_ = now_ = clock_->NowMs();
  if (!f.send) return !f.close;
  static const char kZeros[kPayloadStep] = {};
  const std::size_t n = std::min(f.sendLen, bytes.size());
  if (!ToClient(bytes.data(), n)) return false;
  if (n == whole && bytes.size() == whole) {  // a reply a fault cut or reshaped ends there
    for (std::size_t step; zeros > 0; zeros -= step)
      if (!ToClient(kZeros, step = std::min(zeros, sizeof kZeros))) return false;
    if (!ToClient(last.data(), last.size())) return false;
    if (more && !more()) return false;
  }
  return !f.close;
}

bool TSession::ToClient(const void* buf, std::size_t n) {
  auto p = static_cast<const char*>(buf);
  std::int32_t err = 0;
  if (!WriteReady(fd_, p, n, err)) return false;
  if (n == 0) return true;
  srv_.Gate().Aside(this, true);
  const bool ok = WriteAside(p, n);
  srv_.Gate().Aside(this, false);
  return ok;
}

bool TSession::WriteAside(const char* p, std::size_t n) {
  // The client's wait is on the session's clock, as its other bounds are, and
  // is renewed at each byte it takes.
  const std::int64_t wait = std::max<std::uint32_t>(srv_.Options().clientWaitMs, 1);
  std::int64_t until = clock_->NowMs() + wait;
  for (std::int32_t err = 0; n > 0;) {
    // The snapshots that fall due meanwhile go, as they do while the
    // session waits for a request: the reply's rows are kept apart from them.
    now_ = clock_->NowMs();
    const std::int64_t due = ParkSnapshots(now_);
    const std::int64_t left = until - now_;
    if (left <= 0) return false;  // no byte taken within the client's wait
    // A clock that is not the real one is looked at again after the same
    // number of real milliseconds at the latest.
    pollfd q{fd_, POLLOUT, 0};
    const int k = poll(&q, 1, static_cast<int>(std::min({left, due == INT64_MAX ? left : due - now_ + 1,
                                                        std::int64_t{INT_MAX}})));
    if (k < 0 && errno != EINTR) return false;
    const std::size_t before = n;
    if (k > 0 && !WriteReady(fd_, p, n, err)) return false;
    if (n < before) until = clock_->NowMs() + wait;
  }
  return true;
}

std::size_t TSession::FitRecord(std::string& rec, std::size_t asked) {
  if (rec.size() > asked) rec.resize(asked);
  return asked - rec.size();
}

bool TSession::SendHeader(const RSVHDR& h, const std::string& tail, std::size_t zeros) {
  std::string bytes = HeaderBytes(h) + tail;
  return Send(h.cmd, bytes, zeros);
}

TSrvDatabase* TSession::Db(std::int32_t h) {
  auto it = dbs_.find(h);
  return it == dbs_.end() ? nullptr : it->second.get();
}

TSrvCursor* TSession::Cursor(std::int32_t h) {
  auto it = cursors_.find(h);
  return it == cursors_.end() ? nullptr : it->second.get();
}

TSrvTable* TSession::Table(std::int32_t h) {
  auto it = tables_.find(h);
  return it == tables_.end() ? nullptr : it->second.get();
}

bool TSession::ReadStructure(const std::string& part, FISA& fi) {
  std::string message;
  return FisaFromText("v1," + part, fi, message) && FisaFitsRecord(fi);
}

TSrvDatabase* TSession::OpenTarget(bool parsed, const OpenItems& o, FISA& fi, std::int32_t& err) {
  TSrvDatabase* db = nullptr;
  if (!parsed || !ReadStructure(o.structure, fi)) err = kErrSyntax;
  else if (!(db = Db(o.hdb))) err = kErrNoDbHandle;
  else if (cursors_.size() + tables_.size() >= srv_.Options().maxCursors) err = kErrTooManyOpen, db = nullptr;
  return db;
}

bool TSession::Handle(const RSVHDR& rq) {
  // Before its sign-in a connection may only connect, say it lives or leave;
  // anything else ends it before a byte of its payload is kept.
  if (!reg_->signedIn && !MayAskBeforeSignIn(rq.cmd)) return false;
  switch (rq.cmd) {
    case rcmClientLife: {
      std::lock_guard<std::mutex> lk(reg_->writeMu);
      reg_->lastLife = std::chrono::steady_clock::now();
      return true;
    }
    case rcmDisconnect: return DoClientDisconnect();
    case rcmAnswerDiscon: ended_ = true; return true;
    case rcmConnToDB: return DoConnect(rq);
    case rcmDisConnDB: return DoDisconnectDb(rq);
    case rcmOpenCursor: return DoOpenCursor(rq);
    case rcmCloseCursor:
    case rcmCountCursor:
    case rcmPosKeyCursor:
    case rcmSearchOrderCursor:
    case rcmParamsCursor:
    case rcmRentgenCursor: return DoCursor(rq);
    case rcmFetchCursor: return DoFetch(rq);
    case rcmSaveCursor: return DoSave(rq);
    case rcmFisaCursor: return DoFisa(rq);
    case rcmReadKyBlob:
    case rcmUpdateKyBlob: return DoBlob(rq);
    case rcmOpenTableName: return DoOpenTable(rq);
    case rcmCloseTab:
    case rcmCountTab:
    case rcmReadTab: return DoTable(rq);
    case rcmAddRecTab:
    case rcmAddBlockTab: return DoAppend(rq);
    case rcmFrameCursor: return DoFrame(rq);
    case rcmBeginTransaction: return DoBegin(rq);
    case rcmCommitTransaction:
    case rcmRollbackTransaction: return DoEndTransaction(rq);
    case rcmSetTransaction: return DoSetTransaction(rq);
    case rcmExecuteSQL: return DoExecSql(rq);
    case rcmLastInsertKey: return DoLastKey(rq);
    default: return false;  // an unknown command: the stream cannot be trusted any more
  }
}

bool TSession::DoClientDisconnect() {
  // The client waits for notice 2 on its read channel and answers with command 1.
  if (srv_.Hooks().noNoticeTwo) return true;
  RSVHDR n;
  n.cmd = rntDisconnect;
  std::int32_t err = 0;
  srv_.SendNotice(reg_->id, n, err);
  return true;
}

bool TSession::DoConnect(const RSVHDR& rq) {
  std::string text;
  if (!ReadPayload(rq.Length(), text)) return false;
  RSVHDR reply;
  reply.cmd = rq.cmd;
  ConnItems c;
  std::int32_t err = 0;
  if (!ParseConnText(text, c, err)) {
    reply.err = kErrSyntax;
    return SendHeader(reply);
  }
  // Logins and passwords are kept and hashed in UTF-8, as the user statements give them.
  c.usr = cp1251::Cp1251ToUtf8(c.usr);
  c.psw = cp1251::Cp1251ToUtf8(c.psw);
  if (TServerHooks::Take(srv_.Hooks().refuseConnects)) {
    reply.err = kErrConnRetry;
    return SendHeader(reply);
  }
  const auto& names = srv_.Options().databases;
  std::string dbName = FoldUpper1251(c.name);
  bool known = names.empty();
  for (const auto& n : names) known = known || FoldUpperUtf8(n) == dbName;
  const TServerOptions& o = srv_.Options();
  auto db = std::make_unique<TSrvDatabase>(o.readersPerDb, &srv_.Connections(), [this] { return PassGate(); });
  const bool kept = static_cast<bool>(place_);
  db->name = c.name;
  db->user = c.usr;
  if (!known) {
    reply.err = kErrUnknownDb;
  } else if (dbs_.size() >= o.maxDatabases) {
    reply.err = kErrTooManyOpen;  // each database is a SQLite connection with its descriptors
  } else if (!(db->slot = place_ ? std::move(place_) : srv_.Connections().Take(1, dbs_.empty()))) {
    reply.err = kErrTooManyOpen;  // the server's are at their cap; its reserve serves sign-ins only
  } else if (db->store.Open(o.dataFile, err)) {
    db->store.Bound(&bound_, o.maxValueBytes);
    TUserStore users(db->store);
    users.CheckUser(c.usr, c.psw, err);
    reply.err = err;
    db->role = err == 0 ? users.Role(c.usr) : std::string();
  } else {
    reply.err = err;
  }
  if (reply.err == 0) {
    db->store.Restrict(db->role, db->user);
    TrackChanges(*db);
    reply.hnd = srv_.NewHandle();
    dbs_[reply.hnd] = std::move(db);
    srv_.SignedIn(*reg_);
  } else if (kept && db->slot) {
    place_ = std::move(db->slot);  // a failed connect leaves the session the place it had
  }
  return SendHeader(reply);
}

bool TSession::DoDisconnectDb(const RSVHDR& rq) {
  RSVHDR reply;
  reply.cmd = rq.cmd;
  if (!Db(rq.hnd)) {
    reply.err = kErrNoDbHandle;
    reply.hnd = rq.hnd;
  } else if (srv_.Hooks().refuseDbDisconnect) {
    reply.hnd = rq.hnd;
  } else {
    // The database's cursors and tables go with it.
    std::vector<std::int32_t> gone;
    for (auto& [h, cur] : cursors_)
      if (cur->Database() == rq.hnd) gone.push_back(h);
    for (std::int32_t h : gone) DropCursor(h);
    std::erase_if(tables_, [&](const auto& t) { return t.second->Database() == rq.hnd; });
    // A session keeps the place of its last database until it ends or
    // connects again: so signed-in sessions, sockets and all, stay within
    // the server's cap.
    if (dbs_.size() == 1) place_ = std::move(dbs_.begin()->second->slot);
    dbs_.erase(rq.hnd);
  }
  return SendHeader(reply);
}
