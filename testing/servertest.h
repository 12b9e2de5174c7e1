// The fixture of the tests that start turvsqld in the process: a server on a
// fresh data file (testdata.h) in a scratch folder, and the raw client's steps
// for registering and connecting. A fixture whose data is the same for every
// test sets shareData_ in its constructor: the data is then made by the suite's
// first test and copied for the others.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <vector>

#include "server/server.h"
#include "server/users.h"
#include "testing/rawclient.h"
#include "testing/testdata.h"

// The test rig that starts turvsqld in the test process on a scratch database.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/turvsql_srv_XXXXXX";
    dir_ = mkdtemp(tmpl);
    opt_.dataFile = dir_ + "/data.db";
    opt_.socketDir = dir_ + "/pipes";
    opt_.name = "testsrv";
    opt_.databases = {"SUPPLY"};
    opt_.stopWaitMs = 2000;
    const std::string shareAs =
        shareData_ ? ::testing::UnitTest::GetInstance()->current_test_suite()->name() : std::string();
    std::int32_t err = 0;
    ASSERT_TRUE(MakeTestData(opt_.dataFile, shareAs,
                             [this](TSqlStore& store) {
                               SetUpData(store);
                               return !HasFatalFailure();
                             },
                             err))
        << err;
  }
  // Tables and rows a test needs before the server starts.
  virtual void SetUpData(TSqlStore&) {}
  void TearDown() override {
    srv_.Stop();
    std::filesystem::remove_all(dir_);
  }
  void StartServer() {
    std::int32_t err = 0;
    ASSERT_TRUE(srv_.Start(opt_, err)) << err;
  }
  // The client programs' root and run folder inside the scratch folder, so
  // that their settings and named objects stay private to the test.
  void UseScratchRoot() {
    std::filesystem::create_directories(dir_ + "/run");
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
  }
  // The lines of the server's SQL log (opt_.sqlLog) that begin with prefix
  // ("IVANOV cursor: "), without it.
  std::vector<std::string> Logged(std::string_view prefix) const {
    std::vector<std::string> out;
    std::ifstream in(opt_.sqlLog);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }

  // The first value sql gives on a connection of its own to the data file (-1 for no row).
  std::int64_t DataFileValue(const std::string& sql) {
    TSqlStore probe;
    std::int32_t err = 0;
    std::vector<TSqlRow> rows;
    EXPECT_TRUE(probe.Open(opt_.dataFile, err) && probe.Run(sql, {}, err, &rows)) << err;
    return rows.empty() ? -1 : rows[0][0].i;
  }

  // Registers on a new main socket and binds a read socket; returns the id.
  std::int32_t Open(RawSocket& main, RawSocket& rd, bool unixSocket = false) {
    bool ok = unixSocket ? main.ConnectUnix(srv_.SocketPath()) : main.ConnectTcp(srv_.Port());
    EXPECT_TRUE(ok);
    RawFrame r;
    EXPECT_TRUE(main.Send(RawFrame(93).Text("406.0.6.1")));
    EXPECT_TRUE(main.Recv(r));
    std::int32_t id = r.I32(4);
    EXPECT_NE(id, 0);
    ok = unixSocket ? rd.ConnectUnix(srv_.SocketPath()) : rd.ConnectTcp(srv_.Port());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rd.Send(RawFrame(94).I32(4, id).Text("MYCOMP")));
    EXPECT_TRUE(rd.Recv(r));
    return id;
  }

  // Command 9; returns the reply.
  RawFrame Connect(RawSocket& main, const std::string& db, const std::string& user, const std::string& psw) {
    std::string text = "v1,0,0," + db + "," + user + "," + psw + ",";
    RawFrame r;
    EXPECT_TRUE(main.Send(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text));
    EXPECT_TRUE(main.Recv(r));
    return r;
  }

  std::string dir_;
  TServerOptions opt_;
  bool shareData_ = false;
  TTurvServer srv_;
};

