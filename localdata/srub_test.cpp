// The record layer's message window text and colours, browse contexts (row
// arithmetic, the correction after a shift, which context a notice reaches)
// and the data notice's refresh of grids.
#include "localdata/srub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/otree.h"
#include "localdata/recutil.h"
#include "testing/localdata/blktest.h"
#include "localdata/ubina.h"
#include "localdata/ubn.h"

namespace {

struct Said {
  std::string text;
  int fore, back;
};
std::vector<Said> gSaid;
std::vector<void*> gRepainted;
std::vector<std::pair<void*, int>> gRows;
int gStatus = 0;
std::vector<std::pair<int, int>> gRegen;

class Srub : public BlockTables {
 protected:
  void SetUp() override {
    BlockTables::SetUp();
    gSaid.clear(), gRepainted.clear(), gRows.clear(), gRegen.clear();
    gStatus = 0;
    SrubWindows w;
    w.sayWindow = [](const std::string& t, std::uint8_t f, std::uint8_t b) { gSaid.push_back({t, f, b}); };
    w.repaintGrid = [](void* g) { gRepainted.push_back(g); };
    w.gotoRow = [](void* g, std::int32_t row) { gRows.emplace_back(g, row); };
    w.outPosStatus = [](const TLblk&) { ++gStatus; };
    SetSrubWindows(w);
    SetRegenCursorAll([](std::int32_t h, std::uint8_t mode) { gRegen.emplace_back(h, mode); });
    SrubLists(0);
  }
  void TearDown() override {
    SrubLists(1);
    SetRegenCursorAll(nullptr);
    SetSrubWindows({});
    BlockTables::TearDown();
  }
  // A block table of count records whose first four bytes hold their number
  // (the key), shown on cursor `cursor` by the calling thread.
  void Table(BDSK& dat, std::int32_t count, std::int32_t cursor) {
    ASSERT_TRUE(CreateBlkSys("(T)" + (dir_ / ("t" + std::to_string(cursor))).string(), 16, dat, cldBLK, true, false,
                             1u << opelCreateTmp, 0));
    Fill(dat, count);
    dat.jes->xruz.ofKey = 1;
    dat.jes->xruz.zKey = 4;
    dat.jes->crux = cursor;
  }
};

TEST_F(Srub, KindsGiveTheirColourPairsAndOthersKeepThePrevious) {
  const int pairs[8][2] = {{0, 7}, {0, 15}, {15, 7}, {15, 8}, {0, 14}, {14, 4}, {15, 4}, {15, 10}};
  SayKind("x", 9);  // nothing said before: black on light grey
  for (int k = 0; k < 8; ++k) SayKind("x", static_cast<std::uint8_t>(k));
  SayKind("x", 200);
  ASSERT_EQ(gSaid.size(), 10u);
  EXPECT_EQ(gSaid[0].fore, 0);
  EXPECT_EQ(gSaid[0].back, 7);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(gSaid[k + 1].fore, pairs[k][0]) << k;
    EXPECT_EQ(gSaid[k + 1].back, pairs[k][1]) << k;
  }
  EXPECT_EQ(gSaid[9].fore, 15);  // kind 7's pair stays
  EXPECT_EQ(gSaid[9].back, 10);
  EXPECT_EQ(gSaid[0].text, "\x01   x   \x01\x01\x01\x01\x01");  // seven lines
}

TEST_F(Srub, RowArithmetic) {
  TLblk c;
  c.first = 1, c.last = 100, c.visible = 10, c.top = 20, c.current = 23;
  LblkSync(c, 25);  // inside the visible rows: the distance to the top stays
  EXPECT_EQ(c.top, 22);
  EXPECT_EQ(c.current, 25);
  LblkSync(c, 60);  // outside: centred
  EXPECT_EQ(c.current, 60);
  EXPECT_EQ(c.top, 55);
  LblkCenter(c, 3);  // never above the first row
  EXPECT_EQ(c.top, 1);
  LblkCenter(c, 98);  // near the end: the last rows fill the view
  EXPECT_EQ(c.top, 92);
  LblkSetTop(c, 5, 3);
  EXPECT_EQ(c.top, 97);
  LblkSetTop(c, 0, 2);
  EXPECT_EQ(c.top, 1);
  LblkSetCur(c, -8, 2);
  EXPECT_EQ(c.current, 90);
}

TEST_F(Srub, OnlyTheFirstContextOnTheCursorIsCorrected) {
  BDSK on5, on7;
  Table(on5, 3, 5);
  Table(on7, 3, 7);
  int grids[4];
  TLblkList& list = *LblkList();
  auto add = [&](BDSK* main, int* grid) {
    TLblk& c = list.Add();
    c.main = main, c.grid = grid, c.noPositions = true;
  };
  add(nullptr, &grids[0]);  // no main handle
  add(&on5, &grids[1]);
  add(&on7, &grids[2]);
  add(&on7, &grids[3]);
  CorrTfp(list, 7, 1);
  EXPECT_EQ(gRepainted, std::vector<void*>{&grids[2]});
  gRepainted.clear();
  CorrTfp(list, 9, 1);  // no context shows cursor 9
  EXPECT_TRUE(gRepainted.empty());
  CloseBlkSys(on5, true);
  CloseBlkSys(on7, true);
}

// A position notice reaches the browse contexts through the record access's
// seam: the handle shifts and the context on its cursor is corrected.
TEST_F(Srub, PositionNoticeCorrectsTheContextOnItsCursor) {
  BDSK dat;
  Table(dat, 3, 7);
  dat.jes->thix = static_cast<std::int32_t>(CurThreadID());
  int grid = 0;
  TLblk& c = LblkList()->Add();
  c.main = &dat, c.grid = &grid, c.noPositions = true;
  const std::int32_t was = dat.ntek;
  InstallRecordAccess();
  EXPECT_FALSE(RegenPosCur(8, 1, false));
  EXPECT_TRUE(gRepainted.empty());
  EXPECT_TRUE(RegenPosCur(7, 2, false));
  EXPECT_EQ(dat.ntek, was + 2);
  EXPECT_EQ(gRepainted, std::vector<void*>{&grid});
  // Without the unit's list the notice still moves the handle.
  SrubLists(1);
  EXPECT_TRUE(RegenPosCur(7, 1, false));
  EXPECT_EQ(dat.ntek, was + 3);
  RemoveRecordAccess();
  SrubLists(0);
  CloseBlkSys(dat, true);
}

TEST_F(Srub, CorrectionFindsTheRecordOneRowDown) {
  // The correction log "pk.txt" is written in the current folder.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  BDSK dat;
  Table(dat, 20, 7);
  int grid = 0;
  TLblk& c = LblkList()->Add();
  c.main = &dat, c.grid = &grid;
  c.first = 1, c.last = 20, c.visible = 5, c.top = 8, c.current = 10, c.key = 11;
  ASSERT_NE(MoveByUbn(dat, 10 - dat.ntek), nullptr);
  LblkFixPos(c, 10);
  // A row was inserted above: the handle stands one record further.
  dat.ntek += 1;
  LblkCorrect(c, 1);
  EXPECT_EQ(c.current, 11);
  EXPECT_EQ(c.top, 9);
  EXPECT_EQ(LblkTagPos(c), 11);
  EXPECT_EQ(gRows, (std::vector<std::pair<void*, int>>{{&grid, 3}}));
  EXPECT_EQ(gStatus, 1);
  EXPECT_TRUE(boxes_->Boxes().empty());

  // The record went: an editing context says so.
  c.key = 99;
  c.editing = true;
  LblkCorrect(c, 0);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, 33), "В результате изменений атрибутов "_w);
  const std::string pk = Slurp("pk.txt");
  EXPECT_NE(pk.find(": Reg n=10, fk=11, KeyRPunkt=10, TagFixPos=11"), std::string::npos) << pk;
  EXPECT_NE(pk.find(": Reg n=11, fk=11, KeyRPunkt=11, TagFixPos=10"), std::string::npos) << pk;
  LblkList()->Remove(c);
  CloseBlkSys(dat, true);
  std::filesystem::current_path(was);
}

TEST_F(Srub, DataNoticeReloadsGridsOnlyWhenAHandleWasRefreshed) {
  BDSK dat;
  Table(dat, 3, 7);  // in the list of open handles; made the calling thread's
  dat.jes->thix = static_cast<std::int32_t>(CurThreadID());
  RegenDataCur(8, 1);
  EXPECT_TRUE(gRegen.empty());
  RegenDataCur(7, 0x103);
  EXPECT_EQ(gRegen, (std::vector<std::pair<int, int>>{{7, 3}}));
  CloseBlkSys(dat, true);
}

TEST(SrubStructures, RegisteredWithTheirLayoutsAndEnumerations) {
  RegisterSrubStructures();
  struct Case {
    const char* name;
    int size;
    const char* field;
    int offset;
  } cases[] = {{"TFonb", 45, "PITCH", 45}, {"LABEWE", 217, "SCOM", 88}, {"IDXPIL", 11, "RSZ", 10}, {"UPAL", 31, "ML", 28}};
  for (const Case& c : cases) {
    TObjeList* o = Structures()->GetObjek(c.name);
    EXPECT_EQ(o->GetValue("unit"), "srub");
    EXPECT_EQ(o->GetValue("cluster"), "Unit.srub");
    const auto* x = reinterpret_cast<const FISA*>(o->GetValueA("PFISA"));
    ASSERT_NE(x, nullptr) << c.name;
    EXPECT_EQ(x->siz, c.size) << c.name;
    const auto f = std::find_if(x->paf.begin(), x->paf.end(), [&](const FIPRA& p) { return p.tit == c.field; });
    ASSERT_NE(f, x->paf.end()) << c.name;
    EXPECT_EQ(f->ofset, c.offset) << c.name;
  }
  EXPECT_EQ(ExlabEnum.qel, 15);
  EXPECT_EQ(CresEnum.eca[7], "NIL");
  EXPECT_EQ(LabewepEnum.eca[3], "Стандартная кнопка"_w);
}

}  // namespace
