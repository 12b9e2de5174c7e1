// Which cursors a change reaches: the other sessions' cursors on every table
// they read, whatever the case their names are spelt in (notice 50), and the
// changing session's own cursors on every table they read, inside its
// transaction and after its rollback; a table emptied, dropped or altered as
// well, one made without rowid, and the table under a view after a rename.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "server/testclient.h"
#include "testing/servertest.h"

namespace {

// The workstation's own tables, whose names mix the cases, and a join of two.
class ChangesTest : public ServerTest {
 protected:
  ChangesTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    for (const char* ddl : {"create table ListLICBas (Kyy integer primary key, Num text)",
                            "create table LISTHEADORDBas (Kyy integer primary key, Num text)",
                            "create table GOODS (ID integer primary key, NAME text)",
                            "insert into GOODS values (1, 'Apple')",
                            "create table MARKS (ID integer primary key, NAME text)",
                            "create table W (ID integer primary key, NAME text) without rowid",
                            "insert into W values (1, 'one')"})
      ASSERT_TRUE(store.Run(ddl, {}, err)) << ddl;
  }
  void Join(Client& c) {
    c.id = Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", "IVANOV", "secret").I32(4);
    ASSERT_NE(c.db, 0);
  }
  // The cursors that notices 50 name on c's read channel up to a marker the
  // server queues behind them.
  std::vector<std::int32_t> Told(Client& c) {
    RSVHDR marker;
    marker.cmd = 89;
    std::int32_t err = 0;
    EXPECT_TRUE(srv_.SendNotice(c.id, marker, err));
    std::vector<std::int32_t> told;
    RawFrame n;
    while (c.r.Recv(n) && n.I32(0) == 50) told.push_back(n.I32(4));
    EXPECT_EQ(n.I32(0), 89);
    return told;
  }
  // The keys of the rows list h of c shows, read to its end (none when it fails).
  static std::vector<std::int32_t> Keys(Client& c, std::int32_t h) {
    std::vector<std::int32_t> keys;
    std::int32_t key = 0, err = 0;
    for (bool row = c.Fetch(h, fetFirst, 0, key, err); row && keys.size() < 100; row = c.Fetch(h, fetRel, 1, key, err))
      keys.push_back(key);
    return keys;
  }
};

// A commit to a table tells the other session's cursor on it, the cursor's
// SELECT, the changing statement and the schema each spelling the name in a
// case of their own.
TEST_F(ChangesTest, ACommitTellsTheCursorsOfItsTableInWhateverCaseTheyNameIt) {
  const struct {
    const char *read, *write;
  } cases[] = {{"listlicbas", "LISTLICBAS"}, {"ListHeadOrdBas", "listheadordbas"}};
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  std::int32_t key = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    const std::int32_t h = a.OpenCursor(std::string("select Kyy as ID, Num as NAME from ") + c.read);
    ASSERT_NE(h, 0);
    ASSERT_EQ(b.Exec(std::string("insert into ") + c.write + " (Kyy, Num) values (" + std::to_string(++key) + ", 'x')"),
              0);
    EXPECT_EQ(Told(a), std::vector<std::int32_t>{h});
  }
}

// A session's own statement that changes a table its cursor joins reads the
// cursor again within the transaction, and so does the rollback that undoes it.
TEST_F(ChangesTest, AnOwnChangeToAJoinedTableReadsTheCursorAgain) {
  StartServer();
  Client a;
  Join(a);
  const std::int32_t h = a.OpenCursor("select G.ID as ID, M.NAME as NAME from GOODS G join MARKS M on M.ID = G.ID");
  ASSERT_NE(h, 0);
  std::int32_t key = -1, err = 0;
  EXPECT_FALSE(a.Fetch(h, fetFirst, 0, key, err));
  const std::int64_t t = a.Begin();
  ASSERT_EQ(a.Sql(t, "insert into MARKS values (1, 'mark')"), 0);
  EXPECT_TRUE(a.Fetch(h, fetFirst, 0, key, err));
  EXPECT_EQ(key, 1);
  ASSERT_EQ(a.End(t, false), 0);
  EXPECT_FALSE(a.Fetch(h, fetFirst, 0, key, err));
}

// A commit that empties a table at once (a DELETE without WHERE, of which
// SQLite tells the update hook nothing) or drops it reaches every list over
// it, each read to its end: the other session's hears notice 50, and both
// show no row at their next use.
TEST_F(ChangesTest, ACommitThatEmptiesOrDropsATableReachesEveryListOverIt) {
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  int n = 0;
  for (const char* change : {"delete from ", "drop table "}) {
    SCOPED_TRACE(change);
    const std::string table = "T" + std::to_string(++n);
    ASSERT_EQ(a.Exec("create table " + table + " (ID integer primary key, NAME text)"), 0);
    ASSERT_EQ(a.Exec("insert into " + table + " values (1, 'one')"), 0);
    const std::int32_t own = a.OpenCursor("select ID, NAME from " + table);
    const std::int32_t other = b.OpenCursor("select ID, NAME from " + table);
    std::int32_t key = 0, err = 0;
    for (auto [c, h] : {std::pair{&a, own}, std::pair{&b, other}}) {
      ASSERT_TRUE(c->Fetch(h, fetFirst, 0, key, err));
      ASSERT_FALSE(c->Fetch(h, fetRel, 1, key, err));  // read to its end
    }
    ASSERT_TRUE(Told(b).empty());
    ASSERT_EQ(a.Exec(change + table), 0);
    EXPECT_EQ(Told(b), std::vector<std::int32_t>{other});
    EXPECT_FALSE(a.Fetch(own, fetFirst, 0, key, err));
    EXPECT_FALSE(b.Fetch(other, fetFirst, 0, key, err));
  }
}

// A commit that alters a table (a column added, the table renamed) changes
// no row the update hook would tell of: every list over the table hears of it
// all the same, and shows the table as it now is at its next use.
TEST_F(ChangesTest, ACommitThatAltersATableReachesEveryListOverIt) {
  const struct {
    const char* alter;
    std::vector<std::int32_t> keys;  // what the lists show after it
  } cases[] = {{"add column X integer", {1}}, {"rename to GONE", {}}};
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alter);
    const std::string table = "A" + std::to_string(++n);
    ASSERT_EQ(a.Exec("create table " + table + " (ID integer primary key, NAME text)"), 0);
    ASSERT_EQ(a.Exec("insert into " + table + " values (1, 'one')"), 0);
    const std::int32_t own = a.OpenCursor("select ID, NAME from " + table);
    const std::int32_t other = b.OpenCursor("select ID, NAME from " + table);
    ASSERT_EQ(Keys(a, own), std::vector<std::int32_t>{1});
    ASSERT_EQ(Keys(b, other), std::vector<std::int32_t>{1});
    ASSERT_TRUE(Told(b).empty());
    ASSERT_EQ(a.Exec("alter table " + table + " " + c.alter), 0);
    EXPECT_EQ(Told(b), std::vector<std::int32_t>{other});
    EXPECT_EQ(Keys(a, own), c.keys);
    EXPECT_EQ(Keys(b, other), c.keys);
  }
}

// An insert or an update of a table made without rowid, of which SQLite tells
// the update hook nothing, reaches every list over it: the other session's
// hears notice 50, and both show the rows as they now are.
TEST_F(ChangesTest, AWriteToATableWithoutRowidReachesEveryListOverIt) {
  const struct {
    const char* write;
    std::vector<std::int32_t> keys;  // W's rows after it
  } cases[] = {{"insert into W values (2, 'two')", {1, 2}}, {"update W set ID = 3 where ID = 2", {1, 3}}};
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int32_t own = a.OpenCursor("select ID, NAME from W order by ID");
  const std::int32_t other = b.OpenCursor("select ID, NAME from W order by ID");
  ASSERT_EQ(Keys(a, own), std::vector<std::int32_t>{1});
  ASSERT_EQ(Keys(b, other), std::vector<std::int32_t>{1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    ASSERT_TRUE(Told(b).empty());
    ASSERT_EQ(a.Exec(c.write), 0);
    EXPECT_EQ(Told(b), std::vector<std::int32_t>{other});
    EXPECT_EQ(Keys(a, own), c.keys);
    EXPECT_EQ(Keys(b, other), c.keys);
  }
}

// A list over a view goes on hearing of its table after the table is renamed
// under it: read again after the rename, its SELECT was prepared by a reader
// that still knew the old schema, and SQLite prepared it again as it ran.
TEST_F(ChangesTest, AListOverAViewHearsItsTableUnderItsNewName) {
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  for (const char* ddl : {"create table R (ID integer primary key, NAME text)", "insert into R values (1, 'one')",
                          "create view RV as select ID, NAME from R"})
    ASSERT_EQ(a.Exec(ddl), 0) << ddl;
  const std::int32_t h = b.OpenCursor("select ID, NAME from RV order by ID");
  ASSERT_EQ(Keys(b, h), std::vector<std::int32_t>{1});
  ASSERT_EQ(a.Exec("alter table R rename to R2"), 0);
  EXPECT_EQ(Told(b), std::vector<std::int32_t>{h});
  EXPECT_EQ(Keys(b, h), std::vector<std::int32_t>{1});
  ASSERT_EQ(a.Exec("insert into R2 values (2, 'two')"), 0);
  EXPECT_EQ(Told(b), std::vector<std::int32_t>{h});
  EXPECT_EQ(Keys(b, h), (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
