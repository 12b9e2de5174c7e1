// The expression compiler over a two-module project: names bound through
// scopes, records, enumerations and used modules, the rewritten built-in
// constructs printed as the expression writer prints them, the exact error
// texts, cross-module links and the string output of embedded names.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/expr.h"
#include "script/compiler/typy.h"
#include "script/core/scan.h"
#include "testing/script/compiler/projtest.h"
#include "script/core/builders.h"
#include "script/core/links.h"
#include "script/core/datadesc.h"
#include "script/core/pastext.h"
#include "script/core/proctrace.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/calc.h"
#include "script/parser/keyname.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Main uses Lib. Lib: record TREC (F integer, D date), variable G of TREC,
// procedure SUM(A, B), enumeration COLOR (RED). Main: N integer, S string,
// R of TREC, P pointer to TREC, constants C1 = 5, C2 = C1, CS = "x", LOOP = LOOP.
class ExprTest : public ProjTest {
 public:
  void SetUp() override {
    ProjTest::SetUp();
    QYUSM* e;
    lib_ = NewPrgQYFRE(p_, "Lib", e);
    GetUsmFor(m_, m_->ulp, lib_);
    node_ = AddOPR(m_, oprSMP, &m_->fir, false, &m_->lst);
    node_->inl = 7;
    node_->pam = m_;

    rec_ = As<QYTYP>(AddOPR(lib_, oprTYP, &lib_->fir, false, &lib_->lst));
    rec_->nam = BslStr(lib_, "TRec");
    rec_->nms = new TQYNam;
    Entry(lib_, lib_->nmp, "TREC", PNMT_Type, rec_);
    Entry(lib_, rec_->nms, "QTY", PNMT_Var, Decl(lib_, rec_, fbtLint));
    Entry(lib_, rec_->nms, "D", PNMT_Var, Decl(lib_, rec_, fbtDate));
    QYNME* recName = lib_->nmp->GetName("TREC");
    QYOPR* g = Decl(lib_, nullptr, 0, recName);
    Entry(lib_, lib_->nmp, "G", PNMT_Var, g);
    sum_ = As<QYPRO>(AddOPR(lib_, oprPRO, &lib_->fir, false, &lib_->lst));
    sum_->nam = BslStr(lib_, "Sum");
    sum_->nms = new TQYNam;
    AddParPRO(lib_, sum_, BslStr(lib_, "A"), fbtLint, nullptr)->pro = sum_;
    AddParPRO(lib_, sum_, BslStr(lib_, "B"), fbtLint, nullptr)->pro = sum_;
    Entry(lib_, lib_->nmp, "SUM", PNMT_Proc, sum_);
    for (const char* conv : {"BZStrInt", "BZDous", "StrDT", "BZWous", "EquRecs", "RegXlsProc"}) {
      auto* c = As<QYPRO>(AddOPR(lib_, oprPRO, &lib_->fir, false, &lib_->lst));
      c->nam = BslStr(lib_, conv);
      c->nms = new TQYNam;
      Entry(lib_, lib_->nmp, UpStr(conv).c_str(), PNMT_Proc, c);
    }
    for (const char* k : {"BZAP", "BZAD"}) {
      QYOPR* c = Decl(lib_, nullptr, 0);
      As<QYDEC>(c)->vvc = NewVELCnn(lib_);
      Entry(lib_, lib_->nmp, k, PNMT_Const, c);
    }
    auto* color = As<QYENU>(AddOPR(lib_, oprENU, &lib_->fir, false, &lib_->lst));
    color->nme = new TQYNam;
    color->nam = BslStr(lib_, "Color");
    Entry(lib_, color->nme, "RED", 12, Decl(lib_, color, fbtByte));
    Entry(lib_, lib_->nmp, "COLOR", PNMT_Enum, color);
    Entry(lib_, lib_->nmp, "CAPTSCOLOR", PNMT_Var, Decl(lib_, nullptr, 0));
    Entry(lib_, lib_->nmp, "PAINT", PNMT_Var, Decl(lib_, nullptr, 0, lib_->nmp->GetName("COLOR")));

    Entry(m_, m_->nms, "N", PNMT_Var, Decl(m_, nullptr, fbtLint));
    Entry(m_, m_->nms, "S", PNMT_Var, Decl(m_, nullptr, fbtStrn));
    Entry(m_, m_->nms, "R", PNMT_Var, Decl(m_, nullptr, 0, recName));
    QYOPR* ptr = Decl(m_, nullptr, 0, recName);
    As<QYDEC>(ptr)->kste |= std::uint64_t{1} << decPNT;
    Entry(m_, m_->nms, "P", PNMT_Var, ptr);
    Const("C1", tyvCNN, "5");
    Const("C2", tyvNAM, "C1");
    Const("CS", tyvSTR, "x");
    Const("LOOP", tyvNAM, "LOOP");
  }
  static QYVEL* NewVELCnn(QYFRE* m) {
    QYVEL* v = NewVELNam(m, "39");
    v->typ = tyvCNN;
    return v;
  }

  // Parses text, compiles it and gives the Pascal text of the result.
  bool Compile(const std::string& text, std::string& pas, std::uint32_t flags = 0) {
    QYVEL* list = Parse(text, node_);
    const bool ok = CompileVEL(m_, node_, list, flags);
    list_ = list;
    VelToPas(m_, list, false, pas, 0);
    return ok;
  }
  void Clear() { diag_.Clear(); }
  bool Run(const std::string& text, std::string& pas, std::uint32_t flags) { return Compile(text, pas, flags); }
  std::vector<std::string> Lines() const { return Log(); }
  // The key-command code the parser's key-name table gives, as text.
  std::string KeyCode(std::string_view key, bool ctrl, bool alt, bool shift) {
    QYVEL* e = NewVELNam(m_, key);
    EXPECT_TRUE(KeyNameVEL(m_, e, ctrl, alt, shift)) << key;
    return std::to_string(e->tst);
  }

  QYFRE* lib_ = nullptr;
  QYOPR* node_ = nullptr;
  QYTYP* rec_ = nullptr;
  QYPRO* sum_ = nullptr;
  QYVEL* list_ = nullptr;
};

// One row: the text, the flags, the result, the Pascal text of the compiled
// list and the log lines (without the prefix "Warning * CompileVEL.[Main]  line 7. ").
struct Row {
  std::string text;
  std::uint32_t flags;
  bool ok;
  std::string pas;
  std::vector<std::string> log;
};

void Check(ExprTest* t, const std::vector<Row>& rows);

TEST_F(ExprTest, BindingTable) {
  const std::vector<Row> rows = {
      {"N+1", 0, true, "N+1", {}},
      {"R.Qty+P^.D", 0, true, "R.Qty+P^.D", {}},
      {"Lib`G.Qty", 0, true, "Lib_auto.G.Qty", {}},
      {"Color.Red", 0, true, "Color.Red", {}},
      {"Sum(N,2)", 0, true, "Lib_auto.Sum(N,2)", {}},
      {"R.Nope", 0, false, "R.Nope", {"!Error. Не найдено поле [Nope] структуры [Lib.TRec]"_w}},
      {"Main", 0, false, "Main", {"Свой модуль [Main] требуется отделять знаком [`]"_w}},
      {"Nope+1", 0, false, "Nope+1", {"Не найдено имя [Nope], модуль [Main], процедура "_w}},
      {"Lib`Nope", 0, false, "Lib_auto.Nope", {"Не найдено имя [Nope] в среде [Lib], модуль [Main], процедура "_w}},
      {"Sum(1)", 0, false, "Lib_auto.Sum(1)", {"нет значения параметра [Sum].[B]"_w}},
      {"Sum(,2)", 0, false, "Lib_auto.Sum(,2)", {"пустое значение параметра [Sum].[A]"_w}},
      {"PROGRAMS", vcfPrograms, false, "Unknown{STF}", {}},
      {"II(N)+S", 0, true, "longint(N)+S", {}},
  };
  Check(this, rows);
}

TEST_F(ExprTest, RewrittenConstructs) {
  const std::vector<Row> rows = {
      {"N += 2", 0, true, "Inc(N,2)", {}},
      {"N -= Sum(1,2)", 0, true, "Dec(N,Lib_auto.Sum(1,2))", {}},
      {"Nope += 1", 0, false, "Nope+=1", {"Не найдено имя [Nope], модуль [Main], процедура "_w, "Не определен результат +="_w}},
      {"$FF+$10", 0, true, "$FF+$10", {}},
      {"N$2", 0, true, "N mod 2", {}},
      {".N", 0, true, "Addr(N)", {}},
      {".(R.Qty)", 0, true, "Addr(R.Qty)", {}},
      {".P^.D+1", 0, true, "Addr(P^.D)+1", {}},
      {".", 0, false, ".", {"брать адрес не от чего: ."_w}},
      {"`N=1", 0, true, "not (N=1)", {}},
      {"N=`1", 0, false, "N=?1", {"Отрицание всего выражения должно стоять первым, модуль [Main]"_w}},
      {"N\x85+1", 0, true, "N+1", {}},
      {"\x85N", 0, false, "?N", {"PROFILER спереди, модуль [Main]"_w}},
      {"1\x85", 0, false, "1?", {"PROFILER не после имени, модуль [Main]"_w}},
      {"\x97P.Qty", 0, true, "(P.Qty<>Nil)", {}},
      {"R\x8C(0)", 0, true, "FillChar(R,SizeOf(R),0)", {}},
      {"\x8C(0)", 0, false, "?(0)", {"FillChar от НИЧЕГО, модуль [Main]"_w}},
      {"Z(R)+HG(S)+LW(S)+zS(S)", 0, true, "SizeOf(R)+High(S)+Low(S)+Length(S)", {}},
      {"Z(N+1)", 0, false, "Z(N+1)", {"внутри скобок Z() нет единственного идентификатора, а есть [N+1] типа 1"_w}},
      {"#65", 0, true, "CHAR(65)", {}},
      {"KEY(ALT+F05)", 0, true, KeyCode("F05", false, true, false), {}},
      {"KEY(^F05)", 0, true, KeyCode("F05", true, false, false), {}},
      {"KEY(SHIFT+F01)", 0, true, KeyCode("F01", false, false, true), {}},
      {"KEY(ALT+Nokey)", 0, false, "KEY(ALT+Nokey)", {"ошибка KlaC"_w}},
  };
  Check(this, rows);
}

TEST_F(ExprTest, StringOutput) {
  const std::vector<Row> rows = {
      {"\"a\xA4N b\"", 0, true, "'a'+Lib_auto.BZStrInt(N)+' b'", {}},
      {"\"it's\x84\"", 0, true, "'it'+BZAP+'s'+BZAD", {}},
      {"\"\xA4\xA4S!\"", 0, true, "''+Lib_auto.BZDous(S)+'!'", {}},
      {"\"\xA4R.Qty \xA4P^.D\"", 0, true, "''+Lib_auto.BZStrInt(R.Qty)+' '+Lib_auto.StrDT(P^.D)", {}},
      {"\"\xA4" "C2\"", 0, true, "''+Lib_auto.BZStrInt(C2)", {}},
      {"\"\xA4" "CS\"", 0, true, "''+CS", {}},
      {"\"x\xA4\"", 0, false, "'x'", {"Неверно использован ключевой символ при выводе в строку"_w}},
      {"\"\xA4LOOP\"", 0, false, "''", {"Рекурсия [LOOP] при выводе в строку"_w}},
      {"\"\xA4R\"", 0, false, "''",
       {"Переменная R составного типа (структура) не может быть выведена в строку при выводе в строку"_w}},
      {"\"\xA4P.Qty\"", 0, false, "''",
       {"После имени P переменной-указателя на структуру нет знака ^ при выводе в строку"_w}},
      {"\"\xA4Nope\"", 0, false, "''", {"Не найдено поле (переменная) Nope при выводе в строку"_w}},
  };
  Check(this, rows);
}

// A property redeclared without a type takes the type of the property it
// redeclares, which has one: its fields bind through it.
TEST_F(ExprTest, RedeclaredPropertyTakesTheInheritedType) {
  QYNME* rec = lib_->nmp->GetName("TREC");
  auto* inherited = As<QYPOC>(NewOPR(m_, oprPOC));
  inherited->ktyp = BslStr(m_, "TRec");
  inherited->anm = rec;
  inherited->abt = static_cast<QYOPR*>(rec->adx);
  auto* redeclared = As<QYPOC>(NewOPR(m_, oprPOC));
  redeclared->tpr = inherited;
  for (QYPOC* p : {inherited, redeclared}) {  // taken as compiled
    p->pam = m_;
    Incl(p->ste, oprCMW);
    p->rys = true;
  }
  Entry(m_, m_->nms, "PROP", PNMT_Prop, redeclared);
  std::string pas;
  EXPECT_TRUE(Compile("Prop.Qty+1", pas));
  EXPECT_EQ(pas, "Prop.Qty+1");
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

// A constant chain is followed at most kConstChainMax steps.
TEST_F(ExprTest, ConstantChainBound) {
  for (int len : {kConstChainMax, kConstChainMax + 1}) {
    SCOPED_TRACE(len);
    const std::string pre = "K" + std::to_string(len) + "_";
    for (int i = 0; i < len; ++i) Const((pre + std::to_string(i)).c_str(), tyvNAM, (pre + std::to_string(i + 1)).c_str());
    Const((pre + std::to_string(len)).c_str(), tyvSTR, "end");
    Clear();
    std::string pas;
    const bool ok = Compile("\"\xA4" + pre + "0\"", pas);
    EXPECT_EQ(ok, len == kConstChainMax);
    EXPECT_EQ(Log().size(), ok ? 0u : 1u);
  }
}

// A variable's type is followed through kTypeNameChainMax aliases, one naming the
// next, to the record type that gives its fields; one alias more is refused.
TEST_F(ExprTest, TypeAliasChainBound) {
  for (const int aliases : {kTypeNameChainMax, kTypeNameChainMax + 1}) {
    SCOPED_TRACE(aliases);
    // V<n> of the alias Q<n>_1, Q<n>_k an alias of Q<n>_k+1, the last of TRec
    const std::string pre = "Q" + std::to_string(aliases) + "_";
    QYNME* next = lib_->nmp->GetName("TREC");
    for (int k = aliases; k >= 1; --k)
      next = Entry(m_, m_->nms, (pre + std::to_string(k)).c_str(), 7, Decl(m_, nullptr, 0, next));
    const std::string v = "V" + std::to_string(aliases);
    Entry(m_, m_->nms, v.c_str(), PNMT_Var, Decl(m_, nullptr, 0, next));
    Clear();
    std::string pas;
    EXPECT_EQ(Compile(v + ".Qty", pas), aliases == kTypeNameChainMax);
    if (aliases == kTypeNameChainMax)
      EXPECT_EQ(Log(), std::vector<std::string>{});
    else
      EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * CompileVEL.[Main]  dc^.abt=NIL [" + v + "]",
                                                 "Warning * CompileVEL.[Main]  line 7. Не найдено имя [Qty], модуль [Main], процедура "_w}));
  }
}

// A name standing for a record expression that names another is replaced in
// turn, through a chain of 32; a chain one longer is refused (deeper chains
// once overflowed the stack). The replaced expression's groups count with
// the groups around the name, up to kWyxMaxParen.
TEST_F(ExprTest, RecordExpressionChainBound) {
  constexpr int kChainMax = 32;
  for (const int names : {kChainMax, kChainMax + 1}) {
    SCOPED_TRACE(names);
    // X<n>_1 stands for X<n>_2 and so on, the last for N
    const std::string pre = "X" + std::to_string(names) + "_";
    for (int k = 1; k <= names; ++k) {
      QYVEL* expr = NewVELNam(m_, PView(BsoStr(m_, k < names ? pre + std::to_string(k + 1) : "N")));
      Entry(m_, m_->nms, (pre + std::to_string(k)).c_str(), 37, expr);
    }
    Clear();
    std::string pas;
    EXPECT_EQ(Compile(pre + "1+1", pas), names == kChainMax);
    if (names == kChainMax) {
      EXPECT_EQ(pas, "N+1");
    }
    EXPECT_EQ(Log(), names == kChainMax ? std::vector<std::string>{}
                                        : std::vector<std::string>{"Warning * CompileVEL.[Main]  line 7. цепочка подстановок "
                                                                   "выражений записей длиннее 32 ["_w + pre + std::to_string(names) + "]"});
  }
  Entry(m_, m_->nms, "ONE", 37, NewVELNam(m_, "N"));
  for (const int groups : {kWyxMaxParen - 1, kWyxMaxParen}) {
    SCOPED_TRACE(groups);
    Clear();
    std::string pas;
    EXPECT_EQ(Compile(std::string(groups, '(') + "One" + std::string(groups, ')'), pas), groups < kWyxMaxParen);
    EXPECT_EQ(Log().size(), groups < kWyxMaxParen ? 0u : 1u) << ::testing::PrintToString(Log());
  }
}

// Groups nest as deep as the parser lets them, kWyxMaxParen; a tree one group
// deeper (made by hand, as no text makes it) is refused.
TEST_F(ExprTest, GroupDepthBound) {
  for (const int depth : {kWyxMaxParen, kWyxMaxParen + 1}) {
    SCOPED_TRACE(depth);
    Clear();
    QYVEL* list = Parse(std::string(kWyxMaxParen, '(') + "1" + std::string(kWyxMaxParen, ')'), node_);
    ASSERT_NE(list, nullptr);
    if (depth > kWyxMaxParen) {
      QYVEL* g = NewVEL(m_);
      CopyVEL(list, g);
      g->typ = list->typ;
      g->bot = list;
      list->top = g;
      list = g;
    }
    EXPECT_EQ(CompileVEL(m_, node_, list, 0), depth == kWyxMaxParen);
    EXPECT_EQ(Log().size(), depth == kWyxMaxParen ? 0u : 1u) << ::testing::PrintToString(Log());
  }
}

void Check(ExprTest* t, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    t->Clear();
    std::string pas;
    EXPECT_EQ(t->Run(r.text, pas, r.flags), r.ok);
    EXPECT_EQ(pas, r.pas);
    std::vector<std::string> want;
    for (const std::string& l : r.log)
      want.push_back(l[0] == '!' ? l.substr(1) : "Warning * CompileVEL.[Main]  line 7. " + l);
    EXPECT_EQ(t->Lines(), want);
  }
}

// A data alias is a name only where the caller accepts one, and one without
// its compatibility constant is reported there.
TEST_F(ExprTest, DataAliases) {
  auto* ali = NewRec<QYDDA>(m_);
  ali->ccn = Decl(m_, nullptr, fbtLint);
  Entry(m_, m_->nms, "ALI", PNMT_DAli, ali);
  Entry(m_, m_->nms, "BARE", PNMT_DAli, NewRec<QYDDA>(m_));
  const std::vector<Row> rows = {
      {"Ali", vcfDataAlias, true, "Ali", {}},
      {"Bare", vcfDataAlias, true, "Bare",
       {"!Warning * CompileVEL.[Main]  PNMT_DAli [Bare] без ссылки на декларацию константы совместимости"_w}},
      {"Ali", 0, true, "Ali", {"!Warning * CompileVEL.[Main]  почему-то встретился [Ali] типа PNMT_DAli"_w}},
  };
  Check(this, rows);
}

// "$" as the transaction key needs a transaction block around the statement.
TEST_F(ExprTest, TransactionKeyOutsideTransaction) {
  std::string pas;
  EXPECT_FALSE(Compile("$", pas));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * SQLkey. Не найдена транзакция"_w}));
}

// Names of another module leave cross-module links; errors of a program's
// module are program errors too; look-ups are counted.
TEST_F(ExprTest, LinksErrorsAndStatistics) {
  std::string pas;
  EXPECT_TRUE(Compile("Lib`G.Qty+N", pas));
  std::vector<std::string> links;
  for (const QYLPL* l = p_->LipsFir; l; l = l->nxt)
    if (l->cam == m_) links.push_back(std::string(PView(l->sre->nam)) + ":" + l->sDbg);
  EXPECT_EQ(links, (std::vector<std::string>{"Lib:CompileVEL", "Lib:CompileVEL"}));  // G, then its member Qty
  EXPECT_GT(p_->cntFindCV, 0);
  EXPECT_TRUE(p_->aer.empty());
  EXPECT_FALSE(Compile("Nope", pas));
  EXPECT_NE(p_->aer.find("Не найдено имя [Nope]"_w), std::string::npos);
  EXPECT_TRUE(InSet(m_->frc, frcCMPE));
  // the single-element argument is remembered in its parameter
  EXPECT_TRUE(Compile("Sum(N,2)", pas));
  ASSERT_NE(sum_->frp->fak, nullptr);
  EXPECT_EQ(VText(sum_->frp->fak), "N");
}

// Constants standing for a DOUS group, loop variables by name, structures'
// descriptors, inherited names outside a method.
TEST_F(ExprTest, SpecialNames) {
  QYOPR* dous = Decl(m_, nullptr, 0);
  As<QYDEC>(dous)->kste |= std::uint64_t{1} << decCNS;
  Entry(m_, m_->nms, "DC", PNMT_Const, dous);
  Entry(m_, m_->nms, "CUR", 40, nullptr);
  const std::vector<Row> rows = {
      {"DC(DOUS,N+1)*2", 0, true, "N+1*2", {}},
      {"$TRec", 0, false, "TRec", {"!Warning * CompileVEL.[Main]  Не найдена FISA структуры [TRec]"_w}},
      {"inherited Nope", 0, false, "inherited Nope", {"Не найдено имя [Nope], модуль [Main], процедура "_w}},
  };
  Check(this, rows);
  std::string pas;
  diag_.Clear();
  EXPECT_FALSE(Compile("CUR", pas));  // no loop around the statement
  EXPECT_EQ(diag_.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, "ошибка ..."_w, "Main"}}));
  QYOPR* loop = ConstrFOR(m_, nullptr, true, nullptr, lopFOR);
  As<QYFOR>(loop)->fvr = BslStr(m_, "ii");
  QYOPR* inside = ConstrSMP(m_, loop, true, nullptr);
  QYOPR* keep = node_;
  node_ = inside;
  node_->inl = 7;
  Entry(m_, m_->nms, "II", PNMT_Var, Decl(m_, nullptr, fbtWord));
  EXPECT_TRUE(Compile("CUR+1", pas));
  EXPECT_EQ(pas, "ii+1");
  node_ = keep;

  QYVEL* fis = NewVELNam(m_, "ffTRec");
  fis->typ = tyvFIS;
  diag_.Clear();
  EXPECT_FALSE(CompileVEL(m_, node_, fis, 0));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning.tyvFIS. Не найдена FISA структуры [TRec]"_w}));
}

// A program with a call trace records the calls met; procedures named by
// pseudo-names are compiled and linked across modules.
TEST_F(ExprTest, CallTraceAndVisibleProcedures) {
  std::string pas;
  EXPECT_TRUE(Compile("Sum(1,2)", pas));  // no trace: nothing to record
  NewTraceState(p_);
  EXPECT_TRUE(Compile("Sum(1,2)", pas));
  EXPECT_GT(p_->trac->trp->Count(), 0);
  CompVisProc(m_, "Sum", 7);
  bool linked = false;
  for (const QYLPL* l = p_->LipsFir; l; l = l->nxt) linked |= l->sDbg == "CompVisProc" && l->sre == lib_;
  EXPECT_TRUE(linked);
  CompVisProc(m_, "Nope", 9);
  EXPECT_NE(p_->aer.find("Не видна процедура [Nope]"_w), std::string::npos);
}

// "$" inside a transaction block: LastInsertKey of the block's transaction,
// with the window parameter first in a window's procedure.
TEST_F(ExprTest, TransactionKey) {
  QYUSM* e;
  QYFRE* vosko = NewPrgQYFRE(p_, "Vosko", e);
  QYUSM* vos = GetUsmFor(m_, m_->ulp, vosko);
  auto* key = As<QYPRO>(AddOPR(vosko, oprPRO, &vosko->fir, false, &vosko->lst));
  key->nam = BslStr(vosko, "LastInsertKey");
  key->nms = new TQYNam;
  Entry(vosko, vosko->nmp, "LASTINSERTKEY", PNMT_Proc, key);
  Entry(m_, m_->nms, "CONN", PNMT_Var, Decl(m_, nullptr, fbtLint));
  Entry(m_, m_->nms, "FORM", PNMT_Var, Decl(m_, nullptr, fbtLint));
  QYDEC* errors = Decl(m_, nullptr, fbtLint);
  errors->nam = BslStr(m_, "ErrT");
  Entry(m_, m_->nms, "ERRT", PNMT_Var, errors);
  auto* block = As<QYWTH>(ConstrWTH(m_, nullptr, true, nullptr));
  block->kste |= 1u << wthTRD;
  QYTRD* trd = NewTrnDesc(m_);
  block->ext = trd;
  trd->vos = vos;
  trd->der = errors;
  trd->src = NewVELNam(m_, "Conn");
  QYOPR* keep = node_;
  node_ = ConstrSMP(m_, block, true, nullptr);
  node_->inl = 7;
  std::string pas;
  EXPECT_TRUE(Compile("$", pas));
  EXPECT_EQ(pas, "Vosko_auto.LastInsertKey(Conn,ErrT)");
  EXPECT_TRUE(InSet(key->ste, oprCMW));  // the run-time routine is compiled
  trd->wpn = BslStr(m_, "Form");
  trd->src = nullptr;
  m_->vcm = vos;  // the toolkit module's entry
  EXPECT_TRUE(Compile("$", pas));
  EXPECT_EQ(pas, "Vosko_auto.LastInsertKey(Form,0,ErrT)");
  EXPECT_TRUE(Log().empty());
  node_ = keep;
}

// Captions of enumeration items, class casts, record comparison and the
// descriptor arguments of text routines.
TEST_F(ExprTest, PseudoCalls) {
  Entry(lib_, lib_->nmp, "FFTREC", PNMT_Var, Decl(lib_, nullptr, 0));  // as the generator makes it
  const std::vector<Row> rows = {
      {"ClassItemName(Paint)", 0, true, "CaptsColor[Paint]", {}},
      {"ClassItemName()", 0, false, "ClassItemName()", {"ClassItemName: приведение типа от пустоты ?!"_w}},
      {"ClassItemName(N)", 0, false, "ClassItemName(N)", {"Не найдено имя Capts-дескриптора [CaptsN]"_w}},
      {"SIClass(N)", 0, true, "Lib_auto.BZWous(N)", {}},
      {"BZ_SIClass()", 0, false, "BZSIClass()", {"SIClass: приведение типа от пустоты ?!"_w}},
      {"EquRecs(R,G)", 0, true, "Lib_auto.EquRecs(R,G,ffTRec)", {}},
      {"EquRecs(N,G)", 0, false, "Lib_auto.EquRecs(N,G)", {"!Warning.tyvFIS. Не найдена структура [N]"_w}},
      {"RegXlsProc(1,2,Inif\x96TRec)", 0, true, "Lib_auto.RegXlsProc(1,2,Addr(ffTRec))", {}},
      {"RegXlsProc(1,2,Inif\x96Nope)", 0, false, "Lib_auto.RegXlsProc(1,2,Inif_Nope)",
       {"!Warning.tyvFIS. Не найдена структура [Nope]"_w,
        "Не найдено имя [Inif"_w + "\x96" + "Nope], модуль [Main], процедура "_w}},
  };
  Check(this, rows);
  diag_.Clear();
  std::string pas;
  EXPECT_FALSE(Compile("Read_From_Text2(Inif\x96TRec)", pas));
  EXPECT_EQ(diag_.Boxes(),
            (std::vector<WyxBoxRec>{{WyxBox::Error, "Нет второго параметра в [Read_From_Text2(Inif"_w + "\x96TRec)]", "Main"}}));
}

// A name standing for a record expression is replaced by a copy of it.
TEST_F(ExprTest, RecordExpressionNames) {
  QYVEL* expr = NewVELNam(m_, "TRec");
  SubVELNam(AppVEL(expr, tyvCPC), "N");
  Entry(m_, m_->nms, "RECORD", 37, expr);
  Entry(m_, m_->nms, "COREC", 38, expr);
  const std::vector<Row> rows = {
      {"Record.Qty+1", 0, true, "TRec(N).Qty+1", {}},
      {"coRec.Qty", 0, true, "TRec(N).Qty", {"!.. coRecord [coRec] line 7 заменить на Record ..."_w}},
  };
  Check(this, rows);
  EXPECT_EQ(expr->nxt->bot->nmd, nullptr);  // the original stays unbound
}

}  // namespace

namespace {

// EVENT in a window's method: a grid G of a class with DoKeyCommand(code)
// runs the key group's command; the statement is hidden.
TEST_F(ExprTest, EventOfAGridInAWindowMethod) {
  auto* grid = As<QYTYP>(AddOPR(m_, oprTYP, &m_->fir, false, &m_->lst));
  grid->nam = BslStr(m_, "TWGrid");
  grid->nms = new TQYNam;
  Incl(grid->kste, typCLS);
  auto* keyCommand = As<QYPRO>(AddOPR(m_, oprPRO, &grid->fir, false, &grid->lst));
  keyCommand->nam = BslStr(m_, "DoKeyCommand");
  keyCommand->nms = new TQYNam;
  keyCommand->kste = 1u << proMET;
  AddParPRO(m_, keyCommand, BslStr(m_, "code"), fbtLint, nullptr)->pro = keyCommand;
  Entry(m_, grid->nms, "DOKEYCOMMAND", PNMT_Proc, keyCommand);
  Entry(m_, m_->nms, "TWGRID", PNMT_Type, grid);
  Entry(m_, m_->nms, "G", PNMT_Var, Decl(m_, nullptr, 0, m_->nms->GetName("TWGRID")));
  auto* method = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
  method->nam = BslStr(m_, "Press");
  method->nms = new TQYNam;
  method->kste = 1u << proMET | 1u << proMEF;
  QYPPS top{nullptr, method};
  struct Case {
    std::string text;
    bool ok;
    std::string statement;  // the generated statement, "" for none
    std::vector<std::string> log;
  };
  const std::vector<Case> rows = {
      {"EVENT(ALT+F05) TABLE G", true, "G.DoKeyCommand(" + KeyCode("F05", false, true, false) + ")", {}},
      {"Event(^F05) table G", true, "G.DoKeyCommand(" + KeyCode("F05", true, false, false) + ")", {}},
      {"EVENT(SHIFT+F01) TABLE G", true, "G.DoKeyCommand(" + KeyCode("F01", false, false, true) + ")", {}},
      {"EVENT(ALT+Nokey) TABLE G", false, "", {"ошибка KlaC"_w}},
      {"EVENT(F05,F06) TABLE G", false, "", {"недопустимый элемент в выражении Event <...> table ..."_w}},
      {"EVENT(F05) G", false, "", {"недопустимый элемент в выражении Event <...> table ..."_w}},
      {"EVENT(F05) TABLE G+1", false, "", {"недопустимый элемент в выражении Event <...> table ..."_w}},
      {"EVENT(F05) TABLE Nope", false, "Nope.DoKeyCommand(" + KeyCode("F05", false, false, false) + ")",
       {"Не найдено имя [Nope], модуль [Main], процедура [Press]"_w,
        "Не найдено имя [DoKeyCommand], модуль [Main], процедура [Press]"_w,
        "!Warning * SimpCmp. [Nope.DoKeyCommand(" + KeyCode("F05", false, false, false) + ")] в [Press]"_w}},
  };
  for (const Case& r : rows) {
    SCOPED_TRACE(r.text);
    p_->pps = &top;
    node_ = ConstrSMP(m_, method, true, nullptr);
    node_->inl = 7;
    const QYOPR* before = node_->prvO;
    Clear();
    std::string pas;
    EXPECT_EQ(Compile(r.text, pas), r.ok);
    p_->pps = nullptr;
    const QYOPR* made = node_->prvO != before ? node_->prvO : nullptr;
    std::string statement;
    if (made) VelToPas(m_, made->cel, false, statement, 0);
    EXPECT_EQ(statement, r.statement);
    EXPECT_EQ(InSet(node_->ste, oprHID), !r.statement.empty());
    std::vector<std::string> want;
    for (const std::string& l : r.log)
      want.push_back(l[0] == '!' ? l.substr(1) : "Warning * CompileVEL.[Main]  line 7. " + l);
    EXPECT_EQ(Lines(), want);
  }
  // outside a window's method EVENT is a name like any other
  node_ = ConstrSMP(m_, method, true, nullptr);
  node_->inl = 7;
  Clear();
  std::string pas;
  EXPECT_FALSE(Compile("EVENT(F05) TABLE G", pas));
  std::vector<std::string> unknown;
  for (const char* name : {"EVENT", "F05", "TABLE"})
    unknown.push_back("Warning * CompileVEL.[Main]  line 7. Не найдено имя ["_w + name + "], модуль [Main], процедура "_w);
  EXPECT_EQ(Lines(), unknown);
  EXPECT_FALSE(InSet(node_->ste, oprHID));
}

}  // namespace
