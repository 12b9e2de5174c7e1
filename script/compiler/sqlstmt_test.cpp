// SQL statements: the SQL text the rewritten list prints as, with host
// variables turned into run-time conversions (never into SQL text), the
// faults of host variables, the code page of string constants and the
// statement's transaction extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/spectest.h"
#include "script/compiler/special.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"

namespace {

class SqlTest : public SpecTest {};

TEST_F(SqlTest, RewrittenTexts) {
  struct Row {
    const char *text, *sql;
  };
  const Row rows[] = {
      {"sql SELECT * FROM T WHERE(A=:X)", "'SELECT * FROM T WHERE (A='+STRADA.ValueSQLex(X,fbtLint,False,False)+')'"},
      // after an arithmetic sign the conversion knows it stands in a sum
      {"sql UPDATE T SET A=A-:X WHERE B=:S",
       "'UPDATE T SET A=A-'+STRADA.ValueSQLex(X,fbtLint,False,True)+' WHERE B='+STRADA.ValueSQLex(S,fbtLStr,False,False)+''"},
      // a column group stays apart from the table; a function keeps its group
      {"sql INSERT INTO T(A, B) VALUES(:X, COUNT(A))",
       "'INSERT INTO T (A,B) VALUES ('+STRADA.ValueSQLex(X,fbtLint,False,False)+',COUNT(A))'"},
      {"sql SELECT A FROM T WHERE B IN :X", "'SELECT A FROM T WHERE B in '+STRADA.ValueSQLex(X,fbtLint,False,False)+''"},
      {"sql SELECT 5, A FROM T", "'SELECT 5,A FROM T'"},
      // the division word shares the colon's kind but takes no host variable
      {"sql SELECT A DIV B FROM T", "'SELECT A div B FROM T'"},
      // fields of records, through a pointer and a nested record (operator
      // words print as the writer writes them)
      {"sql SELECT A FROM T WHERE A=:V.A AND C=:W^.G.C",
       "'SELECT A FROM T WHERE A='+STRADA.ValueSQLex(V.A,fbtLint,False,False)+' and C='+"
       "STRADA.ValueSQLex(W^.G.C,fbtLint,False,False)+''"},
      // enumerations by the value's name, sets through their own routine
      {"sql SELECT A FROM T WHERE B=:K", "'SELECT A FROM T WHERE B='+ItemsE[K]+''"},
      {"sql SELECT A FROM T WHERE B=:M", "'SELECT A FROM T WHERE B='+STRADA.ValuesBITSET(M,SizeOf(M),ItemsE)+''"},
      // a variable of the alias XQL holds SQL text and goes in as it is
      {"sql SELECT A FROM T WHERE :Q", "'SELECT A FROM T WHERE '+Q+''"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    QYOPR* s = Stmt(r.text, 1);
    EXPECT_TRUE(CompileOpr(m_, s));
    EXPECT_EQ(Pas(s->cel->nxt, true), r.sql);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{});
  EXPECT_EQ(CheckTree(m_), "");
}

TEST_F(SqlTest, HostVariableFaults) {
  struct Row {
    const char* text;
    std::string log;
  };
  const Row rows[] = {
      {"sql SELECT A FROM T WHERE B=:Nope", "Не найдена переменная [Nope]"_w},
      {"sql SELECT A FROM T WHERE B=:Work", "не переменная [Work], а объект 9"_w},
      {"sql SELECT A FROM T WHERE B=:U", "переменная [U] с неопределенным нестандартным типом"_w},
      {"sql SELECT A FROM T WHERE B=:V", "после имени структурной переменной [V] нет точки - разделителя полей"_w},
      {"sql SELECT A FROM T WHERE B=:V.Z", "не найдено поле Z"_w},
      {"sql SELECT A FROM T WHERE B=:W.A", "после имени указателя структурной переменной [W] нет крышки ^"_w},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    diag_.Clear();
    QYOPR* s = Stmt(r.text, 1);
    EXPECT_FALSE(CompileOpr(m_, s));
    EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SQLCmp. " + r.log});
  }
  EXPECT_NE(p_->aer.find("Не найдена переменная [Nope]"_w), std::string::npos);
  // the walk goes on after a fault
  diag_.Clear();
  QYOPR* s = Stmt("sql SELECT A FROM T WHERE B=:Nope AND C=:X", 1);
  EXPECT_FALSE(CompileOpr(m_, s));
  const std::string sql = Pas(s->cel->nxt, true);
  EXPECT_EQ(sql.substr(sql.find("C=")), "C='+STRADA.ValueSQLex(X,fbtLint,False,False)+''");
}

// A host variable's type is followed through kTypeNameChainMax type aliases one
// after the other, and a field path through as many fields (here of a record
// that holds itself); one more is refused with the statement's text.
TEST_F(SqlTest, TypeChainLimits) {
  constexpr int kLimit = 100;
  for (const int n : {kLimit, kLimit + 1}) {
    SCOPED_TRACE(n);
    // Y<n> of the alias A<n>_1, A<n>_k an alias of A<n>_k+1, the last an integer
    const std::string pre = "A" + std::to_string(n) + "_";
    for (int k = 1; k <= n; ++k) {
      QYDEC* a = Decl(m_, nullptr, k == n ? fbtLint : 0);
      a->nam = BslStr(m_, pre + std::to_string(k));
      if (k < n) a->tps = BslStr(m_, pre + std::to_string(k + 1));
      Entry(m_, m_->nms, (pre + std::to_string(k)).c_str(), PNMT_TypeQ, a);
    }
    const std::string y = "Y" + std::to_string(n);
    Var(y.c_str(), 0)->tps = BslStr(m_, pre + "1");
    diag_.Clear();
    QYOPR* s = Stmt("sql SELECT A FROM T WHERE B=:" + y, 1);
    EXPECT_EQ(CompileOpr(m_, s), n == kLimit);
    if (n == kLimit)
      EXPECT_EQ(Pas(s->cel->nxt, true), "'SELECT A FROM T WHERE B='+STRADA.ValueSQLex(" + y + ",fbtLint,False,False)+''");
    else
      EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SQLCmp. цепочка типов переменной ["_w + y + "] длиннее 100"_w});
  }
  QYTYP* deep = Record("Deep", {"A"});
  QYDEC* self = Field(deep, "N", 0);
  self->abt = deep;
  self->anm = m_->nms->GetName("DEEP");
  Var("DV", 0, self->anm)->tps = BslStr(m_, "Deep");
  for (const int fields : {kLimit, kLimit + 1}) {
    SCOPED_TRACE(fields);
    std::string path = "DV";
    for (int k = 1; k < fields; ++k) path += ".N";
    path += ".A";
    diag_.Clear();
    QYOPR* s = Stmt("sql SELECT A FROM T WHERE B=:" + path, 1);
    EXPECT_EQ(CompileOpr(m_, s), fields == kLimit);
    if (fields == kLimit)  // the long text is written in pieces
      EXPECT_NE(Pas(s->cel->nxt, true).find(".N.A,fbtLint,False,False"), std::string::npos);
    else
      EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SQLCmp. цепочка полей переменной [DV] длиннее 100"_w});
  }
}

// String constants go to code page 866 once: the statement's source text and
// a copy made before keep their bytes, and compiling again changes nothing.
TEST_F(SqlTest, StringsAreRecodedOnce) {
  QYOPR* s = Stmt("sql SELECT A FROM T WHERE B LIKE \"Ёж%\""_w, 1);
  const QYVEL* copy = CopyVELs(m_, s->cel);
  EXPECT_TRUE(CompileOpr(m_, s));
  EXPECT_TRUE(CompileOpr(m_, s));
  const QYVEL* str = s->cel;
  while (str && str->typ != tyvSTR) str = str->nxt;
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(VText(str), "\xF0\xA6%");  // Python: "Ёж%".encode("cp866")
  EXPECT_EQ(Pas(s->cel->nxt), "SELECT A FROM T WHERE B LIKE '\xF0\xA6%'");
  const QYVEL* old = copy;
  while (old && old->typ != tyvSTR) old = old->nxt;
  EXPECT_EQ(VText(old), "\xA8\xE6%");
  EXPECT_NE(texts_.back().find("\xA8\xE6%"), std::string::npos);
}

TEST_F(SqlTest, TransactionAndRepeats) {
  QYOPR* s = Stmt("sql DELETE FROM T WHERE A=:X", 1);
  EXPECT_TRUE(CompileOpr(m_, s));
  const auto* x = static_cast<QYTRF*>(Osd(s).cxr);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->trd, trd_);
  EXPECT_EQ(Pas(x->rcd) + " " + Pas(x->cnt) + " " + Pas(x->err), "Rc Cnt Err");
  const std::string once = Pas(s->cel, true);
  EXPECT_TRUE(CompileOpr(m_, s));
  EXPECT_EQ(Pas(s->cel, true), once);
  EXPECT_EQ(Osd(s).cxr, x);

  QYOPR* outside = Stmt("sql DELETE FROM T WHERE A=:X", 1, proc_);
  const std::string before = Pas(outside->cel, true);
  EXPECT_FALSE(CompileOpr(m_, outside));
  EXPECT_EQ(Osd(outside).cxr, nullptr);
  EXPECT_EQ(Pas(outside->cel, true), before);
  EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SQLCmp. Не найдена транзакция"_w});
}

// From a program's text: the statement parser's list and module entry, the
// transaction block's descriptor and its variables.
TEST(WyxSqlStatement, ParsedProgram) {
  TWyxDiag diag;
  ProgramModule pm("p @; -NN X; + Transaction(count=C); sql UPDATE T SET A=:X WHERE(B=1); \\; \\;");
  ASSERT_TRUE(pm.Parse());
  QYOPR* block = As<QYOWN>(pm.m->fir)->lst;
  ASSERT_EQ(block->typ, oprWTH);
  QYOPR* s = As<QYOWN>(block)->fir;
  ASSERT_EQ(s->vop, 1);
  EXPECT_TRUE(CompileOpr(pm.m, pm.m->fir));
  std::string sql;
  VelToPas(pm.m, s->cel->nxt, false, sql, 1u << ptoAPO);
  EXPECT_EQ(sql, "'UPDATE T SET A='\r\n+STRADA.ValueSQLex(X,fbtLint,False,False)+' WHERE (B=1)'");
  EXPECT_EQ(VText(static_cast<QYTRF*>(Osd(s).cxr)->cnt), "C");
}

// A string constant is recoded into a copy in a node block: the longest one a
// block holds compiles, a longer one fails the statement with an error of the
// program and keeps its text as it was.
TEST(WyxSqlStatement, StringConstantAtTheNodeBlockLimit) {
  for (const std::int32_t size : {kNodeTextMax, kNodePayload + 1}) {  // past the block even without a closing zero
    SCOPED_TRACE(size);
    TWyxDiag diag;
    ProgramModule pm("p @; -NN X; + Transaction(count=C); sql SELECT A FROM T WHERE B=\"" +
                     std::string(static_cast<std::size_t>(size), '\xB8') + "\"; \\; \\;");
    ASSERT_TRUE(pm.Parse());
    QYOPR* s = As<QYOWN>(As<QYOWN>(pm.m->fir)->lst)->fir;
    diag.Clear();
    const bool fits = size <= kNodeTextMax;
    CompileOpr(pm.m, pm.m->fir);
    EXPECT_EQ(InSet(s->ste, oprCMP), fits);
    const QYVEL* str = s->cel;
    while (str && str->typ != tyvSTR) str = str->nxt;
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(VText(str), std::string(static_cast<std::size_t>(size), fits ? '\xF1' : '\xB8'));  // Python: "ё".encode("cp866")
    const std::string why = "Warning * SQLCmp. строковая константа длиннее 65527"_w;
    if (fits) continue;
    EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  " + why});
    EXPECT_NE(pm.p->aer.find(why), std::string::npos);
  }
}

}  // namespace
