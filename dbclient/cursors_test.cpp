// Cursors, frames, transactions and temporary tables against a real turvsqld on loopback.
#include "dbclient/cursors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "dbclient/wire/fisatext.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/msgbox.h"
#include "testing/servertest.h"
#include "testing/dbclient/svcrig.h"
#include "testing/foundation/waits.h"

namespace {

// ID longint key at 1, NAME string[10] at 5, PRICE double at 16.
const std::string kGoods = "{SUPPLY,GOODS,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}]}";
const std::string kSelect = "select ID, NAME, PRICE from GOODS order by ID";
// The same columns as the temporary table TMPG.
const std::string kTmpg = "{SUPPLY,TMPG,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}]}";
constexpr int kRows = 3000;

// The test's service: the rig with the cursor and table routines, the
// cursor-changed notices it was sent, and the steps of a client.
class Svc : public TSvcRig {
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::int32_t, CSMKLI>> regen_;

 public:
  explicit Svc(std::string address) : TSvcRig("T" + std::to_string(getpid()), address) {
    std::string msg;
    EXPECT_TRUE(FisaFromText("v1," + kGoods, goods, msg)) << msg;
  }
  ~Svc() override { Shut(); }  // the read loops tell regen_ of notices

  void MessageRegenViewCurs(std::int32_t h, CSMKLI kind, std::int32_t) override {
    std::lock_guard<std::mutex> lk(mu_);
    regen_.emplace_back(h, kind);
    cv_.notify_all();
  }
  bool WaitRegen(std::int32_t h, CSMKLI kind) {
    std::unique_lock<std::mutex> lk(mu_);
    return WaitOn(cv_, lk, [&] {
      return std::find(regen_.begin(), regen_.end(), std::make_pair(h, kind)) != regen_.end();
    });
  }

  void CloseCursor(std::int32_t& h, std::int32_t& err) override { CloseCursorAt(h, err, failClose); }
  bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                   std::int32_t& z, std::int32_t& n, FRACUC frcu, bool fu) override {
    TCursor* c = curs.FindCur(h);
    if (!c) return err = kErrNoHandle, false;
    TRsvObj* conn = Conn(err);
    return conn && FrameRequest(*c, conn, err, frmc, qur, qup, a, z, n, frcu, fu);
  }
  void CloseTbl(std::int32_t& h) override { cots.CloseCot(h); }

  // Steps of a client.
  using TSvcRig::Conn;
  TRsvObj* Conn() {
    std::int32_t err = 0;
    return TSvcRig::Conn(err);
  }
  bool Connect(const std::string& user = "IVANOV", const std::string& psw = "secret") {
    return ConnectUser(user, psw) != nullptr;
  }
  TCursor* Open(const std::string& sel = kSelect) {
    std::int32_t err = 0;
    const std::int32_t remote = Conn()->RemoteOpenCursor(usr->rhnd, "SUPPLY", err, "?", sel, 0, &goods);
    return curs.AddCur(&db, "?", sel, remote, usr->uhnd, &goods, 0);
  }
  // Begin, commit and rollback as the database does them: joined begins are
  // counted locally, and the table lock is held for the list, not the request.
  std::int64_t Begin(bool separate, std::int32_t& err) {
    TTransaction* cur;
    {
      CSLock lk(cots.TableLock());
      cur = tra.CurTra(0);
      if (cur && !separate) return cur->UseTra();
    }
    const std::int64_t rid = Conn()->RemoteBeginTransaction(usr->rhnd, separate, 0, err);
    if (rid == 0) return 0;
    CSLock lk(cots.TableLock());
    TTransaction* t = tra.AddTra(usr, 0, cur, ++db.FTraC);
    t->Frid = rid;
    return t->Fid;
  }
  bool End(std::int64_t id, bool commit, std::int32_t& err) {
    std::int64_t rid;
    {
      CSLock lk(cots.TableLock());
      TTransaction* t = tra.GTransa(id);
      if (!t) return err = 263, false;
      if (commit && !t->UnUseTra()) return err = 0, false;
      t->ClearUseTra();
      rid = t->Frid;
    }
    const bool ok = commit ? Conn()->RemoteCommitTransaction(usr->rhnd, rid, 0, err)
                           : Conn()->RemotRollbackTransaction(usr->rhnd, rid, 0, err);
    tra.DelTra(id);
    return ok;
  }
  bool Exec(std::int64_t id, const std::string& sql, std::int32_t& err) {
    TTransaction* t = tra.GTransa(id);
    std::int32_t raf = 0;
    return Conn()->RemoteExecuteSQL(usr->rhnd, err, sql, 0, t ? t->Frid : 0, raf);
  }

  FISA goods;
  bool failClose = false;

};

class CursorTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text, PRICE real)", {}, err));
    ASSERT_TRUE(store.Run("create table TMPG (ID integer primary key, NAME text, PRICE real)", {}, err));
    ASSERT_TRUE(store.Run("begin", {}, err));
    for (int i = 1; i <= kRows; ++i)
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                             TSqlValue::MakeReal(i * 0.5)},
                            err));
    ASSERT_TRUE(store.Run("commit", {}, err));
    // BAD: 100 rows whose abs(PRICE) overflows at row 60 alone.
    ASSERT_TRUE(store.Run("create table BAD (ID integer primary key, NAME text, PRICE integer)", {}, err));
    ASSERT_TRUE(store.Run("with recursive n(v) as (select 1 union all select v + 1 from n where v < 100) "
                          "insert into BAD select v, 'b' || v, iif(v = 60, -9223372036854775807 - 1, v) from n",
                          {}, err))
        << store.LastError();
    // Tables whose inserts SQLite answers by rolling the whole transaction back.
    ASSERT_TRUE(store.Run("create table RBK (ID integer primary key on conflict rollback, NAME text)", {}, err));
    ASSERT_TRUE(store.Run("insert into RBK values (1, 'one')", {}, err));
    ASSERT_TRUE(store.Run("create table TRG (ID integer primary key, NAME text)", {}, err));
    ASSERT_TRUE(store.Run("create trigger TRG_NO before insert on TRG when new.NAME = 'no' "
                          "begin select raise(rollback, 'refused'); end",
                          {}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.name = "T" + std::to_string(getpid());
    opt_.sqlLog = dir_ + "/sql.log";
    opt_.hashIterations = 1000;
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    StartServer();
    std::string msg;
    ASSERT_TRUE(FisaFromText("v1," + kTmpg, tmpg_, msg)) << msg;
    a_ = std::make_unique<Svc>(Address());
    ASSERT_TRUE(a_->Connect());
  }
  void TearDown() override {
    b_.reset();
    a_.reset();
    FreeFisaDomains(tmpg_);
    SetMesBoxProvider(nullptr);
    ServerTest::TearDown();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(srv_.Port()); }
  std::int32_t Count(Svc& s, const std::string& sel) {
    std::int32_t err = 0;
    TCursor* c = s.Open(sel);
    EXPECT_NE(c, nullptr);
    return c ? s.Conn()->RemoteCountCursor(err, c->FhndRem) : -1;
  }

  // TMPG opened under name as a temporary table of a_'s database; 0 when refused.
  std::int32_t OpenTmpg(std::string_view name, std::int32_t& err) {
    OTAP p{cldPGD, a_->usr->rhnd, rmaRemot, &a_->db};
    return a_->cots.OpenCot(err, &tmpg_, nepTcpIP, p, 0, name, Address(), a_->db.serna.str());
  }

  std::shared_ptr<RecordingBoxes> boxes_;
  std::unique_ptr<Svc> a_, b_;
  FISA tmpg_;
};

std::int32_t IdOfRow(Svc& s, std::int32_t h, std::int32_t row) {
  void* a = nullptr;
  std::int32_t z = 0, n = row, err = 0;
  if (!s.FrameCursor(h, err, frmcData, 0, 0, a, z, n, frcuNIL, false)) return -err;
  return GetI32(static_cast<unsigned char*>(a));
}

// A scan as the record layer runs it: a frame of q rows, then page after page.
std::vector<std::int32_t> Scan(Svc& s, std::int32_t h, std::int32_t q) {
  std::vector<std::int32_t> ids;
  void* a = nullptr;
  std::int32_t z = 0, n = 0, err = 0;
  EXPECT_TRUE(s.FrameCursor(h, err, frmcInit, q, 1, a, z, n, frcuNIL, false)) << err;
  n = 1;
  EXPECT_TRUE(s.FrameCursor(h, err, frmcFill, q, 1, a, z, n, frcuNIL, false)) << err;
  for (std::int32_t from = 1;;) {
    auto* head = static_cast<unsigned char*>(a);
    const std::int32_t qnt = GetI32(head);
    for (std::int32_t r = from; r <= qnt; ++r) ids.push_back(IdOfRow(s, h, r));
    if (from == 1 && qnt < q) break;  // the first frame was not full: no more data
    if (!s.FrameCursor(h, err, frmcMove, q, 1, a, z, n, frcuPGU, false)) break;
    head = static_cast<unsigned char*>(a);
    const std::int32_t moved = GetI32(head), dfu = GetI32(head + 4);
    if (moved < dfu + 2) break;
    from = dfu + 2;
  }
  return ids;
}

TEST_F(CursorTest, FrameScanReturnsEveryRowOnceInOrder) {
  TCursor* c = a_->Open();
  ASSERT_NE(c, nullptr);
  for (std::int32_t q : {64, 7, 3001}) {
    std::vector<std::int32_t> ids = Scan(*a_, c->Fhnd, q);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRows)) << q;
    for (int i = 0; i < kRows; ++i) ASSERT_EQ(ids[static_cast<std::size_t>(i)], i + 1) << q;
  }
  // The same row count again sends nothing and keeps the block.
  unsigned char* before = c->FFrm;
  void* a = nullptr;
  std::int32_t z = 0, n = 0, err = 0;
  EXPECT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 3001, 1, a, z, n, frcuNIL, false));
  EXPECT_EQ(c->FFrm, before);
  // A saved frame comes back after the frame moved elsewhere.
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 10, 1, a, z, n, frcuNIL, false));
  n = 101;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcFill, 10, 1, a, z, n, frcuNIL, false));
  void* sa = nullptr;
  std::int32_t za = 0;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcFram, 10, 1, sa, za, n, frcuNIL, false));
  std::vector<unsigned char> saved(static_cast<unsigned char*>(sa), static_cast<unsigned char*>(sa) + za);
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcMove, 10, 1, a, z, n, frcuBOT, false));
  EXPECT_EQ(IdOfRow(*a_, c->Fhnd, 1), kRows - 9);
  void* back = saved.data();
  std::int32_t zb = static_cast<std::int32_t>(saved.size());
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcFrRs, 10, 1, back, zb, n, frcuNIL, false)) << err;
  EXPECT_EQ(IdOfRow(*a_, c->Fhnd, 1), 101);
}

TEST_F(CursorTest, FrameRowAccessIsChecked) {
  TCursor* c = a_->Open();
  ASSERT_NE(c, nullptr);
  void* a = nullptr;
  std::int32_t z = 0, n = 0, err = 0;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 5, 1, a, z, n, frcuNIL, false));
  for (std::int32_t row : {0, 6}) {
    n = row;
    EXPECT_FALSE(a_->FrameCursor(c->Fhnd, err, frmcData, 0, 0, a, z, n, frcuNIL, false));
    EXPECT_EQ(err, kErrFrameRow) << row;
  }
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 4, 2, a, z, n, frcuNIL, false));
  n = 1;
  EXPECT_FALSE(a_->FrameCursor(c->Fhnd, err, frmcKern, 0, 0, a, z, n, frcuNIL, false));
  EXPECT_EQ(err, kErrFrameQup);
  // Sizes from the server that do not fit the cursor's record fail the init.
  srv_.Hooks().Arm(TFault::Patch(rcmFrameCursor, 82, 999));
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 6, 1, a, z, n, frcuNIL, false) == false);
  EXPECT_EQ(err, kErrFrameSize);
  EXPECT_EQ(c->FFrm, nullptr);
}

TEST_F(CursorTest, CursorSurvivesADroppedConnectionWithItsFrame) {
  TCursor* c = a_->Open();
  ASSERT_NE(c, nullptr);
  void* a = nullptr;
  std::int32_t z = 0, n = 0, err = 0;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 30, 1, a, z, n, frcuNIL, false));
  n = 500;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcFill, 30, 1, a, z, n, frcuNIL, false));
  const std::int32_t old = c->FhndRem;
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), 0);
  EXPECT_EQ(err, 2);
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), kRows);  // repaired, cursor reopened
  EXPECT_NE(c->FhndRem, old);
  EXPECT_TRUE(a_->WaitRegen(c->Fhnd, csmReConn));
  EXPECT_EQ(c->FFqu, 30);
  EXPECT_EQ(IdOfRow(*a_, c->Fhnd, 1), 1);  // recreated and filled from row 1
  EXPECT_EQ(IdOfRow(*a_, c->Fhnd, 30), 30);
  EXPECT_EQ(a_->Count("Новый фрейм курсора, size="_w), 1);
  EXPECT_EQ(a_->Count("Был фрейм курсора, size="_w), 1);
}

TEST_F(CursorTest, InsertCommitRollbackAndNoticeToTheOtherClient) {
  b_ = std::make_unique<Svc>(Address());
  ASSERT_TRUE(b_->Connect());
  TCursor* watched = b_->Open("select ID, NAME, PRICE from GOODS where ID > 3000 order by ID");
  ASSERT_NE(watched, nullptr);
  std::int32_t err = 0;
  EXPECT_FALSE(a_->Exec(0, "insert into GOODS (NAME) values ('x')", err));
  EXPECT_EQ(err, 151);

  std::int64_t t = a_->Begin(false, err);
  ASSERT_NE(t, 0) << err;
  ASSERT_TRUE(a_->Exec(t, "insert into GOODS (NAME, PRICE) values ('new', 1.25)", err)) << err;
  EXPECT_EQ(a_->Conn()->RemoteLastInsertKey(a_->usr->rhnd, 0, err, a_->tra.GTransa(t)->Frid), kRows + 1);
  EXPECT_EQ(Count(*b_, "select ID from GOODS where ID > 3000"), 0);  // not committed yet
  ASSERT_TRUE(a_->End(t, true, err)) << err;
  EXPECT_EQ(Count(*b_, "select ID from GOODS where ID > 3000"), 1);
  EXPECT_TRUE(b_->WaitRegen(watched->Fhnd, csmChange));

  t = a_->Begin(false, err);
  ASSERT_TRUE(a_->Exec(t, "delete from GOODS", err));
  EXPECT_EQ(Count(*a_, "select ID from GOODS"), 0);  // own changes are seen at once
  ASSERT_TRUE(a_->End(t, false, err)) << err;
  EXPECT_EQ(Count(*a_, "select ID from GOODS"), kRows + 1);
  EXPECT_EQ(Count(*b_, "select ID from GOODS"), kRows + 1);
}

TEST_F(CursorTest, JoinedAndSeparateTransactions) {
  std::int32_t err = 0;
  const std::int64_t outer = a_->Begin(false, err);
  EXPECT_EQ(a_->Begin(false, err), outer);
  EXPECT_EQ(a_->Begin(false, err), outer);
  EXPECT_EQ(a_->tra.GTransa(outer)->FUse, 3);
  ASSERT_TRUE(a_->Exec(outer, "insert into GOODS (ID, NAME) values (5001, 'a')", err));
  // A separate one nests: its rollback undoes only its own change.
  const std::int64_t inner = a_->Begin(true, err);
  ASSERT_NE(inner, outer);
  EXPECT_EQ(a_->tra.CurTra(0)->Fid, inner);
  EXPECT_EQ(a_->tra.CurTra(77), nullptr);
  ASSERT_TRUE(a_->Exec(inner, "insert into GOODS (ID, NAME) values (5002, 'b')", err));
  ASSERT_TRUE(a_->End(inner, false, err)) << err;
  EXPECT_EQ(a_->tra.CurTra(0)->Fid, outer);
  EXPECT_FALSE(a_->End(outer, true, err));  // uses are left: nothing sent
  EXPECT_FALSE(a_->End(outer, true, err));
  EXPECT_EQ(err, 0);
  ASSERT_TRUE(a_->End(outer, true, err)) << err;
  b_ = std::make_unique<Svc>(Address());
  ASSERT_TRUE(b_->Connect());
  EXPECT_EQ(Count(*b_, "select ID from GOODS where ID > 5000"), 1);
}

TEST_F(CursorTest, TemporaryTableBlocksReadBackByteExact) {
  std::int32_t err = 0;
  std::int32_t h = OpenTmpg("tmpg", err);
  ASSERT_NE(h, 0) << err;
  std::int32_t h2 = OpenTmpg("TMPG", err);
  ASSERT_NE(h2, 0) << err;
  EXPECT_EQ(a_->cots.GetCot(h)->Bel, a_->cots.GetCot(h2)->Bel);  // one source, one server table
  a_->cots.CloseCot(h2);
  const int total = 1300;  // one full block of 1000 and a partial one
  std::vector<std::string> recs;
  for (int i = 1; i <= total; ++i) {
    std::string r(23, '\0');
    PutI32(reinterpret_cast<unsigned char*>(r.data()), i);
    const std::string name = "r" + std::to_string(i % 977);
    r[4] = static_cast<char>(name.size());
    r.replace(5, name.size(), name);
    const double price = i / 8.0;
    std::memcpy(r.data() + 15, &price, 8);
    recs.push_back(r);
  }
  for (int from = 0; from < total; from += 1000) {
    std::string block;
    for (int i = from; i < std::min(total, from + 1000); ++i) block += recs[static_cast<std::size_t>(i)];
    ASSERT_TRUE(a_->cots.AddBlockCot(h, block.data(), static_cast<std::int32_t>(block.size()), err)) << err;
  }
  EXPECT_EQ(a_->cots.RecordCountCot(h), total);
  for (int i = 1; i <= total; ++i) {
    ECOT* el = nullptr;
    ASSERT_TRUE(a_->cots.ReadCot(h, i, err, el)) << i << " " << err;
    ASSERT_EQ(std::string(el->Rec.begin(), el->Rec.end()), recs[static_cast<std::size_t>(i - 1)]) << i;
  }
  ECOT* el = nullptr;
  EXPECT_FALSE(a_->cots.ReadCot(h, kLastRecordNum, err, el));
  EXPECT_EQ(err, kErrBesNotServed);
  a_->cots.CloseCot(h);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(a_->cots.ReadCot(h, 1, err, el));
  EXPECT_EQ(err, kErrCotClosed);
  EXPECT_EQ(a_->cots.RecordCountCot(5), -1);
}

TEST_F(CursorTest, TemporaryTablesAfterABreakAndAtTheEnd) {
  std::int32_t err = 0;
  std::int32_t h = OpenTmpg("TMPG", err);
  ASSERT_NE(h, 0) << err;
  std::string rec(23, '\0');
  for (int i = 1; i <= 3; ++i) {
    rec[0] = static_cast<char>(i);
    ASSERT_TRUE(a_->cots.AddRecCot(h, rec.data(), err)) << err;
  }
  ECOT* el = nullptr;
  ASSERT_TRUE(a_->cots.ReadCot(h, 2, err, el));
  auto* src = dynamic_cast<TRmaBes*>(el->Bel->obj);
  ASSERT_NE(src, nullptr);
  const std::int32_t before = src->Fhnd;
  srv_.Hooks().Arm(TFault::Of(rcmReadTab, TFaultKind::DropBefore));
  EXPECT_FALSE(a_->cots.ReadCot(h, 3, err, el));
  EXPECT_EQ(err, 2);
  ASSERT_TRUE(a_->cots.ReadCot(h, 3, err, el)) << err;  // repaired: the server table opened again
  EXPECT_NE(src->Fhnd, before);
  EXPECT_EQ(el->Rec[0], 3);
  EXPECT_EQ(a_->cots.RecordCountCot(h), 3);
  // The element forms serve a caller that already holds the element.
  rec[0] = 4;
  ASSERT_TRUE(a_->cots.AddRecCotH(el, rec.data(), err)) << err;
  ASSERT_TRUE(a_->cots.ReadCotH(el, 4, err)) << err;
  EXPECT_EQ(el->Rec[0], 4);
  EXPECT_EQ(GetPKey(*el), 4);
  EXPECT_EQ(GetPKey(ECOT{}), -1);
  EXPECT_FALSE(a_->cots.ReadCotH(el, 5, err));
  // The database's list closes what is left before the database goes.
  std::int32_t h2 = OpenTmpg("TMPG", err);
  ASSERT_NE(h2, 0);
  a_->opa.AddOpa(h);
  a_->opa.AddOpa(h2);
  a_->opa.CloseAllOpa(*a_);
  EXPECT_EQ(a_->cots.OpenCount(), 0);
  EXPECT_EQ(a_->opa.Count(), 0);
  EXPECT_EQ(a_->Count("Warning * TOpaList.CloseAllOpa. Осталась открытой таблица h="_w), 2);
  // The service's end closes a forgotten handle with one line.
  h = OpenTmpg("TMPG", err);
  ASSERT_NE(h, 0);
  a_->cots.Clear();
  EXPECT_EQ(a_->Count("Warning * TCotList.ClearCotEx. Принудительно закрыта таблица []"_w), 1);
}

// A look-up of a handle that is not open gives none and the table's line, for
// handles below 1, past the top and freed below it; freeing the top handle
// lowers the top, and a freed handle is taken again before the top grows.
TEST_F(CursorTest, ALookUpOfAHandleNotOpenGivesNoneAndItsLine) {
  std::int32_t err = 0;
  for (std::int32_t i = 1; i <= 3; ++i) ASSERT_EQ(OpenTmpg("TMPG", err), i) << err;
  std::int32_t h = 2;
  a_->cots.CloseCot(h);
  const auto line = [&](std::int32_t n, const std::string& freed, int top, int live) {
    return a_->Count("Error * TDskList.GItemQuick. n="_w + std::to_string(n) + freed + ", всего "_w +
                     std::to_string(top) + ", реальных "_w + std::to_string(live));
  };
  EXPECT_NE(a_->cots.GetCot(1), nullptr);
  EXPECT_NE(a_->cots.GetCot(3), nullptr);
  EXPECT_EQ(a_->Count("GItemQuick"), 0);
  EXPECT_EQ(a_->cots.GetCot(0), nullptr);
  EXPECT_EQ(line(-1, "", 3, 2), 1);
  EXPECT_EQ(a_->cots.GetCot(2), nullptr);
  EXPECT_EQ(line(1, " удален"_w, 3, 2), 1);
  EXPECT_EQ(a_->cots.GetCot(4), nullptr);
  EXPECT_EQ(line(3, "", 3, 2), 1);
  h = 3;
  a_->cots.CloseCot(h);
  EXPECT_EQ(a_->cots.GetCot(3), nullptr);
  EXPECT_EQ(line(2, "", 2, 1), 1);
  EXPECT_EQ(a_->Count("GItemQuick"), 4);
  EXPECT_EQ(OpenTmpg("TMPG", err), 2);
  EXPECT_EQ(OpenTmpg("TMPG", err), 3);
}

// The handle table holds kCotMax open handles and refuses one more with its
// code; a freed handle is taken again, and the service's end closes them all
// in time in step with their number.
TEST_F(CursorTest, TheHandleTableHoldsItsLimitAndRefusesOneMore) {
  std::int32_t err = 0;
  for (std::int32_t i = 1; i <= kCotMax; ++i) ASSERT_EQ(OpenTmpg("TMPG", err), i) << err;
  EXPECT_EQ(a_->cots.OpenCount(), kCotMax);
  EXPECT_EQ(OpenTmpg("TMPG", err), 0);
  EXPECT_EQ(err, kErrCotFull);
  EXPECT_EQ(a_->Count("ERROR * AddCot. Слишком много открытых рукояток"_w), 1);
  std::int32_t h = 77;
  a_->cots.CloseCot(h);
  EXPECT_EQ(a_->cots.OpenCount(), kCotMax - 1);
  EXPECT_EQ(OpenTmpg("TMPG", err), 77) << err;
  a_->cots.Clear();
  EXPECT_EQ(a_->cots.OpenCount(), 0);
}

TEST_F(CursorTest, UserStatementPasswordIsStoredOnlyAsSaltedHash) {
  const std::string pass = "Quartz-7781";
  std::int32_t err = 0;
  const std::int64_t t = a_->Begin(false, err);
  ASSERT_TRUE(a_->Exec(t, "CREATE USER PETROV PASSWORD '" + pass + "' TAG 'buyer' MULTIREG", err)) << err;
  ASSERT_TRUE(a_->End(t, true, err)) << err;
  b_ = std::make_unique<Svc>(Address());
  EXPECT_TRUE(b_->Connect("PETROV", pass));
  srv_.Stop();
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
    if (!e.is_regular_file()) continue;
    ++files;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str().find(pass), std::string::npos) << e.path();
    if (e.path().filename() == "sql.log") {
      EXPECT_NE(s.str().find("PASSWORD '***'"), std::string::npos);
    }
  }
  EXPECT_GE(files, 2u);
}

TEST_F(CursorTest, CursorListsAndCloses) {
  // A server handle 0 leaves nothing behind but a spent local number.
  const std::int32_t before = a_->curs.LastTag();
  EXPECT_EQ(a_->curs.AddCur(&a_->db, "?", kSelect, 0, a_->usr->uhnd, &a_->goods, 0), nullptr);
  EXPECT_EQ(a_->curs.LastTag(), before + 1);
  EXPECT_EQ(a_->curs.Count(), 0);
  EXPECT_EQ(a_->cux.Count(), 0);
  EXPECT_EQ(a_->Count("Warning * TCurList.AddCur. ~IsOpenData"), 1);
  TCursor* c1 = a_->Open();
  TCursor* c2 = a_->Open();
  ASSERT_TRUE(c1 && c2);
  const std::int32_t h1 = c1->Fhnd;
  EXPECT_NE(a_->curs.FindCurLock(h1), nullptr);
  EXPECT_EQ(a_->curs.FindCurLock(h1), nullptr);  // the second close finds nothing
  c1->DropCloseMark();
  // A failing close is passed by; the walk goes on and ends.
  a_->failClose = true;
  a_->cux.CloseForUsr(a_->usr);
  EXPECT_EQ(a_->curs.Count(), 2);
  a_->failClose = false;
  a_->cux.CloseForUsr(a_->usr);
  EXPECT_EQ(a_->curs.Count(), 0);
  EXPECT_EQ(a_->Count("Warning * TCuxList.CloseForUsr. Закрыт [?]"_w), 4);
}

// The cursor a thread found last answers again only while it lives: not once
// it is freed, nor from a new list made where the old one was (its handles
// start again at 1).
TEST_F(CursorTest, FindCurForgetsFreedCursorsAndOldLists) {
  std::optional<TCurList> list(std::in_place, *a_);
  const auto add = [&] { return list->AddCur(nullptr, "?", kSelect, 7, a_->usr->uhnd, &a_->goods, 0); };
  TCursor* c1 = add();
  TCursor* c2 = add();
  ASSERT_TRUE(c1 && c2);
  const std::int32_t h1 = c1->Fhnd, h2 = c2->Fhnd;
  EXPECT_EQ(list->FindCur(h1), c1);
  EXPECT_EQ(list->FindCur(h1), c1);
  EXPECT_EQ(list->FindCur(h2), c2);
  list->DelCur(c2);
  EXPECT_EQ(list->FindCur(h2), nullptr);
  EXPECT_EQ(list->FindCur(h1), c1);
  list.reset();
  list.emplace(*a_);
  TCursor* d1 = add();
  ASSERT_TRUE(d1);
  EXPECT_EQ(d1->Fhnd, h1);
  EXPECT_EQ(list->FindCur(h2), nullptr);
  EXPECT_EQ(list->FindCur(h1), d1);
}

TEST_F(CursorTest, UsersAndTheRollbackOfADisconnectedUser) {
  EUSR* u = a_->users.AddUsr("petrov", "pw", nullptr, 0, &a_->db);
  EXPECT_EQ(u->nusr.str(), "PETROV");
  TTransaction* t1 = a_->tra.AddTra(u, 0, nullptr, 1);
  TTransaction* t2 = a_->tra.AddTra(u, 0, t1, 2);
  const std::int64_t id1 = t1->Fid, id2 = t2->Fid;
  a_->tra.RbkForUsr(u);
  EXPECT_EQ(a_->tra.Count(), 0);
  // The newer first, each line ending with the result and the code.
  std::vector<std::string> lines = a_->Lines("Warning * TTraList.RbkForUsr. Откачена транзакция "_w);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("транзакция "_w + std::to_string(id2) + ","), std::string::npos);
  EXPECT_NE(lines[1].find("транзакция "_w + std::to_string(id1) + ","), std::string::npos);
  EXPECT_NE(lines[1].find(" с результатом False и кодом ошибки 0"_w), std::string::npos);
  std::thread other([&] { a_->users.FreUsrH(u); });
  other.join();
  EXPECT_EQ(a_->Count("Warning * FreUsrH. Чужой поток для thri="_w), 1);
  EXPECT_EQ(a_->users.Count(), 1);
}

// A record of GOODS' layout with ID id.
std::string GoodsRecord(std::int32_t id) {
  std::string rec(23, '\0');
  PutI32(reinterpret_cast<unsigned char*>(rec.data()), id);
  return rec;
}

// abs(PRICE) overflows at row 60 of BAD. Every read that reaches that row
// fails with the code the same expression gives in an UPDATE; the rows before
// it stay readable.
TEST_F(CursorTest, ReadFailingAtARowFailsThereAndNotBefore) {
  std::int32_t err = 0;
  const std::int64_t t = a_->Begin(false, err);
  EXPECT_FALSE(a_->Exec(t, "update BAD set PRICE = abs(PRICE)", err));
  const std::int32_t failed = err;
  ASSERT_NE(failed, 0);
  ASSERT_TRUE(a_->End(t, false, err)) << err;

  TCursor* c = a_->Open("select ID, NAME, abs(PRICE) as PRICE from BAD order by ID");
  ASSERT_NE(c, nullptr);
  TRsvObj* conn = a_->Conn();
  EXPECT_EQ(conn->RemoteCountCursor(err, c->FhndRem), 0);
  EXPECT_EQ(err, failed);
  std::string rec(23, '\0');
  std::vector<unsigned char> scratch(kRsvHdrSize + rec.size());
  const auto fetch = [&](MFETCH m, std::int64_t n) {
    rec.assign(rec.size(), '\0');
    return conn->RemoteFetchCursor(err, c->FhndRem, scratch.data(), rec.data(), 23, m, n);
  };
  for (std::int32_t row = 1; row < 60; ++row) {
    ASSERT_TRUE(fetch(fetRel, 1)) << row << " " << err;
    ASSERT_EQ(GetI32(reinterpret_cast<const unsigned char*>(rec.data())), row);
  }
  EXPECT_FALSE(fetch(fetRel, 1));
  EXPECT_EQ(err, failed);
  EXPECT_FALSE(fetch(fetLast, 0));
  EXPECT_EQ(err, failed);
  EXPECT_TRUE(fetch(fetRel, -1)) << err;  // the position stayed at row 59
  EXPECT_EQ(GetI32(reinterpret_cast<const unsigned char*>(rec.data())), 58);
  EXPECT_EQ(conn->RemotePosKeyCursor(err, c->FhndRem, 100), -1);
  EXPECT_EQ(err, failed);
  EXPECT_EQ(conn->RemoteCountCursor(err, c->FhndRem), 0);
  EXPECT_EQ(err, failed);
  // A frame of rows 1..40 shows; one of rows 30..69 reaches row 60.
  void* a = nullptr;
  std::int32_t z = 0, n = 0;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcInit, 40, 1, a, z, n, frcuNIL, false)) << err;
  n = 1;
  ASSERT_TRUE(a_->FrameCursor(c->Fhnd, err, frmcFill, 40, 1, a, z, n, frcuNIL, false)) << err;
  EXPECT_EQ(GetI32(static_cast<unsigned char*>(a)), 40);
  EXPECT_EQ(IdOfRow(*a_, c->Fhnd, 40), 40);
  n = 30;
  EXPECT_FALSE(a_->FrameCursor(c->Fhnd, err, frmcFill, 40, 1, a, z, n, frcuNIL, false));
  EXPECT_EQ(err, failed);
}

// A count reaches rows no read has reached yet: it fails where a read of
// those rows would, also once another client's change makes a result that
// was whole fail at its first row.
TEST_F(CursorTest, CountFailsWhereTheRowsFail) {
  for (const char* sel : {"select ID, NAME, abs(PRICE) as PRICE from BAD order by ID desc",
                          "select ID, NAME, PRICE from BAD where abs(PRICE) > 0",
                          "select ID, NAME, (select abs(PRICE) from BAD b where b.ID = BAD.ID) as PRICE from BAD"}) {
    std::int32_t err = 0;
    TCursor* c = a_->Open(sel);
    ASSERT_NE(c, nullptr) << sel;
    EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), 0) << sel;
    EXPECT_EQ(err, 300) << sel;
  }
  TCursor* c = a_->Open("select ID, NAME, abs(PRICE) as PRICE from BAD where ID < 50 order by ID");
  ASSERT_NE(c, nullptr);
  std::int32_t err = 0;
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), 49);
  b_ = std::make_unique<Svc>(Address());
  ASSERT_TRUE(b_->Connect());
  const std::int64_t t = b_->Begin(false, err);
  ASSERT_TRUE(b_->Exec(t, "update BAD set PRICE = (select PRICE from BAD where ID = 60) where ID = 1", err)) << err;
  ASSERT_TRUE(b_->End(t, true, err)) << err;
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), 0);
  EXPECT_EQ(err, 300);
}

// A cursor read only in part keeps no snapshot for the session's later
// cursors: a cursor opened, or read again, after another client's commit
// shows it.
TEST_F(CursorTest, CursorsSeeOtherClientsCommitsWhileAnotherIsReadInPart) {
  TCursor* part = a_->Open();
  ASSERT_NE(part, nullptr);
  TCursor* watched = a_->Open("select ID, NAME, PRICE from GOODS where ID > 3000 order by ID");
  ASSERT_NE(watched, nullptr);
  b_ = std::make_unique<Svc>(Address());
  ASSERT_TRUE(b_->Connect());
  std::int32_t err = 0;
  const std::int64_t t = b_->Begin(false, err);
  ASSERT_TRUE(b_->Exec(t, "insert into GOODS (ID, NAME) values (3001, 'new')", err)) << err;
  ASSERT_TRUE(b_->End(t, true, err)) << err;
  EXPECT_EQ(Count(*a_, "select ID from GOODS where ID > 3000"), 1);
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, watched->FhndRem), 1);
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, part->FhndRem), kRows + 1);
}

// SQLite's own count of a result agrees with the rows, whatever the SELECT's shape.
TEST_F(CursorTest, CountOfEveryShapeOfSelect) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {kSelect.c_str(), kRows},
      {"select ID, NAME, PRICE from GOODS where ID > 2990 order by ID desc", 10},
      {"select ID, NAME, PRICE from GOODS order by PRICE desc limit 7", 7},
      {"select ID, NAME, PRICE from GOODS order by ID limit 5 offset 2998", 2},
      {"select distinct ID / 1000 as ID from GOODS order by 1", 4},
      {"select ID, NAME, PRICE from GOODS where NAME like 'g1%' order by NAME", 1111},
      {"select count(*) as ID from GOODS group by ID % 3", 3},
      {"select ID, NAME, PRICE from GOODS where ID < 4;", 3},
      {"select ID, upper(NAME) as NAME, PRICE * 2 as PRICE from GOODS where ID <= 20 order by ID", 20},
      {"select ID, NAME, PRICE from GOODS where ID < 0 order by ID", 0},
      {"select ID, NAME as \"order by\", PRICE from GOODS where ID < 6 order by ID -- the end", 5},
      {"select ID, NAME, PRICE from GOODS where ID in (select ID from GOODS order by ID desc limit 3) order by ID", 3},
  };
  for (const auto& [sel, rows] : cases) EXPECT_EQ(Count(*a_, sel), rows) << sel;
}

// SQLite ends the transaction on its own: a conflict clause of the statement
// or of the column, RAISE(ROLLBACK) in a trigger, a full disk. The statement's
// reply says the transaction was rolled back (153; 39 for the full disk, so
// that the user learns why), no later statement of it writes, nothing of it
// stays, and the client's rollback ends it.
TEST_F(CursorTest, TransactionSqliteEndsIsOver) {
  struct Case {
    const char* name;
    bool fullDisk;
    const char* failing;
  };
  const Case cases[] = {
      {"the statement's conflict clause", false, "insert or rollback into GOODS (ID, NAME) values (1, 'dup')"},
      {"the column's conflict clause", false, "insert into RBK (ID, NAME) values (1, 'dup')"},
      {"a trigger", false, "insert into TRG (ID, NAME) values (1, 'no')"},
      // Last: the limit stays on the connection.
      {"a full disk", true, "insert into GOODS (ID, NAME) values (7003, hex(zeroblob(100000)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t err = 0;
    const std::int64_t t = a_->Begin(false, err);
    ASSERT_NE(t, 0) << err;
    ASSERT_TRUE(a_->Exec(t, "insert into GOODS (ID, NAME) values (7001, 'before')", err)) << err;
    srv_.Hooks().fullDisk = c.fullDisk;
    const std::int32_t lost = c.fullDisk ? 39 : 153;
    EXPECT_FALSE(a_->Exec(t, c.failing, err));
    EXPECT_EQ(err, lost);
    EXPECT_FALSE(a_->Exec(t, "insert into GOODS (ID, NAME) values (7002, 'after')", err));
    EXPECT_EQ(err, lost);
    EXPECT_EQ(a_->Conn()->RemoteLastInsertKey(a_->usr->rhnd, 0, err, a_->tra.GTransa(t)->Frid), -1);
    EXPECT_EQ(err, lost);
    EXPECT_TRUE(a_->End(t, false, err)) << err;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Count(*a_, "select ID from GOODS where ID > 7000"), 0);
  }
}

// The lost transaction ends with those begun inside it; until the client ends
// it, a cursor's save, which names no transaction, writes nothing either, and
// its commit commits nothing.
TEST_F(CursorTest, TransactionSqliteEndedCommitsNothingAndHoldsWrites) {
  std::int32_t err = 0, ren = 0;
  const std::int64_t outer = a_->Begin(false, err);
  ASSERT_TRUE(a_->Exec(outer, "insert into GOODS (ID, NAME) values (7001, 'outer')", err)) << err;
  const std::int64_t inner = a_->Begin(true, err);
  ASSERT_TRUE(a_->Exec(inner, "insert into GOODS (ID, NAME) values (7002, 'inner')", err)) << err;
  EXPECT_FALSE(a_->Exec(inner, "insert or rollback into GOODS (ID, NAME) values (1, 'dup')", err));
  EXPECT_EQ(err, 153);
  EXPECT_FALSE(a_->Exec(outer, "insert into GOODS (ID, NAME) values (7003, 'outer again')", err));
  EXPECT_EQ(err, 153);
  TCursor* c = a_->Open();
  ASSERT_NE(c, nullptr);
  std::string rec = GoodsRecord(7004);
  EXPECT_FALSE(a_->Conn()->RemoteSaveCursor(err, c->FhndRem, rec.data(), 23, rec.data(), 23, cutNEW, ren));
  EXPECT_EQ(err, 153);
  EXPECT_TRUE(a_->End(inner, false, err)) << err;
  EXPECT_FALSE(a_->End(outer, true, err));
  EXPECT_EQ(err, 153);
  EXPECT_EQ(Count(*a_, "select ID from GOODS where ID > 7000"), 0);
  EXPECT_FALSE(a_->End(outer, false, err));  // over: the server knows it no more
  EXPECT_EQ(err, 263);
  // Ended: writes go on as before, and a new transaction works.
  EXPECT_TRUE(a_->Conn()->RemoteSaveCursor(err, c->FhndRem, rec.data(), 23, rec.data(), 23, cutNEW, ren)) << err;
  const std::int64_t t = a_->Begin(false, err);
  ASSERT_TRUE(a_->Exec(t, "insert into GOODS (ID, NAME) values (7005, 'new')", err)) << err;
  ASSERT_TRUE(a_->End(t, true, err)) << err;
  EXPECT_EQ(Count(*a_, "select ID from GOODS where ID > 7000"), 2);
}

// Transactions are the commands' own: a text that would begin, end or nest
// one behind the session's back is refused, and the transaction goes on.
TEST_F(CursorTest, TransactionControlTextsAreRefused) {
  std::int32_t err = 0;
  const std::int64_t t = a_->Begin(false, err);
  ASSERT_TRUE(a_->Exec(t, "insert into GOODS (ID, NAME) values (7001, 'x')", err)) << err;
  for (const char* text : {"commit", "end transaction", "rollback", "begin", "savepoint s", "release s",
                           " ROLLBACK to s", "Commit;"}) {
    EXPECT_FALSE(a_->Exec(t, text, err)) << text;
    EXPECT_EQ(err, 335) << text;
  }
  ASSERT_TRUE(a_->End(t, false, err)) << err;
  EXPECT_EQ(Count(*a_, "select ID from GOODS where ID > 7000"), 0);
}

// A table closed after the link broke: the close does not wait for the read
// loop's verdict, and the next request repairs the link.
TEST_F(CursorTest, ATableClosedAfterABreakNeitherWaitsForTheLoopNorFails) {
  std::int32_t err = 0;
  std::int32_t h = OpenTmpg("TMPG", err);
  ASSERT_NE(h, 0) << err;
  TCursor* c = a_->Open();
  ASSERT_NE(c, nullptr);
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), 0);
  EXPECT_EQ(err, 2);
  a_->cots.CloseCot(h);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(a_->cots.OpenCount(), 0);
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), kRows);  // repaired, cursor reopened
}

// A table opened after the link broke: the open's request repairs the link
// (the read loop reports the break under the table lock, which the open does
// not hold while it talks to the server) and succeeds.
TEST_F(CursorTest, ATableOpenedAfterABreakRepairsTheLinkFirst) {
  TCursor* c = a_->Open();
  ASSERT_NE(c, nullptr);
  std::int32_t err = 0;
  srv_.Hooks().Arm(TFault::Of(rcmCountCursor, TFaultKind::DropBefore));
  EXPECT_EQ(a_->Conn()->RemoteCountCursor(err, c->FhndRem), 0);
  EXPECT_EQ(err, 2);
  std::int32_t h = OpenTmpg("TMPG", err);
  ASSERT_NE(h, 0) << err;
  std::string rec(23, '\0');
  rec[0] = 7;
  EXPECT_TRUE(a_->cots.AddRecCot(h, rec.data(), err)) << err;
  EXPECT_EQ(a_->cots.RecordCountCot(h), 1);
}

}  // namespace
