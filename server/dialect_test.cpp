// The dialect's texts on their way to SQLite: literals leave the SQL, casts and dates change,
// and the catalogue's rules absorb what SQLite does not speak.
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
      // Names are 1251, literal contents 866 (the byte 0x86 is "Ж" there).
      {"select '\x86' from " + "Т"_w, "select ?100 from \xD0\xA2", {TSqlValue::MakeText("Ж")}, 0},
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

// A statement takes kMaxMarkers markers, numbered below its literals; one
// marker more is a syntax error.
TEST(DialectTest, MarkersUpToTheirLimit) {
  for (int n : {kMaxMarkers, kMaxMarkers + 1}) {
    SCOPED_TRACE(n);
    std::string in = "select ?";
    for (int i = 1; i < n; ++i) in += ", ?";
    in += ", 'x'";
    TSqlText t;
    std::int32_t err = 0;
    const bool ok = TranslateSql(in, t, err);
    EXPECT_EQ(ok, n <= kMaxMarkers);
    if (!ok) {
      EXPECT_EQ(err, kErrSyntax);
      continue;
    }
    EXPECT_EQ(t.markers, n);
    EXPECT_NE(t.sql.find(", ?" + std::to_string(n) + ", ?" + std::to_string(kMaxMarkers + 1)), std::string::npos)
        << t.sql;
  }
}

TEST(DialectTest, ParameterTextsGiveTypedValues) {
  std::vector<TSqlValue> v;
  std::int32_t err = 0;
  ASSERT_TRUE(ParseParamText("'a\\44b', '\x86', -12, 2.5, '1.02.2003', 'NULL', TRUE, false, NULL, #0aFF", v, err));
  const std::vector<TSqlValue> want = {
      TSqlValue::MakeText("a,b"), TSqlValue::MakeText("Ж"), TSqlValue::MakeInt(-12), TSqlValue::MakeReal(2.5),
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

namespace {

// A small catalogue: two tables that share column names, a CLASS column, dates.
class DialectCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::int32_t err = 0;
    ASSERT_TRUE(store_.Open(":memory:", err));
    ASSERT_TRUE(CreateDialectTable(store_, "H",
                                   "Kyy LONGINT PRIMARY KEY, pSELID LONGINT, TYP CLASS TYPEPD, dD DATE, mM TIMESTAMP, "
                                   "SLKAD STRING(32), Nam STRING(32)",
                                   err));
    ASSERT_TRUE(CreateDialectTable(store_, "C", "Kyy LONGINT PRIMARY KEY, pSELID LONGINT, Nam STRING(32)", err));
    ASSERT_TRUE(CreateDomain(store_, "TypEPD", {{"INVOICE", "Накладная"}, {"REFUSE", "Отказ"}}, err));
  }
  TSqlStore store_;
};

TEST_F(DialectCatalogTest, RewritesWhatSQLiteDoesNotSpeak) {
  const TSqlValue null;
  struct Case { std::string in, sql; std::vector<TSqlValue> literals; };
  const Case cases[] = {
      // A column two tables have comes from the first; ORDER BY prefers a result name; a bare value name is bound.
      {"select A.Kyy as Kyy from H as A left join C as B ON A.Kyy=B.Kyy where pSELID=? and TYP=REFUSE order by Kyy desc",
       "select A.Kyy as Kyy from H as A left join C as B ON A.Kyy=B.Kyy where A.pSELID=?1 and TYP=?100 order by Kyy desc",
       {TSqlValue::MakeInt(1)}},
      {"select B.Nam as X, A.Nam as Y from H as A, C as B order by .Y desc, Nam",
       "select B.Nam as X, A.Nam as Y from H as A, C as B order by \"Y\" desc, A.Nam", {}},
      // A CLASS column cast to a text gives its caption, cast to a number its ordinal.
      {"select CAST(A.TYP as string(60)) as sTYP, CAST(A.TYP as byte) as nTYP from H as A",
       "select COALESCE((SELECT CAP FROM _DOMAINS WHERE DOM=?100 AND ORD=A.TYP),CAST(A.TYP AS TEXT)) as sTYP, "
       "CAST(A.TYP as INTEGER) as nTYP from H as A",
       {TSqlValue::MakeText("TYPEPD")}},
      // Literals take the form of the column they meet; a text column keeps a date-like text.
      {"select * from H where dD = '5.03.2021' and SLKAD = '5.03.2021' and mM > 'NULL' and H.Nam like '%\x86%'",
       "select * from H where dD = ?100 and SLKAD = ?101 and mM > ?102 and H.Nam like ?103",
       {TSqlValue::MakeText("2021-03-05"), TSqlValue::MakeText("5.03.2021"), null, TSqlValue::MakeText("%Ж%")}},
      {"Insert into H (mM,SLKAD,Nam) VALUES ('5.03.2021 9:07:05','1.02.2003','a\\39b')",
       "Insert into H (mM,SLKAD,Nam) VALUES (?100,?101,?102)",
       {TSqlValue::MakeText("2021-03-05 09:07:05"), TSqlValue::MakeText("1.02.2003"), TSqlValue::MakeText("a'b")}},
      {" Update H set mM='5.03.2021 9:07:05',Nam='x' where Kyy=7", " Update H set mM=?100,Nam=?101 where Kyy=7",
       {TSqlValue::MakeText("2021-03-05 09:07:05"), TSqlValue::MakeText("x")}},
      {" Delete C where Kyy=7", " Delete FROM C where Kyy=7", {}},
      // INSERT ... SELECT: the columns of the SELECT are its FROM tables', not the target's.
      {" INSERT INTO H (Kyy,Nam) SELECT Kyy,Nam FROM C", " INSERT INTO H (Kyy,Nam) SELECT Kyy,Nam FROM C", {}},
      // A table the catalogue does not know: dates by their look.
      {"select x from Nowhere where d = '5.03.2021'", "select x from Nowhere where d = ?100",
       {TSqlValue::MakeText("2021-03-05")}},
  };
  for (const Case& c : cases) {
    TCatalog cat(store_);
    TSqlText t;
    std::int32_t err = 0;
    ASSERT_TRUE(TranslateSql(c.in, t, err, &cat)) << c.in;
    EXPECT_EQ(t.kind, TSqlText::Sql);
    EXPECT_EQ(t.sql, c.sql) << c.in;
    EXPECT_EQ(t.literals, c.literals) << c.in;
  }
}

TEST_F(DialectCatalogTest, TheFirstTablesKeyIsFoundAsItIsOrCast) {
  const struct {
    const char* sql;
    int key;
  } cases[] = {
      {"select CAST(A.Nam as string(20)) as N, CAST(A.Kyy as longint) as K from H as A", 1},
      {"select CAST(Kyy as longint) as K from H", 0},
      {"select CAST(B.Kyy as longint) as K from H as A join C as B on A.Kyy=B.Kyy", -1},
      {"select CAST(A.Kyy + 1 as longint) as K, A.Nam from H as A", -1},
      {"select * from H", 0},
      {"select C.*, H.* from H join C on H.Kyy=C.Kyy", 3},
  };
  TCatalog cat(store_);
  for (const auto& c : cases) {
    TSqlText t;
    std::int32_t err = 0;
    ASSERT_TRUE(TranslateSql(c.sql, t, err, &cat)) << c.sql;
    EXPECT_EQ(t.keyResult, c.key) << c.sql;
  }
}

TEST_F(DialectCatalogTest, ResultTypesComeFromCastsAndColumns) {
  TCatalog cat(store_);
  TSqlText t;
  std::int32_t err = 0;
  ASSERT_TRUE(TranslateSql("select A.Kyy as Kyy, CAST(A.Nam as string(20)) as N, A.TYP as TYP, B.Kyy as K2, "
                           "A.Kyy + 1 as E from H as A join C as B on A.Kyy=B.Kyy",
                           t, err, &cat));
  ASSERT_EQ(t.resultTypes.size(), 5u);
  EXPECT_EQ(t.resultTypes[0].kind, lbtKEY);
  EXPECT_EQ(t.resultTypes[1].base, fbtStrn);
  EXPECT_EQ(t.resultTypes[1].len, 21);
  EXPECT_EQ(t.resultTypes[2].kind, lbtCLASS);
  EXPECT_EQ(t.resultTypes[3].kind, lbtNONE);  // the key of a joined table is no key of the cursor
  EXPECT_FALSE(t.resultTypes[4].Known());
  EXPECT_EQ(t.keyResult, 0);
  EXPECT_TRUE(t.readOnly);
}

// "*" and "T.*" give what the columns named one by one give; where the FROM
// clause hides which columns they are, nothing is told, as before.
TEST_F(DialectCatalogTest, StarsGiveTheColumnsAsNamedOneByOne) {
  const auto translate = [&](const std::string& sql) {
    TCatalog cat(store_);
    TSqlText t;
    std::int32_t err = 0;
    EXPECT_TRUE(TranslateSql(sql, t, err, &cat)) << sql;
    return t;
  };
  const std::string h = "H.Kyy, H.pSELID, H.TYP, H.dD, H.mM, H.SLKAD, H.Nam", c = "C.Kyy, C.pSELID, C.Nam";
  const struct {
    std::string star, named;
  } same[] = {
      {"select * from H", "select " + h + " from H"},
      {"select * from H where Kyy > 0 order by Nam", "select " + h + " from H where Kyy > 0 order by Nam"},
      {"select C.* from C", "select " + c + " from C"},
      {"select * from H join C on H.Kyy=C.Kyy", "select " + h + ", " + c + " from H join C on H.Kyy=C.Kyy"},
      {"select C.*, CAST(H.Kyy as longint) as K from H, C", "select " + c + ", CAST(H.Kyy as longint) as K from H, C"},
      {"select C.*, H.Nam from H, C", "select " + c + ", H.Nam from H, C"},
      {"select x.* from C as x union select Kyy, pSELID, Nam from H", "select " + c + " from C"},
  };
  for (const auto& s : same) {
    const TSqlText star = translate(s.star), named = translate(s.named);
    ASSERT_EQ(star.resultTypes.size(), named.resultTypes.size()) << s.star;
    for (std::size_t i = 0; i < star.resultTypes.size(); ++i) {
      EXPECT_EQ(star.resultTypes[i].base, named.resultTypes[i].base) << s.star << " " << i;
      EXPECT_EQ(star.resultTypes[i].len, named.resultTypes[i].len) << s.star << " " << i;
      EXPECT_EQ(star.resultTypes[i].kind, named.resultTypes[i].kind) << s.star << " " << i;
    }
    EXPECT_EQ(star.keyResult, named.keyResult) << s.star;
  }
  EXPECT_EQ(translate("select * from H").resultTypes[3].base, fbtDate);
  // A column two tables have, in ORDER BY after "*": the first table's, as without the star.
  EXPECT_EQ(translate("select * from H join C on H.Kyy=C.Kyy order by Nam").sql,
            "select * from H join C on H.Kyy=C.Kyy order by H.Nam");
  // Columns merged by a join, a subquery, a table the catalogue lacks, an unknown qualifier.
  for (const char* untold : {"select * from H join C using (Kyy)", "select * from H natural join C",
                             "select * from (select Kyy from H) as q", "select * from H, Nowhere",
                             "select Z.* from H"}) {
    const TSqlText t = translate(untold);
    EXPECT_TRUE(t.resultTypes.empty()) << untold;
    EXPECT_EQ(t.keyResult, -1) << untold;
  }
}

// A STRING(n) column keeps its size: a longer text is refused, however it comes.
TEST_F(DialectCatalogTest, AStringLongerThanItsColumnIsRefused) {
  std::int32_t err = 0;
  ASSERT_TRUE(store_.Run("insert into C (Kyy, Nam) values (1, ?)", {TSqlValue::MakeText(std::string(32, 'x'))}, err));
  // 32 letters of two UTF-8 bytes each are 32 characters of the record's code page.
  ASSERT_TRUE(store_.Run("insert into C (Kyy, Nam) values (2, ?)", {TSqlValue::MakeText("Ж" + std::string(31, 'x'))}, err));
  EXPECT_FALSE(store_.Run("insert into C (Kyy, Nam) values (3, ?)", {TSqlValue::MakeText(std::string(33, 'x'))}, err));
  EXPECT_EQ(err, kErrTooLong);
  EXPECT_FALSE(store_.Run("update C set Nam = Nam || 'y' where Kyy = 1", {}, err));
  EXPECT_EQ(err, kErrTooLong);
  std::vector<TSqlRow> rows;
  ASSERT_TRUE(store_.Run("select count(*) from C where length(Nam) > 32", {}, err, &rows));
  EXPECT_EQ(rows[0][0].i, 0);
}

TEST(DialectTest, CallsAndUserStatementsComeBackParsed) {
  TSqlText t;
  std::int32_t err = 0;
  ASSERT_TRUE(TranslateSql(" CALL SET_TRANSACTION(NoSQLTime+)", t, err));
  EXPECT_EQ(t.kind, TSqlText::Call);
  EXPECT_EQ(t.call, "SET_TRANSACTION");
  EXPECT_EQ(t.callArgs, "NoSQLTime+");
  EXPECT_TRUE(t.sql.empty());
  ASSERT_TRUE(TranslateSql("ALTER USER 'supplier1' PASSWORD 'p\\39w\xC6\xAB\x97\x88\x85' TAG 17", t, err));
  EXPECT_EQ(t.kind, TSqlText::User);
  EXPECT_FALSE(t.user.create);
  EXPECT_EQ(t.user.login, "supplier1");
  EXPECT_EQ(t.user.password, "p'wЖ«—€…") << "a password is 1251 text, the login 866";
  EXPECT_TRUE(t.user.hasTag);
  EXPECT_EQ(t.user.tag, 17);
  ASSERT_TRUE(TranslateSql("CREATE USER 'x' PASSWORD 'y' MULTIREG False TAG 3", t, err));
  EXPECT_TRUE(t.user.create);
  EXPECT_FALSE(t.user.multireg);
  for (const char* bad : {"ALTER USER 'x' TAG 1", "CALL", "ALTER USER 'x' PASSWORD 'y' TAG abc",
                          "CREATE USER 'x' PASSWORD 'y' MULTIREG maybe", "CALL P(1) extra"}) {
    EXPECT_FALSE(TranslateSql(bad, t, err)) << bad;
    EXPECT_EQ(err, kErrSyntax) << bad;
    EXPECT_TRUE(t.user.password.empty()) << bad;
  }
}

}  // namespace
