// For the tests of the window's database calls: a turvsqld in the process with
// the table GOODS, the database service over it and one open connection. The
// record access runs over the service, with the heaps it takes its handles from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/heaps.h"
#include "foundation/msgbox.h"
#include "localdata/nyrflat.h"
#include "testing/dbclient/service.h"
#include "testing/servertest.h"
#include "toolkit/core/wform.h"

// The test rig of windows that talk to a database server on loopback.
class WFormDbTest : public ServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    UseScratchRoot();
    StartServer();
    new TApplication();
    SetMesBoxProvider(boxes_);
    InitHeapJes();
    InitHeapData();
    InitHeapHDL();
    SetNyrFlat(&ZuvFlat());
    std::int32_t err = 0;
    conn_ = TestServiceUp("testsrv", "127.0.0.1:" + std::to_string(srv_.Port()), nepTcpIP, err);
    ASSERT_NE(conn_, 0) << err;
  }
  void TearDown() override {
    TestServiceDown(conn_);
    SetNyrFlat(nullptr);
    DoneHeapHDL();
    DoneHeapData();
    DoneHeapJes();
    SetMesBoxProvider(nullptr);
    delete Application;
    ServerTest::TearDown();
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  std::int32_t conn_ = 0;
};
