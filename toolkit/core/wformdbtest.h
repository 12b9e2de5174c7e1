// For the tests of the window's database calls: a turvsqld in the process with
// the table GOODS, the database service over it and one open connection.
//
// The service's header and the record-access layer's cannot meet in one unit
// (both name the source kinds and the structure initialiser), so the service
// is reached through the three routines below, defined in wformzuv_test.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/msgbox.h"
#include "server/servertest_testutil.h"
#include "toolkit/core/wform.h"

// Creates the service and connects to the server on port; 0 when either fails.
std::int32_t TestServiceUp(std::uint16_t port, std::int32_t& err);
void TestServiceDown(std::int32_t& conn);
// Opens and closes an ad-hoc cursor for select; false with the service's code.
bool TestOpenCursor(std::int32_t conn, const std::string& select, std::int32_t window, std::int32_t& err);

class WFormDbTest : public ServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    std::filesystem::create_directories(dir_ + "/run");
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    StartServer();
    new TApplication();
    SetMesBoxProvider(boxes_);
    std::int32_t err = 0;
    conn_ = TestServiceUp(srv_.Port(), err);
    ASSERT_NE(conn_, 0) << err;
  }
  void TearDown() override {
    TestServiceDown(conn_);
    SetMesBoxProvider(nullptr);
    delete Application;
    ServerTest::TearDown();
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  std::int32_t conn_ = 0;
};
