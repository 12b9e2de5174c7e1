// The service's own parts without a server: its statistics record, monitor
// list, I/O register, private heaps and library entry sets live exactly as long
// as the service; a protocol line that cannot be written is shown in a box; the
// check-state sender announces entries and hands them back once per message.
#include "dbclient/servtbl.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "dbclient/odblist.h"
#include "dbclient/zuv.h"
#include "foundation/cp1251.h"
#include "foundation/libload.h"
#include "foundation/msgbox.h"
#include "foundation/sharedmem.h"
#include "testing/foundation/testdir.h"
#include "foundation/winmsg.h"
#include "testing/foundation/waits.h"

namespace {

std::uint64_t Live(const MEMSTAT& m) { return m.BlocksGot - m.BlocksFreed; }

// Posts of the check-state sender, recorded in place of the class library.
struct Posts {
  std::mutex mx;
  std::condition_variable cv;
  std::vector<std::pair<std::uint32_t, WPARAM>> got;
} gPosts;

bool RecordPost(HWND, std::uint32_t msg, WPARAM w, LPARAM) {
  {
    std::lock_guard<std::mutex> g(gPosts.mx);
    gPosts.got.emplace_back(msg, w);
  }
  gPosts.cv.notify_all();
  return true;
}
const TWinMsgSeam kRecordSeam{RecordPost, nullptr};

// A monitor that tells when it goes.
struct Monitor : TQbject {
  explicit Monitor(int& gone) : gone_(gone) {}
  ~Monitor() override { ++gone_; }
  int& gone_;
};

class ServTblTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ZuvRegistryBlock = "VoskoS" + std::to_string(getpid());
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    {
      std::lock_guard<std::mutex> g(gPosts.mx);
      gPosts.got.clear();
    }
    SetWinMsgSeam(&kRecordSeam);
  }
  void TearDown() override {
    ZuvFree();
    ZuvNoProtocol = false;
    SetWinMsgSeam(nullptr);
    SetMesBoxProvider(nullptr);
    std::filesystem::current_path(old_);
    shm_unlink(SharedMemOsName(ZuvRegistryBlock).c_str());
    shm_unlink((SharedMemOsName(ZuvRegistryBlock + "_mux") + ".mutex").c_str());
    ScratchTest::TearDown();
  }
  TServErrs errs_;
  std::shared_ptr<RecordingBoxes> boxes_;
  std::filesystem::path old_;
};

TEST_F(ServTblTest, CompanionsHeapsAndLibrariesGoWithTheService) {
  const std::uint64_t live = Live(MemServTbl);
  const std::int32_t nt = NtAPI.count, adv = AdvAPI.count;
  ASSERT_TRUE(ZuvCreate("C_cli", &errs_, false));
  TServTbl* s = ZuvServTbl;
  EXPECT_EQ(Live(MemServTbl), live + 2);  // the service and its statistics
  EXPECT_EQ(s->FStob->Fserv, s);
  EXPECT_EQ(s->FIOda->Count(), 1);
  EXPECT_EQ(s->FMons->FServ, s);
  EXPECT_EQ(NtAPI.count, nt + 1);
  EXPECT_EQ(AdvAPI.count, adv + 1);

  // The monitor list owns its objects: a clear destroys them, and so does the service.
  int gone = 0;
  s->FMons->Add(new Monitor(gone));
  s->FMons->Add(new Monitor(gone));
  s->FMons->Clear();
  EXPECT_EQ(gone, 2);
  EXPECT_EQ(s->FMons->Count(), 0);
  s->FMons->Add(new Monitor(gone));
  // The service's threads write to its protocol.
  s->FThrCliLife = std::make_unique<TThrCliLife>(s, 10);
  s->FThrCliLife->OutProt("life line");
  EXPECT_NE(Slurp(P(s->ProtocolFile())).find("] life line"), std::string::npos);

  // Six distinct heaps, each giving blocks.
  const HHEAP heaps[] = {s->FHeapCot, s->FHeapBuf, s->FHeapAdr, s->FHeapCDe, s->FHeapCDi, s->FHeapCDm};
  std::vector<void*> blocks;
  for (HHEAP h : heaps) {
    EXPECT_NE(h, 0u);
    blocks.push_back(KHeapAlloc(h, 4096));
    EXPECT_NE(blocks.back(), nullptr);
  }
  EXPECT_EQ(std::set<HHEAP>(std::begin(heaps), std::end(heaps)).size(), 6u);

  ZuvFree();
  EXPECT_EQ(gone, 3);
  EXPECT_EQ(Live(MemServTbl), live);
  EXPECT_EQ(NtAPI.count, nt);
  EXPECT_EQ(AdvAPI.count, adv);
  // The heaps went with their blocks: nothing is left to give back.
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_FALSE(KHeapFree(heaps[i], blocks[i])) << i;
}

// The service's name is kept to what the registry of services holds.
TEST_F(ServTblTest, TheServiceNameIsKeptToTheRegistrysLimit) {
  for (std::size_t n : {kSvrsNameMax, kSvrsNameMax + 1}) {
    SCOPED_TRACE(n);
    const std::string name(n, 'c'), kept = name.substr(0, kSvrsNameMax);
    ASSERT_TRUE(ZuvCreate(name, &errs_, false));
    EXPECT_EQ(ZuvServTbl->ServiceName(), kept);
    TSvrsMem probe(nullptr, kept, ZuvRegistryBlock);
    EXPECT_FALSE(probe.GutRegistr());
    EXPECT_TRUE(probe.FEsg);
    ZuvFree();
  }
}

TEST_F(ServTblTest, ADatabaseObjectHasItsHeapsAndALocalOneOnlyAnswers) {
  ASSERT_TRUE(ZuvCreate("L_cli", &errs_, false));
  TServTbl* s = ZuvServTbl;
  EODB local;
  local.Name = ShortStr("LOCALDB");
  auto* o = new TODBObj(*s, *s->FLOdb, &local);
  EXPECT_FALSE(o->IsRemote());
  const HHEAP heaps[] = {o->FHeapEdb, o->FHeapAdb, o->HeapRdb()};
  EXPECT_EQ(std::set<HHEAP>(std::begin(heaps), std::end(heaps)).size(), 3u);
  void *a = nullptr, *left = nullptr;
  o->HeapAlloc(a, 0);
  EXPECT_EQ(a, nullptr);
  o->HeapAlloc(a, 200);
  ASSERT_NE(a, nullptr);
  o->HeapAlloc(left, 100);  // left for the object to take with it
  o->HeapFree(a, 200);
  EXPECT_EQ(a, nullptr);
  // Reopening is for a database a server serves.
  EUSR u;
  std::int32_t err = -1;
  EXPECT_FALSE(o->ReConn(err, &u));
  EXPECT_EQ(err, 0);
  delete o;
  EXPECT_FALSE(KHeapFree(heaps[2], left));  // the heap went with the object
  // A remote one says nothing of its closing.
  EODB remote;
  remote.Name = ShortStr("REMOTEDB");
  remote.nen = ShortStr("127.0.0.1:1");
  o = new TODBObj(*s, *s->FLOdb, &remote);
  EXPECT_TRUE(o->IsRemote());
  delete o;
  const std::string prot = Slurp(P(s->ProtocolFile()));
  EXPECT_NE(prot.find("] ERROR * TODBObj.ReConn. По своему смыслу данная процедура применима только к удаленным "
                      "подключениям\r\n"_w),
            std::string::npos);
  EXPECT_NE(prot.find("] Info * TODBObj.Destroy. [LOCALDB] закрыта\r\n"_w), std::string::npos);
  EXPECT_EQ(prot.find("[REMOTEDB]"), std::string::npos);
}

TEST_F(ServTblTest, ADatabaseObjectKeepsItsUsersTransactionsAndTables) {
  ASSERT_TRUE(ZuvCreate("L_cli", &errs_, false));
  TServTbl* s = ZuvServTbl;
  EODB db;
  db.Name = ShortStr("SUPPLY");
  db.nen = ShortStr("127.0.0.1:1");
  auto* o = new TODBObj(*s, *s->FLOdb, &db);
  const std::int32_t users = s->FLUsr->Count();
  EUSR* u = o->AddUser("ivanov", "pw", 41, 7);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(s->FLUsr->Find(u->uhnd), u);
  EXPECT_EQ(u->basd, &db);
  EXPECT_EQ(u->rhnd, 41);
  EXPECT_EQ(o->Users(), 1);
  // Local numbers follow one another whoever asks; each transaction names the server's.
  TTransaction* outer = o->AddTransaction(u, 5, nullptr, 900);
  TTransaction* inner = o->AddTransaction(u, 5, outer, 901);
  EXPECT_EQ(std::make_pair(outer->Fid, outer->Frid), std::make_pair(std::int64_t{1}, std::int64_t{900}));
  EXPECT_EQ(std::make_pair(inner->Fid, inner->Frid), std::make_pair(std::int64_t{2}, std::int64_t{901}));
  EXPECT_EQ(o->NextTraNum(), 3);
  EXPECT_EQ(o->FLTra.Count(), 2);
  // A temporary table the service does not hold is still listed, to be closed with the database.
  o->AddOpenTable(12345);
  EXPECT_EQ(o->FLOpa.Count(), 1);
  o->DisConnUser(u);
  EXPECT_EQ(o->Users(), 0);
  EXPECT_EQ(o->FLTra.Count(), 0);
  EXPECT_EQ(s->FLUsr->Count(), users);
  EUSR* v = o->AddUser("petrov", "pw", 42, 0);
  o->DelUser(v);
  EXPECT_EQ(o->Users(), 0);
  EXPECT_EQ(s->FLUsr->Count(), users);
  delete o;
}

TEST_F(ServTblTest, AProtocolLineThatCannotBeWrittenIsShown) {
  ASSERT_TRUE(ZuvCreate("P_cli", &errs_, false));
  ZuvServTbl->FWayProLft = "no-such-folder/";
  ZuvOutProt("lost line");
  auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "OutProt");
  const std::string head = "EXCEPTION при выводе в протокол"_w + std::string(10, ' ') + "\r\n[[P_cli." +
                           std::to_string(getpid()) + "] [";
  EXPECT_EQ(boxes[0].text.substr(0, head.size()), head);
  EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - 12), "] lost line]");

  // Switched off, nothing is written and so nothing fails.
  ZuvNoProtocol = true;
  ZuvOutProt("not written");
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  ZuvNoProtocol = false;
  ZuvServTbl->FWayProLft.clear();
  ZuvOutProt("written");
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_NE(Slurp(P(ZuvServTbl->ProtocolFile())).find("] written"), std::string::npos);
}

TEST_F(ServTblTest, CheckStatesAreAnnouncedAndReadOncePerMessage) {
  ASSERT_TRUE(ZuvCreate("K_cli", &errs_, false));
  TServTbl* s = ZuvServTbl;
  // Without a sender the states are dropped and a read leaves its record alone.
  s->MessageNewStateCheckDB(cdckTable, "GOODS", 10);
  MECHKDB st{cdckError, ShortStr("KEEP"), 7, 7};
  ZuvReadCheckState(1, st);
  EXPECT_EQ(st.cdck, cdckError);
  EXPECT_EQ(st.TableName.str(), "KEEP");

  // A sender whose messages come due only after the test: a repeated state is
  // one entry with the new percent and still one message.
  s->FCtrMesCDB = std::make_unique<TMesCkSrvDB>(s, 5, 2000, 60000);
  s->MessageNewStateCheckDB(cdckTable, "GOODS", 10);
  s->MessageNewStateCheckDB(cdckTable, "GOODS", 40);
  s->MessageNewStateCheckDB(cdckEnd, "GOODS", 100);
  struct Want {
    std::int32_t n;
    CDBCHECK cdck;
    const char* table;
    std::int32_t pro, qsd;
  };
  const Want reads[] = {
      {1, cdckTable, "GOODS", 40, 1},
      {1, cdckNIL, "", 0, 0},  // read once per message: gone
      {2, cdckEnd, "GOODS", 100, 1},
      {9, cdckNIL, "", 0, 0},
  };
  for (const Want& w : reads) {
    ZuvReadCheckState(w.n, st);
    EXPECT_EQ(st.cdck, w.cdck) << w.n;
    EXPECT_EQ(st.TableName.str(), w.table) << w.n;
    EXPECT_EQ(st.pro, w.pro) << w.n;
    EXPECT_EQ(st.qsd, w.qsd) << w.n;
  }
  EXPECT_NE(Slurp(P("TCtrMes.txt")).find("exception in NYRDO.ReadState, t=9"), std::string::npos);

  // A short delay: the window gets the entry's number and reads the entry with it.
  s->FCtrMesCDB = std::make_unique<TMesCkSrvDB>(s, 5, 2000, 1);
  s->MessageNewStateCheckDB(cdckBegin, "PRICES", 0);
  WPARAM n = 0;
  {
    std::unique_lock<std::mutex> l(gPosts.mx);
    ASSERT_TRUE(WaitOn(gPosts.cv, l, [] { return !gPosts.got.empty(); }));
    EXPECT_EQ(gPosts.got[0].first, 2000u);
    n = gPosts.got[0].second;
  }
  // Read as the window does, outside the queue's lock: the sender posts under its own.
  ZuvReadCheckState(static_cast<std::int32_t>(n), st);
  EXPECT_EQ(st.cdck, cdckBegin);
  EXPECT_EQ(st.TableName.str(), "PRICES");
}

}  // namespace
