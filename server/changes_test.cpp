// Which cursors a change reaches: the other sessions' cursors on every table
// they read, whatever the case their names are spelt in (notice 50), and the
// changing session's own cursors on every table they read, inside its
// transaction and after its rollback; a table emptied, dropped or altered as
// well, one made without rowid, the table under a view after a rename, a
// table a trigger writes, and the users after the guest's sign-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/access.h"
#include "server/testclient.h"
#include "testing/servertest.h"

namespace {

// The workstation's own tables, whose names mix the cases, a join of two, a
// table whose triggers write another, and a guest with an account to sign up.
class ChangesTest : public ServerTest {
 protected:
  static constexpr std::uint32_t kHashRounds = 1000;  // the guest's sign-up hashes no longer than it must
  ChangesTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    for (const char* ddl : {"create table ListLICBas (Kyy integer primary key, Num text, dsb integer)",
                            "insert into ListLICBas values (100, 'supplier1', 0)",
                            "create table LISTHEADORDBas (Kyy integer primary key, Num text)",
                            "create table GOODS (ID integer primary key, NAME text)",
                            "insert into GOODS values (1, 'Apple')",
                            "create table MARKS (ID integer primary key, NAME text)",
                            "create table W (ID integer primary key, NAME text) without rowid",
                            "insert into W values (1, 'one')",
                            "create table SRC (ID integer primary key, NAME text, NOTE text)",
                            "insert into SRC values (1, 'one', 'note')",
                            "create table LOG (ID integer primary key, NAME text)",
                            "create trigger SRC_NEW after insert on SRC begin insert into LOG (NAME) values (1); end",
                            "create trigger SRC_SET after update on SRC begin insert into LOG (NAME) values (2); end"})
      ASSERT_TRUE(store.Run(ddl, {}, err)) << ddl;
    TUserStore users(store, kHashRounds);
    ASSERT_TRUE(users.AddUser("GUEST", "g", err) && users.SetRole("GUEST", std::string(kRoleGuest), err) &&
                users.SetAccountPassword(100, "acct", err))
        << err;
  }
  void Join(Client& c, const std::string& login = "IVANOV", const std::string& password = "secret") {
    c.id = Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", login, password).I32(4);
    ASSERT_NE(c.db, 0);
  }
  // Command 17 over table; the handle (0 on failure).
  static std::int32_t OpenTable(Client& c, const std::string& table) {
    const std::string text = "v1," + std::to_string(c.db) + "," + table + ",0," + kRows;
    return c.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  }
  // A record of kRows: ID id, NAME name.
  static std::string Record(std::int32_t id, const std::string& name) {
    std::string rec(15, '\0');
    for (int i = 0; i < 4; ++i) rec[i] = static_cast<char>(static_cast<std::uint32_t>(id) >> (8 * i));
    rec[4] = static_cast<char>(name.size());
    return rec.replace(5, name.size(), name);
  }
  // Command 46 through list h of c; the server's code.
  static std::int32_t Save(Client& c, std::int32_t h, std::int32_t cut, const std::string& rec) {
    const RawFrame r = c.Ask(RawFrame(46).I32(86, h).I32(78, cut).I32(74, 0).I32(82, 15), rec);
    std::string stored;
    EXPECT_TRUE(c.m.RecvBytes(15, stored));
    return r.I32(98);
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

// A write outside a transaction (a save through a list, an append to a
// table, a memo written through a list) reaches every list over every table
// it changed, the one its table's trigger writes too: the other session's
// list over that table hears notice 50 and the writer's own is marked, and
// both show the trigger's row right after the write. No name stays behind:
// a later write of another table, alone or in a transaction, tells them
// nothing, after a write that failed as well (one refused after the role's
// check prepared it, too).
TEST_F(ChangesTest, AWriteOutsideATransactionReachesTheListsOverWhatItsTriggerWrites) {
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int32_t list = a.OpenCursor("select ID, NAME from SRC");
  const std::string withNote = "{SUPPLY,SRC,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{NOTE,87,16,8,31,0,3}]}";
  const std::int32_t memos = a.OpenCursor("select ID, NAME, NOTE from SRC", nullptr, withNote);
  const std::int32_t src = OpenTable(a, "SRC"), goods = OpenTable(a, "GOODS");
  ASSERT_TRUE(list && memos && src && goods);
  const auto memo = [&](std::int64_t key) {
    return a.Ask(RawFrame(86).I32(86, memos).Text("NOTE").I64(90, key).I32(82, 4), "memo").I32(98);
  };
  const struct {
    const char* what;
    std::function<std::int32_t()> write;
  } cases[] = {
      {"a new row saved through a list", [&] { return Save(a, list, cutNEW, Record(2, "two")); }},
      {"a row saved again through a list", [&] { return Save(a, list, cutUPD, Record(1, "uno")); }},
      {"a record appended to the table",
       [&] { return a.Ask(RawFrame(8).I32(4, src).I32(74, 15), Record(3, "three")).I32(98); }},
      {"a memo written through a list", [&] { return memo(1); }},
  };
  const std::int32_t own = a.OpenCursor("select ID, NAME from LOG order by ID");
  const std::int32_t other = b.OpenCursor("select ID, NAME from LOG order by ID");
  ASSERT_EQ(Keys(a, own), std::vector<std::int32_t>{});
  ASSERT_EQ(Keys(b, other), std::vector<std::int32_t>{});
  const auto nothingStaysBehind = [&] {
    ASSERT_TRUE(Told(b).empty());
    ASSERT_EQ(a.Ask(RawFrame(8).I32(4, goods).I32(74, 15), Record(0, "more")).I32(98), 0);
    ASSERT_EQ(a.Exec("insert into MARKS (NAME) values ('more')"), 0);
    EXPECT_TRUE(Told(b).empty());
  };
  std::vector<std::int32_t> logged;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.write(), 0);
    logged.push_back(static_cast<std::int32_t>(logged.size()) + 1);
    EXPECT_EQ(Told(b), std::vector<std::int32_t>{other});
    EXPECT_EQ(Keys(a, own), logged);
    EXPECT_EQ(Keys(b, other), logged);
    nothingStaysBehind();
  }
  const struct {
    const char* what;
    std::function<std::int32_t()> write;
    std::int32_t err;
  } failing[] = {
      {"a memo of no row", [&] { return memo(99); }, kErrMemoWrite},
      {"a block refused whole",
       [&] { return a.Ask(RawFrame(79).I32(4, src).I32(74, 15).I32(78, 15).I32(86, 4), "junk").I32(98); },
       errRsvBadData},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f.what);
    ASSERT_EQ(f.write(), f.err);
    Told(b);  // the memo's update ran and tells them, for nothing
    nothingStaysBehind();
    EXPECT_EQ(Keys(b, other), logged);
  }
}

// A save inside a transaction reads the writer's own list over the table its
// trigger writes again at once; the other session's list hears of it at the
// commit.
TEST_F(ChangesTest, ASaveInATransactionReadsTheOwnListOverWhatItsTriggerWritesAgain) {
  StartServer();
  Client a, b;
  Join(a);
  Join(b);
  const std::int32_t list = a.OpenCursor("select ID, NAME from SRC");
  const std::int32_t own = a.OpenCursor("select ID, NAME from LOG order by ID");
  const std::int32_t other = b.OpenCursor("select ID, NAME from LOG order by ID");
  ASSERT_EQ(Keys(a, own), std::vector<std::int32_t>{});
  ASSERT_EQ(Keys(b, other), std::vector<std::int32_t>{});
  const std::int64_t t = a.Begin();
  ASSERT_EQ(Save(a, list, cutNEW, Record(2, "two")), 0);
  EXPECT_EQ(Keys(a, own), std::vector<std::int32_t>{1});
  EXPECT_TRUE(Told(b).empty());
  ASSERT_EQ(a.End(t, true), 0);
  EXPECT_EQ(Told(b), std::vector<std::int32_t>{other});
  EXPECT_EQ(Keys(b, other), std::vector<std::int32_t>{1});
}

// The guest's sign-up, which commits on its own inside the guest's
// transaction, reaches the lists over the users at once, whatever the
// guest does with its transaction after.
TEST_F(ChangesTest, AGuestsSignUpReachesTheListsOverTheUsersAtOnce) {
  opt_.hashIterations = kHashRounds;
  StartServer();
  Client admin, guest;
  Join(admin);
  Join(guest, "GUEST", "g");
  const std::int32_t h = admin.OpenCursor("select rowid as ID, LOGIN as NAME from _USERS where LOGIN = 'supplier1'");
  ASSERT_EQ(Keys(admin, h).size(), 0u);
  const std::int64_t t = guest.Begin();
  ASSERT_EQ(guest.Sql(t, "CREATE USER 'supplier1' PASSWORD 'acct' TAG 100"), 0);
  EXPECT_EQ(Told(admin), std::vector<std::int32_t>{h});
  EXPECT_EQ(Keys(admin, h).size(), 1u);
  ASSERT_EQ(guest.End(t, false), 0);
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
