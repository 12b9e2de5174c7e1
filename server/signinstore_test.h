// The store of the tests of signing in and writing: the sign-in's own table
// with account 1 (password "acct"), GOODS, the plain users PETROV ("p") and
// SIDOROV ("s") and the guest GUEST ("g"). Cheap hashes keep the sign-ins quick.
//   void SetUpData(TSqlStore& store) override { SetUpSignInStore(store); }
#pragma once

#include <gtest/gtest.h>

#include "server/access.h"
#include "server/sqlstore.h"
#include "server/users.h"

inline void SetUpSignInStore(TSqlStore& store) {
  std::int32_t err = 0;
  for (const char* ddl : {"create table ListLICBas (Kyy integer primary key, Num text, dsb integer)",
                          "insert into ListLICBas values (1, 'supplier1', 0)",
                          "create table GOODS (ID integer primary key, NAME text)"})
    ASSERT_TRUE(store.Run(ddl, {}, err)) << ddl;
  TUserStore users(store, 1000);
  ASSERT_TRUE(users.AddUser("PETROV", "p", err));
  ASSERT_TRUE(users.AddUser("SIDOROV", "s", err));
  ASSERT_TRUE(users.AddUser("GUEST", "g", err) && users.SetRole("GUEST", kRoleGuest, err));
  ASSERT_TRUE(users.SetAccountPassword(1, "acct", err));
}
