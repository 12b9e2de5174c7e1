// The type compiler and the SQL query of data structures: FROM forms, columns
// by kind, the query in code page 866, a failing member stopping the walk, the
// reserved names and loader of classes, and properties redeclared without type.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/prottest.h"
#include "script/compiler/selctyp.h"
#include "script/compiler/typrcmp.h"
#include "script/compiler/typytyp.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Declarations compile (their compiler is a later layer's); "bad" fails.
struct DeclHook {
  DeclHook() : prev(SetCmpHook(oprDEC, [](QYFRE*, QYOPR* n) { return PView(As<QYDEC>(n)->nam) != "bad"; })) {}
  ~DeclHook() { SetCmpHook(oprDEC, prev); }
  TCmpHook prev;
};

// A program module of type declarations, parsed while declarations compile,
// with the diagnostics recorded.
struct TypeModule {
  explicit TypeModule(const std::string& src) : pm(kTyp + src) {}
  // The parsed module's type of that name; null when the parse failed.
  QYTYP* Type(std::string_view name) { return pm.Parse() ? TypeNamed(pm.m, name) : nullptr; }
  TWyxDiag diag;
  DeclHook decls;
  ProgramModule pm;
};
std::string Query(const QYTYP* t) {
  std::string s;
  VelToPas(t->pam, As<QYDEC>(t->csd)->vvc, false, s, 0);
  return s;
}

TEST(WyxTypeCompile, SelectTextOfAStructure) {
  TypeModule x("#Q ! ;\r\n  -NN early;\r\n  :FROM Orders AS A;\r\n  :FROM LEFT JOIN Lines AS B ON B.id = A.id;\r\n"
                          "  +NN f \"F\";\r\n  :FROM .A;\r\n  +S10 g \"G\";\r\n  \"Ёж\" + c;\r\n  -NN k PRIMARY KEY;\r\n"
                          "  -Me memo;\r\n  :FROM Extra AS X;\r\n  +T u \"U\";\r\n\\;\r\n"_w);
  QYTYP* t = x.Type("Q");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->csd, nullptr);
  EXPECT_TRUE(CompileOpr(x.pm.m, t));
  // sources by the FROM statements before each field; a string constant in 866
  EXPECT_EQ(Query(t), "Select CAST ( B.f as longint) as f,\r\n CAST ('" + WinToDosStr("Ёж"_w) +
                          "'+c as string(10)) as g,\r\n A.k as k,\r\n A.memo as memo,\r\n"
                          " CAST ( X.u as time) as u\r\n from Orders AS A\r\n LEFT JOIN Lines AS B ON B.id=A.id\r\n"
                          ", Extra AS X");
  EXPECT_TRUE(InSet(t->csd->ste, oprCMP));
  EXPECT_TRUE(InDec(As<QYDEC>(t->csd)->kste, decAPS));
  // the statement the expression came from keeps its 1251 text
  bool kept = false;
  for (const QYOPR* n = t->fir; n; n = n->nxtO)
    if (n->typ == oprSMP && n->cel && n->cel->typ == tyvSTR) kept = VText(n->cel) == "Ёж"_w;
  EXPECT_TRUE(kept);
  EXPECT_EQ(x.diag.lines.size(), 1u);  // REGINITSTRU is not in this program
}

// A field marked to be cast always («`» before its caption) keeps its source
// field in the cast, also when its type has no base type (the type word is then
// string(1)); a field without base type and without the mark casts an empty
// string.
TEST(WyxTypeCompile, CastFieldsWithoutBaseType) {
  TypeModule x("#Q ! ;\r\n  :FROM Orders AS A;\r\n  +X u `\"U\";\r\n  +X w \"W\";\r\n  +NN v `\"V\";\r\n\\;\r\n");
  QYTYP* t = x.Type("Q");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->csd, nullptr);
  EXPECT_TRUE(CompileOpr(x.pm.m, t));
  EXPECT_EQ(Query(t), "Select CAST ( A.u as string(1)) as u,\r\n CAST ( '' as string(1)) as w,\r\n"
                      " CAST ( A.v as longint) as v\r\n from Orders AS A\r\n");
}

// The query's texts are copied into node blocks: the longest string constant a
// block holds makes the query; a longer one, or a source's alias too long for a
// block, refuses the whole query with a warning instead of leaving a piece out.
TEST(WyxTypeCompile, QueryTextsAtTheNodeBlockLimit) {
  struct Row {
    std::string_view what;
    std::size_t size;  // of the text copied
    bool fits;
  };
  const Row rows[] = {{"string", std::size_t{kNodeTextMax}, true},
                      {"string", std::size_t{kNodePayload} + 1, false},
                      {"alias", std::size_t{kNodePayload} + 1, false}};  // «alias.g»
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.what) + " " + std::to_string(r.size));
    const bool str = r.what == "string";
    const std::string alias = str ? "A" : std::string(r.size - 2, 'a');
    const std::string expr = str ? "  \"" + std::string(r.size, 'q') + "\" + c;\r\n" : "";
    TypeModule x("#Q ! ;\r\n  :FROM Orders AS " + alias + ";\r\n  +S10 g \"G\";\r\n" + expr + "\\;\r\n");
    QYTYP* t = x.Type("Q");
    ASSERT_NE(t, nullptr);
    const auto* select = As<QYDEC>(t->csd);
    ASSERT_NE(select, nullptr);
    x.diag.Clear();
    EXPECT_TRUE(CompileOpr(x.pm.m, t));
    EXPECT_EQ(select->vvc != nullptr, r.fits);
    EXPECT_EQ(InSet(t->kste, typSQR), !r.fits);
    EXPECT_EQ(t->csd, select);  // the structure keeps its select constant
    const std::string refused = "      1.  Warning * SelcTYP.[Q] текст длиннее 65527: запрос не составлен"_w;
    const bool said = std::find(x.diag.lines.begin(), x.diag.lines.end(), refused) != x.diag.lines.end();
    EXPECT_EQ(said, !r.fits) << ::testing::PrintToString(x.diag.lines);
    if (r.fits) {
      EXPECT_NE(Query(t).find("'" + std::string(r.size, 'q') + "'"), std::string::npos);
    }
  }
}

TEST(WyxTypeCompile, FromFaultsAndAFromWithoutFields) {
  TypeModule x("#Q ! ;\r\n  :FROM Orders A;\r\n  :FROM INNER Lines;\r\n  :FROM Other;\r\n  :WHERE x;\r\n\\;\r\n");
  QYTYP* t = x.Type("Q");
  ASSERT_NE(t, nullptr);
  x.diag.Clear();
  EXPECT_TRUE(CompileOpr(x.pm.m, t));
  EXPECT_EQ(x.diag.lines, (std::vector<std::string>{"      1.  Warning * SelcTYP.[Q] нет ключевого слова AS"_w,
                                                  "      2.  Warning * SelcTYP.[Q] нет join"_w,
                                                  "      3.  Warning * SelcTYP.[Q] нет as после имени источника"_w,
                                                  "      4.  Warning * SelcTYP.[Q] После двоеточия нет ключевого слова FROM"_w,
                                                  "      5.  Warning * SelcTYP.[Q] FROM без полей: запрос не составлен"_w,
                                                  "      6.  Warning * CompileNameALL. Не найден объект [REGINITSTRU]"_w}));
  EXPECT_EQ(As<QYDEC>(t->csd)->vvc, nullptr);
}

TEST(WyxTypeCompile, AFailingMemberStopsTheWalk) {
  TypeModule x("R ! ;\r\n  -NN a;\r\n  -NN bad;\r\n  :FROM T;\r\n  -NN c;\r\n\\;\r\n");
  QYTYP* t = x.Type("R");
  ASSERT_NE(t, nullptr);
  x.diag.Clear();
  EXPECT_FALSE(CompileOpr(x.pm.m, t));
  EXPECT_EQ(x.diag.lines, std::vector<std::string>{"      1.  Warning * TyprCmp. [R] ошибка во вложенном операторе"_w});
  EXPECT_EQ(t->csf, nullptr);  // the FROM after it was not parsed
  const QYOPR* c = t->lst;
  while (c && c->typ != oprDEC) c = c->prvO;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PView(As<QYDEC>(c)->nam), "c");
  EXPECT_FALSE(InSet(c->ste, oprCMP));
}

// Class types made by hand: ancestors, properties and names as the class
// binding would leave them.
struct Classes {
  Classes() : mod("") {}
  QYTYP* Class(const char* name, QYTYP* parent) {
    auto* t = As<QYTYP>(AddOPR(mod.m, oprTYP, &mod.m->fir, false, &mod.m->lst));
    t->nam = BslStr(mod.m, name);
    Incl(t->kste, typCLS);
    t->nms = new TQYNam;
    auto* x = NewRec<QYCLD>(mod.m);
    x->typ = t;
    x->prd = parent;
    t->ctr = x;
    return t;
  }
  QYPOC* Prop(QYTYP* t, const char* name, const char* type, bool published = true) {
    auto* p = As<QYPOC>(NewOPR(mod.m, oprPOC));
    p->pam = mod.m;
    p->own = t;
    p->prvO = t->lst;
    (t->lst ? t->lst->nxtO : t->fir) = p;
    t->lst = p;
    p->nam = BslStr(mod.m, name);
    if (type) p->ktyp = BslStr(mod.m, type);
    if (published) Incl(p->kste, pccPSH);
    RegNameIn(mod.m, t->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), p, PNMT_Prop);
    return p;
  }
  ScannedModule mod;
};

TEST(WyxTypeCompile, PropertiesRedeclaredWithoutType) {
  TWyxDiag diag;
  const TCmpHook prev = SetCmpHook(oprPOC, [](QYFRE*, QYOPR*) { return true; });
  Classes k;
  QYTYP* base = k.Class("Base", nullptr);
  QYPOC* width = k.Prop(base, "Width", "NN");
  QYTYP* mid = k.Class("Mid", base);
  k.Prop(mid, "Width", nullptr);
  QYTYP* top = k.Class("Top", mid);
  QYPOC* w = k.Prop(top, "Width", nullptr);
  QYPOC* lost = k.Prop(top, "Lost", nullptr);
  EXPECT_TRUE(ProvCmp(k.mod.m, top, w));
  EXPECT_EQ(w->tpr, width);  // two generations up
  EXPECT_FALSE(ProvCmp(k.mod.m, top, lost));
  EXPECT_EQ(lost->tpr, nullptr);
  EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  Warning * ProvCmp. Не найдено свойство [Lost] в [Top]"_w});
  // a ring of ancestors ends
  QYTYP* a = k.Class("A", nullptr);
  QYTYP* b = k.Class("B", a);
  static_cast<QYCLD*>(a->ctr)->prd = b;
  k.Prop(b, "P", nullptr);
  QYPOC* p = k.Prop(a, "P", nullptr);
  diag.Clear();
  EXPECT_FALSE(ProvCmp(k.mod.m, a, p));
  ASSERT_FALSE(diag.lines.empty());
  EXPECT_NE(diag.lines.back().find("ProvCmp"), std::string::npos);
  SetCmpHook(oprPOC, prev);
}

TEST(WyxTypeCompile, ClassLoaderAndPublishedList) {
  TWyxDiag diag;
  const TCmpHook prev = SetCmpHook(oprPOC, [](QYFRE*, QYOPR*) { return true; });
  Classes k;
  QYTYP* base = k.Class("Base", nullptr);
  QYPOC* width = k.Prop(base, "Width", "NN");
  QYTYP* c = k.Class("C", base);
  RegNameIn(k.mod.m, c->nms, "PropsLoader", 11, c, PNMT_Proc);
  RegNameIn(k.mod.m, c->nms, "PropsLoaderStub", 15, c, PNMT_Proc);
  QYPOC* w = k.Prop(c, "Width", nullptr, false);
  QYOPR* published = AddOPR(k.mod.m, oprSMP, &c->fir, false, &c->lst);  // «PUBLISHED» before the property
  published->vop = 6;
  published->own = c;
  // move the section line in front of the property
  c->lst = published->prvO;
  c->lst->nxtO = nullptr;
  published->prvO = nullptr;
  published->nxtO = c->fir;
  c->fir->prvO = published;
  c->fir = published;
  EXPECT_TRUE(TyprCmp(k.mod.m, c));
  EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  Warning * TyprCmp. [C] PropsLoader не является свойством ?!"_w});
  EXPECT_FALSE(InSet(c->kste, typLPS));
  for (const char* name : {"LOADPROPS", "FORANCHORS", "SETPROPERTYVALUE", "ADDPROPERTYLIST", "REGCLASSQYFRE"}) {
    QYNME* e = c->nms->GetName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->typ, PNMT_Known);
  }
  EXPECT_TRUE(InSet(w->kste, pccPSH));
  EXPECT_EQ(w->tpr, width);
  EXPECT_EQ(static_cast<QYCLD*>(c->ctr)->ppf, w);
  SetCmpHook(oprPOC, prev);
}

// The typed property kAncestorMax ancestors up is found; one further up ends the
// walk with a log line.
TEST(WyxTypeCompile, RedeclarationsToTheLimit) {
  const TCmpHook prev = SetCmpHook(oprPOC, [](QYFRE*, QYOPR*) { return true; });
  for (const int up : {kAncestorMax, kAncestorMax + 1}) {
    SCOPED_TRACE(up);
    TWyxDiag diag;
    Classes k;
    QYTYP* t = k.Class("Base", nullptr);
    QYPOC* typed = k.Prop(t, "W", "NN");
    for (int n = 1; n < up; ++n) {
      t = k.Class(("C" + std::to_string(n)).c_str(), t);
      k.Prop(t, "W", nullptr);
    }
    QYTYP* top = k.Class("Top", t);
    QYPOC* w = k.Prop(top, "W", nullptr);
    const bool within = up <= kAncestorMax;
    EXPECT_EQ(ProvCmp(k.mod.m, top, w), within);
    EXPECT_EQ(w->tpr, within ? typed : nullptr);
    EXPECT_EQ(diag.lines, within ? std::vector<std::string>{}
                                 : std::vector<std::string>{"      1.  Warning * ProvCmp. Цепочка предков длиннее "_w +
                                                            std::to_string(kAncestorMax) + " [W] в [Top]"_w});
  }
  SetCmpHook(oprPOC, prev);
}

// Classes of a program's module made by hand, with ancestors named as written.
TEST(WyxTypeCompile, AncestorThroughEquivalencesAndOverrides) {
  TWyxDiag diag;
  TProtClass k;
  QYFRE* m = k.m;
  auto type = [&](const char* name) { return k.Class(name, nullptr); };
  auto equivalence = [&](const char* name, const char* target) {
    auto* d = As<QYDEC>(AddDEC(m, nullptr, false));
    d->nam = BslStr(m, name);
    d->tps = BslStr(m, target);
    QYNME* e;
    DeclName(m, m->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), d, PNMT_TypeQ, e, false);
  };
  auto method = [&](QYTYP* t, const char* name, std::uint32_t flags) {
    auto* p = As<QYPRO>(AddOPR(m, oprPRO, &t->fir, false, &t->lst));
    p->own = t;
    p->pam = m;
    p->nam = BslStr(m, name);
    p->nms = new TQYNam;
    p->kste = flags;
    RegNameIn(m, t->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), p, PNMT_Proc);
    return p;
  };
  QYTYP* base = type("Base");
  QYPRO* paint = method(base, "Paint", 1u << proMET | 1u << proVRT);
  static_cast<QYCLD*>(base->ctr)->dfp = As<QYPOC>(NewOPR(m, oprPOC));
  equivalence("E2", "Base");
  equivalence("E1", "E2");
  QYTYP* c = type("C");
  static_cast<QYCLD*>(c->ctr)->anc = BslStr(m, "E1");
  QYPRO* over = method(c, "Paint", 1u << proMET | 1u << proOVR);
  method(c, "Lost", 1u << proMET | 1u << proOVR);
  diag.Clear();
  EXPECT_TRUE(TypyTYP(m, c, true));
  auto* x = static_cast<QYCLD*>(c->ctr);
  EXPECT_EQ(x->prd, base);
  EXPECT_EQ(over->ovp, paint);
  EXPECT_EQ(x->dfp, static_cast<QYCLD*>(base->ctr)->dfp);
  EXPECT_EQ(diag.lines, (std::vector<std::string>{
                            "      1.  Info * TypyTYP.[Main].[C] эквиваленция классов: [E1] -> [E2], искать в Main"_w,
                            "      2.  Info * TypyTYP.[Main].[C] эквиваленция классов: [E2] -> [Base], искать в Main"_w,
                            "      3.  Error * TypyTYP.[Main].[C] Нет перекрываемого метода [LOST] ни у одного из предков"_w}));
  // a ring of equivalences ends with an error
  equivalence("R1", "R2");
  equivalence("R2", "R1");
  QYTYP* d = type("D");
  static_cast<QYCLD*>(d->ctr)->anc = BslStr(m, "R1");
  EXPECT_FALSE(TypyTYP(m, d, true));
  EXPECT_NE(diag.lines.back().find("100"), std::string::npos);
}

// A class's ancestor named through kTypeNameChainMax class equivalences is
// found; one more is refused with an error.
TEST(WyxTypeCompile, EquivalencesToTheLimit) {
  for (const int names : {kTypeNameChainMax, kTypeNameChainMax + 1}) {
    SCOPED_TRACE(names);
    TWyxDiag diag;
    TProtClass k;
    QYFRE* m = k.m;
    QYTYP* base = k.Class("Base", nullptr);
    for (int n = 1; n <= names; ++n) {
      const std::string name = "E" + std::to_string(n);
      auto* d = As<QYDEC>(AddDEC(m, nullptr, false));
      d->nam = BslStr(m, name);
      d->tps = BslStr(m, n < names ? "E" + std::to_string(n + 1) : "Base");
      QYNME* e;
      DeclName(m, m->nms, name.c_str(), static_cast<std::int32_t>(name.size()), d, PNMT_TypeQ, e, false);
    }
    QYTYP* c = k.Class("C", nullptr);
    static_cast<QYCLD*>(c->ctr)->anc = BslStr(m, "E1");
    diag.Clear();
    const bool within = names <= kTypeNameChainMax;
    EXPECT_EQ(TypyTYP(m, c, true), within);
    EXPECT_EQ(static_cast<QYCLD*>(c->ctr)->prd, within ? base : nullptr);
    ASSERT_FALSE(diag.lines.empty());
    EXPECT_EQ(diag.lines.size(), static_cast<std::size_t>(kTypeNameChainMax + (within ? 0 : 1)));
    EXPECT_EQ(diag.lines.back().substr(10),
              within ? "Info * TypyTYP.[Main].[C] эквиваленция классов: [E"_w + std::to_string(names) +
                           "] -> [Base], искать в Main"_w
                     : "Error * TypyTYP.[Main].[C] эквиваленция классов длиннее "_w + std::to_string(kTypeNameChainMax) +
                           ", [E" + std::to_string(names) + "]");
  }
}

// The widths of a record field that carries a difference link come from its
// source declaration once the members are compiled.
TEST(WyxTypeCompile, FieldWidthsFromTheSourceDeclaration) {
  TypeModule x("R ! ;\r\n  -NN a;\r\n  -NN b;\r\n\\;\r\n");
  QYTYP* t = x.Type("R");
  ASSERT_NE(t, nullptr);
  std::vector<QYDEC*> fields;
  for (QYOPR* n = t->fir; n; n = n->nxtO)
    if (n->typ == oprDEC) fields.push_back(As<QYDEC>(n));
  ASSERT_EQ(fields.size(), 2u);
  auto* src = As<QYDEC>(NewOPR(x.pm.m, oprDEC));
  src->fbt = 12;
  src->zsv = 8;
  for (QYDEC* d : fields) {
    NewDEI(d)->lts = -1;
    d->dsp = src;
  }
  fields[0]->kste |= std::uint64_t{1} << decDIF;
  EXPECT_TRUE(CompileOpr(x.pm.m, t));
  EXPECT_EQ(fields[0]->itf->lts, 10);
  EXPECT_EQ(fields[1]->itf->lts, -1);  // no difference link: left alone
}

}  // namespace
