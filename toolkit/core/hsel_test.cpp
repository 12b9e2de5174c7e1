#include "toolkit/core/hsel.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::string Part(const HSEL& p, std::int32_t pos, std::int32_t len) {
  return pos ? p.sel.substr(pos - 1, len) : "";
}

TEST(SplitSEL, ClausePositions) {
  HSEL p;
  p.sel = "select a, b from t where x=1 order by a";
  ASSERT_TRUE(SplitSEL(p));
  EXPECT_EQ(p.pSEL, 8);
  EXPECT_EQ(p.zSEL, 5);
  EXPECT_EQ(p.pFRO, 18);
  EXPECT_EQ(p.zFRO, 2);
  EXPECT_EQ(p.pWHE, 26);
  EXPECT_EQ(p.zWHE, 4);
  EXPECT_EQ(p.pORD, 39);
  EXPECT_EQ(p.zORD, 1);
  EXPECT_EQ(p.pGRO, 0);
  EXPECT_EQ(p.pHAV, 0);
  EXPECT_EQ(FromTableSEL(p), "t");

  HSEL g;
  g.sel = "SELECT k, count(*) FROM t group by k having count(*) > 1 ORDER BY k";
  ASSERT_TRUE(SplitSEL(g));
  EXPECT_EQ(Part(g, g.pGRO, g.zGRO), "k ");
  EXPECT_EQ(Part(g, g.pHAV, g.zHAV), "count(*) > 1 ");
  EXPECT_EQ(Part(g, g.pORD, g.zORD), "k");
}

TEST(SplitSEL, InOrderAndDisorder) {
  struct Case { const char* text; bool ok; } cases[] = {
      {"select a from t", true},
      {"from t", false},
      {"select a, b", false},
      {"select (a from t", false},
      {"select a) from t", false},
      {"select a from t order, by x", false},
      {"select a from t where s = 'x, from y where z ' order by a", true},
      {"select [a from] from t", true},
      {"select a from t where x in (select b from u where c = 1)", true},
      {"select a from t having x", false},
      {"select a from t where x order by a group by b", false},
      {"select a from t order by a by b", false},
      {"?select a from t", true},
      {"leading words select a from t", true},
      {"select a\tfrom t", true},
      {"select a\r\nfrom t\nwhere x=1\forder by a", true},
      {"select a\tfrom\t", false},
      {"select a -- from t", false},
      {"select a /* ) from */ from t", true},
      {"select a from t where b = ')--'", true},
  };
  for (const Case& c : cases) {
    HSEL p;
    p.sel = c.text;
    const bool ok = SplitSEL(p);
    FreeHSEL(p);
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(SplitSEL, UnionChainsParts) {
  HSEL p;
  p.sel = "select a from t where x=1 union select a from u";
  ASSERT_TRUE(SplitSEL(p));
  ASSERT_NE(p.nxt, nullptr);
  EXPECT_EQ(p.zFRO, 2);
  EXPECT_EQ(p.zWHE, 4);
  EXPECT_EQ(p.nxt->prv, &p);
  EXPECT_EQ(FromTableSEL(*p.nxt), "u");
  FreeHSEL(p);
  EXPECT_EQ(p.nxt, nullptr);
}

TEST(MergeSEL, FilterJoinsEveryPart) {
  const std::string filter = "select c from [$ELECT] where y=2";
  struct Case { const char* base; const char* filter; const char* result; } cases[] = {
      {"select a, b from t where x=1 order by a", filter.c_str(),
       "select a, b  from t  where (x=1 ) and (y=2) order by a"},
      {"select a from t where x=1 union select a from u", filter.c_str(),
       "select a  from t  where (x=1 ) and (y=2) UNION select a  from u where y=2"},
      {"select a from t union all select a from u", filter.c_str(),
       "select a  from t  where y=2 UNION ALL select a  from u where y=2"},
      {"select a from t group by a", "?select * from [$ELECT] order by b desc",
       "?select a  from t  group by a order by b desc"},
      {"select a from t", "select c from u where y=2", "select c from u where y=2"},
      {"select a from", filter.c_str(), filter.c_str()},
      {"select a from t", "select c from [$ELE] where y=2", "select c from [$ELE] where y=2"},
      // A part with no table to filter, or a filter whose first part has none:
      // the merge gives the filter text.
      {"select 0 as id union select id from t", filter.c_str(), filter.c_str()},
      {"select id from t union select 0 as id union select id from u", filter.c_str(), filter.c_str()},
      {"rows union select a from t", filter.c_str(), filter.c_str()},
      {"select a from t", "select 1 union select * from [$ELECT] where y=2",
       "select 1 union select * from [$ELECT] where y=2"},
      // A literal built by the dialect escape carries no raw apostrophe, so its
      // keywords stay inside the quotes.
      {"select a from t where n = ' from x where y '", filter.c_str(),
       "select a  from t  where (n = ' from x where y ') and (y=2)"},
      // A comment that runs to the end of the text belongs to no clause.
      {"select a from t where x=1 -- end", filter.c_str(), "select a  from t  where (x=1 ) and (y=2)"},
      // Text beyond the clauses: a filter after LIMIT does not parse, and a
      // text rebuilt without its WITH clause reads a table of that name.
      {"select a from t limit 5", filter.c_str(), filter.c_str()},
      {"select a from t where x=1 order by a LIMIT 5 offset 2", filter.c_str(), filter.c_str()},
      {"select a from t union select a from u limit 1", filter.c_str(), filter.c_str()},
      {"with c as (select a from t) select a from c", filter.c_str(), filter.c_str()},
      {"select a from t where a in (select a from u limit 1)", filter.c_str(),
       "select a  from t  where (a in (select a from u limit 1)) and (y=2)"},
  };
  for (const Case& c : cases) {
    std::string result;
    const bool merged = MergeSEL(c.filter, c.base, result);
    EXPECT_EQ(result, c.result) << c.base;
    EXPECT_EQ(merged, result != c.filter) << c.base;
  }
}

// The rows SQLite returns for a statement, sorted: a bag to compare.
std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
      row.append(reinterpret_cast<const char*>(sqlite3_column_text(st, i))).append("|");
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Opens db in memory with the two tables the merges read, t(a, b) and
// u(a, b), holding the rows given (the values of an insert).
void OpenTwoTables(sqlite3*& db, const std::string& tRows, const std::string& uRows) {
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const std::string sql = "create table t(a, b); insert into t values " + tRows + ";" +
                          "create table u(a, b); insert into u values " + uRows + ";";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// However UNION and ALL are spelt (the gap between them and after them a run
// of blanks, tabs or line ends), the merged text returns the rows of the
// original filtered: UNION ALL keeps the twice-listed rows, UNION drops them.
TEST(MergeSEL, RowsOfEveryUnionSpellingAsSQLiteGivesThem) {
  sqlite3* db = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTwoTables(db, "(1,'x'),(1,'x'),(2,'y'),(0,'z')", "(1,'x'),(3,'w'),(-1,'v')"));
  struct Case { const char* gap; std::size_t rows; } cases[] = {
      {" union all ", 5},     {" union  all ", 5},   {" union\tall ", 5},    {" union\nall ", 5},
      {" union\r\nall ", 5},  {" UNION \t\n ALL ", 5}, {" Union All\tselect", 5}, {"\nunion\nall\n", 5},
      {" union ", 3},         {" union\t", 3},       {" union \n ", 3},       {"\tunion\r\n", 3},
  };
  for (const Case& c : cases) {
    const std::string base = std::string("select a, b from t") + c.gap +
                             (std::string_view(c.gap).ends_with("select") ? "" : "select") + " a, b from u";
    std::string merged;
    ASSERT_TRUE(MergeSEL("select * from [$ELECT] where a>0", base, merged)) << base;
    const std::vector<std::string> want = Rows(db, "select * from (" + base + ") where a>0");
    EXPECT_EQ(want.size(), c.rows) << base;
    EXPECT_EQ(Rows(db, merged), want) << base << " -> " << merged;
  }
  sqlite3_close(db);
}

// Comments anywhere in the base or the filter, and quoted texts that hold
// comment marks: the merged text returns the original's rows filtered, as
// SQLite gives them through a view of the original (which takes a comment
// running to the end of the text as the base does).
TEST(MergeSEL, RowsOfTextsWithCommentsAsSQLiteGivesThem) {
  sqlite3* db = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      OpenTwoTables(db, "(1,'x'),(1,'x'),(2,'y'),(0,'z'),(5,'/*')", "(1,'x'),(3,'w'),(-1,'v'),(4,'--')"));
  const char* bases[] = {
      "select a, b from t union all select a, b from u -- end",
      "select a, b from t union all select a, b from u where b<>'w' -- end",
      "select a, b from t where a<5 -- it's the end",
      "select a, b from t /* end",
      "select a, b from t where a<5 /* end */",
      "select a, b from t--end",
      "select a, b from t order by a -- newest first",
      "-- buyers\nselect a, b from t",
      "select a, b from t -- where a<2 union select a, b from u\nwhere b<>'x'",
      "select a, b -- from u\nfrom t",
      "select a, b from t /* union\nselect a, b from u */ where a<>2",
      "select a, b from t/**/where a<>2",
      "select a, b from t where (a /* ) */ < 5) union all select a, b from u where b in ('--', 'w')",
      "select a, b from t where b<>'/*' union all select a, b from u where b<>'--'",
      "select a, b as \"b--c\" from t union all select a, b as `b/*` from u",
      "select a, b as [b--c] from t",
      "select a, b from t union/* all? */all select a, b from u",
      "select a, b from t union -- all\nselect a, b from u",
  };
  const char* filters[] = {
      "select * from [$ELECT] where a>0",
      "select * from [$ELECT] where a>0 -- positive",
      "select * from [$ELECT] where /* positive */ a>0 /* only",
  };
  for (const char* base : bases) {
    ASSERT_EQ(sqlite3_exec(db, (std::string("drop view if exists v; create temp view v as ") + base).c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK)
        << base << ": " << sqlite3_errmsg(db);
    const std::vector<std::string> want = Rows(db, "select * from v where a>0");
    for (const char* filter : filters) {
      std::string merged;
      ASSERT_TRUE(MergeSEL(filter, base, merged)) << base << " / " << filter;
      EXPECT_EQ(Rows(db, merged), want) << base << " / " << filter << " -> " << merged;
    }
  }
  sqlite3_close(db);
}

// Each part holds its own piece of the statement: a text of many UNIONs is
// split with every character kept once, and each part's clauses read as before.
TEST(SplitSEL, ManyUnionsKeepEachCharacterOnce) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "select a from t" + std::to_string(i) + " where x=1 union all ";
  text += "select a from last";
  HSEL p;
  p.sel = text;
  ASSERT_TRUE(SplitSEL(p));
  std::size_t parts = 0, held = 0;
  for (const HSEL* q = &p; q; q = q->nxt, ++parts) {
    held += q->sel.size();
    if (q->nxt) {
      EXPECT_EQ(Part(*q, q->pWHE, q->zWHE), "x=1 ");
    }
  }
  EXPECT_EQ(parts, 2001u);
  EXPECT_LE(held, text.size());
  EXPECT_EQ(FromTableSEL(*p.nxt), "t1");
  EXPECT_TRUE(p.nxt->unionAll);
  FreeHSEL(p);
}

TEST(MergeSEL, WorkstationBuyersText) {
  const std::string base =
      "select A.ID, UL.NAME, UL.INN, P.NAME from BUYERS A left join UL on UL.ID=A.ULID left join PRICES P on "
      "P.ID=A.PRICEID where A.pSELID=? order by UL.NAME";
  std::string merged;
  MergeSEL("select * from [$ELECT] where UL.INN like '7%'", base, merged);
  EXPECT_EQ(merged,
            "select A.ID, UL.NAME, UL.INN, P.NAME  from BUYERS A left join UL on UL.ID=A.ULID left join PRICES P on "
            "P.ID=A.PRICEID  where (A.pSELID=? ) and (UL.INN like '7%') order by UL.NAME");
  std::string reordered;
  ReOrderSEL(merged, "UL.INN desc", reordered);
  bool asc;
  std::string order;
  OrderOfSEL(reordered, asc, order);
  EXPECT_FALSE(asc);
  EXPECT_EQ(order, "UL.INN");
}

TEST(ReOrderSEL, ReplacesOrderKeepsUnionWhole) {
  std::string r;
  ReOrderSEL("select a, b from t where x=1 order by a", "b desc", r);
  EXPECT_EQ(r, "select a, b  from t  where x=1  order by b desc");
  ReOrderSEL("?select a from t group by a having a > 1", ".A", r);
  EXPECT_EQ(r, "?select a  from t  group by a  having a > 1 order by .A");
  const std::string u = "select a from t union select a from u";
  ReOrderSEL(u, "a", r);
  EXPECT_EQ(r, u);
  ReOrderSEL("not a select", "a", r);
  EXPECT_EQ(r, "not a select");
  for (const std::string beyond : {"select a from t order by a limit 5", "with c as (select a from t) select a from c"}) {
    ReOrderSEL(beyond, "b", r);
    EXPECT_EQ(r, beyond);
  }
}

TEST(OrderOfSEL, DirectionAndClause) {
  struct Case { const char* text; bool asc; const char* order; } cases[] = {
      {"select a from t order by b, c desc", false, "b, c"},
      {"  select a from t order by b ASC  ", true, "b"},
      {"select a from t order by b", true, "b"},
      {"select a from t", true, ""},
      {"select a from t order by desc", true, "desc"},
      // Comments after the direction are not part of the clause.
      {"select a from t order by b desc -- newest", false, "b"},
      {"select a from t order by b desc -- newest\n", false, "b"},
      {"select a from t order by b /* by name */ desc /* newest */ ", false, "b /* by name */"},
      {"select a from t order by [b--c] -- old", true, "[b--c]"},
  };
  for (const Case& c : cases) {
    bool asc = !c.asc;
    std::string order = "junk";
    OrderOfSEL(c.text, asc, order);
    EXPECT_EQ(asc, c.asc) << c.text;
    EXPECT_EQ(order, c.order) << c.text;
  }
}

// Random statements from clause pieces: the clauses at the reported positions
// rebuild the text.
TEST(SplitSEL, PositionsRebuildRandomStatements) {
  std::mt19937 rng(7);
  const char* fields[] = {"a", "a, b", "count(*) n", "'x y' s", "f(a, b)"};
  const char* tables[] = {"t", "t A left join u B on B.id=A.id", "[odd name]"};
  const char* wheres[] = {"x=1", "s like 'a%' and (b or c)", "n in (1, 2)"};
  for (int round = 0; round < 300; ++round) {
    std::string sel = fields[rng() % 5], from = tables[rng() % 3];
    std::string where = rng() % 2 ? wheres[rng() % 3] : "", order = rng() % 2 ? "a desc" : "";
    std::string text = "select " + sel + " from " + from;
    if (!where.empty()) text += " where " + where;
    if (!order.empty()) text += " order by " + order;
    HSEL p;
    p.sel = text;
    ASSERT_TRUE(SplitSEL(p)) << text;
    EXPECT_EQ(Part(p, p.pSEL, p.zSEL), sel + " ");
    EXPECT_EQ(Part(p, p.pFRO, p.zFRO), from + (where.empty() && order.empty() ? "" : " "));
    if (!where.empty()) {
      EXPECT_EQ(Part(p, p.pWHE, p.zWHE), where + (order.empty() ? "" : " "));
    }
    if (!order.empty()) {
      EXPECT_EQ(Part(p, p.pORD, p.zORD), order);
    }
  }
}

}  // namespace
