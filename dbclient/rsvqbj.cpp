// The request side of a server connection: one routine per command.
#include "dbclient/rsvqbj.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "dbclient/wire/commatext.h"
#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "dbclient/wire/huffman.h"
#include "dbclient/rsvlog.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/sysinfo.h"

MEMSTAT MemRsv;

void TRsvQbj::OutProt(const std::string& s) { DbcLog(s); }

void TRsvQbj::ReMemSA(void*& a, std::int32_t& za, std::int32_t z) {
  if (z == za) return;
  if (a) CountedFree(MemRsv, a, static_cast<std::size_t>(za));
  a = nullptr;
  za = z;
  if (z > 0) a = CountedAlloc(MemRsv, static_cast<std::size_t>(z));
}

void TRsvQbj::CloseMainCha() {
  RsvLock lk(*this);
  delete Fchma;
  Fchma = nullptr;
}

bool TRsvQbj::FailMain(std::int32_t& err) {
  CloseMainCha();
  MainFailed();
  err = errRsvNoServer;
  return false;
}

bool TRsvQbj::Put(const RSVHDR& h, const void* payload, std::size_t n, std::int32_t& err) {
  if (!Fchma) {
    err = errRsvNoServer;
    return false;
  }
  std::vector<unsigned char> b(kRsvHdrSize + n);
  RsvEncode(h, b.data());
  if (n) std::memcpy(b.data() + kRsvHdrSize, payload, n);
  if (!Fchma->Write(b.data(), static_cast<std::int32_t>(b.size()))) return FailMain(err);
  return true;
}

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

bool TRsvQbj::SizeOk(std::int32_t n, std::int32_t& err) {
  return (n >= 0 && n <= kRsvMaxReply) || FailMain(err);
}

bool TRsvQbj::Simple(const RSVHDR& rq, RSVHDR& rp, std::int32_t& err) {
  if (!Put(rq, nullptr, 0, err) || !Get(rp, err)) return false;
  err = rp.err;
  return true;
}

bool TRsvQbj::CheckDb(std::int32_t& h, std::int32_t& err) {
  EUSR* usr = UsrOfHnd(h);
  if (!IsWrkServDB(h)) {
    err = errRsvNoServer;
    return false;
  }
  h = SrvHndOfUsr(usr, h);
  return true;
}

bool TRsvQbj::CheckCursor(std::int32_t& h, std::int32_t& err) {
  if (IsWrkServCursor(h)) return true;
  err = errRsvNoServer;
  return false;
}

std::int32_t TRsvQbj::RemoteConnToDB(std::string_view Name, std::string_view usr, std::string_view psw, bool yNU,
                                     std::int32_t hp, std::int32_t& kod, std::int32_t& err) {
  err = 0;
  if (!GetIsWrkServ()) {
    err = errRsvNoServer;
    return 0;
  }
  std::string text;
  if (!BuildConnText(ConnItems{yNU, hp, std::string(Name), std::string(usr), std::string(psw)}, text, err)) return 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmConnToDB;
  rq.a74 = static_cast<std::int32_t>(text.size());
  if (!Put(rq, text.data(), text.size(), err) || !Get(rp, err)) return 0;
  kod = rp.a74;
  err = rp.err;
  return rp.hnd;
}

void TRsvQbj::RemoteDisConnDB(std::int32_t& h, std::int32_t& err) {
  err = 0;
  std::int32_t s = h;
  if (!CheckDb(s, err)) return;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmDisConnDB;
  rq.hnd = s;
  if (Simple(rq, rp, err)) h = rp.hnd;
}

namespace {
// The structure part of fist under tName, from its "{".
bool StructurePart(const FISA* fist, std::string_view tName, std::string& out, std::int32_t& err) {
  out.clear();
  if (!fist) return true;
  return FisaToText(out, *fist, tName, err);
}
}  // namespace

std::int32_t TRsvQbj::RemoteOpenTableName(std::int32_t h, std::string_view tName, std::int32_t& err,
                                          std::string_view Name, std::int32_t hw, const FISA* fist,
                                          std::int32_t& rzo) {
  err = 0;
  if (!CheckDb(h, err)) return 0;
  OpenItems o;
  o.hdb = h;
  o.name = std::string(Name);
  o.hw = hw;
  std::string text;
  if (!StructurePart(fist, tName, o.structure, err) || !BuildOpenTableText(o, text, err)) return 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmOpenTableName;
  rq.a74 = static_cast<std::int32_t>(text.size());
  if (!Put(rq, text.data(), text.size(), err) || !Get(rp, err)) return 0;
  if (rp.hnd != 0 && !SizeOk(rp.a74, err)) return 0;
  rzo = rp.a74;
  err = rp.err;
  return rp.hnd;
}

std::int32_t TRsvQbj::RemoteOpenCursor(std::int32_t h, std::string_view tName, std::int32_t& err,
                                       std::string_view ViewName, std::string_view sel, std::int32_t hw,
                                       const FISA* fist) {
  err = 0;
  if (!CheckDb(h, err)) return 0;
  OpenItems o;
  o.hdb = h;
  o.name = std::string(ViewName);
  o.sel = std::string(sel);
  o.hw = hw;
  std::string text;
  if (!StructurePart(fist, tName, o.structure, err) || !BuildOpenCursorText(o, text, err)) return 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmOpenCursor;
  rq.a74 = static_cast<std::int32_t>(text.size());
  if (!Put(rq, text.data(), text.size(), err) || !Get(rp, err)) return 0;
  err = rp.err;
  if (rp.hnd != 0)
    RegCurHnd(rp.hnd);
  else
    OutProt("Warning * RemoteOpenCursor. h=BadHndCur");
  return rp.hnd;
}

std::int32_t TRsvQbj::RemoteCloseCursor(std::int32_t& err, std::int32_t hc) {
  err = 0;
  if (!CheckCursor(hc, err)) return hc;
  RsvLock lk(*this);
  if (!UnRegCurHnd(hc)) {
    OutProt("Warning * RemoteCloseCursor. FLHac.UnRegistr=FALSE. Handle=" + std::to_string(hc));
    return 0;
  }
  RSVHDR rq, rp;
  rq.cmd = rcmCloseCursor;
  rq.a74 = hc;
  if (!Simple(rq, rp, err)) return hc;
  return rp.hnd;
}

bool TRsvQbj::RemoteFetchCursor(std::int32_t& err, std::int32_t hc, unsigned char* a, void* x, std::int32_t z,
                                MFETCH m, std::int64_t n) {
  err = 0;
  if (z < 0 || !a || (z > 0 && !x)) {
    err = errRsvBadParameter;
    return false;
  }
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmFetchCursor;
  rq.a86 = hc;
  rq.a78 = m;
  rq.key = n;
  rq.a74 = z;
  if (!Put(rq, nullptr, 0, err) || !GetRaw(a, static_cast<std::int32_t>(kRsvHdrSize) + z, err)) return false;
  std::int32_t e = 0;
  if (!RsvDecode(a, kRsvHdrSize, rp, e)) return FailMain(err);
  if (z) std::memcpy(x, a + kRsvHdrSize, static_cast<std::size_t>(z));
  err = rp.err;
  return RSVHDR::Flag(rp.hnd);
}

std::int32_t TRsvQbj::RemoteCountCursor(std::int32_t& err, std::int32_t hc) {
  err = 0;
  if (!CheckCursor(hc, err)) return 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmCountCursor;
  rq.a86 = hc;
  return Simple(rq, rp, err) ? rp.hnd : 0;
}

std::int64_t TRsvQbj::RemoteBeginTransaction(std::int32_t h, bool yA, std::int32_t hw, std::int32_t& err) {
  err = 0;
  if (!CheckDb(h, err)) return 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmBeginTransaction;
  rq.hnd = h;
  rq.a74 = yA ? 1 : 0;
  rq.a78 = hw;
  if (!Simple(rq, rp, err)) return 0;
  return rp.key != 0 ? rp.key : static_cast<std::int64_t>(rp.hnd);
}

namespace {
// Commit and rollback share their slots.
RSVHDR EndRequest(std::int32_t cmd, std::int32_t h, std::int64_t hr, std::int32_t hw) {
  RSVHDR rq;
  rq.cmd = cmd;
  rq.hnd = h;
  rq.a74 = static_cast<std::int32_t>(static_cast<std::uint64_t>(hr));
  rq.key = hr;
  rq.a78 = hw;
  return rq;
}
}  // namespace

bool TRsvQbj::RemoteCommitTransaction(std::int32_t h, std::int64_t hr, std::int32_t hw, std::int32_t& err) {
  err = 0;
  if (!CheckDb(h, err)) return false;
  RsvLock lk(*this);
  RSVHDR rp;
  return Simple(EndRequest(rcmCommitTransaction, h, hr, hw), rp, err) && RSVHDR::Flag(rp.hnd);
}

bool TRsvQbj::RemotRollbackTransaction(std::int32_t h, std::int64_t hr, std::int32_t hw, std::int32_t& err) {
  err = 0;
  if (!CheckDb(h, err)) return false;
  RsvLock lk(*this);
  RSVHDR rp;
  return Simple(EndRequest(rcmRollbackTransaction, h, hr, hw), rp, err) && RSVHDR::Flag(rp.hnd);
}

bool TRsvQbj::RemoteExecuteSQL(std::int32_t h, std::int32_t& err, std::string_view sel, std::int32_t hw,
                               std::int64_t rid, std::int32_t& raf) {
  err = 0;
  if (!CheckDb(h, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq = EndRequest(rcmExecuteSQL, h, rid, hw), rp;
  rq.a82 = static_cast<std::int32_t>(sel.size());
  if (!Put(rq, sel.data(), sel.size(), err) || !Get(rp, err)) return false;
  raf = rp.a86;
  err = rp.err;
  return RSVHDR::Flag(rp.hnd);
}

bool TRsvQbj::RemoteSetTransaction(std::int32_t h, std::int64_t rid, BARTRA APL, BARTRA DPL, std::int32_t hw,
                                   std::int32_t& err) {
  err = 0;
  if (!CheckDb(h, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmSetTransaction;
  rq.hnd = h;
  rq.a74 = static_cast<std::int32_t>(APL);
  rq.a78 = static_cast<std::int32_t>(DPL);
  rq.a82 = static_cast<std::int32_t>(static_cast<std::uint64_t>(rid));
  rq.key = rid;
  rq.a86 = hw;
  return Simple(rq, rp, err) && RSVHDR::Flag(rp.hnd);
}

bool TRsvQbj::RemoteSaveCursor(std::int32_t& err, std::int32_t hc, const void* ke, std::int32_t z, void* bo,
                               std::int32_t zb, CUTYS cut, std::int32_t& ren) {
  err = 0;
  if (z < 0 || zb < 0) {
    err = errRsvBadParameter;
    return false;
  }
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmSaveCursor;
  rq.a86 = hc;
  rq.a78 = cut;
  rq.a74 = z;
  rq.a82 = zb;
  rq.key = ren;
  if (!Put(rq, nullptr, 0, err) || !PutRaw(ke, z, err) || !PutRaw(bo, zb, err) || !Get(rp, err) ||
      !GetRaw(bo, zb, err))
    return false;
  ren = rp.a74;
  err = rp.err;
  return RSVHDR::Flag(rp.hnd);
}

std::int32_t TRsvQbj::RemotePosKeyCursor(std::int32_t& err, std::int32_t hc, std::int64_t ky) {
  err = 0;
  if (!CheckCursor(hc, err)) return -1;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmPosKeyCursor;
  rq.a86 = hc;
  rq.key = ky;
  return Simple(rq, rp, err) ? rp.hnd : -1;
}

bool TRsvQbj::RemoteSearchOrderCursor(std::int32_t& err, std::int32_t hc, std::string_view s, CSEACURORD scm,
                                      std::int32_t& n) {
  err = 0;
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmSearchOrderCursor;
  rq.a86 = hc;
  rq.txt = ShortStr(s.substr(0, kRsvTextMax));
  rq.a74 = scm;
  if (!Simple(rq, rp, err)) return false;
  n = rp.a74;
  return RSVHDR::Flag(rp.hnd);
}

bool TRsvQbj::RemoteParamsCursor(std::int32_t& err, std::int32_t hc, std::string_view Params) {
  err = 0;
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmParamsCursor;
  rq.a86 = hc;
  rq.a74 = static_cast<std::int32_t>(Params.size());
  if (!Put(rq, Params.data(), Params.size(), err) || !Get(rp, err)) return false;
  err = rp.err;
  return RSVHDR::Flag(rp.hnd);
}

std::int64_t TRsvQbj::RemoteLastInsertKey(std::int32_t h, std::int32_t hw, std::int32_t& err, std::int64_t rid) {
  err = 0;
  if (!CheckDb(h, err)) return -1;
  RsvLock lk(*this);
  RSVHDR rp;
  return Simple(EndRequest(rcmLastInsertKey, h, rid, hw), rp, err) ? rp.key : -1;
}

void TRsvQbj::RemoteRentgenCursor(std::int32_t& err, std::int32_t hc) {
  err = 0;
  if (!CheckCursor(hc, err)) return;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmRentgenCursor;
  rq.hnd = hc;
  Simple(rq, rp, err);
}

FISA* TRsvQbj::RemoteFisaCursor(std::int32_t hc, std::int32_t& err) {
  err = 0;
  if (!CheckCursor(hc, err)) return nullptr;
  RsvLock lk(*this);
  RSVHDR rq;
  rq.cmd = rcmFisaCursor;
  rq.a74 = hc;
  if (!Put(rq, nullptr, 0, err)) return nullptr;
  return ReceiveFisaM(err);
}

FISA* TRsvQbj::ReceiveFisaM(std::int32_t& err) {
  RsvLock lk(*this);
  RSVHDR rp;
  if (!Get(rp, err)) {
    OutProt("ERROR * ReceiveFisaM. [чтение управляющего кадра]"_w);
    return nullptr;
  }
  if (!SizeOk(rp.a74, err)) return nullptr;
  std::string text(static_cast<std::size_t>(rp.a74), '\0');
  if (!GetRaw(text.data(), rp.a74, err)) return nullptr;
  err = rp.err;
  FISA fi;
  std::string message;
  std::vector<std::string> notes;
  const bool ok = FisaFromText(text, fi, message, &notes);
  for (const auto& n : notes) OutProt(n);
  if (!ok) {
    OutProt("Error * ReceiveFisaM. " + message);
    return nullptr;
  }
  FISA* x = AddFisaRsv(fi);
  FreeFisaDomains(fi);
  return x;
}

bool TRsvQbj::RemoteFrameCursor(std::int32_t& err, std::int32_t hc, FCUROL frmc, std::int32_t qur,
                                std::int32_t qup, void* a, std::int32_t& z, std::int32_t& n, FRACUC frcu,
                                std::int32_t& zr, std::int32_t& zk, void*& sa, std::int32_t& za, bool fu) {
  err = 0;
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  const bool trace = Fchma && Fchma->DbgRWout();
  if (trace) Fchma->DbgTrace("---- begin  RemoteFrameCursor " + std::to_string(hc));
  const std::int32_t cap = z;  // the caller's real block size
  RSVHDR rq, rp;
  rq.cmd = rcmFrameCursor;
  rq.a86 = hc;
  rq.a78 = frmc;
  rq.a82 = qur;
  rq.a74 = qup;
  rq.enm = frcu;
  rq.SetPair(n, frmc == frmcFrRs ? za : z);
  rq.hnd = fu ? 1 : 0;
  if (!Put(rq, nullptr, 0, err) || (frmc == frmcFrRs && !PutRaw(sa, za, err)) || !Get(rp, err)) return false;
  bool res = RSVHDR::Flag(rp.hnd);
  err = rp.err;
  if (frmc == frmcFram) {
    if (!SizeOk(rp.a74, err)) return false;
    ReMemSA(sa, za, rp.a74);
  } else {
    z = rp.a74;
  }
  zr = rp.a82;
  zk = rp.Hi94();
  n = rp.Lo90();
  if (RSVHDR::Flag(rp.a78)) {
    if (!SizeOk(rp.a86, err)) return false;
    std::vector<unsigned char> block(static_cast<std::size_t>(rp.a86));
    if (!GetRaw(block.data(), rp.a86, err)) return false;
    const auto t0 = std::chrono::steady_clock::now();
    if (frmc == frmcFram) {
      std::int32_t got = za;
      const bool ok = sa && HuffDecode(block.data(), rp.a86, sa, got);
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
      OutProt(std::string("A. DecodeHuff -> ") + (ok ? "True" : "False") + ", size: " + std::to_string(rp.a86) +
              " -> " + std::to_string(ok ? got : 0) + " (" + std::to_string(za) + "), " +
              std::string(DurToStr(ns.count()).view()));
      if (!ok) {
        res = false;
        OutProt("Error * RemoteFrameCursor. A. Декодер Хаффмана вернул признак ошибки"_w);
      }
    } else {
      std::int32_t got = cap;
      if (a && cap > 0 && HuffDecode(block.data(), rp.a86, a, got, kFrameHead)) {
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
  err = 0;
  a = nullptr;
  z = 0;
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmReadKyBlob;
  rq.a86 = hc;
  rq.txt = ShortStr(naf.substr(0, kRsvTextMax));
  rq.key = kyy;
  if (!Put(rq, nullptr, 0, err) || !Get(rp, err) || !SizeOk(rp.a74, err)) return false;
  if (rp.a74 > 0) {
    void* b = CountedAlloc(MemRsv, static_cast<std::size_t>(rp.a74));
    if (!GetRaw(b, rp.a74, err)) {
      CountedFree(MemRsv, b, static_cast<std::size_t>(rp.a74));
      return false;
    }
    a = b;
    z = rp.a74;
  }
  err = rp.err;
  return RSVHDR::Flag(rp.a78);
}

bool TRsvQbj::RemoteUpdateKyBlobCursor(std::int32_t hc, std::int32_t& err, std::int64_t kyy, std::string_view naf,
                                       const void* a, std::int32_t z) {
  err = 0;
  if (z < 0 || (z > 0 && !a)) {
    err = errRsvBadParameter;
    return false;
  }
  if (!CheckCursor(hc, err)) return false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmUpdateKyBlob;
  rq.a86 = hc;
  rq.txt = ShortStr(naf.substr(0, kRsvTextMax));
  rq.key = kyy;
  rq.a82 = z;
  if (!Put(rq, a, static_cast<std::size_t>(z), err) || !Get(rp, err)) return false;
  err = rp.err;
  return RSVHDR::Flag(rp.hnd);
}

bool TRsvQbj::RemCloseTab(std::int32_t& ht, std::int32_t& err) {
  err = 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmCloseTab;
  rq.hnd = ht;
  if (!Simple(rq, rp, err)) return false;
  ht = rp.hnd;
  return ht == 0;
}

std::int32_t TRsvQbj::RemCountTab(std::int32_t ht, std::int32_t& err) {
  err = 0;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmCountTab;
  rq.hnd = ht;
  return Simple(rq, rp, err) ? rp.a74 : -1;
}

bool TRsvQbj::RemReadTab(std::int32_t ht, std::int32_t n, void* rec, std::int32_t z, std::int32_t& err) {
  err = 0;
  if (z < 0 || z > kRsvMaxReply) return err = errRsvBadParameter, false;
  RsvLock lk(*this);
  RSVHDR rq;
  rq.cmd = rcmReadTab;
  rq.hnd = ht;
  rq.a74 = z;
  rq.a78 = n;
  // The reply has no header: the record, then the int32 code, in one read.
  std::vector<unsigned char> b(static_cast<std::size_t>(z) + 4);
  if (!Put(rq, nullptr, 0, err) || !GetRaw(b.data(), z + 4, err)) return false;
  if (z) std::memcpy(rec, b.data(), static_cast<std::size_t>(z));
  err = GetI32(b.data() + z);
  return err == 0;
}

bool TRsvQbj::RemAddRecTab(std::int32_t ht, const void* rec, std::int32_t z, std::int32_t& err) {
  err = 0;
  if (z < 0 || z > kRsvMaxReply) return err = errRsvBadParameter, false;
  RsvLock lk(*this);
  RSVHDR rq, rp;
  rq.cmd = rcmAddRecTab;
  rq.hnd = ht;
  rq.a74 = z;
  if (!Put(rq, nullptr, 0, err) || !PutRaw(rec, z, err) || !Get(rp, err)) return false;
  err = rp.err;
  return RSVHDR::Flag(rp.a78);
}

bool TRsvQbj::RemAddBlockTab(std::int32_t ht, std::int32_t z, const void* block, std::int32_t size,
                                std::int32_t& err) {
  err = 0;
  unsigned char* b = nullptr;
  std::int32_t bz = 0;
  if (size < 0 || !HuffCode(block, size, b, static_cast<std::int32_t>(kRsvHdrSize), bz))
    return err = errRsvBadParameter, false;
  RSVHDR rq, rp;
  rq.cmd = rcmAddBlockTab;
  rq.hnd = ht;
  rq.a74 = z;
  rq.a78 = size;
  rq.a86 = bz - static_cast<std::int32_t>(kRsvHdrSize);
  RsvEncode(rq, b);
  RsvLock lk(*this);
  const bool sent = PutRaw(b, bz, err);
  HuffFree(b, bz);
  if (!sent || !Get(rp, err)) return false;
  err = rp.err;
  return RSVHDR::Flag(rp.a78);
}
