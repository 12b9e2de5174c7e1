// For the grid's tests over a real turvsqld: the service's cursor routines
// with a recorder of the frame fills, page moves and search texts that reach
// the server, and a fixture with the server's SQL log ("<user>: ",
// "<user> cursor: ", "<user> params: " lines).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "server/catalog.h"
#include "toolkit/core/wapp.h"
#include "testing/toolkit/core/wformdbtest.h"
#include "toolkit/data/wgrid.h"

// Flat routines that count the frame fills and moves a grid asks for.
class RecordingFlat : public TNyrFlat {
 public:
  TNyrFlat& z = ZuvFlat();
  int fills = 0, pageDowns = 0;
  int frames = 0;  // frames made, filled or moved: every read of rows
  std::vector<std::string> searches;
  std::int32_t OpenCursor(std::int32_t h, std::int32_t& err, std::string_view view, std::int32_t hw,
                          BZInifType inif) override {
    return z.OpenCursor(h, err, view, hw, inif);
  }
  void CloseCursor(std::int32_t& h, std::int32_t& err) override { z.CloseCursor(h, err); }
  std::int32_t ServerHndCursor(std::int32_t h) override { return z.ServerHndCursor(h); }
  const FISA* FisaCursor(std::int32_t h, std::int32_t& err) override { return z.FisaCursor(h, err); }
  void FreeFisaCursor(const FISA*& x) override { z.FreeFisaCursor(x); }
  void Rentgen(std::int32_t h, std::int32_t& err) override { z.Rentgen(h, err); }
  std::int32_t CountCursor(std::int32_t h, std::int32_t& err) override { return z.CountCursor(h, err); }
  bool ParamsCursor(std::int32_t h, std::string_view params, std::int32_t& err) override {
    return z.ParamsCursor(h, params, err);
  }
  bool FetchCursor(std::int32_t h, void* x, std::int32_t n, std::int32_t& err, MFETCH m, std::int64_t k) override {
    return z.FetchCursor(h, x, n, err, m, k);
  }
  std::int32_t PosKeyCursor(std::int32_t h, std::int64_t ky, std::int32_t& err) override {
    return z.PosKeyCursor(h, ky, err);
  }
  bool SearchOrderCursor(std::int32_t h, std::string_view s, CSEACURORD scm, std::int32_t& n,
                         std::int32_t& err) override {
    searches.emplace_back(s);
    return z.SearchOrderCursor(h, s, scm, n, err);
  }
  bool FrameCursor(std::int32_t h, std::int32_t& err, FCUROL frmc, std::int32_t qur, std::int32_t qup, void*& a,
                   std::int32_t& n, std::int32_t& row, FRACUC frcu, bool fu) override {
    frames += frmc == frmcInit || frmc == frmcFill || frmc == frmcMove || frmc == frmcInor;
    fills += frmc == frmcFill;
    pageDowns += frmc != frmcFill && frcu == frcuPGU;
    return z.FrameCursor(h, err, frmc, qur, qup, a, n, row, frcu, fu);
  }
};

// The test rig of grids over server cursors.
class GridServerTest : public WFormDbTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    opt_.sqlLog = dir_ + "/sql.log";
    SetUpTables(store);
  }
  virtual void SetUpTables(TSqlStore& store) = 0;

  // The GOODS table (ID the key, NAME, PRICE, W, D, OK) and NOKEY (N and NAME,
  // no key), five rows each. Goods i is named "g<i>", costs i / 2 plus
  // priceExtra, weighs wFrom + i, is dated 2024-01-0<i> and is OK; NOKEY's row
  // i is named "n<i>", or "n" for all where numberedNokey is false.
  struct GoodsValues {
    double priceExtra = 0;
    std::int32_t wFrom = 0;
    bool numberedNokey = true;
  };
  static void MakeGoods(TSqlStore& store, const GoodsValues& v) {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "GOODS",
                                   "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE, W WORD, D DATE, OK BOOLEAN",
                                   err));
    ASSERT_TRUE(CreateDialectTable(store, "NOKEY", "N LONGINT, NAME STRING(30)", err));
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?, ?, ?, ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                             TSqlValue::MakeReal(i / 2.0 + v.priceExtra), TSqlValue::MakeInt(v.wFrom + i),
                             TSqlValue::MakeText("2024-01-0" + std::to_string(i)), TSqlValue::MakeInt(1)},
                            err));
      const std::string nokey = v.numberedNokey ? "n" + std::to_string(i) : "n";
      ASSERT_TRUE(store.Run("insert into NOKEY values (?, ?)", {TSqlValue::MakeInt(i), TSqlValue::MakeText(nokey)}, err));
    }
  }
  void SetUp() override {
    WFormDbTest::SetUp();
    // The service's and the grid's log files land in the scratch folder.
    cwd_ = GetCurDir();
    SetCurDir(dir_);
    SetNyrFlat(&flat_);
    // What the program's runner installs: handles closed and given parameters by the record access.
    TWAppSeams seams;
    seams.closeHandle = [](void* h) { CloseUbnNyr(*static_cast<BDSK*>(h)); };
    seams.setParams = [](void* h, const std::string& p) { return SetParamsUbnNyr(*static_cast<BDSK*>(h), p); };
    SetWAppSeams(seams);
    SetGridProtOut([](const std::string&) {});
    form_ = new TWForm(nullptr);
  }
  void TearDown() override {
    delete form_;
    form_ = nullptr;
    for (BDSK* d : {&dat_, &dat2_}) CloseUbnNyr(*d);
    SetGridProtOut(nullptr);
    SetWAppSeams({});
    SetCurDir(cwd_);
    WFormDbTest::TearDown();
  }
  // A grid over a cursor of select, bound and open, showing rows rows.
  TWGrid* OpenGrid(std::string_view name, const std::string& select, BDSK& dat, int rows, int top = 30) {
    EXPECT_TRUE(form_->SelectNyr(conn_, select, dat, 0));
    TWGrid* g = TWGrid::CreateX(name, form_, form_, "Goods", "");
    g->FColumnsFromSrc = true;
    g->SetBounds(10, top, 400, g->FftlS.FStrHeight + 3 + rows * (g->FfbgS.FStrHeight + 1));
    g->FSrcO = true;
    g->SetSource(&dat);
    g->SetSelect(select);
    Paint(*g);
    return g;
  }
  static void Paint(TWGrid& g) { g.DrawCell(0, 1, g.CellRect(0, 1), 0); }
  std::string LastCursor() const {
    const auto all = Logged("IVANOV cursor: ");
    return all.empty() ? std::string() : all.back();
  }

  RecordingFlat flat_;
  std::string cwd_;
  TWForm* form_ = nullptr;
  BDSK dat_, dat2_;
};
