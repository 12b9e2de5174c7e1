// One registered client: request loop, session commands, databases.
#include "server/session.h"

#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fisatext.h"
#include "foundation/cp1251.h"
#include "server/netio.h"
#include "server/sqlfold.h"
#include "server/users.h"

TSession::TSession(TTurvServer& server, std::shared_ptr<TRegistration> reg)
    : srv_(server), reg_(std::move(reg)), fd_(reg_->mainFd),
      recordBytes_(server.Options().sessionCursorBytes, 0, &server.RecordBytes()) {
  bound_.Watch(&srv_.StopFlag(), fd_);
}

TSession::~TSession() {
  for (auto& [h, cur] : cursors_) srv_.UnwatchCursor(h);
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
    if (!AwaitRequest() || !ReadExact(fd_, buf, sizeof buf, err) || !RsvDecode(buf, sizeof buf, rq, err)) return;
    if (rq.cmd != rcmFrameCursor || rq.FrameOp() != frmcMove || rq.enm != frcuPGU) ForgetAhead();
    // A transaction SQLite ended in a statement that did not ask (a cursor's
    // read) is lost before any request can write outside it.
    for (auto& [h, db] : dbs_) Lost(*db, err);
    bound_.Begin(srv_.Options().statementMs);
    ParkSnapshots(bound_.StartMs());
    if (!Handle(rq)) return;
  }
}

bool TSession::ReadPayload(std::int64_t len, std::string& out) {
  out.clear();
  if (len < 0 || static_cast<std::uint64_t>(len) > srv_.Options().maxPayload) return false;
  out.resize(static_cast<std::size_t>(len));
  std::int32_t err = 0;
  return len == 0 || ReadExact(fd_, out.data(), out.size(), err);
}

bool TSession::Send(std::int32_t cmd, std::string& bytes) {
  TFaultOutcome f = srv_.Hooks().Apply(cmd, bytes);
  if (f.hang) {
    srv_.WaitForStop();
    return false;
  }
  std::int32_t err = 0;
  if (f.send && !WriteAll(fd_, bytes.data(), std::min(f.sendLen, bytes.size()), err)) return false;
  return !f.close;
}

bool TSession::SendHeader(const RSVHDR& h, const std::string& tail) {
  std::string bytes = HeaderBytes(h) + tail;
  return Send(h.cmd, bytes);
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

bool TSession::Handle(const RSVHDR& rq) {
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
  auto db = std::make_unique<TSrvDatabase>(o.readersPerDb, &srv_.Connections());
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
