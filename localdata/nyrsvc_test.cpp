// The record-access tests' server and service (see nyrrig.h): turvsqld
// in-process, and the cursor and table lists of the database client behind
// the record access's flat routines. This file holds no tests of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <mutex>
#include <stdlib.h>
#include <unistd.h>

#include "dbclient/cursors.h"
#include "dbclient/wire/fisatext.h"
#include "dbclient/zuv.h"
#include "foundation/blkpool.h"
#include "foundation/lebytes.h"
#include "localdata/nyrflat.h"
#include "testing/localdata/nyrrig.h"
#include "server/catalog.h"
#include "server/server.h"
#include "server/strucat.h"
#include "testing/dbclient/svcrig.h"
#include "testing/testdata.h"

namespace {
// Serves the record layer's flat routines from a real server running inside the test process.
// NyrRig copies a prepared data file, starts the server on it, fills in the port and logs in.
// After that each cursor call looks up the client's handle, takes the connection and sends the
// server's own handle in a Remote call. Structures sent by the server are kept in a list until
// they are released. The service also records opened texts, block sizes, closes and frame moves,
// which the rig hands to the tests. StartService is a second way in: it starts the process-wide
// access service against the same server.
const char kGoodsText[] = "v1,{SUPPLY,TMPG,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}]}";
// OpenCursor gives the first for a blank name or SELECT; both open paths give the second for an
// unknown user handle or a missing structure; FetchCursor gives the third for a wrong buffer size.
constexpr std::int32_t kErrBlank = 341, kErrNoDb = 104, kErrSize = 131;

// The structure procedure of a cursor whose fields the server derives.
bool NoFields(int, BZSTRUPAR& par, std::vector<BZUNISTR>& fields) {
  // The count is required by the call but not used afterwards.
  std::int32_t n = 0;
  ZeroStructProc(par, n);
  // An empty list with a true result is still a valid answer: OpenCursor then takes the field
  // layout from the structure the server returns.
  fields.clear();
  return true;
}
}  // namespace

// The server, a base of its own so that it stops after the client's lists
// closed what they hold.
struct InProcessServer {
  // C++ destroys bases in reverse order of declaration, so this must remain the first base of
  // NyrService for the server to outlive the client's lists.
  TTurvServer srv;
};

// The rig's database and user, served as the record access's flat routines
// over the client's cursor and table lists, with the server in-process.
class NyrService : public InProcessServer, public TSvcRig, public TNyrFlat {
 public:
  // Guards received, texts and blocks. It is not recursive, so no routine may call another that
  // locks it while holding it.
  std::mutex mu_;

  // TSvcRig takes the server name before the address, the reverse of this constructor. The rig
  // passes an empty address, because the port is known only after the server has started.
  NyrService(const std::string& address, const std::string& server) : TSvcRig(server, address) {
    std::string msg;
    EXPECT_TRUE(FisaFromText(kGoodsText, goods, msg)) << msg;
  }
  ~NyrService() override {
    Shut();  // before the structure the tables were opened with goes
    FreeFisaDomains(goods);
  }

  // Returns the client's user handle, or 0 when the login fails. OpenCursor and OpenTaFleName look
  // it up in users and send the matching rhnd to the server.
  std::int32_t Connect() {
    EUSR* u = ConnectUser("IVANOV", "secret");
    return u ? u->uhnd : 0;
  }

  // ---- What the connection asks of the service.
  // A received structure, kept apart from the named ones (cursors of one
  // structure name differ in their fields) until it is released.
  FISA* AddFisa(const FISA& fi) override {
    // Copied member by member, because kem points into the source's own field array and must be
    // set again for the copy.
    auto x = std::make_unique<FISA>();
    x->tit = fi.tit;
    x->tdb = fi.tdb;
    x->qfl = fi.qfl;
    x->siz = fi.siz;
    x->iem = fi.iem;
    x->paf = fi.paf;
    for (std::size_t i = 0; i < x->paf.size(); ++i) {
      // Drops the source's domain pointer, so the copy does not depend on how long the source's
      // domains live.
      x->paf[i].doma = nullptr;
      x->paf[i].sycr = false;
      // SpecFields takes field numbers from 1, hence i + 1.
      TFisListX::SpecFields(*x, static_cast<std::int32_t>(i + 1));
    }
    // iem also counts from 1, with 0 for no key: iem 2 selects paf[1]. The field array is complete
    // here, so the pointer stays valid.
    if (x->iem && !x->kem) x->kem = &x->paf[x->iem - 1];
    std::lock_guard<std::mutex> lk(mu_);
    // The lock is held until the return, so back() is still this structure even when another
    // thread adds one.
    received.push_back(std::move(x));
    return received.back().get();
  }

  // ---- The flat routines.
  std::int32_t OpenCursor(std::int32_t h, std::int32_t& err, std::string_view view, std::int32_t hw,
                          BZInifType inif) override {
    err = 0;
    // Recorded before any check, so refused requests appear in the list too, with their leading
    // "?" still on.
    if (!quiet) {
      std::lock_guard<std::mutex> lk(mu_);
      texts.emplace_back(view);
    }
    // "?" followed by a SELECT text is an ad-hoc view.
    const bool adHoc = !view.empty() && view[0] == '?';
    // "?select ID from GOODS" gives the name "?" and the rest as SELECT text; "GOODS" gives the
    // name GOODS and an empty SELECT.
    const std::string name = adHoc ? "?" : std::string(view);
    const std::string sel = adHoc ? std::string(view.substr(1)) : std::string();
    // Tests whichever part carries the request, so both an empty view and "?  " fail here. The
    // comma expression sets err and then returns 0 as the handle.
    if ((adHoc ? sel : name).find_first_not_of(' ') == std::string::npos) return err = kErrBlank, 0;
    EUSR* u = users.Find(h);
    if (!u || !inif) return err = kErrNoDb, 0;
    FISA* asked = fisl.GetFisaEx(inif, db.Name.view(), "");
    TRsvObj* conn = Conn(err);
    if (!conn || !asked) return 0;
    // The server knows the user by rhnd, not by the client handle h.
    const std::int32_t remote = conn->RemoteOpenCursor(u->rhnd, db.Name.view(), err, name, sel, hw, asked);
    if (remote == 0) return 0;
    // The cursor keeps the server's structure, which its frames are checked against.
    FISA* real = conn->RemoteFisaCursor(remote, err);
    // Ties the client handle returned to the caller to the server's handle, which the later calls
    // read back as FhndRem. When the server returned no structure, the requested one is used.
    TCursor* c = curs.AddCur(&db, name, sel, remote, h, real ? real : asked, hw);
    return c ? c->Fhnd : 0;
  }
  void CloseCursor(std::int32_t& h, std::int32_t& err) override {
    // Only a successful close is counted, and nothing is added while quiet is set.
    if (CloseCursorAt(h, err)) closes += !quiet;
  }
  // Answers from the client's list without needing a connection; an unknown handle gives 0.
  std::int32_t ServerHndCursor(std::int32_t h) override {
    TCursor* c = curs.FindCur(h);
    return c ? c->FhndRem.load() : 0;
  }
  const FISA* FisaCursor(std::int32_t h, std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    return c ? conn->RemoteFisaCursor(c->FhndRem, err) : nullptr;
  }
  void FreeFisaCursor(const FISA*& x) override {
    std::lock_guard<std::mutex> lk(mu_);
    // Matches by address, not by name, since several cursors may hold structures of one name.
    // Erasing the entry deletes the structure; a pointer not in the list removes nothing.
    received.remove_if([x](const std::unique_ptr<FISA>& f) { return f.get() == x; });
    x = nullptr;
  }
  void Rentgen(std::int32_t h, std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    if (TCursor* c = Cursor(h, err, conn)) conn->RemoteRentgenCursor(err, c->FhndRem);
  }
  std::int32_t CountCursor(std::int32_t h, std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    // 0 may also mean that the handle or the connection was missing, so the caller has to look at
    // err as well.
    return c ? conn->RemoteCountCursor(err, c->FhndRem) : 0;
  }
  bool ParamsCursor(std::int32_t h, std::string_view params, std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    return c && conn->RemoteParamsCursor(err, c->FhndRem, params);
  }
  bool FetchCursor(std::int32_t h, void* x, std::int32_t z, std::int32_t& err, MFETCH m, std::int64_t n) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    if (!c) return false;
    // The buffer must be exactly one record long. On a mismatch it is zeroed, so that no old row
    // is taken for a fetched one. The max keeps a negative z from turning into a huge size: -1
    // clears 0 bytes.
    if (!c->Ffis || z != c->Ffis->siz) {
      std::memset(x, 0, static_cast<std::size_t>(std::max(z, 0)));
      return err = kErrSize, false;
    }
    return conn->RemoteFetchCursor(err, c->FhndRem, c->GetKac(), x, z, m, n);
  }
  bool SaveCursor(std::int32_t h, const void* ke, std::int32_t z, void* bo, std::int32_t zb, std::int32_t& ren,
                  std::int32_t& err, CUTYS cut) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    return c && conn->RemoteSaveCursor(err, c->FhndRem, ke, z, bo, zb, cut, ren);
  }
  std::int32_t PosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    // Failure to resolve the cursor gives -1 here, not the 0 of CountCursor.
    return c ? conn->RemotePosKeyCursor(err, c->FhndRem, ky) : -1;
  }
  bool SearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n,
                         std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    return c && conn->RemoteSearchOrderCursor(err, c->FhndRem, s, scm, n);
  }
  bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                   std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(h, err, conn);
    if (!c) return false;
    // Counts move requests only, and before they are sent, so a move that then fails is included.
    frames += frmc == frmcMove;
    return FrameRequest(*c, conn, err, frmc, qur, qup, a, z, n, frcu, fu);
  }
  std::string ReadKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf,
                                 std::int32_t& err) override {
    void* a = nullptr;
    std::int32_t z = 0;
    // Texts travel as blobs. An empty blob has no block, so the length is forced to 0 when a is
    // null, and the block goes back only after its bytes have been copied.
    if (!ReadKyBlobCursor(hCur, kyy, naf, a, z, err)) return {};
    std::string s(static_cast<const char*>(a), a ? static_cast<std::size_t>(z) : 0);
    FreeBlob(a, z);
    return s;
  }
  std::string ReadKyStringTable(std::int32_t, std::int64_t, std::string_view, std::int32_t& err) override {
    // Table texts read as empty without an error, whatever the key; only cursor texts are fetched
    // from the server.
    err = 0;
    return {};
  }
  bool ReadKyBlobCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, void*& a, std::int32_t& z,
                        std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(hCur, err, conn);
    return c && conn->RemoteReadKyBlobCursor(c->FhndRem, err, kyy, naf, a, z);
  }
  bool ReadKyBlobTable(std::int32_t, std::int64_t, std::string_view, void*& a, std::int32_t& z,
                       std::int32_t& err) override {
    // Cleared before failing, so a caller that still passes the result to FreeBlob frees nothing.
    a = nullptr;
    z = 0;
    err = -1;
    return false;
  }
  void FreeBlob(void*& a, std::int32_t z) override {
    // The size must be the one received with the block, since it goes back to the MemRsv pool
    // together with the pointer.
    if (a) CountedFree(MemRsv, a, static_cast<std::size_t>(z));
    a = nullptr;
  }
  bool UpdateKyStringCursor(std::int32_t hCur, std::int64_t kyy, std::string_view naf, std::string_view s,
                            std::int32_t& err) override {
    TRsvObj* conn = nullptr;
    TCursor* c = Cursor(hCur, err, conn);
    return c && conn->RemoteUpdateKyBlobCursor(c->FhndRem, err, kyy, naf, s.data(), static_cast<std::int32_t>(s.size()));
  }

  std::int32_t OpenTableName(std::int32_t h, std::int32_t& err, std::string_view name, BZInifType inif) override {
    // Without inif the structure is null, which OpenTaFleName refuses with kErrNoDb.
    return OpenTaFleName(h, err, name, inif ? fisl.GetFisaEx(inif, db.Name.view(), "") : nullptr, 0);
  }
  std::int32_t OpenTaFleName(std::int32_t h, std::int32_t& err, std::string_view name, const FISA* f,
                             std::int32_t hw) override {
    err = 0;
    EUSR* u = users.Find(h);
    if (!u || !f) return err = kErrNoDb, 0;
    OTAP p{cldPGD, u->rhnd, rmaRemot, &db};
    // The const_cast is there because OpenCot takes a plain pointer.
    return cots.OpenCot(err, const_cast<FISA*>(f), nepTcpIP, p, hw, name, db.nen.view(), db.serna.view());
  }
  void CloseTbl(std::int32_t& h) override { cots.CloseCot(h); }
  bool RdTbl(std::int32_t n, std::int32_t h, void* x) override {
    std::int32_t err = 0;
    ECOT* el = nullptr;
    // err has no way out through this interface, so the caller learns only that the read failed,
    // with x left as it was. On success x needs room for the whole stored record.
    if (!cots.ReadCot(h, n, err, el)) return false;
    std::memcpy(x, el->Rec.data(), el->Rec.size());
    return true;
  }
  bool AddTbl(std::int32_t h, const void* x) override {
    std::int32_t err = 0;
    return cots.AddRecCot(h, x, err);
  }
  bool AddBlockTbl(std::int32_t h, const void* a, std::int32_t z, std::int32_t& err) override {
    {
      // The inner scope releases the lock before the block is sent, so a slow send does not hold
      // up other users of mu_.
      std::lock_guard<std::mutex> lk(mu_);
      blocks.push_back(z);
    }
    return cots.AddBlockCot(h, a, z, err);
  }
  std::int32_t RecordCountTbl(std::int32_t h) override { return cots.RecordCountCot(h); }

  // The common first step of the cursor calls: a non-null result means that conn is set too. An
  // unknown handle gives kErrNoHandle before any connection is asked for; otherwise err is what
  // Conn reported.
  TCursor* Cursor(std::int32_t h, std::int32_t& err, TRsvObj*& conn) {
    err = 0;
    TCursor* c = curs.FindCur(h);
    if (!c) return err = kErrNoHandle, nullptr;
    conn = Conn(err);
    return conn ? c : nullptr;
  }

  TFisList fisl{*this, &names, &uniq};
  FISA goods;
  // Owns the structures given out by AddFisa; such a pointer is valid until FreeFisaCursor or the
  // end of the service.
  std::list<std::unique_ptr<FISA>> received;
  // Its address goes to ZuvCreate, so it has to live until ZuvFree has run.
  TServErrs errs;
  bool quiet = false;  // the fixture's own requests are not recorded
  std::vector<std::string> texts;
  std::vector<std::int32_t> blocks;
  std::int32_t closes = 0, frames = 0;
};

// The rig's tables and rows (nyrrig.h), made once per program and copied.
static bool MakeGoods(TSqlStore& store) {
  std::int32_t err = 0;
  // TMPG is created here but gets no rows.
  for (const char* t : {"GOODS", "SMALL", "TMPG"})
    if (!CreateDialectTable(store, t, "ID LONGINT PRIMARY KEY, NAME STRING(10), PRICE DOUBLE", err)) return false;
  // One transaction around all the inserts spares a commit for each row.
  store.Run("begin", {}, err);
  for (int i = 1; i <= kGoodsRows; ++i)
    for (const char* t : {"GOODS", "SMALL"}) {
      // SMALL gets rows 1 to 3 only. Row 3 holds ID 3, NAME "g3" and PRICE 1.5.
      if (std::string(t) == "SMALL" && i > 3) continue;
      if (!store.Run(std::string("insert into ") + t + " values (?, ?, ?)",
                     {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                      TSqlValue::MakeReal(i * 0.5)},
                     err))
        return false;
    }
  if (!CreateDialectTable(store, "NOTES", "ID LONGINT PRIMARY KEY, NOTE MEMO", err)) return false;
  for (int i = 1; i <= 3; ++i)
    if (!store.Run("insert into NOTES values (?, ?)",
                   {TSqlValue::MakeInt(i), TSqlValue::MakeText("Заметка " + std::to_string(i))}, err))
      return false;
  if (!store.Run("commit", {}, err)) return false;
  FISA kern;
  std::string msg;
  if (!FisaFromText(kGoodsText, kern, msg)) return false;
  bool described = PrepareStructureCatalog(store, err);
  for (const char* t : {"GOODS", "SMALL"}) {
    // The three tables share one layout, so the parsed structure is only renamed before each
    // recording. NOTES and TMPG get no recorded structure.
    kern.tit = t;
    described = described && RecordServerStructure(store, kern, err);
  }
  // Reached whether or not the recording worked, so the domains are freed either way.
  FreeFisaDomains(kern);
  return described;
}

NyrRig::NyrRig(const std::filesystem::path& dir) {
  TServerOptions o;
  o.dataFile = (dir / "data.db").string();
  // The process id keeps test programs running at the same time from using one server name.
  o.name = "NYR" + std::to_string(getpid());
  o.databases = {"SUPPLY"};
  o.stopWaitMs = 500;
  o.hashIterations = 1000;
  std::int32_t err = 0;
  // A failure leaves svc_ empty, and a failed Start leaves db_ unconnected.
  if (!MakeTestData(o.dataFile, "NyrRig", MakeGoods, err)) return;
  svc_ = std::make_unique<NyrService>("", o.name);
  if (!svc_->srv.Start(o, err)) return;
  // The port exists only after Start, and Connect needs the address, so this line must stay
  // between them.
  svc_->db.nen = ShortStr("127.0.0.1:" + std::to_string(svc_->srv.Port()));
  db_ = svc_->Connect();
}

// Members are destroyed after this body, so the access service is freed while the server and errs
// still exist.
NyrRig::~NyrRig() { FreeService(); }

TNyrFlat& NyrRig::Flat() { return *svc_; }
const FISA& NyrRig::Goods() { return svc_->goods; }

// Returns the row count, or the negated error when the cursor does not open: a blank select gives
// -341. Quiet keeps this cursor out of the opened texts and the close count.
std::int32_t NyrRig::ServerCount(const std::string& select) {
  std::int32_t err = 0;
  svc_->quiet = true;
  std::int32_t h = svc_->OpenCursor(db_, err, "?" + select, 0, NoFields);
  const std::int32_t n = h ? svc_->CountCursor(h, err) : -err;
  if (h) svc_->CloseCursor(h, err);
  svc_->quiet = false;
  return n;
}

// Sends the server's handle directly, past the client's list, so it also works for cursors the
// client has already closed. Only kErrNoHandle counts as unknown; another error still gives true.
bool NyrRig::ServerKnowsCursor(std::int32_t remote) {
  std::int32_t err = 0;
  TRsvObj* conn = svc_->Conn(err);
  if (!conn) return false;
  conn->RemoteCountCursor(err, remote);
  return err != kErrNoHandle;
}

std::vector<std::string> NyrRig::OpenTexts() {
  std::lock_guard<std::mutex> lk(svc_->mu_);
  return svc_->texts;
}
std::int32_t NyrRig::CursorCloses() { return svc_->closes; }
std::vector<std::int32_t> NyrRig::BlockSizes() {
  std::lock_guard<std::mutex> lk(svc_->mu_);
  return svc_->blocks;
}
std::int32_t NyrRig::FrameMoves() { return svc_->frames; }
std::int32_t NyrRig::RemoteOf(std::int32_t cursor) { return svc_->ServerHndCursor(cursor); }
// Copies the raw frame bytes, which may include zeros; an unknown cursor or one without a frame
// gives an empty string.
std::string NyrRig::FrameBlock(std::int32_t cursor) {
  TCursor* c = svc_->curs.FindCur(cursor);
  return c && c->FFrm ? std::string(reinterpret_cast<const char*>(c->FFrm), static_cast<std::size_t>(c->FFrz))
                      : std::string();
}
TServerHooks& NyrRig::Hooks() { return svc_->srv.Hooks(); }
void NyrRig::StopServer() { svc_->srv.Stop(); }

std::int32_t NyrRig::StartService() {
  // Both settings are made before ZuvCreate, and the process id keeps the block name separate for
  // each test program.
  ZuvNoProtocol = true;
  ZuvRegistryBlock = "VoskoN" + std::to_string(getpid());
  if (!ZuvCreate("NYR_cli", &svc_->errs, false)) return 0;
  std::int32_t kod = 0, err = 0;
  // Returns the database handle only; kod and err are dropped, so a failed connection shows just
  // as the returned value.
  return ZuvConnToDB("SUPPLY", svc_->srv.Options().name, svc_->db.nen.view(), nepTcpIP, "IVANOV", "secret", kod,
                     err);
}

// The destructor calls this even when StartService never ran. The flag is reset so that a later
// rig in this program starts from false.
void NyrRig::FreeService() {
  ZuvFree();
  ZuvNoProtocol = false;
}
