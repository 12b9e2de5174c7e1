// For the grid's tests: a window with a grid over a local block table of
// GOODS records (ID longint at 1, NAME string(10) at 5, PRICE double at 16;
// 23 bytes; record i has ID i, NAME "g<i>", PRICE i / 2), the protocol lines
// the grid wrote, and a linked control that reads every record it is given.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fisa.h"
#include "foundation/heaps.h"
#include "foundation/msgbox.h"
#include "testing/foundation/testdir.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wgrid.h"

inline std::vector<std::string>& GridProtLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline FIPRA GoodsField(const char* name, std::uint16_t ofset, std::uint16_t len, FINBAT type, std::uint16_t n) {
  FIPRA f;
  f.tit = name;
  f.ofset = ofset;
  f.lenf = len;
  f.tfbs = type;
  f.ordn = n;
  return f;
}

inline void GoodsFisa(FISA& f) {
  f.tit = "GOODS";
  f.paf = {GoodsField("ID", 1, 4, fbtLint, 1), GoodsField("NAME", 5, 11, fbtStrn, 2),
           GoodsField("PRICE", 16, 8, fbtDoub, 3)};
  f.qfl = 3;
  f.siz = 23;
}

inline std::vector<std::uint8_t> GoodsRec(std::int32_t i) {
  std::vector<std::uint8_t> r(23);
  std::memcpy(r.data(), &i, 4);
  const std::string name = "g" + std::to_string(i);
  r[4] = static_cast<std::uint8_t>(name.size());
  std::memcpy(r.data() + 5, name.data(), name.size());
  const double price = i / 2.0;
  std::memcpy(r.data() + 15, &price, 8);
  return r;
}

inline std::int32_t IdOf(const void* rec) {
  std::int32_t id = 0;
  if (rec) std::memcpy(&id, rec, 4);
  return id;
}

// Reads the whole record at every address it is given, so that a stale
// address shows under the address sanitizer.
class ReadingLink : public IEppLink {
 public:
  void SetEppPointer(void* rec) override {
    rec_ = rec;
    ++calls;
    if (rec) {
      std::uint8_t copy[23];
      std::memcpy(copy, rec, sizeof copy);
      lastId = IdOf(copy);
    } else {
      lastId = 0;
    }
  }
  void SetEppPropers(std::string_view field, std::int32_t offset, std::uint8_t, std::int32_t) override {
    this->field = field;
    this->offset = offset;
  }
  void* rec_ = nullptr;
  int calls = 0;
  std::int32_t lastId = 0, offset = -1;
  std::string field;
};

// The test rig of grids over local tables.
class GridTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    if (screen_.first > 0) {
      const std::string config = P("screen.json");
      // No frame round a pop-up, as the window system shows none.
      std::ofstream(config) << R"({"windowFrameMargins":false,"screens":[{"name":"S1","x":0,"y":0,"width":)" << screen_.first
                            << R"(,"height":)" << screen_.second << R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    new TApplication();
    SetMesBoxProvider(boxes_);
    InitHeapJes();
    InitHeapData();
    InitHeapHDL();
    GoodsFisa(fisa_);
    GridProtLines().clear();
    SetGridProtOut([](const std::string& line) { GridProtLines().push_back(line); });
    form_ = new TWForm(nullptr);
    form_->SetClientWidth(600);
    form_->SetClientHeight(400);
  }
  void TearDown() override {
    delete form_;
    if (dat_.jes) CloseUbn(dat_);
    SetGridProtOut(nullptr);
    DoneHeapHDL();
    DoneHeapData();
    DoneHeapJes();
    SetMesBoxProvider(nullptr);
    delete Application;
    ScratchTest::TearDown();
  }

  // A local table of n records.
  void Table(std::int32_t n) {
    ASSERT_TRUE(OpenFisaBlk("", &fisa_, dat_, 0, 1));
    for (std::int32_t i = 1; i <= n; ++i) ASSERT_TRUE(AddBlk(dat_, GoodsRec(i).data()));
  }
  // A grid of the given data rows with columns made from the source, bound
  // and open; the frame is filled as the first painting fills it.
  TWGrid* Grid(std::int32_t rows) {
    TWGrid* g = TWGrid::CreateX("GrdGoods", form_, form_, "Goods", "");
    g->FColumnsFromSrc = true;
    g->SetBounds(10, 30, 400, HeightFor(*g, rows));
    g->FSrcO = true;
    g->SetSource(&dat_);
    Paint(*g);
    return g;
  }
  static int HeightFor(TWGrid& g, std::int32_t rows) {
    const int row = g.FfbgS.FStrHeight + 1, head = g.FftlS.FStrHeight * g.FRowsInHead;
    return head + 1 + 2 + rows * row;
  }
  // The first cell painted: what a painting does before it draws.
  static void Paint(TWGrid& g) { g.DrawCell(0, 1, g.CellRect(0, 1), 0); }

  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  // The display's width and height, set before SetUp; 0: the offscreen
  // platform's own screen (800 x 600).
  std::pair<int, int> screen_{0, 0};
  FISA fisa_;
  BDSK dat_;
  TWForm* form_ = nullptr;
};
