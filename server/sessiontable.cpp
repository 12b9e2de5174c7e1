// A session's table commands: 17, 4, 5, 6, 8, 79.
#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/huffman.h"
#include "foundation/lebytes.h"
#include "server/session.h"

// The table enters tables_, and the reply gets a handle, only once Open has succeeded; a refused
// open is answered with err alone.
bool TSession::DoOpenTable(const RSVHDR& rq) {
  std::string text;
  if (!ReadPayload(rq.Length(), text)) return false;
  RSVHDR reply;
  reply.cmd = rq.cmd;
  OpenItems o;
  std::int32_t err = 0;
  FISA fi;
  TSrvDatabase* db = OpenTarget(ParseOpenTableText(text, o, err), o, fi, reply.err);
  if (db) {
    auto t = std::make_unique<TSrvTable>(db->store, o.hdb, std::move(fi));
    if (t->Open(o.name, err)) {
      reply.hnd = srv_.NewHandle();
      // DoTable's read and DoAppend compare a request's RecSize with this size and answer
      // kErrRecordSize when it differs.
      reply.RecSize() = t->Fisa().siz;
      tables_[reply.hnd] = std::move(t);
    }
    reply.err = err;
  }
  FreeFisaDomains(fi);
  return SendHeader(reply);
}

bool TSession::DoTable(const RSVHDR& rq) {
  RSVHDR reply;
  reply.cmd = rq.cmd;
  TSrvTable* t = Table(rq.hnd);
  std::int32_t err = t ? 0 : kErrNoHandle;
  if (rq.cmd == rcmCloseTab) {
    if (t) tables_.erase(rq.hnd);
    else reply.hnd = rq.hnd;
    reply.err = err;
    return SendHeader(reply);
  }
  if (rq.cmd == rcmCountTab) {
    // An unknown handle is answered with a count of -1 beside kErrNoHandle.
    std::int64_t n = -1;
    if (t) t->Count(n, err);
    reply.Count() = static_cast<std::int32_t>(n);
    reply.err = err;
    return SendHeader(reply);
  }
  // 6: no header, the record of the asked size and an int32 error code.
  if (rq.RecSize() < 0 || static_cast<std::size_t>(rq.RecSize()) > srv_.Options().maxPayload) return false;
  std::string rec;
  if (t && rq.RecSize() != t->Fisa().siz) err = kErrRecordSize;
  else if (t) t->Read(rq.RecNo(), rec, err);
  // With no header to tell a length, the client finds the code by its place: a read of 22 bytes is
  // answered with 22 bytes and then the code, even when it was refused.
  const std::size_t zeros = FitRecord(rec, static_cast<std::size_t>(rq.RecSize()));
  std::string code;
  AppendI32(code, err);
  return Send(rq.cmd, rec, zeros, code);
}

bool TSession::DoAppend(const RSVHDR& rq) {
  std::string payload;
  std::int32_t len = rq.cmd == rcmAddRecTab ? rq.RecSize() : rq.BlockLength();
  // Taken off the connection before any check, so that after a refused append the next request is
  // still read from its start.
  if (!ReadPayload(len, payload)) return false;
  RSVHDR reply;
  reply.cmd = rq.cmd;
  TSrvTable* t = Table(rq.hnd);
  TSrvDatabase* db = t ? Db(t->Database()) : nullptr;
  std::int32_t err = 0;
  std::string records;
  if (!db) {
    err = kErrNoHandle;
  } else if (rq.RecSize() != t->Fisa().siz) {
    err = kErrRecordSize;
  } else if (!MayWrite(*db, err) || !t->MayAppend(err)) {
    // refused before a block's announced length takes any room
  } else if (rq.cmd == rcmAddRecTab) {
    records = std::move(payload);
  } else if (rq.PlainLength() < 0 || static_cast<std::size_t>(rq.PlainLength()) > srv_.Options().maxPayload) {
    err = errRsvBadData;  // no block of ours holds that many bytes
  } else {
    // A block whose head, length or check value is wrong is refused whole.
    records.resize(static_cast<std::size_t>(rq.PlainLength()));
    // n goes in as the room in records and comes back as the length decoded: a block announced as
    // 100 bytes that yields 90 is refused.
    std::int32_t n = rq.PlainLength();
    if (!HuffDecode(payload.data(), static_cast<std::int32_t>(payload.size()), records.data(), n) ||
        n != rq.PlainLength()) {
      err = errRsvBadData;
      records.clear();
    }
  }
  // Each refusal above has set err, so Write is reached only with whole, decoded records.
  if (!err) Write(*db, err, [&] { return t->Append(records, err); });
  reply.Ok() = err == 0;
  reply.err = err;
  return SendHeader(reply);
}
