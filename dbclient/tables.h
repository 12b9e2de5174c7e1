// Temporary-table handles and the table sources behind them.
//
// A client opens a table of a server database by name and gets a small handle
// (TCotList) with its own record buffer; it reads records by number, appends
// records one by one or in blocks and asks for the count. Every handle reads
// and writes through a table source (TBesList, TRmaBes) that it shares with the
// other handles on the same server table: same server and computer, database
// handle, table name, thread and window. The server table is opened with the
// first handle and closed with the last. TCotList also provides the service's
// table lock, which the transaction lists take as well, and which a
// connection's read loop takes to mark the sources of a broken link: the lock
// guards the lists alone. What talks to the server (a source made, closed or
// reopened) is taken from the lists, or put in, under the lock, and does its
// talking after the lock is let go, since a request may wait for a read loop.
//   OTAP p{cldPGD, usr->rhnd, rmaRemot, db};
//   int32_t h = cots.OpenCot(err, &fisa, nepTcpIP, p, hw, "GOODS", "127.0.0.1:7000", "TURVSQL");
//   cots.AddBlockCot(h, block, 1000 * fisa.siz, err);  ... cots.ReadCot(h, 7, err, el) ...
//   cots.CloseCot(h);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "dbclient/cursors.h"
#include "dbclient/dbserv.h"
#include "dbclient/fislistx.h"
#include "dbclient/iptunnel.h"
#include "dbclient/srckind.h"
#include "foundation/fisa.h"
#include "foundation/qbject.h"
#include "foundation/threads.h"

// Whether a table source is local or on the server.
enum REMACS : std::uint8_t { rmaLocal = 0, rmaRemot = 1 };

inline constexpr std::int32_t kErrCotFull = 10201;
inline constexpr std::int32_t kErrBesMake = 10202;
inline constexpr std::int32_t kErrCotClosed = 10204;
inline constexpr std::int32_t kErrBesNotServed = 10205;
inline constexpr std::int32_t kErrBesNotOpen = 173;
inline constexpr std::int32_t kLastRecordNum = -100;
// 130 elements on each of at most 2048 pages.
inline constexpr std::int32_t kCotMax = 130 * 2048;

struct EBES;

// One temporary-table handle of the access service: the table's source,
// structure and record buffer, made by TCotList::OpenCot.
struct ECOT {
  std::int32_t Hnd = 0;
  REMACS Rac = rmaLocal;
  EBES* Bel = nullptr;
  FISA* Fis = nullptr;
  std::vector<unsigned char> Rec;     // record buffer of Zrc bytes
  std::int32_t Zrc = 0;
  EODB* bos = nullptr;                // the database whose TOpaList holds the handle
};

// The key value of the element's record by its structure; -1 without a key field.
inline std::int64_t GetPKey(const ECOT& x) {
  return x.Fis && static_cast<std::int32_t>(x.Rec.size()) >= x.Fis->siz ? GetKeyValue(x.Rec.data(), *x.Fis) : -1;
}

// What opening a temporary table needs (TCotList::OpenCot): the source kind,
// the server's database handle, remote or local access and the database entry.
struct OTAP {
  BZCLSDBF cld = cldPGD;
  std::int32_t hBsd = 0;  // the server's database handle
  REMACS rma = rmaRemot;
  EODB* bs = nullptr;
};

class TCotList;
class TBesObj;

// A table source entry: the source and the handles that use it.
struct EBES {
  std::string Din;            // table name, upper case
  std::int32_t hwn = 0;       // window
  std::vector<ECOT*> cot;     // handles on this source
  TBesObj* obj = nullptr;
  BZCLSDBF cld = cldNIL;
  REMACS acr = rmaLocal;
  FISA* Fic = nullptr;
  std::string NameT;          // name text for the forced-close warning; empty
  std::uint32_t bhri = 0;     // thread that made it
  std::string server, computer;  // a remote source's server: part of its key
  std::int32_t hBsd = 0;         // a remote source's database handle: part of its key
};

// The operations of a table source; the base ones log that they are not overridden.
class TBesObj : public TQbject {
 public:
  TBesObj(TDbcServ& serv, EBES* bes) : FServ(serv), Fbes(bes) {}
  virtual void OutProt(const std::string& s) { FServ.OutProt(s); }
  virtual void DisCon(ECOT* el);
  virtual bool OpenData();
  virtual void CloseData();
  virtual bool ReadBux(ECOT* el, std::int32_t& n, std::int32_t& err);
  virtual bool AddRecBus(ECOT* el, std::int32_t& err);
  virtual bool AddBlockBus(ECOT* el, const void* block, std::int32_t& err, std::int32_t size);
  virtual bool CompareStru(ECOT* el);
  virtual void ReadRec(ECOT* el, const unsigned char* buf);
  virtual void WriteRec(ECOT* el, unsigned char* buf);
  virtual std::int64_t GetRecsCount() { return Frq; }
  // The connection the source's handles register with; none for other sources.
  virtual TRsvObj* Conn() { return nullptr; }
  // The source was made outside the table lock and is listed now (under it).
  virtual void Listed() {}

  TDbcServ& FServ;
  EBES* Fbes;
  std::int64_t Frq = -1;
  bool FGutCreate = true;

 protected:
  void NotOverridden(const char* op);
};

// A table of a server database.
class TRmaBes : public TBesObj {
 public:
  TRmaBes(TDbcServ& serv, EBES* bes, std::int32_t hBsd, std::string_view server, std::string_view computer,
          TPRONIP prt);
  ~TRmaBes() override;
  void DisCon(ECOT*) override {}
  bool OpenData() override;
  void CloseData() override;
  bool ReadBux(ECOT* el, std::int32_t& n, std::int32_t& err) override;
  bool AddRecBus(ECOT* el, std::int32_t& err) override;
  bool AddBlockBus(ECOT* el, const void* block, std::int32_t& err, std::int32_t size) override;
  bool CompareStru(ECOT*) override { return true; }
  void ReadRec(ECOT* el, const unsigned char* buf) override;
  void WriteRec(ECOT* el, unsigned char* buf) override;
  std::int64_t GetRecsCount() override;
  TRsvObj* Conn() override;
  // A break reported while the table was opened, before the source was listed,
  // marked no source: it marks this one.
  void Listed() override;
  // The link broke (on the read loop, under the table lock): an open table is marked.
  bool MarkReOpen();
  // Opens a marked table again over working channels; a link that broke again
  // keeps the mark for the next repair.
  bool ReOpenIfMarked();

  // Open, and marked for reopening: the read loop marks what its owner reads.
  std::atomic<bool> crmOpn{false}, crmCsv{false};
  ERSV* FRSrv = nullptr;
  std::int32_t Fhnd = 0, Frz = 0;
  bool FyDB = false;
  std::int32_t FhBsd = 0;
  EODB* FeBsd = nullptr;
  std::int32_t FHwnd = 0;

 private:
  std::uint32_t FBreaksAtOpen = 0;  // the connection's breaks when the table was last opened
  // Connection present and table open, else err 2 or 173; then the server's check.
  bool Usable(std::int32_t& err);
  // Command 17 for this source's table: its server handle and record size; false when
  // the server does not work, refused, or gave a record size past the wire's bounds.
  bool OpenTable();
};

// The service's table sources and the handles that use them.
// Its owner holds the table lock for every call but MakeBes and Destroy, which
// talk to the server.
class TBesList : public TQbject {
 public:
  explicit TBesList(TDbcServ& serv) : FServ(serv) {}
  ~TBesList() override;
  // Attaches el to the source its thread and window already have for the
  // table on that server and database; false when there is none.
  bool FindBes(ECOT* el, REMACS acr, std::int32_t hBsd, std::int32_t hw, std::string_view table,
               std::string_view computer, std::string_view server);
  // A new entry with its source for table, in no list yet: the source finds its
  // connection and opens its server table. None when the source could not be
  // made (err 10202).
  EBES* MakeBes(std::int32_t& err, FISA* fis, TPRONIP prt, REMACS acr, std::int32_t hBsd, BZCLSDBF cld,
                std::int32_t hw, std::string_view table, std::string_view computer, std::string_view server);
  // Lists a made entry and attaches el to it.
  void AddBes(EBES* e, ECOT* el);
  // Detaches el from its source; the entry, taken from the list, when el was its
  // last element (the caller destroys it once the lock is let go), else none.
  EBES* CloseBes(ECOT* el);
  // Destroys an entry in no list, its source closing its server table.
  static void Destroy(EBES* e);
  bool ReadBes(ECOT* el, std::int32_t& n, std::int32_t& err);
  std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
  const std::list<EBES*>& Entries() const { return FList; }

  TLookStat StatFind;

 private:
  // Adds the element to the entry's elements and registers it with the source's connection.
  static void AttachCot(EBES* e, ECOT* el);
  // Unregisters the element and removes it from its entry.
  static void DetachCot(ECOT* el);
  TDbcServ& FServ;
  std::int32_t FQmax = 0;
  std::list<EBES*> FList;
};

// The temporary tables one database has open, so that they close with it
// through the service's TCotList; each database entry keeps one.
class TOpaList : public TQbject {
 public:
  explicit TOpaList(TCotList& cots) : FCots(cots) {}
  void AddOpa(std::int32_t h);
  void DelOpa(std::int32_t h);
  // Closes every handle still listed through the service's table close, after
  // the table lock that guards the list is let go.
  void CloseAllOpa(TDbcServ& serv);
  std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }

 private:
  TCotList& FCots;
  std::vector<std::int32_t> FList;
};

// The access service's list of its temporary-table handles (ECOT), which
// opens, finds and closes them; the service makes it when it starts.
class TCotList : public TQbject {
 public:
  explicit TCotList(TDbcServ& serv);
  ~TCotList() override;
  std::int32_t OpenCot(std::int32_t& err, FISA* fis, TPRONIP prt, const OTAP& p, std::int32_t hw,
                       std::string_view table, std::string_view computer, std::string_view server);
  void CloseCot(std::int32_t& h);
  bool ReadCot(std::int32_t h, std::int32_t n, std::int32_t& err, ECOT*& el);
  // ReadCot and AddRecCot for a caller that holds the open element.
  bool ReadCotH(ECOT* el, std::int32_t n, std::int32_t& err);
  bool AddRecCot(std::int32_t h, const void* rec, std::int32_t& err);
  bool AddRecCotH(ECOT* el, const void* rec, std::int32_t& err);
  bool AddBlockCot(std::int32_t h, const void* block, std::int32_t size, std::int32_t& err);
  std::int32_t RecordCountCot(std::int32_t h);
  ECOT* GetCot(std::int32_t h);
  // The connection broke: marks its open sources; true when any was. The read
  // loop calls it, so the table lock is never held across a wait for a loop.
  bool MarkReOpenSrv(ERSV* e);
  // The connection was repaired: reopens its marked sources, outside the lock
  // (they are the connection's thread's, the one repairing).
  // renewed: the server handle now of a database handle from before the repair.
  void ReOpenSrv(ERSV* e, const std::function<std::int32_t(std::int32_t)>& renewed);
  void Clear();
  void Lock() { EnterCS(FLock); }
  void UnLock() { LeaveCS(FLock); }
  THECSE& TableLock() { return FLock; }
  std::int32_t OpenCount();

  TLookStat StatGet;

 private:
  // A handle and its element for the open; 0 when the table is full (err 10201).
  std::int32_t NewCot(std::int32_t& err, FISA* fis, REMACS rma);
  // Detaches el from its source; the source's entry when el was its last (see CloseBes).
  EBES* Release(ECOT* el);
  void FreeHandle(std::int32_t h);
  TDbcServ& Fserv;
  THECSE FLock;
  TBesList FLBes;
  std::vector<ECOT*> FSlots;         // by handle - 1; null when free
  std::vector<std::int32_t> FFree;   // freed handles, reused first
  std::int32_t FQmax = 0;
};

// The service's structure list; its log lines go to the service's protocol.
class TFisList : public TFisListX {
 public:
  TFisList(TDbcServ& serv, TNamesArea* names, TUniqueNums* uniq) : TFisListX(names, uniq), FServ(serv) {}
  void OutProt(const std::string& s) override { FServ.OutProt(s); }

 private:
  TDbcServ& FServ;
};

// The service's socket tunnel descriptors; their lines go to the service's protocol.
class TScksList : public TChnDscr {
 public:
  explicit TScksList(TDbcServ& serv) : FServ(serv) {}
  // Waits while the lines still reach the service.
  ~TScksList() override { Destroy(); }
  void OutProt(const std::string& s) override { FServ.OutProt(s); }
  void WProt(const std::string& s) override { OutProt("Info-Sockets * " + s); }
  void WProtErr(const std::string& s) override { OutProt("Error-Sockets * " + s); }

 private:
  TDbcServ& FServ;
};
