// The window's transactions and statements against a real turvsqld.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/toolkit/core/wformdbtest.h"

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
