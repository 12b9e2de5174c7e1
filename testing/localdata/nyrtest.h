// The fixture of the record-access tests against a real turvsqld: the block
// tables' fixture (log root, heaps, recorded boxes), the server and service of
// nyrrig.h installed as the record access's flat routines, and the record
// access's seams installed.
//
//   TEST_F(NyrTest, X) { BDSK dat; ASSERT_TRUE(SelectUbnNyr(db, "select ...", dat, 0)); ... }
#pragma once

#include <cstring>

#include "foundation/lebytes.h"
#include "testing/localdata/blktest.h"
#include "localdata/nyrflat.h"
#include "testing/localdata/nyrrig.h"
#include "localdata/ubina.h"

// The test rig of data handles over server cursors.
class NyrTest : public BlockTables {
 public:
  // Fields of the common record layout.
  static std::int32_t IdOf(const void* rec) { return GetI32(static_cast<const unsigned char*>(rec)); }
  static std::string NameOf(const void* rec) {
    const auto* p = static_cast<const char*>(rec) + 4;
    return std::string(p + 1, std::min<std::size_t>(static_cast<unsigned char>(*p), 10));
  }
  static double PriceOf(const void* rec) {
    double d = 0;
    std::memcpy(&d, static_cast<const char*>(rec) + 15, 8);
    return d;
  }
  static std::string GoodsRec(std::int32_t id, const std::string& name, double price) {
    std::string r(kGoodsSize, '\0');
    PutI32(reinterpret_cast<unsigned char*>(r.data()), id);
    const std::size_t n = std::min<std::size_t>(name.size(), 10);
    r[4] = static_cast<char>(n);
    r.replace(5, n, name.substr(0, n));
    std::memcpy(r.data() + 15, &price, 8);
    return r;
  }

 protected:
  void SetUp() override {
    BlockTables::SetUp();
    rig_ = std::make_unique<NyrRig>(dir_);
    ASSERT_TRUE(rig_->Ok());
    db = rig_->Db();
    SetNyrFlat(&rig_->Flat());
    InstallRecordAccess();
  }
  void TearDown() override {
    RemoveRecordAccess();
    SetNyrFlat(nullptr);
    rig_.reset();
    BlockTables::TearDown();
  }
  NyrRig& Rig() { return *rig_; }

  std::int32_t db = 0;  // the database handle of the test

 private:
  std::unique_ptr<NyrRig> rig_;  // the server and service
};
