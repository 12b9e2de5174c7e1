// The request side of a server connection: one routine per command.
#include "dbclient/rsvqbj.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "dbclient/listlock.h"
#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "dbclient/wire/huffman.h"
#include "dbclient/rsvlog.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/sysinfo.h"

// Blocks counted here are released with the size they were allocated with, so the length kept
// beside a pointer has to stay exact until CountedFree.
MEMSTAT MemRsv;

void TRsvQbj::OutProt(const std::string& s) { DbcLog(s); }

// Contents are not carried over: a change of size drops the old block and allocates a fresh one.
// With za 4096 and z 8192, 4096 bytes are freed and 8192 allocated; with z 0 the pointer ends
// null. An equal size returns early and keeps both block and contents.
void TRsvQbj::ReMemSA(void*& a, std::int32_t& za, std::int32_t z) {
  if (z == za) return;
  // The free needs the old capacity, so it comes before za takes the new value.
  if (a) CountedFree(MemRsv, a, static_cast<std::size_t>(za));
  a = nullptr;
  za = z;
  if (z > 0) a = CountedAlloc(MemRsv, static_cast<std::size_t>(z));
}

// A request that fails gets here through FailMain while its Call already holds the lock, so Fcha
// must let the same thread enter twice. Deleting a channel that is already null does nothing.
void TRsvQbj::CloseMainCha() {
  RsvLock lk(*this);
  delete Fchma;
  Fchma = nullptr;
}

// The result is false in every case, which lets callers write "return transfer || FailMain(err)".
// The channel is gone before MainFailed runs, so an override finds Fchma null.
bool TRsvQbj::FailMain(std::int32_t& err) {
  CloseMainCha();
  MainFailed();
  err = errRsvNoServer;
  return false;
}

// Header and payload are joined in one buffer and leave in a single write: a 20-byte text after
// the 110-byte header makes one write of 130 bytes. A channel that is already null only sets err;
// MainFailed is not called again for it.
bool TRsvQbj::Put(const RSVHDR& h, const void* payload, std::size_t n, std::int32_t& err) {
  NoListLockHeld();
  if (!Fchma) {
    err = errRsvNoServer;
    return false;
  }
  std::vector<unsigned char> b(kRsvHdrSize + n);
  RsvEncode(h, b.data());
  // A request without payload passes a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(b.data() + kRsvHdrSize, payload, n);
  if (!Fchma->Write(b.data(), static_cast<std::int32_t>(b.size()))) return FailMain(err);
  return true;
}

// A count of zero or less succeeds without touching the channel, so optional parts such as an
// empty key can stand in a chain of && and || like the others.
bool TRsvQbj::PutRaw(const void* p, std::int32_t n, std::int32_t& err) {
  if (n <= 0) return true;
  if (!Fchma) {
    err = errRsvNoServer;
    return false;
  }
  return Fchma->Write(p, n) || FailMain(err);
}

bool TRsvQbj::Get(RSVHDR& h, std::int32_t& err) {
  unsigned char b[kRsvHdrSize];
  std::int32_t e = 0;
  if (!GetRaw(b, kRsvHdrSize, err)) return false;
  // A header that does not decode means the position in the stream is no longer known, so it ends
  // the channel just as a failed read does. The decoder's own code in e is dropped and err becomes
  // errRsvNoServer.
  if (!RsvDecode(b, kRsvHdrSize, h, e)) return FailMain(err);
  return true;
}

bool TRsvQbj::GetRaw(void* p, std::int32_t n, std::int32_t& err) {
  if (n <= 0) return true;
  if (!Fchma) {
    err = errRsvNoServer;
    return false;
  }
  return Fchma->ReadA(p, n) || FailMain(err);
}

// The limit is 64 << 20, or 67108864 bytes, inclusive; zero passes. A size of -1 or 67108865
// closes the channel, because the bytes that follow could not be skipped reliably. Call this
// before allocating from a size in a reply.
bool TRsvQbj::SizeOk(std::int32_t n, std::int32_t& err) {
  return (n >= 0 && n <= kRsvMaxReply) || FailMain(err);
}

// On success h is replaced by the server's handle, so a caller that still needs the local one must
// pass a copy. Neither failure touches the channel.
bool TRsvQbj::CheckDb(std::int32_t& h, std::int32_t& err) {
  // The entry is looked up by the handle as the caller gave it, before IsWrkServDB, which takes h
  // by reference and may change it.
  EUSR* usr = UsrOfHnd(h);
  if (!IsWrkServDB(h)) {
    err = errRsvNoServer;
    return false;
  }
  h = SrvHndOfUsr(usr, h);
  if (h != 0) return true;
  err = errRsvNoHandle;
  return false;
}

// The handle goes by reference so that an override of IsWrkServCursor can put the current one in
// place of a stale one; callers must send h as it stands after this call.
bool TRsvQbj::CheckCursor(std::int32_t& h, std::int32_t& err) {
  if (IsWrkServCursor(h)) return true;
  err = errRsvNoServer;
  return false;
}

// One exchange, opened the way every command opens: err cleared and the
// header begun with the command; once the handle passes its check (turned
// into the server's own where it is a database's), the request lock is held
// to the end of the scope and the handle stands in its slot of the header.
class TRsvQbj::Call {
 public:
  Call(TRsvQbj& q, std::int32_t cmd, std::int32_t& err) : q_(q), err_(err) {
    err = 0;
    rq.cmd = cmd;
  }
  bool OnCursor(std::int32_t& hc) { return OnCursor(hc, rq.Cursor()); }
  bool OnCursor(std::int32_t& hc, std::int32_t& slot) {
    // The check runs before the lock is taken, and a refused handle leaves the scope without the
    // lock and with nothing sent.
    if (!q_.CheckCursor(hc, err_)) return false;
    On(hc, slot);
    return true;
  }
  bool OnDatabase(std::int32_t& h) {
    if (!q_.CheckDb(h, err_)) return false;
    On(h, rq.hnd);
    return true;
  }
  // Without a check (tables answer for their own handles).
  void On(std::int32_t h, std::int32_t& slot) {
    Hold();
    slot = h;
  }
  // The optional lets a routine validate its arguments and build its text first and take the lock
  // only when it is ready to send. Once taken, the lock is released by the destructor, after the
  // reply has been read, so requests of two threads cannot mix on the channel.
  void Hold() { lock_.emplace(q_); }
  // The header with its payload out, the reply's header in; err from its +98.
  bool Exchange(const void* payload = nullptr, std::size_t n = 0) {
    // True means only that a reply arrived. The server may still have reported an error in it, so
    // callers read the result slots as well, and err can be nonzero beside a true result.
    if (!q_.Put(rq, payload, n, err_) || !q_.Get(rp, err_)) return false;
    err_ = rp.err;
    return true;
  }

  RSVHDR rq, rp;

 private:
  TRsvQbj& q_;
  std::int32_t& err_;
  std::optional<RsvLock> lock_;
};

// There is no handle to check yet, so the state of the service is asked instead. The text is built
// before the lock is taken, and kod is written only when a reply came; every failure before that
// returns 0.
std::int32_t TRsvQbj::RemoteConnToDB(std::string_view Name, std::string_view usr, std::string_view psw, bool yNU,
                                     std::int32_t hp, std::int32_t& kod, std::int32_t& err) {
  Call c(*this, rcmConnToDB, err);
  if (!GetIsWrkServ()) {
    err = errRsvNoServer;
    return 0;
  }
  std::string text;
  if (!BuildConnText(ConnItems{yNU, hp, std::string(Name), std::string(usr), std::string(psw)}, text, err)) return 0;
  c.Hold();
  c.rq.Length() = static_cast<std::int32_t>(text.size());
  if (!c.Exchange(text.data(), text.size())) return 0;
  kod = c.rp.Kod();
  return c.rp.hnd;
}

void TRsvQbj::RemoteDisConnDB(std::int32_t& h, std::int32_t& err) {
  Call c(*this, rcmDisConnDB, err);
  // OnDatabase turns its argument into the server's handle, so it works on a copy. The caller's h
  // changes only when a reply came, and then takes the handle from it.
  std::int32_t s = h;
  if (c.OnDatabase(s) && c.Exchange()) h = c.rp.hnd;
}

namespace {
// The structure part of fist under tName, from its "{".
bool StructurePart(const FISA* fist, std::string_view tName, std::string& out, std::int32_t& err) {
  out.clear();
  // No structure is a valid request: the part stays empty and the open goes on.
  if (!fist) return true;
  return FisaToText(out, *fist, tName, err);
}
}  // namespace

std::int32_t TRsvQbj::RemoteOpenTableName(std::int32_t h, std::string_view tName, std::int32_t& err,
                                          std::string_view Name, std::int32_t hw, const FISA* fist,
                                          std::int32_t& rzo) {
  Call c(*this, rcmOpenTableName, err);
  // CheckDb is used directly instead of OnDatabase because the handle travels inside the text, not
  // in a header slot, and the text has to be built between the check and the lock.
  if (!CheckDb(h, err)) return 0;
  OpenItems o;
  o.hdb = h;
  o.name = std::string(Name);
  o.hw = hw;
  std::string text;
  if (!StructurePart(fist, tName, o.structure, err) || !BuildOpenTableText(o, text, err)) return 0;
  c.Hold();
  c.rq.Length() = static_cast<std::int32_t>(text.size());
  if (!c.Exchange(text.data(), text.size())) return 0;
  // The record size is held to the limit only when a table was opened. With handle 0 the size is
  // passed on unchecked, so rzo means something only beside a nonzero result.
  if (c.rp.hnd != 0 && !SizeOk(c.rp.RecSize(), err)) return 0;
  rzo = c.rp.RecSize();
  return c.rp.hnd;
}

std::int32_t TRsvQbj::RemoteOpenCursor(std::int32_t h, std::string_view tName, std::int32_t& err,
                                       std::string_view ViewName, std::string_view sel, std::int32_t hw,
                                       const FISA* fist) {
  Call c(*this, rcmOpenCursor, err);
  if (!CheckDb(h, err)) return 0;
  OpenItems o;
  o.hdb = h;
  o.name = std::string(ViewName);
  o.sel = std::string(sel);
  o.hw = hw;
  std::string text;
  if (!StructurePart(fist, tName, o.structure, err) || !BuildOpenCursorText(o, text, err)) return 0;
  c.Hold();
  c.rq.Length() = static_cast<std::int32_t>(text.size());
  if (!c.Exchange(text.data(), text.size())) return 0;
  // Registration is what lets RemoteCloseCursor find the handle later; it happens while the
  // request lock is still held. Handle 0 is logged and never registered.
  if (c.rp.hnd != 0)
    RegCurHnd(c.rp.hnd);
  else
    OutProt("Warning * RemoteOpenCursor. h=BadHndCur");
  return c.rp.hnd;
}

// The result is the handle that remains: 0 for closed, hc itself when the check or the exchange
// failed. A handle that is not registered counts as closed, and nothing is sent for it.
std::int32_t TRsvQbj::RemoteCloseCursor(std::int32_t& err, std::int32_t hc) {
  Call c(*this, rcmCloseCursor, err);
  if (!c.OnCursor(hc, c.rq.CursorArg())) return hc;
  // The handle leaves the register before the request goes out, so after a failed exchange hc is
  // returned although it is no longer registered.
  if (!UnRegCurHnd(hc)) {
    OutProt("Warning * RemoteCloseCursor. FLHac.UnRegistr=FALSE. Handle=" + std::to_string(hc));
    return 0;
  }
  return c.Exchange() ? c.rp.hnd : hc;
}

bool TRsvQbj::RemoteFetchCursor(std::int32_t& err, std::int32_t hc, unsigned char* a, void* x, std::int32_t z,
                                MFETCH m, std::int64_t n) {
  Call c(*this, rcmFetchCursor, err);
  if (z < 0 || !a || (z > 0 && !x)) {
    err = errRsvBadParameter;
    return false;
  }
  if (!c.OnCursor(hc)) return false;
  c.rq.FetchMode() = m;
  c.rq.key = n;
  c.rq.Length() = z;
  // Header and record are read together into the scratch block: with z = 200 that is 310 bytes in
  // one read. The server therefore has to send z record bytes whatever the outcome, and x is
  // overwritten even when the result is false.
  if (!Put(c.rq, nullptr, 0, err) || !GetRaw(a, static_cast<std::int32_t>(kRsvHdrSize) + z, err)) return false;
  std::int32_t e = 0;
  if (!RsvDecode(a, kRsvHdrSize, c.rp, e)) return FailMain(err);
  if (z) std::memcpy(x, a + kRsvHdrSize, static_cast<std::size_t>(z));
  err = c.rp.err;
  return RSVHDR::Flag(c.rp.hnd);
}

// An empty cursor and a failed request both give 0; only err tells them apart.
std::int32_t TRsvQbj::RemoteCountCursor(std::int32_t& err, std::int32_t hc) {
  Call c(*this, rcmCountCursor, err);
  return c.OnCursor(hc) && c.Exchange() ? c.rp.hnd : 0;
}

std::int64_t TRsvQbj::RemoteBeginTransaction(std::int32_t h, bool yA, std::int32_t hw, std::int32_t& err) {
  Call c(*this, rcmBeginTransaction, err);
  if (!c.OnDatabase(h)) return 0;
  c.rq.Anew() = yA ? 1 : 0;
  c.rq.Window() = hw;
  if (!c.Exchange()) return 0;
  // A nonzero 64-bit key is the transaction's id; otherwise the 32-bit handle slot is used. A
  // reply with key 0 and handle 17 gives 17, and 0 in both slots gives the same 0 as a failure.
  return c.rp.key != 0 ? c.rp.key : static_cast<std::int64_t>(c.rp.hnd);
}

namespace {
// Commit, rollback, the last insert key and a statement share their slots.
void TransactionSlots(RSVHDR& rq, std::int64_t hr, std::int32_t hw) {
  // The id is sent twice, its low 32 bits here and the whole in key. For 4294967301 (2^32 + 5)
  // this slot holds 5 and key the full number.
  rq.LowTrans() = static_cast<std::int32_t>(static_cast<std::uint64_t>(hr));
  rq.key = hr;
  rq.Window() = hw;
}
}  // namespace

bool TRsvQbj::RemoteCommitTransaction(std::int32_t h, std::int64_t hr, std::int32_t hw, std::int32_t& err) {
  Call c(*this, rcmCommitTransaction, err);
  if (!c.OnDatabase(h)) return false;
  TransactionSlots(c.rq, hr, hw);
  return c.Exchange() && RSVHDR::Flag(c.rp.hnd);
}

bool TRsvQbj::RemotRollbackTransaction(std::int32_t h, std::int64_t hr, std::int32_t hw, std::int32_t& err) {
  Call c(*this, rcmRollbackTransaction, err);
  if (!c.OnDatabase(h)) return false;
  TransactionSlots(c.rq, hr, hw);
  return c.Exchange() && RSVHDR::Flag(c.rp.hnd);
}

bool TRsvQbj::RemoteExecuteSQL(std::int32_t h, std::int32_t& err, std::string_view sel, std::int32_t hw,
                               std::int64_t rid, std::int32_t& raf) {
  Call c(*this, rcmExecuteSQL, err);
  if (!c.OnDatabase(h)) return false;
  TransactionSlots(c.rq, rid, hw);
  // The statement follows the header as exactly this many bytes, with no terminator, so the length
  // slot is what marks its end.
  c.rq.DataLength() = static_cast<std::int32_t>(sel.size());
  if (!c.Exchange(sel.data(), sel.size())) return false;
  raf = c.rp.Affected();
  return RSVHDR::Flag(c.rp.hnd);
}

bool TRsvQbj::RemoteSetTransaction(std::int32_t h, std::int64_t rid, BARTRA APL, BARTRA DPL, std::int32_t hw,
                                   std::int32_t& err) {
  Call c(*this, rcmSetTransaction, err);
  if (!c.OnDatabase(h)) return false;
  c.rq.Apl() = static_cast<std::int32_t>(APL);
  c.rq.Dpl() = static_cast<std::int32_t>(DPL);
  // The id is doubled as in TransactionSlots, but the low half and the window go to other slots
  // here, so that helper cannot be used.
  c.rq.AttrLowTrans() = static_cast<std::int32_t>(static_cast<std::uint64_t>(rid));
  c.rq.key = rid;
  c.rq.AttrWindow() = hw;
  return c.Exchange() && RSVHDR::Flag(c.rp.hnd);
}

bool TRsvQbj::RemoteSaveCursor(std::int32_t& err, std::int32_t hc, const void* ke, std::int32_t z, void* bo,
                               std::int32_t zb, CUTYS cut, std::int32_t& ren) {
  Call c(*this, rcmSaveCursor, err);
  if (z < 0 || zb < 0) {
    err = errRsvBadParameter;
    return false;
  }
  if (!c.OnCursor(hc)) return false;
  c.rq.SaveKind() = cut;
  c.rq.KeyLength() = z;
  c.rq.DataLength() = zb;
  c.rq.key = ren;
  // The order on the wire is fixed: header, key, record out, then header and record back. With z =
  // 8 and zb = 200 that is 110, 8 and 200 bytes sent, 110 and 200 received. The record comes back
  // into bo even when the server refuses the save, so bo must be writable for zb bytes and the
  // caller's version is lost either way.
  if (!Put(c.rq, nullptr, 0, err) || !PutRaw(ke, z, err) || !PutRaw(bo, zb, err) || !Get(c.rp, err) ||
      !GetRaw(bo, zb, err))
    return false;
  ren = c.rp.SavedRecNo();
  err = c.rp.err;
  return RSVHDR::Flag(c.rp.hnd);
}

// -1 stands for a request that got no reply.
std::int32_t TRsvQbj::RemotePosKeyCursor(std::int32_t& err, std::int32_t hc, std::int64_t ky) {
  Call c(*this, rcmPosKeyCursor, err);
  if (!c.OnCursor(hc)) return -1;
  c.rq.key = ky;
  return c.Exchange() ? c.rp.hnd : -1;
}

bool TRsvQbj::RemoteSearchOrderCursor(std::int32_t& err, std::int32_t hc, std::string_view s, CSEACURORD scm,
                                      std::int32_t& n) {
  Call c(*this, rcmSearchOrderCursor, err);
  if (!c.OnCursor(hc)) return false;
  // The text travels inside the header and is cut to kRsvTextMax bytes; a longer one is searched
  // by its beginning only.
  c.rq.txt = ShortStr(s.substr(0, kRsvTextMax));
  c.rq.SearchMode() = scm;
  if (!c.Exchange()) return false;
  n = c.rp.Count();
  return RSVHDR::Flag(c.rp.hnd);
}

bool TRsvQbj::RemoteParamsCursor(std::int32_t& err, std::int32_t hc, std::string_view Params) {
  Call c(*this, rcmParamsCursor, err);
  if (!c.OnCursor(hc)) return false;
  c.rq.Length() = static_cast<std::int32_t>(Params.size());
  return c.Exchange(Params.data(), Params.size()) && RSVHDR::Flag(c.rp.hnd);
}

std::int64_t TRsvQbj::RemoteLastInsertKey(std::int32_t h, std::int32_t hw, std::int32_t& err, std::int64_t rid) {
  Call c(*this, rcmLastInsertKey, err);
  if (!c.OnDatabase(h)) return -1;
  TransactionSlots(c.rq, rid, hw);
  return c.Exchange() ? c.rp.key : -1;
}

void TRsvQbj::RemoteRentgenCursor(std::int32_t& err, std::int32_t hc) {
  Call c(*this, rcmRentgenCursor, err);
  if (c.OnCursor(hc, c.rq.hnd)) c.Exchange();
}

// Only the request is sent here, since the structure text follows the reply's header and
// ReceiveFisaM reads both. The lock of c stays held across that call, so no other request can take
// the reply.
FISA* TRsvQbj::RemoteFisaCursor(std::int32_t hc, std::int32_t& err) {
  Call c(*this, rcmFisaCursor, err);
  if (!c.OnCursor(hc, c.rq.CursorArg()) || !Put(c.rq, nullptr, 0, err)) return nullptr;
  return ReceiveFisaM(err);
}

FISA* TRsvQbj::ReceiveFisaM(std::int32_t& err) {
  RsvLock lk(*this);
  RSVHDR rp;
  if (!Get(rp, err)) {
    OutProt("ERROR * ReceiveFisaM. [чтение управляющего кадра]"_w);
    return nullptr;
  }
  // A text that cannot be read (its size out of bounds, a failed transfer) is
  // read as none, which the parse logs as no structure.
  std::string text;
  if (SizeOk(rp.Length(), err)) {
    text.resize(static_cast<std::size_t>(rp.Length()));
    // The reply's code replaces err only after the whole text arrived; otherwise err keeps the
    // channel failure set by SizeOk or GetRaw.
    if (GetRaw(text.data(), rp.Length(), err)) err = rp.err;
    else text.clear();
  }
  FISA fi;
  std::string message;
  std::vector<std::string> notes;
  const bool ok = FisaFromText(text, fi, message, &notes);
  for (const auto& n : notes) OutProt(n);
  if (!ok) {
    OutProt("Error * ReceiveFisaM. " + message);
    return nullptr;
  }
  // The domains of the local fi are freed right after this call, so what AddFisaRsv returns must
  // not depend on them.
  FISA* x = AddFisaRsv(fi);
  FreeFisaDomains(fi);
  return x;
}

bool TRsvQbj::RemoteFrameCursor(std::int32_t& err, std::int32_t hc, FCUROL frmc, std::int32_t qur,
                                std::int32_t qup, void* a, std::int32_t& z, std::int32_t& n, FRACUC frcu,
                                std::int32_t& zr, std::int32_t& zk, void*& sa, std::int32_t& za, bool fu) {
  Call c(*this, rcmFrameCursor, err);
  if (!c.OnCursor(hc)) return false;
  RSVHDR &rq = c.rq, &rp = c.rp;
  const bool trace = Fchma && Fchma->DbgRWout();
  if (trace) Fchma->DbgTrace("---- begin  RemoteFrameCursor " + std::to_string(hc));
  // z is overwritten with the reply's length before the block is decoded, so the room for decoding
  // has to be remembered here.
  const std::int32_t cap = z;  // the caller's real block size
  rq.FrameOp() = frmc;
  rq.FrameRows() = qur;
  rq.RowAccess() = qup;
  rq.enm = frcu;
  // The size announced is that of the buffer this operation works with: for frmcFrRs the za bytes
  // of sa, which follow the header as payload, otherwise the caller's block.
  rq.SetFrame(n, frmc == frmcFrRs ? za : z);
  rq.hnd = fu ? 1 : 0;
  if (!Put(rq, nullptr, 0, err) || (frmc == frmcFrRs && !PutRaw(sa, za, err)) || !Get(rp, err)) return false;
  bool res = RSVHDR::Flag(rp.hnd);
  err = rp.err;
  // For frmcFram the plain length sizes sa before decoding, so both sa and za may change for the
  // caller, even if the decoding then fails. The other operations leave sa alone and report the
  // length through z.
  if (frmc == frmcFram) {
    if (!SizeOk(rp.Length(), err)) return false;
    ReMemSA(sa, za, rp.Length());
  } else {
    z = rp.Length();
  }
  zr = rp.RowSize();
  zk = rp.FrameSize();
  n = rp.FrameRow();
  if (RSVHDR::Flag(rp.HasBlock())) {
    if (!SizeOk(rp.BlockLength(), err)) return false;
    // The coded block is read whole before it is decoded. A decoding error thus leaves the channel
    // at the start of the next reply, and it only turns the result false: the connection stays
    // open and err keeps the reply's code.
    std::vector<unsigned char> block(static_cast<std::size_t>(rp.BlockLength()));
    if (!GetRaw(block.data(), rp.BlockLength(), err)) return false;
    const auto t0 = std::chrono::steady_clock::now();
    if (frmc == frmcFram) {
      // got goes in as the room in sa and comes out as the decoded length. An announced plain
      // length of 0 leaves sa null, and a block that comes with it counts as a decoding failure.
      std::int32_t got = za;
      const bool ok = sa && HuffDecode(block.data(), rp.BlockLength(), sa, got);
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
      OutProt(std::string("A. DecodeHuff -> ") + (ok ? "True" : "False") +
              ", size: " + std::to_string(rp.BlockLength()) + " -> " + std::to_string(ok ? got : 0) + " (" +
              std::to_string(za) + "), " + std::string(DurToStr(ns.count()).view()));
      if (!ok) {
        res = false;
        OutProt("Error * RemoteFrameCursor. A. Декодер Хаффмана вернул признак ошибки"_w);
      }
    } else {
      std::int32_t got = cap;
      // A null block or one without room is treated like a decoding error. Only a successful
      // decode replaces z with the decoded length; otherwise it keeps the length from the reply.
      if (a && cap > 0 && HuffDecode(block.data(), rp.BlockLength(), a, got, kFrameHead)) {
        z = got;
      } else {
        res = false;
        OutProt("Error * RemoteFrameCursor. B. Декодер Хаффмана вернул признак ошибки"_w);
      }
    }
  }
  if (trace) Fchma->DbgTrace("---- end of RemoteFrameCursor " + std::to_string(hc));
  return res;
}

bool TRsvQbj::RemoteReadKyBlobCursor(std::int32_t hc, std::int32_t& err, std::int64_t kyy, std::string_view naf,
                                     void*& a, std::int32_t& z) {
  Call c(*this, rcmReadKyBlob, err);
  // Cleared before the check, so the outputs are defined on every path. A blob of length 0 leaves
  // a null and can still return true.
  a = nullptr;
  z = 0;
  if (!c.OnCursor(hc)) return false;
  c.rq.txt = ShortStr(naf.substr(0, kRsvTextMax));
  c.rq.key = kyy;
  if (!Put(c.rq, nullptr, 0, err) || !Get(c.rp, err) || !SizeOk(c.rp.Length(), err)) return false;
  if (c.rp.Length() > 0) {
    void* b = CountedAlloc(MemRsv, static_cast<std::size_t>(c.rp.Length()));
    // The block reaches the caller only once it is completely read; on failure it is freed here.
    // After that point the Ok slot may still make the result false with a set, so the caller frees
    // a whatever the result.
    if (!GetRaw(b, c.rp.Length(), err)) {
      CountedFree(MemRsv, b, static_cast<std::size_t>(c.rp.Length()));
      return false;
    }
    a = b;
    z = c.rp.Length();
  }
  err = c.rp.err;
  return RSVHDR::Flag(c.rp.Ok());
}

bool TRsvQbj::RemoteUpdateKyBlobCursor(std::int32_t hc, std::int32_t& err, std::int64_t kyy, std::string_view naf,
                                       const void* a, std::int32_t z) {
  Call c(*this, rcmUpdateKyBlob, err);
  // A null pointer is accepted with z = 0, which sends a request with an empty value.
  if (z < 0 || (z > 0 && !a)) {
    err = errRsvBadParameter;
    return false;
  }
  if (!c.OnCursor(hc)) return false;
  c.rq.txt = ShortStr(naf.substr(0, kRsvTextMax));
  c.rq.key = kyy;
  c.rq.DataLength() = z;
  return c.Exchange(a, static_cast<std::size_t>(z)) && RSVHDR::Flag(c.rp.hnd);
}

// True needs a reply whose handle is 0. A nonzero one is stored in ht and gives false; without a
// reply ht stays as it was.
bool TRsvQbj::RemCloseTab(std::int32_t& ht, std::int32_t& err) {
  Call c(*this, rcmCloseTab, err);
  c.On(ht, c.rq.hnd);
  if (!c.Exchange()) return false;
  ht = c.rp.hnd;
  return ht == 0;
}

std::int32_t TRsvQbj::RemCountTab(std::int32_t ht, std::int32_t& err) {
  Call c(*this, rcmCountTab, err);
  c.On(ht, c.rq.hnd);
  return c.Exchange() ? c.rp.Count() : -1;
}

bool TRsvQbj::RemReadTab(std::int32_t ht, std::int32_t n, void* rec, std::int32_t z, std::int32_t& err) {
  Call c(*this, rcmReadTab, err);
  // The upper bound also keeps z + 4 below from overflowing the 32-bit count.
  if (z < 0 || z > kRsvMaxReply) return err = errRsvBadParameter, false;
  c.On(ht, c.rq.hnd);
  c.rq.RecSize() = z;
  c.rq.RecNo() = n;
  // The reply has no header: the record, then the int32 code, in one read.
  std::vector<unsigned char> b(static_cast<std::size_t>(z) + 4);
  if (!Put(c.rq, nullptr, 0, err) || !GetRaw(b.data(), z + 4, err)) return false;
  // With z = 200 the read takes 204 bytes, and the code sits at offset 200. The record is copied
  // before the code is looked at, so rec is overwritten even when the result is false.
  if (z) std::memcpy(rec, b.data(), static_cast<std::size_t>(z));
  err = GetI32(b.data() + z);
  return err == 0;
}

bool TRsvQbj::RemAddRecTab(std::int32_t ht, const void* rec, std::int32_t z, std::int32_t& err) {
  Call c(*this, rcmAddRecTab, err);
  if (z < 0 || z > kRsvMaxReply) return err = errRsvBadParameter, false;
  c.On(ht, c.rq.hnd);
  c.rq.RecSize() = z;
  // The record goes out as a second write after the header, and the result comes from the Ok slot,
  // not from the handle.
  if (!Put(c.rq, nullptr, 0, err) || !PutRaw(rec, z, err) || !Get(c.rp, err)) return false;
  err = c.rp.err;
  return RSVHDR::Flag(c.rp.Ok());
}

bool TRsvQbj::RemAddBlockTab(std::int32_t ht, std::int32_t z, const void* block, std::int32_t size,
                                std::int32_t& err) {
  Call c(*this, rcmAddBlockTab, err);
  unsigned char* b = nullptr;
  std::int32_t bz = 0;
  // The coder is asked to leave room for the header at the front of its output, so header and data
  // can be sent without another copy. bz counts that room: a bz of 1110 means a BlockLength of
  // 1000.
  if (size < 0 || !HuffCode(block, size, b, static_cast<std::int32_t>(kRsvHdrSize), bz))
    return err = errRsvBadParameter, false;
  c.rq.hnd = ht;
  c.rq.RecSize() = z;
  c.rq.PlainLength() = size;
  c.rq.BlockLength() = bz - static_cast<std::int32_t>(kRsvHdrSize);
  RsvEncode(c.rq, b);
  // The header heads the coded block; the lock is held only to send it.
  c.Hold();
  const bool sent = PutRaw(b, bz, err);
  // Freed before the result of the write is examined, so both outcomes release it; the size given
  // is the full bz, header room included.
  HuffFree(b, bz);
  if (!sent || !Get(c.rp, err)) return false;
  err = c.rp.err;
  return RSVHDR::Flag(c.rp.Ok());
}
