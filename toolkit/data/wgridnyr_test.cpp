// The grid over a server cursor of a real turvsqld: frame requests per burst,
// refreshes after a changed cursor, and the search that finds nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "foundation/cp1251.h"
#include "platform/vcl/dialogs.h"
#include "server/hooks.h"
#include "testing/toolkit/data/gridnyrtest.h"
#include "toolkit/data/gridexp.h"

namespace {

const char kSelect[] = "select ID, NAME, PRICE from GOODS order by ID";

std::int32_t IdAt(const void* rec) {
  std::int32_t id = 0;
  if (rec) std::memcpy(&id, rec, 4);
  return id;
}

class GridNyr : public GridServerTest {
 protected:
  void SetUpTables(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE", err));
    for (int i = 1; i <= 100; ++i)
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                             TSqlValue::MakeReal(i / 2.0)},
                            err));
  }
  void SetUp() override {
    GridServerTest::SetUp();
    ASSERT_TRUE(form_->SelectNyr(conn_, kSelect, dat_, 0));
    grid_ = TWGrid::CreateX("GrdGoods", form_, form_, "Goods", "");
    grid_->FColumnsFromSrc = true;
    grid_->SetBounds(10, 30, 400, grid_->FftlS.FStrHeight + 3 + 10 * (grid_->FfbgS.FStrHeight + 1));
    grid_->FSrcO = true;
    grid_->SetSource(&dat_);
    grid_->SetSelect(kSelect);
  }
  void Paint() { grid_->DrawCell(0, 1, grid_->CellRect(0, 1), 0); }

  TWGrid* grid_ = nullptr;
};

TEST_F(GridNyr, ABurstOfFrameStartsCostsOneFill) {
  ASSERT_EQ(grid_->RowCount(), 11);
  EXPECT_EQ(flat_.fills, 0);  // binding starts the frame, it does not fetch
  grid_->StartFrame(-1);
  grid_->RebuildFromSource(true);
  Paint();
  Paint();
  EXPECT_EQ(flat_.fills, 1);
  EXPECT_EQ(grid_->FQfp, 10);
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 1);
  ASSERT_EQ(grid_->Clq(), 3);
  EXPECT_EQ(grid_->CellText(grid_->GetcoRecord(), *grid_->Slot(1).cld, "", grid_->Slot(1).cld->FFipa), "g1");
  EXPECT_EQ(grid_->FOrdColumn, grid_->Slot(0).cld);
  EXPECT_EQ(grid_->Slot(0).cld->FSort, cosASC);
}

// The grid stands a page down; a dBASE export whose scan cannot take the
// grid's frame to the top warns with the scan's code and makes no file, rather
// than one of the rows from the grid's place on.
TEST_F(GridNyr, ADbaseExportWhoseScanCannotStartWarnsAndMakesNoFile) {
  Paint();
  ASSERT_TRUE(MoveFrameUbn(dat_, frcuPGU));
  const std::string dest = dir_ + "/goods.dbf";
  SetSaveDialogSeam([&](TSaveDialog& d) {
    d.FileName = dest;
    return true;
  });
  TFault refused = TFault::Patch(rcmFrameCursor, 4, 0);
  refused.skip = 1;  // the grid's frame block comes, its move to the top does not
  srv_.Hooks().Arm(refused);
  pupExport(*grid_);
  SetSaveDialogSeam(nullptr);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Ошибка создания файла, код ошибки: 526"_w);
  EXPECT_FALSE(FileExist(dest));
  EXPECT_GT(IdAt(DataFrameUbn(dat_, 1)), 1) << "the grid's frame is where it stood";
}

// A frame the server will not fill or move, or whose connection is lost, warns
// with the failure's code as a local frame that cannot move does, instead of
// showing the rows it holds, or none, as all there are. The first paint's fill
// warns once the paint is over.
TEST_F(GridNyr, AFrameThatFailsWarnsWithItsCode) {
  const struct {
    const char* what;
    TFault fault;
    void (*act)(TWGrid&);
    const char* code;
  } cases[] = {
      {"the first fill, at the first paint", TFault::Refuse(rcmFrameCursor, 284),
       [](TWGrid& g) { g.DrawCell(0, 1, g.CellRect(0, 1), 0); }, "284"},
      {"a refresh refused", TFault::Refuse(rcmFrameCursor, 126), [](TWGrid& g) { g.RegenSelf(); }, "126"},
      {"a move refused without a code", TFault::Patch(rcmFrameCursor, 4, 0), [](TWGrid& g) { g.GoEdge(false); },
       "526"},
      {"a move, the connection lost", TFault::Of(rcmFrameCursor, TFaultKind::DropBefore),
       [](TWGrid& g) { g.GoEdge(true); }, "2"},
  };
  // A lost connection also tells the user so, from the connection's own
  // thread: that box may come before the frame's or after it.
  const std::string lost = "Произошел разрыв связи с сервером."_w;
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    srv_.Hooks().Arm(c.fault);
    c.act(*grid_);
    srv_.Hooks().Clear();
    Application->ProcessMessages();
    std::vector<std::string> mine;
    for (std::size_t i = seen; i < boxes_->Boxes().size(); ++i)
      if (boxes_->Boxes()[i].text.rfind(lost, 0) != 0) mine.push_back(cp1251::Cp1251ToUtf8(boxes_->Boxes()[i].text));
    seen = boxes_->Boxes().size();
    EXPECT_EQ(mine, std::vector<std::string>{"Ошибка смещения окна с кодом " + std::string(c.code) + "          \r\n"});
  }
}

// The frame operation that follows a frame start with an input order warns
// with its code when the server refuses it, as a frame that cannot move does.
TEST_F(GridNyr, AFrameStartsInputOrderThatFailsWarnsWithItsCode) {
  grid_->FInputOrd = 1;
  srv_.Hooks().Arm(TFault::Refuse(rcmFrameCursor, 126));  // the frame starts; the input order is refused
  const std::size_t shown = boxes_->Boxes().size();
  grid_->StartFrame(-1);
  srv_.Hooks().Clear();
  Application->ProcessMessages();
  ASSERT_TRUE(dat_.jes->fram);
  ASSERT_EQ(boxes_->Boxes().size(), shown + 1);
  EXPECT_EQ(boxes_->Boxes().back().text, "Ошибка смещения окна с кодом 126"_w + "          \r\n");
}

TEST_F(GridNyr, AChangedCursorRefreshesOnlyItsGrids) {
  Paint();
  grid_->GoEdge(false);
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 100);
  int regen = 0;
  grid_->FEventRG = true;
  grid_->FOnRegenCursor = [&](TWGrid&) { ++regen; };
  const int fills = flat_.fills;
  grid_->RegenCursor(dat_.jes->crux + 1000, false);
  EXPECT_EQ(flat_.fills, fills);
  grid_->RegenCursor(dat_.jes->crux, false);
  EXPECT_EQ(flat_.fills, fills + 1);
  EXPECT_EQ(regen, 1);
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 100);
}

TEST_F(GridNyr, ASearchThatFindsNothingStillRefreshes) {
  Paint();
  grid_->Fserif = ShortStr("NOSUCHTEXT");
  const int fills = flat_.fills;
  grid_->RegenSelfEx();
  EXPECT_EQ(flat_.fills, fills + 1);
  EXPECT_EQ(grid_->Fserif.str(), "NOSUCHTEXT");  // the search text survives the record change
}

TEST_F(GridNyr, PositionsOnAKeyAndMovesByPages) {
  Paint();
  grid_->PosOnKey(57);
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 57);
  grid_->MoveRows(-100, frcuPGD);
  EXPECT_EQ(grid_->FCurr, 1);
  EXPECT_LT(IdAt(grid_->GetcoRecord()), 57);
  grid_->GoEdge(true);
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 1);
}

TEST_F(GridNyr, AResizeKeepsTheCurrentRecordInView) {
  Paint();
  grid_->PosOnKey(57);
  grid_->DoKeyCommand(1248);  // down a row
  std::int32_t row = grid_->FCurr;
  const int line = grid_->FfbgS.FStrHeight + 1, head = grid_->FftlS.FStrHeight + 3;
  // Taller and shorter: the same record stays current, on its row while that fits.
  for (int rows : {15, 10, 3, 1, 20}) {
    SCOPED_TRACE(rows);
    grid_->SetHeight(head + rows * line);
    Paint();
    EXPECT_EQ(IdAt(grid_->GetcoRecord()), 58);
    row = std::min(row, rows);  // a row lost to a shorter grid stays lost
    EXPECT_EQ(grid_->FCurr, row);
  }
}

}  // namespace

namespace {

TEST_F(GridNyr, ProtocolModeFollowsTheEndOfAGrowingResult) {
  Paint();
  grid_->FAsProtocol = true;
  grid_->GoEdge(false);
  ASSERT_EQ(IdAt(grid_->GetcoRecord()), 100);
  ASSERT_TRUE(form_->BeginTransactionNyr(conn_, true));
  for (int id = 101; id <= 103; ++id)
    ASSERT_TRUE(form_->SqlNyr(conn_, "insert into GOODS values (" + std::to_string(id) + ", 'n', 1)"));
  ASSERT_TRUE(form_->CommitTransactionNyr(conn_));
  UpdCountUbnNyr(dat_);
  grid_->RegenSelfEx();
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 103);
  EXPECT_EQ(grid_->FCurr, grid_->FQfp);
}

TEST_F(GridNyr, ReopenAndParametersGoThroughTheWindow) {
  Paint();
  grid_->SetSelect("select ID, NAME, PRICE from GOODS where ID > ? order by .ID desc");
  EXPECT_EQ(grid_->FOrdColumn, grid_->Slot(0).cld);
  EXPECT_EQ(grid_->Slot(0).cld->FSort, cosDESC);
  ASSERT_TRUE(grid_->OpenSource(true));
  grid_->SetSelectParams("90");
  Paint();
  EXPECT_EQ(IdAt(grid_->GetcoRecord()), 100);
  EXPECT_EQ(grid_->FQfp, 10);
  EXPECT_TRUE(boxes_->Boxes().empty()) << (boxes_->Boxes().empty() ? "" : boxes_->Boxes()[0].text);
  grid_->SetSelectParams("'not a number");
  ASSERT_FALSE(boxes_->Boxes().empty());
  EXPECT_EQ(boxes_->Boxes().back().text.rfind("Ошибка установки значений параметров фильтра.          \r\n"_w, 0), 0u);
}

}  // namespace
