// Command 42's texts on a real store: user statements, masking, DML and the translator seam.
#include "server/sqlexec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

#include <dlfcn.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <atomic>

#include "server/access.h"
#include "server/srverr.h"
#include "server/users.h"

// Every password hash the program makes: OpenSSL's PBKDF2 is defined in this
// program, so each call comes here first, is counted and goes on to OpenSSL's.
std::atomic<int> gHashesMade{0};

extern "C" int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                                 const EVP_MD* digest, int keylen, unsigned char* out) {
  using Fn = int (*)(const char*, int, const unsigned char*, int, int, const EVP_MD*, int, unsigned char*);
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC"));
  ++gHashesMade;
  return real(pass, passlen, salt, saltlen, iter, digest, keylen, out);
}

namespace {

TEST(SqlExec, MaskPasswordsHidesOnlyPasswordLiterals) {
  EXPECT_EQ(MaskPasswords("ALTER USER A PASSWORD 'se''cret' TAG 'x'"), "ALTER USER A PASSWORD '***' TAG 'x'");
  EXPECT_EQ(MaskPasswords("create user a password\n'unclosed"), "create user a password\n'***'");
  EXPECT_EQ(MaskPasswords("update T set PASSWORD_HINT = 'h'"), "update T set PASSWORD_HINT = 'h'");
}

class SqlExecStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/turvsql_exec_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::int32_t err = 0;
    ASSERT_TRUE(store_.Open(dir_ + "/data.db", err));
    ASSERT_TRUE(store_.Run("create table T (ID integer primary key, NAME text)", {}, err));
  }
  void TearDown() override {
    store_.Close();
    std::filesystem::remove_all(dir_);
  }
  bool Exec(const std::string& text, std::int32_t& err, const TSqlTranslator& tr = nullptr) {
    return ExecClientSql(store_, text, tr, 1000, caller_, out_, err);
  }
  std::string dir_;
  TSqlStore store_;
  TSqlExecOutcome out_;
  TSqlCaller caller_{"IVANOV", std::string(kRoleAdmin), {}};
};

// The store's commits go to its write-ahead log, which syncs on demand
// through a connection's own handle of it; a connection that has read
// nothing yet has no log open and cannot sync it: refused, never done.
TEST_F(SqlExecStore, TheLogSyncsOnlyThroughAConnectionThatHasItOpen) {
  std::int32_t err = 0;
  std::vector<TSqlRow> mode;
  ASSERT_TRUE(store_.Run("pragma journal_mode", {}, err, &mode));
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0][0].s, "wal");
  ASSERT_TRUE(store_.Run("insert into T (ID, NAME) values (1, 'a')", {}, err));
  EXPECT_TRUE(store_.SyncLog(err)) << err;
  TSqlStore reader;
  ASSERT_TRUE(reader.OpenReader(store_, err));
  EXPECT_FALSE(reader.SyncLog(err));
  EXPECT_EQ(err, kErrLogNotOnDisk);
  ASSERT_TRUE(reader.Run("select count(*) from T", {}, err));
  EXPECT_TRUE(reader.SyncLog(err)) << err;
}

// A burst of commits beside a half-read list (a reader whose statement holds
// its snapshot) grows the log far past its limit; once the list is done, the
// commits after it copy the log, start it over and cut its file back to the
// limit, where it would otherwise keep its peak until the store closes.
TEST_F(SqlExecStore, TheLogIsCutBackToItsLimitWhenItStartsOver) {
  std::int32_t err = 0;
  const std::string wal = dir_ + "/data.db-wal";
  ASSERT_TRUE(store_.Run("insert into T (ID, NAME) values (1, 'a'), (2, 'b')", {}, err));
  TSqlStore reader;
  ASSERT_TRUE(reader.OpenReader(store_, err));
  {
    TSqlStmt list(reader, "select ID from T", err);
    ASSERT_TRUE(list.Step(err)) << err;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(store_.Run("insert into T (NAME) values (randomblob(1 << 20))", {}, err));
    ASSERT_GT(std::filesystem::file_size(wal), 10u << 20);
  }
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store_.Run("insert into T (NAME) values ('x')", {}, err));
  EXPECT_LE(std::filesystem::file_size(wal), static_cast<std::uintmax_t>(TSqlStore::kLogLimitBytes));
}

// SQLite keeps no memory statistics: kept, every allocation of every
// connection takes one lock of the whole process, where sessions reading at
// once meet. Rows written and read leave its count of memory in use at 0.
TEST_F(SqlExecStore, SqliteCountsNoMemory) {
  std::int32_t err = 0;
  std::vector<TSqlRow> rows;
  ASSERT_TRUE(store_.Run("insert into T (NAME) values (randomblob(100000))", {}, err) &&
              store_.Run("select NAME from T", {}, err, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST_F(SqlExecStore, UsersAreCreatedAlteredAndStoredOnlyAsHashes) {
  std::int32_t err = 0;
  EXPECT_FALSE(Exec("ALTER USER NOBODY PASSWORD 'x'", err));
  EXPECT_EQ(err, 200);
  ASSERT_TRUE(Exec("CREATE USER PETROV PASSWORD 'Tulip-4471'", err)) << err;
  EXPECT_FALSE(Exec("CREATE USER PETROV PASSWORD 'other'", err));
  EXPECT_EQ(err, 105);
  // A user other than an administrator gives only its own login a new password.
  caller_ = {"PETROV", "", {}};
  EXPECT_FALSE(Exec("CREATE USER SIDOROV PASSWORD 'x'", err));
  EXPECT_EQ(err, kErrSyntax);
  EXPECT_FALSE(Exec("ALTER USER IVANOV PASSWORD 'x'", err));
  EXPECT_EQ(err, kErrSyntax);
  ASSERT_TRUE(Exec("alter user PETROV password 'Iris-9902' TAG 'k' MULTIREG;", err)) << err;
  TUserStore users(store_);
  EXPECT_TRUE(users.CheckUser("PETROV", "Iris-9902", err));
  EXPECT_FALSE(users.CheckUser("PETROV", "Tulip-4471", err));
  store_.Close();
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str().find("Tulip-4471"), std::string::npos) << e.path();
    EXPECT_EQ(s.str().find("Iris-9902"), std::string::npos) << e.path();
  }
}

// An account statement makes its hashes before the writers' turn and none in
// it: the checks and the new hash are made once, ahead, and handed to the run
// in the turn. Only an account whose salt changed meanwhile is hashed again
// there, with its new salt. What is stored is the new password's hash.
TEST_F(SqlExecStore, AnAccountStatementMakesItsHashesBeforeItsTurn) {
  std::int32_t err = 0;
  ASSERT_TRUE(store_.Run("create table ListLICBas (Kyy integer primary key, Num text, dsb integer)", {}, err) &&
              store_.Run("insert into ListLICBas values (1, 'SUPPLIER1', 0), (2, 'SUPPLIER2', 0)", {}, err));
  TUserStore users(store_, 1000);
  ASSERT_TRUE(users.SetAccountPassword(1, "acct-1", err) && users.SetAccountPassword(2, "acct-2", err)) << err;
  struct Case {
    const char* what;
    TSqlCaller caller;
    std::string text, login, password;
    int ahead, inTurn;   // hashes made before the turn and in it
    bool resalt = false;  // the account's password is stored anew while the statement waits
  };
  const Case cases[] = {
      {"an administrator's new user", {"IVANOV", std::string(kRoleAdmin), {}}, "CREATE USER PETROV PASSWORD 'Tulip'",
       "PETROV", "Tulip", 1, 0},
      {"a user's own password", {"PETROV", "", {}}, "ALTER USER PETROV PASSWORD 'Iris'", "PETROV", "Iris", 1, 0},
      {"the guest's sign-up", {"GUEST", std::string(kRoleGuest), {}},
       "CREATE USER 'SUPPLIER1' PASSWORD 'acct-1' TAG 1", "SUPPLIER1", "acct-1", 2, 0},
      {"the guest's sign-up, its account stored anew meanwhile", {"GUEST", std::string(kRoleGuest), {}},
       "CREATE USER 'SUPPLIER2' PASSWORD 'acct-2' TAG 2", "SUPPLIER2", "acct-2", 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = gHashesMade;
    int atTurn = -1;
    caller_ = c.caller;
    caller_.turn = [&](std::int32_t&) {
      std::int32_t e = 0;
      if (c.resalt) {
        EXPECT_TRUE(users.SetAccountPassword(2, c.password, e)) << e;
      }
      atTurn = gHashesMade;
      return true;
    };
    ASSERT_TRUE(Exec(c.text, err)) << err;
    EXPECT_EQ(atTurn - before - (c.resalt ? 1 : 0), c.ahead);
    EXPECT_EQ(gHashesMade - atTurn, c.inTurn);
    EXPECT_TRUE(users.CheckUser(c.login, c.password, err)) << err;
  }
}

TEST_F(SqlExecStore, ChangesReportRowsAndTheLastKey) {
  std::int32_t err = 0;
  ASSERT_TRUE(Exec("insert into T (ID, NAME) values (41, 'a')", err)) << err;
  EXPECT_TRUE(out_.inserted);
  EXPECT_EQ(out_.lastKey, 41);
  ASSERT_TRUE(Exec("update T set NAME = 'b' where ID > 0", err));
  EXPECT_EQ(out_.changes, 1);
  EXPECT_FALSE(out_.inserted);
  EXPECT_FALSE(Exec("delete from T where ID = ?", err));
  EXPECT_EQ(err, kErrSyntax);
  EXPECT_FALSE(Exec("delete from T; delete from T", err));
  EXPECT_EQ(err, kErrSyntax);
}

TEST_F(SqlExecStore, TheTranslatorRunsFirstAndMayRefuse) {
  std::int32_t err = 0;
  auto tr = [](std::string& text, std::int32_t& e) {
    if (text == "refuse") return e = 999, false;
    text = "insert into T (NAME) values ('from translator')";
    return true;
  };
  ASSERT_TRUE(Exec("anything", err, tr)) << err;
  EXPECT_EQ(out_.changes, 1);
  EXPECT_FALSE(Exec("refuse", err, tr));
  EXPECT_EQ(err, 999);
}

}  // namespace
