// Property declarations and cluster statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/names.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/calc.h"
#include "script/parser/clus.h"
#include "script/parser/prop.h"

namespace {

// Runs the property parser and the cluster parser on small module texts and checks the nodes, log
// lines and boxes they leave. Cls scans a class whose statements are the given declarations, and
// Declare feeds one of them at a time through PCalcWyx to PPropWyx, so later declarations meet the
// names of earlier ones. Clus does the like for a module that starts with a cluster statement.
// Both own their module and release it in the destructor. Texts cuts the first ten characters off
// each log line before comparison.
std::vector<std::string> Texts(const TWyxDiag& diag) {
  std::vector<std::string> out;
  for (const std::string& l : diag.lines) out.push_back(l.substr(10));
  return out;
}

// A class type C holding one statement per declaration.
struct Cls {
  explicit Cls(const std::vector<std::string>& decls) : m(NewQYFRE("Main", "")) {
    // The literal is split because a hex escape swallows all hex digits that follow it, and the C
    // would be read as one.
    std::string text = "\x92" "C(TObj) ! ;";
    for (const std::string& d : decls) text += " " + d + ";";
    text += " \\;";
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
    cls = As<QYTYP>(m->fir);
    // PPropWyx puts this name into its messages, which is where Main.C in the expected lines comes
    // from.
    cls->nam = BslStr(m, "C");
    Incl(cls->kste, typCLS);
  }
  ~Cls() { DoneQYFRE(m); }
  // Parses the k-th statement: the elements after the word PROPERTY.
  bool Declare(int k) {
    // Counts only oprSMP nodes, because each declaration already parsed has left a property node
    // in front of its statement. k starts at 0 and must be below the number of declarations, as
    // the second loop has no end test.
    QYOPR* s = cls->fir;
    for (; s && k; s = s->nxtO)
      if (s->typ == oprSMP) --k;
    while (s->typ != oprSMP) s = s->nxtO;
    QYVEL* list;
    EXPECT_TRUE(PCalcWyx(m, nullptr, s->bod, s, list, s->oif, s->szo));
    // The list begins with the word PROPERTY itself, so the parser gets the element after it.
    return PPropWyx(m, s, list->nxt, cls);
  }
  // Look-ups here use the upper-case form, ITEMS for Items.
  QYPOC* Prop(std::string_view name) {
    QYNME* e = cls->nms->GetName(name);
    return e ? static_cast<QYPOC*>(static_cast<QYOPR*>(e->adx)) : nullptr;
  }
  QYFRE* m;
  QYTYP* cls;
};

TEST(WyxProp, Declarations) {
  TWyxDiag diag;
  // The third declaration repeats Items, which passes because of its sign .. in front; the fourth
  // takes the clause words that the first leaves out.
  Cls c({"PROPERTY #+Items[a, b : NN] : TList READ GetItems write SetItems Default 0",
         "property Start : T", "PROPERTY ..Items : TList", "PROPERTY *~/^Flags : S20 index 3 AFTER x ReadName n ReadFirst f "
         "ReadNext x for y with z"});
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(c.Declare(k)) << k;
  QYPOC* items = c.Prop("ITEMS");
  ASSERT_NE(items, nullptr);
  // The signs # and + give pccNAM and pccLST, the Default clause gives pccDFU, and the later
  // ..Items put pccCMP on this node. The table still leads to the first node, which is why its
  // accessors are found below.
  EXPECT_EQ(items->kste, (1u << pccNAM) | (1u << pccLST) | (1u << pccDFU) | (1u << pccCMP));
  EXPECT_EQ(PView(items->nam), "Items");
  // nam keeps the spelling of the declaration, while nao is the registered form.
  EXPECT_EQ(PView(items->nao), "ITEMS");
  EXPECT_EQ(PView(items->ktyp), "TList");
  EXPECT_EQ(PView(items->mgt), "GetItems");
  EXPECT_EQ(PView(items->mst), "SetItems");
  EXPECT_EQ(PView(items->dfu), "0");
  std::vector<std::string> params;
  for (QYPPA* a = items->frp; a; a = a->nxt) params.push_back(std::string(PView(a->nam)) + ":" + std::string(PView(a->typ)) + ":" + std::to_string(a->fbt));
  EXPECT_EQ(params, (std::vector<std::string>{"a:NN:7", "b:NN:7"}));
  QYPOC* start = c.Prop("START");
  EXPECT_EQ(PView(start->ktyp), "T");
  EXPECT_EQ(start->fbt, 27);
  QYPOC* flags = c.Prop("FLAGS");
  // The signs * ~ / ^ stand for these four bits in the same order.
  EXPECT_EQ(flags->kste, (1u << pccHID) | (1u << pccNOB) | (1u << pccNTS) | (1u << pccLRV));
  EXPECT_EQ(flags->fbt, fbtStrn);
  EXPECT_EQ(flags->zsv, 20);
  for (PSTR QYPOC::*f : {&QYPOC::ixn, &QYPOC::aft, &QYPOC::mrn, &QYPOC::mrf, &QYPOC::mrx, &QYPOC::ffr, &QYPOC::wth})
    EXPECT_NE(flags->*f, nullptr);
  // every property node stands in front of its statement
  EXPECT_EQ(c.cls->fir->typ, oprPOC);
  EXPECT_EQ(c.cls->fir->nxtO->typ, oprSMP);
  EXPECT_TRUE(diag.lines.empty());
  EXPECT_TRUE(diag.Boxes().empty());
  EXPECT_EQ(CheckTree(c.m), "");
}

TEST(WyxProp, RefusedDeclarations) {
  TWyxDiag diag;
  // The second x is refused because it repeats the name without the sign .. in front.
  const std::vector<std::string> decls = {
      "PROPERTY x : NN", "PROPERTY x : NN", "PROPERTY 5", "PROPERTY y READ a READ b", "PROPERTY z[a, b]",
      "PROPERTY w[a : NN] x", "PROPERTY v READ", "PROPERTY u :", "PROPERTY t 5", "PROPERTY s[1]", "PROPERTY r[a b]",
      "PROPERTY q[a : 1]", "PROPERTY p[a : NN x]", "PROPERTY o : 5", "PROPERTY n FOO"};
  Cls c(decls);
  EXPECT_TRUE(c.Declare(0));
  for (int k = 1; k < static_cast<int>(decls.size()); ++k) EXPECT_FALSE(c.Declare(k)) << decls[k];
  // Fourteen declarations fail but thirteen lines appear: z[a, b] ends before a type, and
  // PPropParams then returns false without logging. The box count below does include it.
  EXPECT_EQ(Texts(diag), (std::vector<std::string>{
                             "Warning.PPropWyx. Повторное объявление имени property [x] Main.C"_w,
                             "Warning.PPropWyx. Недопустимое объявление property Main.C, t^.typ=4"_w,
                             "Warning.PPropWyx. Повторное задание read Main.C.y"_w,
                             "Warning.PPropWyx. 2.Элемент выражения для типа ?! Main.C.w"_w,
                             "Warning.PPropWyx. Элемент выражения для вида метода ?! Main.C.v"_w,
                             "Warning.PPropWyx. 3.Элемент выражения для типа ?! Main.C.u"_w,
                             "Warning.PPropWyx. 1.Элемент выражения для типа ?! Main.C.t"_w,
                             "Warning.PPropWyx. Недопустимый элемент выражения параметра  property Main.C.s"_w,
                             "Warning.PPropWyx. Элемент выражения для параметра ?! Main.C.r"_w,
                             "Warning.PPropWyx. Недопустимый элемент выражения типа параметра  property Main.C.q"_w,
                             "Warning.PPropWyx. Что-то осталось после параметров  property Main.C.p"_w,
                             "Warning.PPropWyx. 3.Элемент выражения для типа ?! Main.C.o"_w,
                             "Warning.PPropWyx. Элемент выражения для вида метода ?! Main.C.n"_w,
                         }));
  EXPECT_EQ(diag.Boxes().size(), decls.size() - 1);
  EXPECT_EQ(diag.Boxes()[0], (WyxBoxRec{WyxBox::Warn, "property ...", "Main.C"}));
  // the refused node stays, switched off
  EXPECT_TRUE(InSet(c.cls->fir->nxtO->nxtO->ste, oprNIL));
}

// The module text must begin with the cluster statement, since Run takes the first node.
struct Clus {
  explicit Clus(std::string_view text, std::string_view name = "Main") : m(NewQYFRE(name, "")) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m)) << text;
  }
  ~Clus() { DoneQYFRE(m); }
  bool Run() {
    QYOPR* s = m->fir;
    // Pointer and size have to change by the same nine characters, or the parser would read past
    // the statement.
    const std::int32_t skip = 9;  // ":CLUSTER "
    return PClusWyx(m, nullptr, s->bod + skip, s, s->szo - skip);
  }
  QYFRE* m;
};

TEST(WyxCluster, Items) {
  TWyxDiag diag;
  {
    Clus c(":CLUSTER KEYS=1, LABS=(1, 2), CONN=hMain  ;");
    EXPECT_TRUE(c.Run());
    EXPECT_EQ(DumpVELs(c.m->clb), R"(CPC"("(CNN"1" ZAP"," CNN"2"))");
    EXPECT_EQ(PView(c.m->nhd), "hMain");
    // nho refers to the statement node. Success also switches that node off with oprNIL; the
    // refusals further down set nho as well but leave the node on.
    EXPECT_EQ(c.m->nho, c.m->fir);
    EXPECT_TRUE(InSet(c.m->fir->ste, oprNIL));
    // The offset counts from the start of the module text, not from the part handed over: with the
    // colon as 0, the opening bracket is character 22.
    EXPECT_EQ(c.m->clb->oif, 22);
  }
  {
    // The prefix main matches the module Main despite its case and is dropped from the stored
    // name. A later LABS replaces an earlier one, so b wins over a; with a blank before the equals
    // sign the item does not count, or c would have won. OTHER and plain do not make the call
    // fail.
    Clus c(":CLUSTER CONN=main`hBase, LABS=a, LABS=b, LABS =c, OTHER=1, plain;");
    EXPECT_TRUE(c.Run());
    EXPECT_EQ(PView(c.m->nhd), "hBase");
    EXPECT_EQ(DumpVELs(c.m->clb), R"(NAM"b")");
  }
  {
    Clus c(":CLUSTER LABS=a}, CONN=h;");
    EXPECT_TRUE(c.Run());  // a failed LABS only logs
    EXPECT_EQ(PView(c.m->nhd), "h");
    EXPECT_EQ(Texts(diag).back(), std::string("Warning * PClusWyx.[Main] Ошибка разбора labs [a}]"_w));
  }
  // In turn: no items, a CONN that names another module, and a bracket left open.
  for (const std::string text : {":CLUSTER ;",
                                 ":CLUSTER CONN=Other`h;", ":CLUSTER LABS=(1;"}) {
    Clus c(text);
    EXPECT_FALSE(c.Run()) << text;
    EXPECT_EQ(c.m->nho, c.m->fir) << text;
    EXPECT_FALSE(InSet(c.m->fir->ste, oprNIL)) << text;
  }
  // Items take effect as they are read, so CONN is kept although the LABS after it makes the call
  // fail.
  Clus early(":CLUSTER CONN=h1, LABS=(1;");
  EXPECT_FALSE(early.Run());
  EXPECT_EQ(PView(early.m->nhd), "h1");
  // the scanner refuses these texts; other callers may hand them on
  for (const std::string rest : {"CONN=h2, LABS=\"x", "CONN=h2, CONN=a), CONN=b"}) {
    EXPECT_FALSE(PClusWyx(early.m, nullptr, rest.data(), early.m->fir, static_cast<std::int32_t>(rest.size()))) << rest;
    EXPECT_EQ(PView(early.m->nhd), "h2");
  }
}

}  // namespace
