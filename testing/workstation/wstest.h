// For the workstation's tests: turvsqld in the process over a fresh data file
// with the workstation's schema, its demo data and the demo passwords (made
// once per suite and copied for each test), the process's database access
// service, the record access over it, a recording message-box provider and one
// connection of the administrator IVANOV.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/zuv.h"
#include "foundation/heaps.h"
#include "foundation/msgbox.h"
#include "localdata/nyrflat.h"
#include "localdata/ubina.h"
#include "server/wsdemo.h"
#include "server/wsschema.h"
#include "testing/dbclient/service.h"
#include "testing/servertest.h"

// The demo accounts' passwords (UTF-8) and the guest's.
inline constexpr char kSupplier1Password[] = "Пароль-1";
inline constexpr char kSupplier2Password[] = "s2-secret";
inline constexpr char kGuestPassword[] = "guest-Пароль";

// The test rig of the workstation over a server with the system's tables.
class WsServerTest : public ServerTest {
 protected:
  WsServerTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateWorkstationSchema(store, err)) << err;
    ASSERT_TRUE(SeedWorkstationDemo(store, false, err)) << err;
    ASSERT_TRUE(SetDemoPasswords(store,
                                 {{"supplier1", kSupplier1Password},
                                  {"supplier2", kSupplier2Password},
                                  {"nosettings", "n"},
                                  {"admin", "a"},
                                  {"blocked", "b"}},
                                 "guest", kGuestPassword, err, 1000))
        << err;
  }
  void SetUp() override {
    ServerTest::SetUp();
    UseScratchRoot();
    opt_.name = "TurvSQL";
    opt_.databases = {"SUPPLY", "TurvSQL"};
    opt_.hashIterations = 1000;
    opt_.sqlLog = dir_ + "/sql.log";
    StartServer();
    SetMesBoxProvider(boxes_);
    InitHeapJes();
    InitHeapData();
    InitHeapHDL();
    SetNyrFlat(&ZuvFlat());
    InstallRecordAccess();
    std::int32_t err = 0;
    conn_ = TestServiceUp("TurvSQL", Endpoint(), nepTubIP, err);
    ASSERT_NE(conn_, 0) << err;
    ASSERT_TRUE(data_.Open(opt_.dataFile, err)) << err;
  }
  void TearDown() override {
    TestServiceDown(conn_);
    data_.Close();
    RemoveRecordAccess();
    SetNyrFlat(nullptr);
    DoneHeapHDL();
    DoneHeapData();
    DoneHeapJes();
    SetMesBoxProvider(nullptr);
    ServerTest::TearDown();
  }
  std::string Endpoint() { return "127.0.0.1:" + std::to_string(srv_.Port()); }
  // Rows of a query on the data file, through the test's own connection.
  std::vector<TSqlRow> Query(const std::string& sql, const std::vector<TSqlValue>& params = {}) {
    std::vector<TSqlRow> rows;
    std::int32_t err = 0;
    EXPECT_TRUE(data_.Run(sql, params, err, &rows)) << sql << ": " << data_.LastError();
    return rows;
  }
  std::int64_t Int(const std::string& sql, const std::vector<TSqlValue>& params = {}) {
    auto rows = Query(sql, params);
    return rows.empty() || rows[0].empty() ? -1 : rows[0][0].i;
  }

  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  std::int32_t conn_ = 0;
  TSqlStore data_;
};
