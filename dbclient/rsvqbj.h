// The request side of one server connection: every request of the database
// server's wire protocol, framed, sent and answered under the request lock.
//
// TRsvQbj builds each request header (protocol.h), writes it with its payload
// on the main channel, reads the reply and copies the reply slots out. It owns
// no connection logic: TRsvObj (rsvobj.h) derives from it, opens the channels
// and supplies the virtual checks that translate stale handles after a repair.
//
//   int32_t err;
//   int32_t hc = conn.RemoteOpenCursor(hdb, "SUPPLY", err, "V", "select ...", 0, &fisa);
//   int32_t n = conn.RemoteCountCursor(err, hc);
//
// Every routine sets err to 0 on entry. A failed server check sends nothing and
// gives err 2 (errRsvNoServer); a database request of a sign-in the check left
// without a server handle (its reconnect was refused) sends nothing and gives
// 104 (errRsvNoHandle). A failed or short transfer, or a size from the
// server outside its bounds, closes the main channel under the request lock, so
// that no later request can read stale bytes as its reply, and gives err 2; the
// repair of the connection then takes over. Otherwise err is the reply's +98.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/wire/protocol.h"
#include "foundation/clicha.h"
#include "foundation/fisa.h"
#include "foundation/qbject.h"
#include "foundation/shortstr.h"
#include "foundation/threads.h"

struct EODB;

// A user entry: one database connection of the service (TUsrList, usrlist.h).
struct EUSR {
  std::int32_t uhnd = 0;  // the local user handle
  std::int32_t rhnd = 0;  // the server's database handle now; 0 once a reconnect was refused
  std::int32_t xhnd = 0;  // the server's database handle before the last repair
  ShortStr nusr;          // user name, upper case
  ShortStr nusrA;         // user name as given
  std::string wusr;       // the password, kept for reconnects and clones; wiped when the entry goes
  EODB* basd = nullptr;   // the database entry
  void* usyr = nullptr;   // the catalogue object of the user; none in this system
  std::int32_t uniq = 0;  // number from the service's allocator
  std::int32_t phnd = 0;  // for a clone, the user handle it was cloned from
  std::uint32_t thri = 0; // thread that added the entry
};

// Raw blocks of the unit (blob replies, frame buffers).
extern MEMSTAT MemRsv;

// A sign-in without a server handle: the server refused its reconnect.
inline constexpr std::int32_t errRsvNoHandle = 104;

// The largest size a reply may announce (blob, structure text, coded block,
// frame buffer, record). Larger or negative sizes fail the exchange.
inline constexpr std::int32_t kRsvMaxReply = 64 << 20;

// A connection to the database server: the frame exchange on the main channel under the
// connection's lock.
class TRsvQbj : public TQbject {
 public:
  explicit TRsvQbj(bool yNoVer) : FNoVer(yNoVer) {}
  ~TRsvQbj() override = default;
  TRsvQbj(const TRsvQbj&) = delete;
  TRsvQbj& operator=(const TRsvQbj&) = delete;

  ShortStr Fsnrd, Fsnma;  // one short string for each channel; the requests do not use them
  TCliCha* Fchrd = nullptr;  // the read channel, owned by the derived class
  TCliCha* Fchma = nullptr;  // the main channel; null once released
  std::uint32_t FHtrs = 0, Fthrs = 0;  // handle and id of the read-loop thread
  bool FNoVer;  // registration sends "CompVirsion" instead of the version text
  THECSE Fcha;  // the request lock
  std::int32_t FTar = 0;  // kept in the record; the requests do not use it

  virtual void OutProt(const std::string& s);
  virtual bool GetIsWrkServ() { return false; }
  bool IsWrkServ() { return GetIsWrkServ(); }
  virtual EUSR* UsrOfHnd(std::int32_t) { return nullptr; }
  virtual std::int32_t SrvHndOfUsr(EUSR*, std::int32_t h) { return h; }
  virtual bool IsWrkServCursor(std::int32_t&) { return false; }
  virtual bool IsWrkServDB(std::int32_t&) { return false; }
  virtual FISA* AddFisaRsv(const FISA&) { return nullptr; }
  virtual void RegCurHnd(std::int32_t) {}
  virtual bool UnRegCurHnd(std::int32_t) { return false; }
  // Makes the counted block a of capacity za exactly z bytes.
  virtual void ReMemSA(void*& a, std::int32_t& za, std::int32_t z);

  void rsLock() { EnterCS(Fcha); }
  void rsUnLock() { LeaveCS(Fcha); }
  // Releases the main channel under the request lock.
  void CloseMainCha();
  // Called after a failed exchange released the main channel.
  virtual void MainFailed() {}

  std::int32_t RemoteConnToDB(std::string_view Name, std::string_view usr, std::string_view psw, bool yNU,
                              std::int32_t hp, std::int32_t& kod, std::int32_t& err);
  void RemoteDisConnDB(std::int32_t& h, std::int32_t& err);
  std::int32_t RemoteOpenTableName(std::int32_t h, std::string_view tName, std::int32_t& err, std::string_view Name,
                                   std::int32_t hw, const FISA* fist, std::int32_t& rzo);
  std::int32_t RemoteOpenCursor(std::int32_t h, std::string_view tName, std::int32_t& err, std::string_view ViewName,
                                std::string_view sel, std::int32_t hw, const FISA* fist);
  std::int32_t RemoteCloseCursor(std::int32_t& err, std::int32_t hc);
  // a: scratch of at least 110 + z bytes; the z record bytes go to x.
  bool RemoteFetchCursor(std::int32_t& err, std::int32_t hc, unsigned char* a, void* x, std::int32_t z, MFETCH m,
                         std::int64_t n);
  std::int32_t RemoteCountCursor(std::int32_t& err, std::int32_t hc);
  std::int64_t RemoteBeginTransaction(std::int32_t h, bool yA, std::int32_t hw, std::int32_t& err);
  bool RemoteCommitTransaction(std::int32_t h, std::int64_t hr, std::int32_t hw, std::int32_t& err);
  bool RemotRollbackTransaction(std::int32_t h, std::int64_t hr, std::int32_t hw, std::int32_t& err);
  bool RemoteExecuteSQL(std::int32_t h, std::int32_t& err, std::string_view sel, std::int32_t hw, std::int64_t rid,
                        std::int32_t& raf);
  bool RemoteSetTransaction(std::int32_t h, std::int64_t rid, BARTRA APL, BARTRA DPL, std::int32_t hw,
                            std::int32_t& err);
  // ke: the key (z bytes); bo: the record (zb bytes), replaced by the stored one.
  bool RemoteSaveCursor(std::int32_t& err, std::int32_t hc, const void* ke, std::int32_t z, void* bo,
                        std::int32_t zb, CUTYS cut, std::int32_t& ren);
  std::int32_t RemotePosKeyCursor(std::int32_t& err, std::int32_t hc, std::int64_t ky);
  bool RemoteSearchOrderCursor(std::int32_t& err, std::int32_t hc, std::string_view s, CSEACURORD scm,
                               std::int32_t& n);
  bool RemoteParamsCursor(std::int32_t& err, std::int32_t hc, std::string_view Params);
  std::int64_t RemoteLastInsertKey(std::int32_t h, std::int32_t hw, std::int32_t& err, std::int64_t rid);
  void RemoteRentgenCursor(std::int32_t& err, std::int32_t hc);
  FISA* RemoteFisaCursor(std::int32_t hc, std::int32_t& err);
  // a: the caller's frame block; z on entry its capacity, on return the length
  // the reply gives. sa/za: the block of frmcFram, resized with ReMemSA.
  bool RemoteFrameCursor(std::int32_t& err, std::int32_t hc, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                         void* a, std::int32_t& z, std::int32_t& n, FRACUC frcu, std::int32_t& zr,
                         std::int32_t& zk, void*& sa, std::int32_t& za, bool fu);
  // a: a new counted block of z bytes (MemRsv) for the caller to free, or null.
  bool RemoteReadKyBlobCursor(std::int32_t hc, std::int32_t& err, std::int64_t kyy, std::string_view naf, void*& a,
                              std::int32_t& z);
  bool RemoteUpdateKyBlobCursor(std::int32_t hc, std::int32_t& err, std::int64_t kyy, std::string_view naf,
                                const void* a, std::int32_t z);
  // The commands of a remote table source (4, 5, 6, 8, 79); the source checks
  // the server first. ht is the server's table handle.
  // 4: ht receives the reply's handle (0 = closed).
  bool RemCloseTab(std::int32_t& ht, std::int32_t& err);
  std::int32_t RemCountTab(std::int32_t ht, std::int32_t& err);
  // 6: the z record bytes go to rec; err is the code that follows them.
  bool RemReadTab(std::int32_t ht, std::int32_t n, void* rec, std::int32_t z, std::int32_t& err);
  bool RemAddRecTab(std::int32_t ht, const void* rec, std::int32_t z, std::int32_t& err);
  // 79: size plain bytes of records of z bytes, sent Huffman-coded in one write with the header.
  bool RemAddBlockTab(std::int32_t ht, std::int32_t z, const void* block, std::int32_t size, std::int32_t& err);
  // Reads one structure reply (header, then +74 bytes of FisaText).
  FISA* ReceiveFisaM(std::int32_t& err);

 protected:
  // Helpers of one exchange; the caller holds the request lock. Each fails with
  // err 2 and the main channel closed.
  bool Put(const RSVHDR& h, const void* payload, std::size_t n, std::int32_t& err);
  bool PutRaw(const void* p, std::int32_t n, std::int32_t& err);
  bool Get(RSVHDR& h, std::int32_t& err);
  bool GetRaw(void* p, std::int32_t n, std::int32_t& err);
  bool FailMain(std::int32_t& err);
  bool SizeOk(std::int32_t n, std::int32_t& err);
  bool CheckDb(std::int32_t& h, std::int32_t& err);
  bool CheckCursor(std::int32_t& h, std::int32_t& err);
  // One command's exchange from its opening check to the end of its scope.
  class Call;
};

// Holds the request lock of a connection for a scope.
class RsvLock : public CSLock {
 public:
  explicit RsvLock(TRsvQbj& q) : CSLock(q.Fcha) {}
};
