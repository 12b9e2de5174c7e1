// What a client's statements may touch, by its role and through every path
// (command 42, cursors, table appends), and in which transaction they land.
#include <gtest/gtest.h>

#include <thread>

#include "server/access.h"
#include "server/catalog.h"
#include "testing/servertest.h"

namespace {

// The admin IVANOV, the plain users PETROV and SIDOROV, the guest GUEST; the
// account table of the sign-in, the catalogue, a table of goods and a view over
// the users, all made by the server.
class SessionSqlTest : public ServerTest {
 protected:
  SessionSqlTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    for (const char* ddl : {"create table ListLICBas (Kyy integer primary key, Num text, dsb integer)",
                            "insert into ListLICBas values (1, 'supplier1', 0)",
                            "create table GOODS (ID integer primary key, NAME text)",
                            "insert into GOODS values (1, 'Apple')", "create view UV as select LOGIN from _USERS"})
      ASSERT_TRUE(store.Run(ddl, {}, err)) << ddl;
    ASSERT_TRUE(PrepareCatalog(store, err));
    TUserStore users(store, 1000);
    ASSERT_TRUE(users.AddUser("PETROV", "p", err));
    ASSERT_TRUE(users.AddUser("SIDOROV", "s", err));
    ASSERT_TRUE(users.AddUser("GUEST", "g", err) && users.SetRole("GUEST", kRoleGuest, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.hashIterations = 1000;
    StartServer();
  }

  // One signed-in session.
  struct Client {
    RawSocket m, r;
    std::int32_t db = 0;
  };
  void SignIn(Client& c, const std::string& login, const std::string& password) {
    Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", login, password).I32(4);
    ASSERT_NE(c.db, 0) << login;
  }
  static RawFrame Ask(Client& c, const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(c.m.Send(f, tail));
    EXPECT_TRUE(c.m.Recv(r));
    return r;
  }
  static std::int64_t Begin(Client& c) { return Ask(c, RawFrame(35).I32(4, c.db)).I64(90); }
  // Commit (36) or rollback (37) of t: the reply.
  static RawFrame End(Client& c, std::int32_t cmd, std::int64_t t) { return Ask(c, RawFrame(cmd).I32(4, c.db).I64(90, t)); }
  // Command 42 in transaction t: the server's error.
  static std::int32_t Sql(Client& c, std::int64_t t, const std::string& text) {
    return Ask(c, RawFrame(42).I32(4, c.db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text).I32(98);
  }
  // Command 42 in a transaction of its own, committed when the text ran.
  static std::int32_t Sql(Client& c, const std::string& text) {
    const std::int64_t t = Begin(c);
    const std::int32_t err = Sql(c, t, text);
    End(c, err ? 37 : 36, t);
    return err;
  }
  // Opens a cursor of a fieldless structure: the server's error (0 opened).
  static std::int32_t Cursor(Client& c, const std::string& sel) {
    const std::string text = "v1," + std::to_string(c.db) + ",?,\"" + sel + "\",0,{SUPPLY,ANY,0,0,0,[]}";
    return Ask(c, RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(98);
  }
  // A value the data file holds now (first column of the first row), read past the server.
  std::string Stored(const std::string& sql) {
    TSqlStore store;
    std::int32_t err = 0;
    std::vector<TSqlRow> rows;
    EXPECT_TRUE(store.Open(opt_.dataFile, err) && store.Run(sql, {}, err, &rows)) << sql;
    if (rows.empty()) return "(none)";
    const TSqlValue& v = rows[0][0];
    return v.kind == TSqlValue::Int ? std::to_string(v.i) : v.s;
  }
};

TEST_F(SessionSqlTest, EachRoleReadsAndWritesOnlyWhatItMay) {
  Client admin, user, other, guest;
  SignIn(admin, "IVANOV", "secret");
  SignIn(user, "PETROV", "p");
  SignIn(other, "SIDOROV", "s");
  SignIn(guest, "GUEST", "g");
  struct Case {
    Client* who;
    bool cursor;  // a cursor's SELECT, else a text of command 42
    const char* text;
    bool allowed;
  };
  const Case cases[] = {
      // The guest: the sign-in's tables and nothing else, however the text reaches them.
      {&guest, true, "select Num from ListLICBas", true},
      {&guest, true, "select (select group_concat(LOGIN) from _USERS) as X from ListLICBas", false},
      {&guest, true, "select Num from ListLICBas where Num in (select HASH from _ACCOUNTS)", false},
      {&guest, true, "select NAME from GOODS", false},
      {&guest, true, "select name from sqlite_master", false},
      {&guest, false, "select count(*) from _USERS", false},
      {&guest, false, "update ListLICBas set dsb = 1", false},
      {&guest, false, "insert into GOODS (ID, NAME) values (7, 'x')", false},
      {&guest, false, "create table G (A integer)", false},
      {&guest, false, "create temp table G (A integer)", false},
      {&guest, false, "create table G (A text unique)", false},
      {&guest, false, "select fts3_tokenizer('simple')", false},
      // A plain user: everything but the account tables, pragmas, files and triggers.
      {&user, true, "select NAME from GOODS", true},
      {&user, true, "select LOGIN from _USERS", false},
      {&user, true, "select NAME from GOODS where NAME in (select ROLE from _ROLES)", false},
      {&user, true, "select LOGIN from UV", false},
      {&user, false, "insert into GOODS (ID, NAME) values (2, 'Pear')", true},
      {&user, false, "create table T2 (A integer)", true},
      // With the indexes of its unique columns and of a key that is not the
      // rowid, which SQLite asks for before the table is the user's.
      {&user, false, "create table U1 (A text unique)", true},
      {&user, false, "create table U2 (CODE text primary key)", true},
      {&user, false, "create table U3 (CODE text primary key, N integer) without rowid", true},
      {&user, false, "create table _U4 (A text unique)", false},
      {&other, false, "create index U1_A on U1 (A)", false},
      {&user, false, "insert into _ROLES (LOGIN, ROLE) values ('PETROV', 'admin')", false},
      {&user, false, "delete from _USERS where LOGIN = 'IVANOV'", false},
      {&user, false, "update _ACCOUNTS set ITER = 1", false},
      {&user, false, "pragma writable_schema=1", false},
      {&user, false, "attach database ':memory:' as other", false},
      {&user, false, "create trigger TG after insert on GOODS begin delete from _USERS; end", false},
      {&user, false, "create view V2 as select NAME from GOODS", false},
      {&user, false, "drop table _ROLES", false},
      // Nor who owns what, the file's pages and statistics, or an address inside the server.
      {&user, false, "select count(*) from _OWNERS", false},
      {&user, false, "select count(*) from dbstat", false},
      {&user, false, "select fts3_tokenizer('simple')", false},
      // The server's tables: their structure is the admin's, and so are the rows the sign-in trusts.
      {&user, false, "alter table _USERS add column X integer", false},
      {&user, false, "create index U_X on _USERS (LOGIN)", false},
      {&user, false, "create index G_N on GOODS (NAME)", false},
      {&user, false, "alter table GOODS add column X integer", false},
      {&user, false, "alter table GOODS rename to GOODS2", false},
      {&user, false, "drop table GOODS", false},
      {&user, false, "alter table ListLICBas rename to L2", false},
      {&user, false, "update ListLICBas set Num = 'IVANOV' where Kyy = 1", false},
      {&user, false, "insert into ListLICBas (Kyy, Num, dsb) values (2, 'IVANOV', 0)", false},
      {&user, false, "delete from ListLICBas", false},
      {&user, false, "update _DOMAINS set CAP = 'x'", false},
      {&user, false, "insert into _COLUMNS (TAB, COL, TYP) values ('GOODS', 'NAME', 'X')", false},
      {&user, false, "drop table _COLUMNS", false},
      {&user, false, "create table _MINE (A integer)", false},
      {&user, false, "create table ListStoresBas (A integer)", false},
      {&user, false, "create temp table ListLICBas (Kyy integer, Num text, dsb integer)", false},
      {&user, false, "create temp table goods (A integer)", false},  // any main table's name would hide it
      // Its own tables (T2 above) and its connection's temporary ones are its to change.
      {&user, false, "create index T2_A on T2 (A)", true},
      {&user, false, "reindex T2_A", false},
      {&user, false, "alter table T2 add column B integer", true},
      {&user, false, "insert into T2 (A, B) values (1, 2)", true},
      {&user, false, "drop index T2_A", true},
      {&user, false, "create temp table TT (A integer)", true},
      {&user, false, "create index TT_A on TT (A)", true},
      {&user, false, "alter table TT add column B integer", true},
      {&user, false, "alter table TT rename to GOODS", false},
      {&user, false, "alter table TT rename to TT2", true},
      {&user, false, "drop table TT2", true},
      // Another plain user's tables are not: the owner follows a rename.
      {&other, false, "create index T2_B on T2 (B)", false},
      {&other, false, "alter table T2 add column C integer", false},
      {&other, false, "drop table T2", false},
      {&user, false, "alter table T2 rename to T3", true},
      {&other, false, "drop table T3", false},
      {&other, true, "select A from T3", true},
      // A rename cannot give a table a name the server trusts.
      {&user, false, "alter table T3 rename to ListStoresBas", false},
      {&user, false, "alter table T3 rename to _T3", false},
      {&user, false, "create temp table _T3 (A integer)", false},  // a refusal after an undone change
      // The admin manages the accounts, but runs no pragma either.
      {&admin, true, "select LOGIN from UV", true},
      {&admin, false, "insert into _ROLES (LOGIN, ROLE) values ('NEW', 'admin')", true},
      {&admin, false, "create view V3 as select NAME from GOODS", true},
      {&admin, false, "pragma writable_schema=1", false},
      {&admin, false, "reindex", false},
      {&admin, false, "select fts3_tokenizer('simple')", false},
      {&admin, false, "select count(*) from _OWNERS", true},
      {&admin, false, "select count(*) from dbstat", true},
      // ... and the structure of every table, the server's and the users'.
      {&admin, false, "create index U_X on _USERS (LOGIN)", true},
      {&admin, false, "alter table GOODS add column X integer", true},
      {&admin, false, "update ListLICBas set dsb = 0", true},
      {&admin, false, "update _DOMAINS set CAP = 'x'", true},
      {&admin, false, "alter table T3 add column D integer", true},
      {&admin, false, "alter table T3 rename to T4", true},
      {&other, false, "drop table T4", false},
      {&user, false, "drop table T4", true},
  };
  for (const Case& c : cases) {
    const std::int32_t err = c.cursor ? Cursor(*c.who, c.text) : Sql(*c.who, c.text);
    EXPECT_EQ(err, c.allowed ? 0 : 335) << c.text;
  }
  EXPECT_EQ(Stored("select ROLE from _ROLES where LOGIN = 'PETROV'"), "(none)");
  EXPECT_EQ(Stored("select count(*) from _USERS"), "4");
  EXPECT_EQ(Stored("select count(*) from GOODS"), "2");
  // The account commands still work for every role: a user gives itself a new password.
  EXPECT_EQ(Sql(user, "alter user 'PETROV' password 'q'"), 0);
  Client again;
  SignIn(again, "PETROV", "q");
}

TEST_F(SessionSqlTest, ATablesAppendWritesTheAccountTablesForTheAdminOnly) {
  Client admin, user;
  SignIn(admin, "IVANOV", "secret");
  SignIn(user, "PETROV", "p");
  const std::string rec = std::string("\x06PETROV", 7) + std::string(4, '\0') + std::string("\x05" "admin", 6) +
                          std::string(5, '\0');
  for (Client* c : {&user, &admin}) {
    const std::string text =
        "v1," + std::to_string(c->db) + ",_ROLES,0,{SUPPLY,R,2,22,0,[{LOGIN,67,1,11,9,0,1}{ROLE,67,12,11,9,0,2}]}";
    const std::int32_t t = Ask(*c, RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    ASSERT_NE(t, 0);
    const RawFrame r = Ask(*c, RawFrame(8).I32(4, t).I32(74, 22), rec);
    EXPECT_EQ(r.I32(78) & 0xFF, c == &admin);
    EXPECT_EQ(r.I32(98), c == &admin ? 0 : 335);
    EXPECT_EQ(Stored("select ROLE from _ROLES where LOGIN = 'PETROV'"), c == &admin ? "admin" : "(none)");
  }
}

TEST_F(SessionSqlTest, ATextCannotEndOrNestTheTransactionItRunsIn) {
  Client c;
  SignIn(c, "IVANOV", "secret");
  const std::int64_t t = Begin(c);
  ASSERT_EQ(Sql(c, t, "insert into GOODS (ID, NAME) values (2, 'Pear')"), 0);
  for (const char* text : {"commit", "\fcommit", "\fend", "\f\v end transaction", "/* x */ commit", "rollback",
                           "begin", "savepoint s", "release s", "rollback to s"})
    EXPECT_EQ(Sql(c, t, text), 335) << text;
  const RawFrame r = End(c, 37, t);
  EXPECT_EQ(r.I32(4) & 0xFF, 1);
  EXPECT_EQ(r.I32(98), 0);
  EXPECT_EQ(Stored("select count(*) from GOODS"), "1");
}

TEST_F(SessionSqlTest, AStatementRunsOnlyInTheInnermostTransaction) {
  Client c;
  SignIn(c, "IVANOV", "secret");
  const std::int64_t outer = Begin(c), inner = Begin(c);
  EXPECT_EQ(Sql(c, outer, "insert into GOODS (ID, NAME) values (2, 'Pear')"), 151);
  EXPECT_EQ(Sql(c, inner, "insert into GOODS (ID, NAME) values (3, 'Plum')"), 0);
  EXPECT_EQ(End(c, 37, inner).I32(98), 0);
  // With the inner one ended the outer one is the innermost again.
  EXPECT_EQ(Sql(c, outer, "insert into GOODS (ID, NAME) values (2, 'Pear')"), 0);
  EXPECT_EQ(End(c, 36, outer).I32(98), 0);
  EXPECT_EQ(Stored("select group_concat(ID) from GOODS"), "1,2");
}

// Whose a table is rests in the data file with the table (the server keeps
// nothing of it in memory), and goes with the transaction that made it.
TEST_F(SessionSqlTest, ATablesOwnerIsStoredWithItsTransaction) {
  {
    Client user;
    SignIn(user, "PETROV", "p");
    const std::int64_t t = Begin(user);
    ASSERT_EQ(Sql(user, t, "create table T5 (A integer)"), 0);
    ASSERT_EQ(End(user, 37, t).I32(98), 0);
    ASSERT_EQ(Sql(user, "create table T6 (A integer)"), 0);
  }
  EXPECT_EQ(Stored("select group_concat(NAME || '=' || LOGIN) from _OWNERS"), "T6=PETROV");
  EXPECT_EQ(Stored("select count(*) from sqlite_master where name = 'T5'"), "0");
  Client user, other;
  SignIn(user, "PETROV", "p");
  SignIn(other, "SIDOROV", "s");
  EXPECT_EQ(Sql(other, "drop table T6"), 335);
  EXPECT_EQ(Sql(user, "drop table T6"), 0);
  EXPECT_EQ(Stored("select count(*) from _OWNERS"), "0");
}

// Suppliers saving at the same moment, each as the workstation does (begin,
// one insert, commit): every write waits its turn and none is lost.
TEST_F(SessionSqlTest, WritersAtOnceTakeTurnsAndLoseNothing) {
  constexpr int kClients = 4, kRows = 25;
  Client c[kClients];
  for (Client& one : c) SignIn(one, "PETROV", "p");
  std::vector<std::thread> threads;
  for (Client& one : c)
    threads.emplace_back([&one] {
      for (int i = 0; i < kRows; ++i) {
        const std::int64_t t = Begin(one);
        ASSERT_NE(t, 0);
        ASSERT_EQ(Sql(one, t, "insert into GOODS (NAME) values ('Pear')"), 0);
        ASSERT_EQ(End(one, 36, t).I32(98), 0);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(Stored("select count(*) from GOODS"), std::to_string(1 + kClients * kRows));
}

}  // namespace
