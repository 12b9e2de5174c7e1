// The database access service: life cycle, protocol and the forwards to its lists.
#include "dbclient/servtbl.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "dbclient/odblist.h"
#include "foundation/blkpool.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/kobjects.h"
#include "foundation/libload.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"
#include "foundation/thrbase.h"
#include "foundation/threads.h"
#include "foundation/winmsg.h"

// Implements the service object that owns the client's heaps, name pool and lists, and forwards
// its public calls to them: databases, cursors, SQL and transactions to FLOdb, temporary tables to
// FLCot, connections to FLRsv. The constructor builds the lists only after the service has
// registered in shared memory, so several methods check for null. The destructor first waits for
// read loops that are cleaning up after their thread, then takes the parts down in a fixed order.
// FMesMx guards the state checker, and FLoopEndMx the count of those loops.
MEMSTAT MemServTbl;
std::atomic<bool> ZuvNoProtocol{false};
// The string is allocated once and never deleted, so the reference stays valid while static
// objects are being destroyed.
std::string& ZuvRegistryBlock = *new std::string("VoskoShaMemCli");

namespace {

// Labels of the pool statistics lines, padded to one width.
constexpr const char* kPoolLabels[] = {
    nullptr,                               // plENREN: not a list of the client
    ".. TServTbl.Destroy.TECUR:   ", ".. TServTbl.Destroy.TXCUR:   ", ".. TServTbl.Destroy.XEUSR:   ",
    ".. TServTbl.Destroy.ETOR:    ", ".. TServTbl.Destroy.EUSR:    ", ".. TServTbl.Destroy.EBES:    ",
    ".. TServTbl.Destroy.TETRA:   ", ".. TServTbl.Destroy.XECOT:   ", ".. TServTbl.Destroy.EBUS:    ",
    ".. TServTbl.Destroy.ERSV:    ", ".. TServTbl.Destroy.EOTAD:   ", ".. TServTbl.Destroy.TOLOG:   ",
    ".. TServTbl.Destroy.EFIPRA:  ", ".. TServTbl.Destroy.MECHKDB: "};
// The destructor uses one index for labels and pools, so a pool added without an entry here stops
// the build; a null entry leaves that pool out of the report.
static_assert(std::size(kPoolLabels) == kPoolCount);

}  // namespace

void LogThreadException(const std::string& text) {
  LogToFile(ShortStr(kExceptFile), "ThreadID=" + std::to_string(CurThreadID()) + "\r\n" + text, 0);
}

// Installed by the constructor as the handler for thread errors, so one failing thread ends the
// whole process with code 1. The log is written first, since nothing runs after _Exit.
void ClientThreadFailed(const std::string& text) {
  LogThreadException(text);
  // Never exit() from a worker thread: static destructors would run under the others.
  std::_Exit(1);
}

// ---- life cycle

TServTbl::TServTbl(std::string_view name, TServErrs* errs, bool chDir)
    : FName(name.substr(0, kSvrsNameMax)), FSers(nullptr), count_(MemServTbl) {
  std::string folder;
  // Kept for the protocol line further down: OutProt needs the mutex Fpcy and the prefix FSPnm,
  // and neither exists yet.
  bool dirOk = true;
  if (chDir) {
    std::error_code ec;
    // With ec this overload reports failure without throwing; a failed read then skips chdir, and
    // the service starts in the current directory.
    folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    dirOk = !ec && chdir(folder.c_str()) == 0;
  }
  SetRaiseThreadErr([](const std::string& text) { ClientThreadFailed(text); });
  LoadAdvAPI();
  LoadNtAPI();
  InitEntryPools();
  // hardware_concurrency may return 0 when the count is unknown, so 1 is the lowest value.
  FQProcs = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  // WriteLine locks this mutex, so it has to exist before the first OutProt below.
  Fpcy = InitMutex("MuxVoskoProtocol");
  FNPid = static_cast<std::int32_t>(getpid());
  FSPid = std::to_string(FNPid);
  // Prefix of each protocol line: name "Shop" and process 4211 give "Shop.4211".
  FSPnm = FName + "." + FSPid;
  OutProt("");
  OutProt("Start TServTbl, частота таймера (такт/сек.) "_w + std::to_string(QPFreq()));
  if (chDir)
    OutProt("Попытка установить текущий каталог ["_w + folder + "] завершилась "_w + (dirOk ? "True" : "False"));
  FSers = errs;
  FStartZcu = QPCNow();
  OutProt("                version " + FVersion.VersionTxt());
  FHeapCot = KHeapCreate(0xFC00, true);
  FHeapBuf = KHeapCreate(1048576, true);
  FHeapAdr = KHeapCreate(1024, true);
  FHeapCDe = KHeapCreate(4096, true);
  FHeapCDi = KHeapCreate(32768, true);
  FHeapCDm = KHeapCreate(2097152, true);
  // The prefix takes 8 of the 136 characters, which leaves 128 for the service name.
  FNames = std::make_unique<TSharedNames>(128, 1024, ("_na_srv_" + FName).substr(0, 136));
  FUniq = std::make_unique<TUniqueNums>(64);
  FStart = NowDaTi();
  FIOda = std::make_unique<TIOReg>(1);
  FMons = std::make_unique<TMonsList>(this);
  FSham = std::make_unique<TSvrsMem>(this, FName, ZuvRegistryBlock);
  FStob = std::make_unique<TServStat>(this);
  // A refused registration is not an exception: the object exists, but the lists below stay null.
  // Methods that may be called in that state have to test their list first.
  if (!FSham->GutRegistr()) return;
  FLOdb = std::make_unique<TODBList>(*this);
  FLUsr = std::make_unique<TUsrList>(*this, *FUniq);
  FSocks = std::make_unique<TScksList>(*this);
  FLRsv = std::make_unique<TRsvList>(this);
  FLCot = std::make_unique<TCotList>(*this);
  // This list is given raw pointers to the name pool and the number source, so the destructor
  // resets it before either of them.
  FLFis = std::make_unique<TFisList>(*this, FNames.get(), FUniq.get());
  FLCur = std::make_unique<TCurList>(*this);
  FLCbast = std::make_unique<TCbastList>("", FNames.get());
}

TServTbl::~TServTbl() {
  int step = 0;
  bool failed = false;
  // Each step runs whatever the ones before did.
  auto run = [&](auto&& f) {
    // The number identifies the failing step in the protocol: 1 is the client-life thread, 5 the
    // database list. A step inserted in between shifts the later numbers.
    ++step;
    try {
      f();
    } catch (...) {
      // The exception ends here, because one that left a destructor would terminate the process
      // and the remaining steps would not run.
      OutProt("EXCEPTION in TServTbl.Destroy "_w + std::to_string(step));
      failed = true;
    }
  };
  {
    // The lists stay whole until every loop that is ending its thread's part is done.
    std::unique_lock<std::mutex> lk(FLoopEndMx);
    // Set under the mutex that EndLoopThread takes. A loop is therefore either counted already and
    // waited for, or it sees the flag and leaves its cleanup to this destructor.
    FEnding = true;
    FLoopEndCv.wait(lk, [this] { return FLoopEnds == 0; });
  }
  // This thread posts through the service at every interval, so it is stopped before anything it
  // could reach is gone.
  run([&] { FThrCliLife.reset(); });
  run([&] {
    // Cursors are closed while the databases and connections behind them still exist.
    if (FLCur) FLCur->CloseAllCurs(FLOdb != nullptr);
  });
  run([&] { FMons.reset(); });
  run([&] {
    // MessageNewStateCheckDB and ReadCheckState use the checker under this lock, so it cannot
    // vanish in the middle of their calls.
    std::lock_guard<std::mutex> g(FMesMx);
    FCtrMesCDB.reset();
  });
  run([&] { FLOdb.reset(); });
  run([&] { FLCbast.reset(); });
  // Tables close over their connections; then the connections' read loops end
  // before the lists those loops reach go (a loop that sees its server leave
  // marks the tables of that connection, so their list stays until it ends).
  run([&] {
    if (FLCot) FLCot->Clear();
  });
  run([&] { FLRsv.reset(); });
  run([&] { FLCot.reset(); });
  run([&] { FLUsr.reset(); });
  run([&] { FLCur.reset(); });
  run([&] { FLFis.reset(); });
  run([&] { FSocks.reset(); });
  run([&] { FStob.reset(); });
  run([&] { FSham.reset(); });
  run([&] { FIOda.reset(); });
  run([&] { FUniq.reset(); });
  run([&] { FNames.reset(); });
  if (failed) FSham.reset();
  // The heaps go only after the lists have been destroyed.
  for (HHEAP h : {FHeapCot, FHeapBuf, FHeapAdr, FHeapCDe, FHeapCDi, FHeapCDm}) KHeapDestroy(h);
  // The statistics are read from the pools here, so DoneEntryPools has to come later.
  for (int p = 0; p < kPoolCount; ++p)
    if (kPoolLabels[p]) OutProt(kPoolLabels[p] + PoolStatText(EntryPools[p]));
  OutProt(".. TServTbl.Destroy. страниц: "_w + std::to_string(PoolChunkCount()));
  AutProt("Finish TServTbl");
  if (failed) OutProt("exception принудительно в конце TServTbl.Destroy"_w);
  // The OutProt calls above still lock this mutex, so it goes after the last of them.
  DoneMutex(Fpcy);
  DoneEntryPools();
  FreeNtAPI();
  FreeAdvAPI();
}

// ---- protocol

std::string TServTbl::ProtocolFile() const { return FWayProLft + LogDateCode() + FWayProRgh; }

// The protocol and the timing file share this one mutex, so their lines are written one at a time.
bool TServTbl::WriteLine(const std::string& file, const std::string& s) {
  LockMutex(Fpcy);
  const bool ok = LogToFile(ShortStr(file), s, 0);
  UnLockMutex(Fpcy);
  return ok;
}

void TServTbl::OutProt(const std::string& s) {
  // Suppresses protocol lines only; DTOut goes straight to WriteLine and keeps recording timings.
  if (ZuvNoProtocol) return;
  std::string tid = std::to_string(CurThreadID());
  // Pads the thread id to six places so the columns line up: "4211" gets two leading blanks, and
  // longer ids stay whole.
  if (tid.size() < 6) tid.insert(0, 6 - tid.size(), ' ');
  const std::string line = "[" + FSPnm + "] [" + tid + "] " + s;
  // A line that cannot be written is shown to the user in full, since the log itself is what
  // failed.
  if (!WriteLine(ProtocolFile(), line))
    MessageError("EXCEPTION при выводе в протокол"_w + std::string(10, ' ') + "\r\n[" + line + "]", "OutProt");
}

void TServTbl::DTOut(const std::string& s, std::int64_t ns) { WriteLine(FWayDTo, s + ": " + NsToStr(ns).str()); }

// ---- temporary tables

std::int32_t TServTbl::OpenTbl(std::int32_t& err, FISA* fi, std::string_view se, std::string_view nen,
                               std::string_view wd, std::int32_t hw, const OTAP& ap, TPRONIP m) {
  return FLCot->OpenCot(err, fi, m, ap, hw, wd, nen, se);
}

void TServTbl::CloseTbl(std::int32_t& h) {
  // Without the list, after a refused registration, the call does nothing and leaves h as it was.
  if (FLCot) FLCot->CloseCot(h);
}

bool TServTbl::RdTbl(std::int32_t n, std::int32_t h, void* x, std::int32_t& err) {
  ECOT* el = nullptr;
  if (!FLCot->ReadCot(h, n, err, el)) return false;
  // The caller's buffer must have room for the record size Zrc, which is not checked here. With a
  // null x the record is read but not copied.
  if (x && el->Zrc) std::memcpy(x, el->Rec.data(), static_cast<std::size_t>(el->Zrc));
  return true;
}

bool TServTbl::AddTbl(std::int32_t h, const void* x, std::int32_t& err) { return FLCot->AddRecCot(h, x, err); }

bool TServTbl::AddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err) {
  return FLCot->AddBlockCot(h, a, z, err);
}

std::int32_t TServTbl::RecordCountTbl(std::int32_t h) { return FLCot->RecordCountCot(h); }

// ---- databases

std::int32_t TServTbl::ConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                                std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err) {
  // The list also hands back the user's entry, which is dropped here; callers work with the
  // returned handle. Names are trimmed, while user and password are passed on as given.
  EUSR* u = nullptr;
  return FLOdb->ConnToDB(TrimA(Name), TrimA(serna), TrimA(nen), p, usr, psw, false, 0, u, kod, err);
}

void TServTbl::DisConnDBex(std::int32_t& h, ERSV*& srv, std::int32_t& err) { FLOdb->DisConnDB(h, srv, err); }

std::int32_t TServTbl::OpenTableName(std::int32_t h, std::int32_t& err, std::string_view TableName,
                                     BZInifType Inif) {
  // The two open methods share one list call and differ in the source of the description: this one
  // passes Inif with a null FISA, OpenTaFleName the reverse.
  return FLOdb->OpenTableName(h, err, Inif, nullptr, 0, TableName);
}

std::int32_t TServTbl::OpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view TableName, FISA* f,
                                     std::int32_t hw) {
  return FLOdb->OpenTableName(h, err, nullptr, f, hw, TableName);
}

// ---- cursors

std::int32_t TServTbl::OpenCursor(std::int32_t h, std::int32_t& err, std::string_view ViewName, std::int32_t hw,
                                  BZInifType Inif) {
  err = 0;
  const std::string v = TrimA(ViewName);
  // The comma expression sets err and returns handle 0; a name of blanks only ends here too.
  if (v.empty()) return err = 341, 0;
  // A leading "?" marks a select given in place of a view name: "?select 1" becomes the select
  // "select 1" with view "?", while "GOODS" becomes the select "." with view "GOODS".
  const bool adHoc = v[0] == '?';
  const std::string sel = adHoc ? v.substr(1) : std::string(".");
  const std::string view = adHoc ? std::string("?") : v.substr(0, 255);
  return FLOdb->OpenCursor(h, err, Inif, nullptr, hw, sel, view);
}

void TServTbl::CloseCursor(std::int32_t& h, std::int32_t& err) {
  if (FLOdb) FLOdb->CloseCursor(h, err);
  else err = kErrDbNoCursor;
}

void TServTbl::Rentgen(std::int32_t h, std::int32_t& err) { FLOdb->RentgenCursor(h, err); }
std::int32_t TServTbl::ServerHndCursor(std::int32_t h) { return FLOdb->ServerHndCursor(h); }
FISA* TServTbl::FisaCursor(std::int32_t h, std::int32_t& err) { return FLOdb->FisaCursor(h, err); }
void TServTbl::FreeFisaCursor(FISA*& x) { FLOdb->FreeFisaCursor(x); }
std::int32_t TServTbl::CountCursor(std::int32_t h, std::int32_t& err) { return FLOdb->CountCursor(h, err); }

bool TServTbl::ParamsCursor(std::int32_t h, std::string_view Params, std::int32_t& err) {
  return FLOdb->ParamsCursor(h, Params, err);
}

bool TServTbl::FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n) {
  return FLOdb->FetchCursor(h, x, z, err, m, n);
}

bool TServTbl::FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup,
                           void*& a, std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) {
  return FLOdb->FrameCursor(h, err, frmc, qur, qup, a, z, n, frcu, fu);
}

bool TServTbl::SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb,
                          std::int32_t& ren, std::int32_t& err, CUTYS cut) {
  return FLOdb->SaveCursor(h, ke, z, bo, zb, ren, err, cut);
}

std::int32_t TServTbl::PosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err) {
  return FLOdb->PosKeyCursor(h, ky, err);
}

bool TServTbl::SearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n,
                                 std::int32_t& err) {
  std::int64_t t = QPCNow();
  const bool ok = FLOdb->SearchOrderCursor(h, s, scm, n, err);
  // t serves twice: it holds the start count until here and the elapsed nanoseconds afterwards.
  // The time is written for failed searches too.
  QPCElapsedNs(t);
  DTOut("Поиск в курсоре ["_w + DosToWinStr(s) + "]", t);
  return ok;
}

// ---- SQL, key fields, transactions

bool TServTbl::ExecuteSQL(std::int32_t h, std::string_view s, std::int32_t hw, std::int32_t& err,
                          std::int32_t& raf) {
  err = 0;
  const std::string t = TrimA(s);
  // Blank SQL gets the same code 341 as a blank view name, and raf is set to 0 so that no old
  // count remains.
  if (t.empty()) return raf = 0, err = 341, false;
  return FLOdb->ExecuteSQL(h, t, raf, 0, err, hw);
}

std::int64_t TServTbl::LastInsertKey(std::int32_t h, std::int32_t hw, std::int32_t& err) {
  return FLOdb->LastInsertKey(h, hw, 0, err);
}

std::string_view TServTbl::PoolName(std::string_view naf) {
  // The name is cut to 255 characters and put in upper case, so "note" and "NOTE" give the same
  // entry. The returned view refers to the pool's text, not to the temporary string, and is valid
  // as long as the pool keeps it.
  return PstrView(FNames->GetName(UpStr(naf.substr(0, 255))));
}

std::string TServTbl::ReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf,
                                         std::int32_t& err) {
  return FLOdb->ReadKyStringCursor(hCur, PoolName(naf), err, kyy);
}

std::string TServTbl::ReadKyStringTable(std::int32_t, std::int64_t, std::string_view naf, std::int32_t& err) {
  PoolName(naf);
  err = 0;
  return {};
}

bool TServTbl::ReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a,
                                std::int32_t& z, std::int32_t& err) {
  return FLOdb->ReadKyBlobCursor(hCur, PoolName(naf), err, a, z, kyy);
}

bool TServTbl::ReadKyBlobTable(std::int32_t, std::int64_t, std::string_view naf, void*& a, std::int32_t& z,
                               std::int32_t& err) {
  PoolName(naf);
  return FLOdb->ReadKyBlobTable(err, a, z);
}

bool TServTbl::UpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view s,
                                    std::int32_t& err) {
  // A string is stored through the blob path with its byte length and no terminating zero.
  return FLOdb->UpdateKyBlobCursor(hCur, PoolName(naf), err, static_cast<std::int32_t>(s.size()), s.data(), kyy);
}

std::int64_t TServTbl::BeginTransaction(std::int32_t h, bool yA, std::int32_t hw, std::int32_t& err) {
  return FLOdb->BeginTransaction(h, yA, err, hw);
}

bool TServTbl::CommitTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err) {
  return FLOdb->CommitTransaction(h, hw, err, 0);
}

void TServTbl::RollbackTransaction(std::int32_t h, std::int32_t hw, std::int32_t& err) {
  // The list call needs somewhere to put this value; it is not passed on to the caller.
  BZDATIM start = 0;
  FLOdb->RollbackTransaction(h, hw, err, start, 0);
}

bool TServTbl::SetTransaction(std::int32_t h, BARTRA APL, BARTRA DPL, std::int32_t hw, std::int32_t& err) {
  // DPL moves to the end of the list call. Both levels have the same type, so swapping them would
  // still compile.
  return FLOdb->SetTransaction(h, APL, 0, err, hw, DPL);
}

// ---- server list, messages

void TServTbl::SetApplicHandle(std::intptr_t wnd) {
  // The thread and the checker work for the old window, so both are stopped before the handle
  // changes.
  FThrCliLife.reset();
  {
    std::lock_guard<std::mutex> g(FMesMx);
    FCtrMesCDB.reset();
  }
  FApplicHandle = wnd;
  // A zero handle only detaches the window. Without a registered service the handle is kept, but
  // neither helper is started.
  if (wnd == 0 || !GCreated()) return;
  {
    std::lock_guard<std::mutex> g(FMesMx);
    // Between the two locked blocks the pointer is null, and calls from other threads simply skip
    // the checker.
    FCtrMesCDB = std::make_unique<TMesCkSrvDB>(this, static_cast<HWND>(wnd), kMsgCheckState, kCheckStateDelayMs);
  }
  FThrCliLife = std::make_unique<TThrCliLife>(this, kCliLifeMs);
}

void TServTbl::SetClientLife() { FLRsv->CliLifeSrvs(); }

void TServTbl::EndThreadEx(std::uint32_t z, std::int32_t& qb, std::int32_t& qs) {
  // Cleared first, so a refused call reports that nothing ended; qb stays 0 on the normal path as
  // well.
  qb = 0;
  qs = 0;
  // A callback may run on a read loop of the thread's connections, which would wait for itself.
  if (ErrsGuard().InCallback())
    return OutProt("ERROR * TServTbl.EndThreadEx. Вызов из обработчика событий сервера отклонен"_w);
  qs = EndThreadOf(z);
}

std::int32_t TServTbl::EndThreadOf(std::uint32_t z) {
  // Declared outside the try block, so connections already ended are still reported when the last
  // step throws.
  std::int32_t ended = 0;
  try {
    // The tables' sources close over the thread's connections, which then end
    // (each joins its read loop); the users and databases go last.
    FLOdb->CloseThreadTables(z);
    ended = FLRsv->DelThreadSrvs(z);
    FLOdb->EndThread(z);
  } catch (...) {
    OutProt("EXCEPTION in TServTbl.EndThreadEx");
  }
  return ended;
}

// A loop's thread is the library's own: nothing else would end what its
// callbacks made on it, and once it is gone another thread may get its id.
// A loop the service's end joins leaves that to the service's end.
void TServTbl::EndLoopThread() {
  {
    std::lock_guard<std::mutex> lk(FLoopEndMx);
    if (FEnding) return;
    // From here on the destructor waits, so the lists remain while this thread's part is taken
    // down.
    ++FLoopEnds;
  }
  // Runs without the mutex, because closing connections may take long and other loops must be able
  // to enter. Exceptions from the lists are caught inside, so the count is lowered again.
  EndThreadOf(CurThreadID());
  std::lock_guard<std::mutex> lk(FLoopEndMx);
  // Notified with the mutex held, so the waiting destructor cannot go on and destroy the condition
  // variable during the call.
  if (--FLoopEnds == 0) FLoopEndCv.notify_all();
}

void TServTbl::EndThread(std::int32_t& qb, std::int32_t& qs) { EndThreadEx(CurThreadID(), qb, qs); }

void TServTbl::MessageRegenViewCurs(std::int32_t h, CSMKLI csm, std::int32_t dr) {
  if (FApplicHandle == 0) return;
  // A csmNumRec change sends 1029 alone. Any other kind sends 1026, preceded by 1028 when dr is
  // nonzero: dr = 3 gives 1028 with 3 and then 1026 with csm.
  if (csm == csmNumRec) {
    PostAppMessage(1029, h, dr);
    return;
  }
  if (dr != 0) PostAppMessage(1028, h, dr);
  PostAppMessage(1026, h, csm);
}

bool TServTbl::PostAppMessage(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) {
  // Read once, so the test and the post use the same window even if the handle changes meanwhile.
  const std::intptr_t wnd = FApplicHandle;
  return wnd != 0 && PostMessage(static_cast<HWND>(wnd), msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

void TServTbl::MessageNewStateCheckDB(CDBCHECK cdck, const std::string& TableName, std::int32_t pro) {
  std::lock_guard<std::mutex> g(FMesMx);
  if (FCtrMesCDB) FCtrMesCDB->SendState(cdck, TableName, pro);
}

void TServTbl::ReadCheckState(std::int32_t n, MECHKDB& state) {
  std::lock_guard<std::mutex> g(FMesMx);
  // Without a checker the caller's state is left unchanged, so it should be initialised before the
  // call.
  if (FCtrMesCDB) state = FCtrMesCDB->ReadState(n);
}

void TServTbl::DropSrv(ERSV*& e) { FLRsv->DelSrv(e); }

// ---- seams of the lists and connections

ERSV* TServTbl::GetRsvByName(std::string_view serna, std::string_view nen, TPRONIP p) {
  // A missing list gives the same null as a server that was not found, which GetRsv turns into
  // kErrDbNoServer.
  return FLRsv ? FLRsv->AddSrv(serna, nen, p) : nullptr;
}

TRsvObj* TServTbl::GetRsv(EODB* db, const char* where, std::int32_t& err) {
  ERSV* e = GetRsvByName(db->serna.view(), db->nen.view(), db->prt);
  if (e) return e->obs;
  err = kErrDbNoServer;
  OutProt("ERROR * "_w + where + ". Не найти сервер. serna=["_w + db->serna.str() + "], nen=[" + db->nen.str() + "]");
  return nullptr;
}

FISA* TServTbl::GetFisaInif(BZInifType Inif, std::string_view dbName) {
  return Inif && FLFis ? FLFis->GetFisaEx(Inif, dbName, "") : nullptr;
}

// A user of connection c: same server and computer, the connection's thread.
static bool OfConn(const TRsvObj* c, const EUSR& u) {
  // Only the user's names are put in upper case here, so the names in the connection's entry must
  // already be so, or nothing matches.
  const ERSV* e = c->Fersv;
  return u.basd && u.thri == e->dhri && UpStr(u.basd->serna.view()) == e->Seno.view() &&
         UpStr(u.basd->nen.view()) == e->Neno.view();
}

EUSR* TServTbl::UsrOfHnd(TRsvObj* c, std::int32_t h) {
  if (!FLUsr || h == 0) return nullptr;
  // Accepts the current handle or the one in xhnd, so a request that still carries the handle from
  // before a reconnect finds its user. Zero is refused above, because users without a handle have
  // 0 there.
  return FLUsr->FindIf([&](const EUSR& u) { return (u.rhnd == h || u.xhnd == h) && OfConn(c, u); });
}

EODB* TServTbl::DbOfRemote(TRsvObj* c, std::int32_t rhnd) { return FLOdb ? FLOdb->FindODBByRemote(c, rhnd) : nullptr; }

std::int32_t TServTbl::GRCursor(TRsvObj* c, std::int32_t remote) {
  if (!FLCur) return 0;
  // A cursor with no user attached cannot be assigned to a connection and is passed over.
  return FLCur->GRCursor(remote, [c](const TCursor& cur) { return cur.FCux && OfConn(c, *cur.FCux); });
}

std::int32_t TServTbl::CursorRemote(std::int32_t local) { return FLCur ? FLCur->RemoteOf(local) : 0; }

std::vector<std::int32_t> TServTbl::UsersOf(TRsvObj* c) {
  std::vector<std::int32_t> users;
  if (!FLUsr) return users;
  // Handles are collected under the lock in place of pointers, so ReConnBases can reconnect
  // without holding the list and looks each user up again.
  FLUsr->Lock();
  for (EUSR* u : FLUsr->Entries())
    if (OfConn(c, *u)) users.push_back(u->uhnd);
  FLUsr->UnLock();
  return users;
}

// The users of a connection are its thread's, and the repair runs on that
// thread: none of them goes while it reconnects.
bool TServTbl::ReConnBases(TRsvObj* c) {
  // ReConn stands to the left of && below, so the remaining users are still tried after one has
  // failed. Users that are skipped do not make the result false.
  bool all = true;
  for (const std::int32_t h : UsersOf(c)) {
    EUSR* u = FLUsr->Find(h);
    std::int32_t err = 0;
    // One whose reconnect was refused stays without a handle until its sign-out.
    if (u && u->basd && u->basd->oda && u->rhnd != 0) all = u->basd->oda->ReConn(err, u) && all;
  }
  return all;
}

std::int32_t TServTbl::RenewedHandle(TRsvObj* c, std::int32_t h) {
  if (!FLUsr || h == 0) return h;
  FLUsr->Lock();
  const EUSR* u = FLUsr->FindIf([&](const EUSR& x) { return x.xhnd == h && OfConn(c, x); });
  // Maps an old handle to the current one: with xhnd 5 and rhnd 9, 5 gives 9, while an unknown 7
  // comes back as 7. The value is copied before the lock is released, as the entry may go
  // afterwards.
  const std::int32_t now = u ? u->rhnd : h;
  FLUsr->UnLock();
  return now;
}
