// The database access service: one per process, the owner of every list of the
// database client (databases, users, server connections, cursors, temporary
// tables, record structures, socket descriptors, catalogue), of the name pool
// in which names are kept once, and of the service's protocol files.
//
// Its public methods prepare their arguments (trim, fold, intern, time) and
// hand them to the database list (odblist.h), the temporary-table list or the
// server list. Other layers never call them directly: they use the flat
// routines of zuv.h over the one instance ZuvServTbl.
//   auto* s = new TServTbl("Brenmoor_cli", &errs, false);
//   if (!s->GCreated()) delete s;          // the registry refused the name
//   s->OutProt("Info * ...");              // "<stamp>: [Brenmoor_cli.4711] [  4712] Info * ..."
//
// The service fills the seams through which connections (TRsvHost) and the
// cursor, user and table lists (TDbcServ) reach back to it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dbclient/chkstate.h"
#include "dbclient/dbserv.h"
#include "dbclient/fislistx.h"
#include "dbclient/rsvobj.h"
#include "dbclient/serverrs.h"
#include "dbclient/servstat.h"
#include "dbclient/svrsmem.h"
#include "dbclient/tables.h"
#include "dbclient/usrlist.h"
#include "dbclient/version.h"
#include "foundation/dates.h"
#include "foundation/heaps.h"
#include "foundation/ioreg.h"
#include "foundation/namesarea.h"
#include "foundation/qbject.h"
#include "foundation/uniquenums.h"

class TODBList;

// Live services and their statistics records.
extern MEMSTAT MemServTbl;

// When set, OutProt writes nothing (the workstation sets it before its run).
extern std::atomic<bool> ZuvNoProtocol;
// The name of the shared registry block of running services; tests give their
// own so that services of tests running side by side never meet.
extern std::string& ZuvRegistryBlock;
// The except file of client threads, relative to the current folder.
inline constexpr char kExceptFile[] = "except.txt";

// Messages the service posts to its application window besides the cursor
// notices: a database-check state is ready (wParam: its number for
// ReadCheckState), and the beat of the client-life thread.
inline constexpr std::uint32_t kMsgCheckState = 1027, kMsgClientLife = 1031;
// How long the check-state sender gathers a table's states into one message,
// and the client-life thread's beat.
inline constexpr std::uint32_t kCheckStateDelayMs = 100, kCliLifeMs = 30000;

// "ThreadID=" id CR LF text, appended to the except file.
void LogThreadException(const std::string& text);
// The last-resort handler of a client thread: LogThreadException, then exit code 1.
[[noreturn]] void ClientThreadFailed(const std::string& text);

// The service's name pool: every client thread interns names in it (view and
// field names, structures, check states), so each look-up holds the pool's lock.
// Stored copies never move, so a name given back stays valid unlocked.
class TSharedNames : public TNamesArea {
 public:
  using TNamesArea::TNamesArea;
  pstrng GetName(std::string_view s) override {
    std::lock_guard<std::mutex> lk(FMu);
    return TNamesArea::GetName(s);
  }

 private:
  std::mutex FMu;
};

// The process-wide database access service: servers, databases, users, cursors and tables.
class TServTbl : public TQbject, public TRsvHost, public TDbcServ {
 public:
  // chDir: make the program's own folder the current folder first.
  TServTbl(std::string_view name, TServErrs* errs, bool chDir);
  ~TServTbl() override;
  TServTbl(const TServTbl&) = delete;
  TServTbl& operator=(const TServTbl&) = delete;

  // The registry accepted the service; only then do the lists exist.
  bool GCreated() const { return FSham && FSham->GutRegistr(); }

  // ---- protocol
  void OutProt(const std::string& s) override;
  void AutProt(const std::string& s) { OutProt(s); }
  // "s: duration" in DebugTime.txt, whatever ZuvNoProtocol says.
  void DTOut(const std::string& s, std::int64_t ns);
  // The protocol file's name today.
  std::string ProtocolFile() const;

  // ---- temporary tables
  std::int32_t OpenTbl(std::int32_t& err, FISA* fi, std::string_view se, std::string_view nen, std::string_view wd,
                       std::int32_t hw, const OTAP& ap, TPRONIP m);
  void CloseTbl(std::int32_t& h) override;
  // Record n into x (the table's record size).
  bool RdTbl(std::int32_t n, std::int32_t h, void* x, std::int32_t& err);
  bool AddTbl(std::int32_t h, const void* x, std::int32_t& err);
  bool AddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err);
  std::int32_t RecordCountTbl(std::int32_t h);

  // ---- databases
  std::int32_t ConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                        std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err);
  // srv: the calling thread's connection the disconnect went over, for the caller to drop.
  void DisConnDBex(std::int32_t& h, ERSV*& srv, std::int32_t& err);
  std::int32_t OpenTableName(std::int32_t h, std::int32_t& err, std::string_view TableName, BZInifType Inif);
  std::int32_t OpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view TableName, FISA* f,
                             std::int32_t hw);

  // ---- cursors
  // "?" followed by a SELECT text opens an ad-hoc view; any other text names a view.
  std::int32_t OpenCursor(std::int32_t h, std::int32_t& err, std::string_view ViewName, std::int32_t hw,
                          BZInifType Inif);
  void CloseCursor(std::int32_t& h, std::int32_t& err) override;
  void Rentgen(std::int32_t h, std::int32_t& err);
  std::int32_t ServerHndCursor(std::int32_t h);
  FISA* FisaCursor(std::int32_t h, std::int32_t& err);
  void FreeFisaCursor(FISA*& x);
  std::int32_t CountCursor(std::int32_t h, std::int32_t& err);
  bool ParamsCursor(std::int32_t h, std::string_view Params, std::int32_t& err);
  bool FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n);
  bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                   std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) override;
  bool SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                  std::int32_t& err, CUTYS cut);
  std::int32_t PosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err);
  bool SearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n, std::int32_t& err);

  // ---- SQL, key fields, transactions
  bool ExecuteSQL(std::int32_t h, std::string_view s, std::int32_t hw, std::int32_t& err, std::int32_t& raf);
  std::int64_t LastInsertKey(std::int32_t h, std::int32_t hw, std::int32_t& err);
  std::string ReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::int32_t& err);
  std::string ReadKyStringTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, std::int32_t& err);
  bool ReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                        std::int32_t& err);
  bool ReadKyBlobTable(std::int32_t hCot, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                       std::int32_t& err);
  bool UpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view s,
                            std::int32_t& err);
  std::int64_t BeginTransaction(std::int32_t h, bool yA, std::int32_t hw, std::int32_t& err);
  bool CommitTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err);
  void RollbackTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err);
  bool SetTransaction(std::int32_t h, BARTRA APL, BARTRA DPL, std::int32_t hw, std::int32_t& err);

  // ---- server list, messages
  // The window that receives the service's messages. A window starts the
  // check-state sender and the client-life thread towards it; 0 ends both.
  // Only the window's own thread calls it, before its connections or after.
  void SetApplicHandle(std::intptr_t wnd);
  void SetClientLife();
  // Drops thread z's connections (qs: how many) and its users with their databases.
  void EndThreadEx(std::uint32_t z, std::int32_t& qb, std::int32_t& qs);
  void EndThread(std::int32_t& qb, std::int32_t& qs);
  void MessageRegenViewCurs(std::int32_t h, CSMKLI csm, std::int32_t dr) override;
  void MessageNewStateCheckDB(CDBCHECK cdck, const std::string& TableName, std::int32_t pro) override;
  // Leaves state unchanged without a sender of check states.
  void ReadCheckState(std::int32_t n, MECHKDB& state);
  void DropSrv(ERSV*& e);

  // ---- what the lists and connections need of the service
  // The calling thread's connection to db's server; none: err 1 and a line naming where.
  TRsvObj* GetRsv(EODB* db, const char* where, std::int32_t& err) override;
  ERSV* GetRsvByName(std::string_view serna, std::string_view nen, TPRONIP p);
  ERSV* AddSrv(std::string_view server, std::string_view computer, TPRONIP prt) override {
    return GetRsvByName(server, computer, prt);
  }
  FISA* GetFisaInif(BZInifType Inif, std::string_view dbName);
  EUSR* UsrOfUhnd(std::int32_t uhnd) override { return FLUsr ? FLUsr->Find(uhnd) : nullptr; }
  EODB* DbOfRemote(TRsvObj* c, std::int32_t rhnd) override;
  TServErrs* ServErrs() override { return FSers; }
  std::string ServiceName() override { return FName; }
  std::string VersionText() override { return FVersion.VersionTxt(); }
  FISA* AddFisa(const FISA& fi) override { return FLFis ? FLFis->AddFISAfi(fi) : nullptr; }
  EUSR* UsrOfHnd(TRsvObj* c, std::int32_t h) override;
  std::int32_t GRCursor(TRsvObj* c, std::int32_t remote) override;
  std::int32_t CursorRemote(std::int32_t local) override;
  bool MarkRemoteSources(TRsvObj* c) override { return FLCot && FLCot->MarkReOpenSrv(c->Fersv); }
  void ReopenRemoteSources(TRsvObj* c) override {
    if (FLCot) FLCot->ReOpenSrv(c->Fersv, [&](std::int32_t h) { return RenewedHandle(c, h); });
  }
  std::vector<std::int32_t> UsersOf(TRsvObj* c) override;
  bool ReConnBases(TRsvObj* c) override;
  std::int32_t RenewedHandle(TRsvObj* c, std::int32_t h) override;
  void EndLoopThread() override;
  bool HasAppWindow() override { return FApplicHandle != 0; }
  // Posts to the application window through the class library's queue.
  bool PostAppMessage(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) override;

  std::string FName;
  TVersNyr FVersion;
  BZDATIM FStart = 0;
  TServErrs* FSers;
  std::unique_ptr<TSvrsMem> FSham;
  std::unique_ptr<TSharedNames> FNames;
  std::unique_ptr<TUniqueNums> FUniq;
  std::unique_ptr<TIOReg> FIOda;
  std::unique_ptr<TMonsList> FMons;
  std::unique_ptr<TServStat> FStob;
  // The sender of database-check states and the client-life thread; both
  // exist while the service has an application window.
  // FMesMx guards the sender against its replacement under read loops.
  std::mutex FMesMx;
  std::unique_ptr<TMesCkSrvDB> FCtrMesCDB;
  std::unique_ptr<TThrCliLife> FThrCliLife;
  // The service's private heaps.
  HHEAP FHeapCot = 0, FHeapBuf = 0, FHeapAdr = 0, FHeapCDe = 0, FHeapCDi = 0, FHeapCDm = 0;
  // The lists, in the order they are made; none when the registry refused the service.
  std::unique_ptr<TODBList> FLOdb;
  std::unique_ptr<TUsrList> FLUsr;
  std::unique_ptr<TScksList> FSocks;
  std::unique_ptr<TRsvList> FLRsv;
  std::unique_ptr<TCotList> FLCot;
  std::unique_ptr<TFisList> FLFis;
  std::unique_ptr<TCurList> FLCur;
  std::unique_ptr<TCbastList> FLCbast;
  std::int32_t FLastTmpHndBsd = -1;
  std::atomic<std::intptr_t> FApplicHandle{0};  // the window for the service's messages; 0: none
  std::uint32_t Fpcy = 0;           // the protocol mutex
  std::int64_t FStartZcu = 0;
  std::int32_t FQProcs = 1;
  std::int32_t FNPid = 0;
  std::string FSPid, FSPnm;
  std::string FWayPro = "ServerTables.txt", FWayProLft, FWayProRgh = "ServerTables.txt";
  std::string FWayDTo = "DebugTime.txt", FWayDRe = "DebugRepl.txt", FWaySTP = "SQLTime.txt";
  std::string FDirSrv, FWayTmpSrv;

 private:
  // Read loops ending what their threads made (FLoopEnds of them), and the
  // service's end, which waits for those under way and lets no more begin.
  std::mutex FLoopEndMx;
  std::condition_variable FLoopEndCv;
  int FLoopEnds = 0;
  bool FEnding = false;

  bool WriteLine(const std::string& file, const std::string& s);
  // Ends thread z's tables, connections, users and databases; the connections ended.
  std::int32_t EndThreadOf(std::uint32_t z);
  // The field name as the database list receives it: folded, cut, interned.
  std::string_view PoolName(std::string_view naf);
  InstanceCount count_;
};
