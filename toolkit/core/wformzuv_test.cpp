// The window's transactions and statements against a real turvsqld.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

#include "dbclient/fisatext.h"
#include "dbclient/odblist.h"
#include "dbclient/serverrs.h"
#include "dbclient/zuv.h"
#include "toolkit/core/wformdbtest.h"

std::int32_t TestServiceUp(std::uint16_t port, std::int32_t& err) {
  static TServErrs errs;
  if (!ZuvCreate("TKDB" + std::to_string(getpid()), &errs, false)) return 0;
  std::int32_t kod = 0;
  return ZuvConnToDB("SUPPLY", "testsrv", "127.0.0.1:" + std::to_string(port), nepTcpIP, "IVANOV", "secret", kod,
                     err);
}

void TestServiceDown(std::int32_t& conn) {
  std::int32_t err = 0;
  if (conn) ZuvDisConnDB(conn, err);
  ZuvFree();
}

// An ad-hoc cursor with the structure of GOODS, as a record layer describes it.
bool TestOpenCursor(std::int32_t conn, const std::string& select, std::int32_t window, std::int32_t& err) {
  FISA goods;
  std::string msg;
  if (!FisaFromText("v1,{SUPPLY,GOODS,2,15,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}]}", goods, msg)) return false;
  std::int32_t c = ZuvServTbl->FLOdb->OpenCursor(conn, err, nullptr, &goods, window, select, "?");
  if (c == 0) return false;
  ZuvCloseCursor(c, err);
  return true;
}

namespace {

TEST_F(WFormDbTest, TransactionsAndStatementsReachTheServer) {
  std::unique_ptr<TWForm> f(new TWForm(nullptr));
  std::int32_t err = 0, rows = 0;
  ASSERT_NE(f->BeginTransactionEx(conn_, false, err), 0) << err;
  EXPECT_TRUE(f->ExecuteSQL(conn_, "insert into GOODS (NAME) values ('Apple')", err, rows)) << err;
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(f->LastInsertKey(conn_, err), 1);
  EXPECT_TRUE(f->CommitTransaction(conn_, err)) << err;

  ASSERT_TRUE(f->BeginTransactionNyr(conn_, false));
  EXPECT_TRUE(f->SqlNyr(conn_, "insert into GOODS (NAME) values ('Pear')"));
  f->RollbackTransactionNyr(conn_);
  ASSERT_TRUE(f->BeginTransactionAUT(conn_));
  EXPECT_TRUE(f->ExecuteSQL(conn_, "update GOODS set NAME = NAME", err, rows)) << err;
  EXPECT_EQ(rows, 1);  // the pear was rolled back
  EXPECT_TRUE(f->CommitTransactionNyr(conn_));

  // A connection that does not exist: the transaction never begins.
  EXPECT_FALSE(f->BeginTransactionAUT(conn_ + 1000));
  EXPECT_EQ(f->BeginTransactionEx(conn_ + 1000, true, err), 0);
  EXPECT_NE(err, 0);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(WFormDbTest, ARegisteredWindowSignsOffAsItGoes) {
  // The sign-off goes unreported and leaves the connection working.
  auto* f = new TWForm(nullptr);
  f->FHReg = conn_;
  delete f;
  f = new TWForm(nullptr);
  std::int32_t err = 0;
  EXPECT_NE(f->BeginTransactionEx(conn_, true, err), 0) << err;
  EXPECT_TRUE(f->CommitTransaction(conn_, err)) << err;
  EXPECT_TRUE(boxes_->Boxes().empty());
  delete f;
}

}  // namespace
