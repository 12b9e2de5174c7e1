// The dialect's texts on their way to SQLite: literals leave the SQL, casts and dates change.
#include "server/dialect.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"

namespace {

TEST(DialectTest, LiteralsBecomeParametersAndCastsSQLiteTypes) {
  struct Case { std::string in, sql; std::vector<TSqlValue> literals; int markers; };
  const Case cases[] = {
      {"select * from T where A = ? and B = ?", "select * from T where A = ?1 and B = ?2", {}, 2},
      {"select 'it\\39s' from T", "select ?100 from T", {TSqlValue::MakeText("it's")}, 0},
      {"select 'a''b', ? from T", "select ?100, ?1 from T", {TSqlValue::MakeText("a'b")}, 1},
      {"where D = '5.03.2021' and T = '7:05:09'", "where D = ?100 and T = ?101",
       {TSqlValue::MakeText("2021-03-05"), TSqlValue::MakeText("07:05:09")}, 0},
      {"where M = '05.03.2021 10:11:12'", "where M = ?100", {TSqlValue::MakeText("2021-03-05 10:11:12")}, 0},
      {"select CAST(A as string(20)), cast(B AS longint), CAST(C as boolean), cast(D as timestamp) from T",
       "select CAST(A as TEXT), cast(B AS INTEGER), CAST(C as INTEGER), cast(D as TEXT) from T", {}, 0},
      {"select \"it's\" from T -- it's\n", "select \"it's\" from T \n", {}, 0},
      {"select 'Ж' from Т"_w, "select ?100 from \xD0\xA2", {TSqlValue::MakeText("\xD0\x96")}, 0},
  };
  for (const Case& c : cases) {
    TSqlText t;
    std::int32_t err = 0;
    ASSERT_TRUE(TranslateSql(c.in, t, err)) << c.in;
    EXPECT_EQ(t.sql, c.sql) << c.in;
    EXPECT_EQ(t.literals, c.literals) << c.in;
    EXPECT_EQ(t.markers, c.markers) << c.in;
  }
  TSqlText t;
  std::int32_t err = 0;
  EXPECT_FALSE(TranslateSql("select 'open", t, err));
  EXPECT_EQ(err, kErrSyntax);
  // The client's values go to their markers, the literals after them.
  ASSERT_TRUE(TranslateSql("select ?, 'x'", t, err));
  std::vector<TSqlValue> b = t.Bindings({TSqlValue::MakeInt(5)});
  ASSERT_EQ(b.size(), static_cast<std::size_t>(kMaxMarkers + 1));
  EXPECT_EQ(b[0], TSqlValue::MakeInt(5));
  EXPECT_EQ(b[kMaxMarkers], TSqlValue::MakeText("x"));
}

TEST(DialectTest, ParameterTextsGiveTypedValues) {
  std::vector<TSqlValue> v;
  std::int32_t err = 0;
  ASSERT_TRUE(ParseParamText("'a\\44b', -12, 2.5, '1.02.2003', 'NULL', TRUE, false, NULL, #0aFF", v, err));
  const std::vector<TSqlValue> want = {
      TSqlValue::MakeText("a,b"), TSqlValue::MakeInt(-12), TSqlValue::MakeReal(2.5),
      TSqlValue::MakeText("2003-02-01"), TSqlValue{}, TSqlValue::MakeInt(1), TSqlValue::MakeInt(0),
      TSqlValue{}, TSqlValue::MakeBlob("\x0A\xFF")};
  EXPECT_EQ(v, want);
  ASSERT_TRUE(ParseParamText("", v, err));
  EXPECT_TRUE(v.empty());
  for (const char* bad : {"'x", "1 2", "abc", "#0", "#zz", "1,,2"}) {
    EXPECT_FALSE(ParseParamText(bad, v, err)) << bad;
    EXPECT_EQ(err, kErrSyntax) << bad;
  }
}

}  // namespace
