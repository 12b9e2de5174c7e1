// A key the store gave is never given again: the row with the highest key
// deleted, the next insert (a statement without the key, a record with key 0)
// takes a new one, on a data file made now and on one the build before made,
// which the server takes over at its start with every row, index, trigger and
// view kept, and tells so once.
#include "server/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "server/catalog.h"
#include "server/server.h"
#include "server/testclient.h"
#include "testing/earlierkeys.h"
#include "testing/testdata.h"

namespace {

// GOODS as this build makes it, with the earlier one's rows, index, trigger and view.
bool NewGoods(TSqlStore& store, std::int32_t& err) {
  return CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(10)", err) &&
         GoodsBeside(store, err);
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/turvsql_keys_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    srv_.Stop();
    std::filesystem::remove_all(dir_);
  }
  // A fresh data file filled so, the server started on it.
  void Start(const std::string& name, const std::function<bool(TSqlStore&, std::int32_t&)>& fill) {
    srv_.Stop();
    opt_.dataFile = dir_ + "/" + name + ".db";
    std::int32_t err = 0;
    ASSERT_TRUE(MakeTestData(opt_.dataFile, "", [&](TSqlStore& s) { return fill(s, err); }, err)) << err;
    Restart();
  }
  void Restart() {
    srv_.Stop();
    std::int32_t err = 0;
    ASSERT_TRUE(srv_.Start(opt_, err)) << err;
  }
  std::vector<TSqlRow> Rows(const std::string& sql) {
    TSqlStore probe;
    std::int32_t err = 0;
    std::vector<TSqlRow> rows;
    EXPECT_TRUE(probe.Open(opt_.dataFile, err) && probe.Run(sql, {}, err, &rows)) << sql << ": " << err;
    return rows;
  }
  std::int64_t Value(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() ? -1 : rows[0][0].i;
  }

  std::string dir_;
  TServerOptions opt_;
  TTurvServer srv_;
};

// Command 8: a record of GOODS with key 0 ("new") appended; the server's code.
std::int32_t AppendNew(Client& c) {
  const std::string text = "v1," + std::to_string(c.db) + ",GOODS,0," + kRows;
  const std::int32_t table = c.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  EXPECT_NE(table, 0);
  const std::string record = std::string(4, '\0') + std::string("\x03new", 4) + std::string(7, '\0');
  return c.Ask(RawFrame(8).I32(4, table).I32(74, 15), record).I32(98);
}

TEST_F(KeysTest, TheHighestKeyDeletedIsNotGivenAgainOnANewOrAnEarlierDataFile) {
  const struct {
    const char* what;
    bool (*fill)(TSqlStore&, std::int32_t&);
    bool earlier;
  } folders[] = {{"made now", NewGoods, false}, {"made by the build before", EarlierGoods, true}};
  const struct {
    const char* what;
    std::function<std::int32_t(Client&)> insert;
  } ways[] = {{"a statement without the key", [](Client& c) { return c.Exec("insert into GOODS (NAME) values ('new')"); }},
              {"a record with key 0", AppendNew}};
  for (const auto& f : folders) {
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(f.what) + ", " + w.what);
      Start(std::string(f.earlier ? "earlier" : "new") + (&w == ways ? "1" : "2"), f.fill);
      const std::vector<TKeysTaken> taken = srv_.KeysTaken();
      if (f.earlier) {
        EXPECT_EQ(taken.size(), 1u);
        for (const TKeysTaken& t : taken) EXPECT_EQ(KeysTakenLine(t), KeysTakenLine({"GOODS", 3, 3}));
      } else {
        EXPECT_TRUE(taken.empty());
      }
      Client c;
      c.SignIn(srv_.Port());
      ASSERT_EQ(c.Exec("delete from GOODS where ID = 3"), 0);
      ASSERT_EQ(w.insert(c), 0);
      const auto rows = Rows("select group_concat(ID || '=' || NAME, ' ') from (select * from GOODS order by ID)");
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][0].s, "1=g1 2=g2 4=new");
      // What stood around the table stands as it did.
      EXPECT_NE(c.Exec("insert into GOODS (NAME) values ('bad')"), 0) << "the trigger refuses";
      EXPECT_EQ(Value("select count(*) from sqlite_master where name = 'GOODS_NAME' and tbl_name = 'GOODS'"), 1);
      EXPECT_EQ(Value("select count(*) from GOODS_SEEN"), 3);
      // A second start has nothing to take over, and the next key is still new.
      Restart();
      EXPECT_TRUE(srv_.KeysTaken().empty());
      Client d;
      d.SignIn(srv_.Port());
      ASSERT_EQ(d.Exec("delete from GOODS where ID = 4"), 0);
      ASSERT_EQ(w.insert(d), 0);
      EXPECT_EQ(Value("select max(ID) from GOODS"), 5);
    }
  }
}

}  // namespace
