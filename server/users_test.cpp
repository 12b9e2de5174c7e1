// The account store keeps salted hashes only and checks passwords against them.
#include "server/users.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Gives each test its own SQLite file in a new temporary directory, opened before the test body
// and removed after it. The tests work on that store directly or through a TUserStore built over
// it. They cover password checks and what reaches the disk, the binding of values and refusal of
// bad SQL, and case folding of Cyrillic text.
class UsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/turvsql_users_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array and not a
    // pointer to a literal.
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/data.db";
    std::int32_t err = 0;
    ASSERT_TRUE(store_.Open(path_, err)) << err;
  }
  void TearDown() override {
    store_.Close();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, path_;
  TSqlStore store_;
};

TEST_F(UsersTest, ChecksPasswordsAndNeverStoresThem) {
  // The work factor of 1000 is a hundredth of the default, so each hash here costs that much less
  // time.
  TUserStore users(store_, 1000);
  std::int32_t err = 0;
  const std::string secret = "Pa$$, word~with \"quotes\"";
  ASSERT_TRUE(users.AddUser("IVANOV", secret, err)) << err;
  EXPECT_TRUE(users.CheckUser("IVANOV", secret, err));
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(users.CheckUser("IVANOV", secret + "x", err));
  EXPECT_EQ(err, kErrWrongPassword);
  EXPECT_FALSE(users.CheckUser("PETROV", secret, err));
  EXPECT_EQ(err, kErrUnknownUser);

  // Two accounts with one password get different salts and hashes.
  ASSERT_TRUE(users.AddUser("PETROV", secret, err));
  std::vector<TSqlRow> rows;
  ASSERT_TRUE(store_.Run("select SALT, HASH from _USERS order by LOGIN", {}, err, &rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0][0].s, rows[1][0].s);
  EXPECT_NE(rows[0][1].s, rows[1][1].s);

  // A new password replaces the old one.
  ASSERT_TRUE(users.AddUser("IVANOV", "other", err));
  EXPECT_FALSE(users.CheckUser("IVANOV", secret, err));
  EXPECT_TRUE(users.CheckUser("IVANOV", "other", err));

  // The password's bytes appear nowhere in the database file.
  store_.Close();
  // Walks the whole directory, so a journal or other side file left beside data.db is searched
  // too.
  for (auto& f : std::filesystem::directory_iterator(dir_)) {
    std::ifstream in(f.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("Pa$$, word"), std::string::npos) << f.path();
  }
}

TEST_F(UsersTest, StatementsTakeOnlyBoundValues) {
  std::int32_t err = 0;
  ASSERT_TRUE(store_.Run("create table T (A text)", {}, err));
  // Pasted into a quoted literal, this text would end it and start a second statement; bound, it
  // must come back unchanged.
  const std::string hostile = "x'); drop table T; --";
  ASSERT_TRUE(store_.Run("insert into T values (?)", {TSqlValue::MakeText(hostile)}, err));
  std::vector<TSqlRow> rows;
  ASSERT_TRUE(store_.Run("select A from T", {}, err, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].s, hostile);
  // A second statement in one text is refused, not run.
  EXPECT_FALSE(store_.Run("select 1; drop table T", {}, err));
  EXPECT_EQ(err, kErrSyntax);
  // Succeeds only while T still exists, which shows that the refused text dropped nothing.
  EXPECT_TRUE(store_.Run("select count(*) from T", {}, err));
  EXPECT_FALSE(store_.Run("selec nonsense", {}, err));
  EXPECT_EQ(err, kErrSyntax);
}

}  // namespace

namespace {

TEST_F(UsersTest, StoreFoldsCyrillicInUpperLowerAndLike) {
  std::int32_t err = 0;
  ASSERT_TRUE(store_.Run("create table T (N text)", {}, err));
  for (const char* n : {"борщ", "Ёлка", "ёж", "Apple", "щи_да"})
    ASSERT_TRUE(store_.Run("insert into T values (?)", {TSqlValue::MakeText(n)}, err));
  struct Case { const char* sql; std::vector<TSqlValue> args; std::size_t rows; };
  // Each case names the rows expected from the five words. "ё%" finds both "Ёлка" and "ёж", so 2.
  // In "ЁЛ_А" the underscore must match one whole letter, although a Cyrillic letter takes two
  // bytes in UTF-8. After the escape "!", "_" and "%" stand for themselves: "щи!_%" finds "щи_да",
  // while "щи!%%" needs a real percent sign and finds none.
  const Case cases[] = {
      {"select N from T where N like ?", {TSqlValue::MakeText("БОР%")}, 1},
      {"select N from T where upper(N) like ?", {TSqlValue::MakeText("ЁЛ_А")}, 1},
      {"select N from T where N like ?", {TSqlValue::MakeText("ё%")}, 2},
      {"select N from T where N like ?", {TSqlValue::MakeText("%p%")}, 1},
      {"select N from T where N like ? escape '!'", {TSqlValue::MakeText("щи!_%")}, 1},
      {"select N from T where N like ? escape '!'", {TSqlValue::MakeText("щи!%%")}, 0},
      {"select N from T where lower(N) = ?", {TSqlValue::MakeText("ёлка")}, 1},
      {"select N from T where upper(N) = ?", {TSqlValue::MakeText("БОРЩ")}, 1},
  };
  for (const Case& c : cases) {
    std::vector<TSqlRow> rows;
    ASSERT_TRUE(store_.Run(c.sql, c.args, err, &rows)) << c.sql;
    EXPECT_EQ(rows.size(), c.rows) << c.sql << " " << c.args[0].s;
  }
}

}  // namespace
