// The web directives of record types: form lists and enumeration items, table
// slots and lists (blobs, links, AJAX macros) and the parameters' SELECT.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/links.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"
#include "script/parser/parse.h"

namespace {

using Strings = std::vector<std::string>;

// The record type DOCS with a SQL table, its alias Main and the field
// declarations Code and C (made before the parse, as field lines would), then
// the directives given, in a program with web export.
struct WebType {
  explicit WebType(const std::string& directives, bool alias = true) {
    p = NewProgram("P", {SystemFolder()}, 1u << fprExpWeb);
    QYUSM* entry;
    m = NewPrgQYFRE(p, "Main", entry);
    // The literal is split because D is a hex digit: written together, the escape \x92 would take
    // it in. With alias false the DATA and ALIAS lines drop out.
    const std::string text = "\x92" "DOCS !;\r\n" +
                             std::string(alias ? "  :DATA SQL Orders = \"O\";\r\n  :ALIAS Main: Orders;\r\n" : "") +
                             directives + "\\;\r\n";
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
    // After ScanWyx the type DOCS is the module's first node, so the declarations can be hung in
    // its operator list before ParsWyx reads the directives.
    t = As<QYTYP>(m->fir);
    for (const char* name : {"Code", "C"}) {
      auto* d = As<QYDEC>(NOprDCL(m, t->fir));
      d->nam = BslStr(m, name);
      d->itf = NewRec<QYDEI>(m);
      // Kept in the order made: the tests read Code as decls[0] and C as decls[1].
      decls.push_back(d);
    }
    ParsWyx(m, entry);
    // CheckTree answers with an empty text for a sound tree, so each fixture, those with refused
    // directives too, checks the tree the parser leaves.
    EXPECT_EQ(CheckTree(m), "");
    // Drops the first ten characters, so that a kept error starts at "Error * "; substr throws on
    // a line shorter than that.
    for (const std::string& l : diag.lines) log.push_back(l.substr(10));
    for (const WyxBoxRec& b : diag.Boxes()) boxes.push_back(b.text + "|" + b.caption);
    // The directives are the oprSMP operators whose body begins with #. Each one met replaces the
    // one before, so last ends on the final one and stays null when there is none.
    for (QYOPR* o = t->fir; o; o = o->nxtO)
      if (o->typ == oprSMP && o->bod && o->bod[0] == '#') last = o;
  }
  ~WebType() { DoneProgram(p); }
  QYDDAW* Web() const { return t->aliL ? t->aliL->wed : nullptr; }

  TWyxDiag diag;
  QYPRG* p;
  QYFRE* m;
  QYTYP* t;
  QYOPR* last = nullptr;  // the last directive
  std::vector<QYDEC*> decls;
  Strings log, boxes;
};

// Gives the names as the list stores them. The form lists hold them in upper case, so HIDE a, b
// reads back as A, B, while ITEM keeps state as written.
Strings Items(const QYWLF& list) {
  Strings out;
  for (const QYWEF* e = list.fir; e; e = e->nxt) out.push_back(std::string(PView(e->txt)));
  return out;
}

bool Accepted(const QYOPR* node) { return InSet(node->ste, oprSTP); }

// A faulty directive and the error it logs.
struct Refusal {
  const char* directive;
  std::string log;
};
// Each directive alone is logged as an error of the routine who and left unaccepted.
void ExpectRefused(std::span<const Refusal> cases, const std::string& who) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.directive);
    WebType f(std::string("  ") + c.directive + ";\r\n");
    EXPECT_EQ(f.log, (Strings{"Error * " + who + ". " + c.log}));
    EXPECT_FALSE(Accepted(f.last));
  }
}

TEST(WyxWebDirective, FormListsAndEnumerationItems) {
  WebType w("  #WEB.FORM HIDE a, b AUTO c READONLY (d, e) REQUIRED code;\r\n"
            "  #WEB.FORM ITEM state(open ENABLE \"r1\", closed DISABLE rule2);\r\n");
  EXPECT_EQ(w.log, Strings{});
  EXPECT_EQ(Items(w.t->ExportHideWef), (Strings{"A", "B"}));
  EXPECT_EQ(Items(w.t->ExportAutoWef), (Strings{"C"}));
  EXPECT_EQ(Items(w.t->ExportReonWef), (Strings{"D", "E"}));
  EXPECT_EQ(Items(w.t->ExportRequWef), (Strings{"CODE"}));
  // AUTO names c and so sets decWAF on the declaration C, whatever the letter case; Code, named
  // under REQUIRED only, stays without it.
  EXPECT_TRUE(InDec(w.decls[1]->kste, decWAF));
  EXPECT_FALSE(InDec(w.decls[0]->kste, decWAF));
  const QYWEFI* item = w.t->ExportItemWef.fir;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->nxt, nullptr);
  EXPECT_EQ(PView(item->fld), "state");
  ASSERT_NE(item->fir, nullptr);
  EXPECT_EQ(PView(item->fir->itm), "open");
  EXPECT_FALSE(item->fir->dis);
  // An item's rule may be a string constant or a name: "r1" is typed tyvSTR, rule2 reads back as
  // its own text.
  EXPECT_EQ(item->fir->rig->typ, tyvSTR);
  ASSERT_EQ(item->fir->nxt, item->lst);
  EXPECT_EQ(PView(item->lst->itm), "closed");
  EXPECT_TRUE(item->lst->dis);
  EXPECT_EQ(VText(item->lst->rig), "rule2");

  const Refusal cases[] = {
      {"#WEB.FORM HIDE, a", "запятая сразу после ключевого слова"_w},
      {"#WEB.FORM a", "нет ключевого слова в [a]"_w},
      {"#WEB.FORM HIDE AUTO", "ключевое слово [AUTO] вместо поля"_w},
      {"#WEB.FORM (a)", "ожидается ключевое слово, а встретились круглые скобки"_w},
      {"#WEB.FORM ITEM state", "после ключевого слова item и имени enum-поля должны следовать круглые скобки"_w},
      {"#WEB.FORM ITEM state(open MAYBE x)", "неизвестное слово вместо disable/enable"_w},
      {"#WEB.FORM ITEM state(\"open\")", "строковая константа должна следовать за типом действия"_w},
  };
  ExpectRefused(cases, "WebFormWyx");
}

TEST(WyxWebDirective, TableSlotsBlobsAndLinks) {
  WebType w("  #WEB.TABLE INSERT p_ins UPDATE p_upd CAPTION \"Cap\" FILL (f1 \"f2\");\r\n"
            "  #WEB.TABLE BLOBS(photo, scan \"scan.pdf\", doc file IN ref);\r\n"
            "  #WEB.TABLE HREFS(id shop.SOURCE.list(\"a\", b), code act.FUNC.go(\"p\", q) RELOAD);\r\n"
            "  #WEB.TABLE PARAMS(x, y) AJAXINIT(php js) AJAXPARAMS(a, b);\r\n");
  EXPECT_EQ(w.log, Strings{});
  QYDDAW* web = w.Web();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(PView(web->ins), "p_ins");
  EXPECT_EQ(PView(web->upd), "p_upd");
  EXPECT_EQ(PView(web->cap), "Cap");
  EXPECT_EQ(PView(web->fil), "f2") << "the last value of a group stays";
  // No directive above names C, yet it carries decWUF like Code, so the mark does not depend on a
  // field being named.
  EXPECT_TRUE(InDec(w.decls[0]->kste, decWUF) && InDec(w.decls[1]->kste, decWUF));
  EXPECT_TRUE(InSet(w.t->aliL->flg, dcaWUF));

  // Three ways to write a blob: photo alone serves as its own ref; scan with a constant puts the
  // constant into fcs; doc with a field puts that field into ffl, and the name after IN becomes
  // the ref.
  const QYDDAWB* b = web->firBl;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PView(b->blb), "photo");
  EXPECT_EQ(PView(b->fcs), "Main") << "no file given: the alias's name";
  EXPECT_EQ(PView(b->ref), "photo");
  b = b->nxt;
  EXPECT_EQ(PView(b->fcs), "scan.pdf");
  EXPECT_EQ(PView(b->ref), "scan");
  b = b->nxt;
  EXPECT_EQ(PView(b->ffl), "file");
  EXPECT_EQ(PView(b->ref), "ref");

  const QYDDAWH* h = web->firHr;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PView(h->fld), "id");
  EXPECT_EQ(PView(h->srn), "list");
  // SOURCE puts zSelect before the source's name, so list becomes zSelectlist; FUNC below keeps go
  // as it is.
  EXPECT_EQ(PView(h->pro), "zSelectlist");
  ASSERT_NE(h->mpr, nullptr);
  EXPECT_EQ(VText(h->mpr), "shop");
  EXPECT_EQ(h->mpr->nxt, nullptr);
  EXPECT_EQ(h->par->typ, tyvSTR);
  EXPECT_EQ(VText(h->pah), "b");
  h = h->nxt;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PView(h->pro), "go");
  EXPECT_TRUE(InSet(h->ste, dawAJAX) && InSet(h->ste, dawFJAX) && InSet(h->ste, dawAJLO));
  EXPECT_EQ(VText(h->mpr), "act");

  // These three are heads of lists: only the first member of each is compared.
  EXPECT_EQ(VText(web->ipf), "x");
  EXPECT_EQ(VText(web->firAI), "php");
  EXPECT_EQ(VText(web->firAP), "a");

  // AJAXINIT takes two macros with no comma between, so (p) is one short and (p j k) one over;
  // AJAXPARAMS needs the comma, so (a b) fails.
  const Refusal cases[] = {
      {"#WEB.TABLE INSERT, x", "недопустимый разделитель [,]"_w},
      {"#WEB.TABLE AJAXINIT(p)", "отсутствует JS-макрос после PHP-макроса"_w},
      {"#WEB.TABLE AJAXINIT(p j k)", "после JS-макроса указано что-то еще"_w},
      {"#WEB.TABLE AJAXPARAMS(a b)", "нарушено чередование [b]"_w},
      {"#WEB.TABLE BLOBS", "после ключевого слова blobs должны следовать круглые скобки"_w},
      {"#WEB.TABLE HREFS()", "пустые скобки после ключевого слова hrefs"_w},
      {"#WEB.TABLE BLOBS(IN x)", "ключевое слово in должно следовать за полем или файлом"_w},
      {"#WEB.TABLE HREFS(id go(\"a\"))", "после параметров должна следовать запятая"_w},
      {"#WEB.TABLE HREFS(id go(a, b))", "параметры должны быть заданы строковой константой"_w},
      {"#WEB.TABLE HREFS(id)", "не установлено имя PHP-процедуры для href=[id]"_w},
      {"#WEB.TABLE HREFS(id go(\"a\", b) FAST)", "неизвестный атрибут [FAST] функции [go]"_w},
  };
  ExpectRefused(cases, "WebTableWyx");
  // Without an alias the complaint comes as a message box captioned with the module's name, hence
  // the look at boxes and not at log.
  WebType bare("  #WEB.TABLE INSERT x;\r\n", false);
  EXPECT_EQ(bare.boxes, (Strings{"#-предложение. для WEB.table нет представления|Main"_w}));
}

TEST(WyxWebDirective, ParamsSelectStandsEvenWhenFaulty) {
  {
    WebType w("  #WEB.PARAMS SELECT f FROM s(a, 1);\r\n");
    EXPECT_EQ(w.log, Strings{});
    EXPECT_EQ(PView(w.Web()->fld), "f");
    EXPECT_EQ(PView(w.Web()->sel), "s");
    EXPECT_EQ(VText(w.Web()->paf), "a");
  }
  WebType w("  #WEB.PARAMS SELECT f FROM s;\r\n");
  EXPECT_EQ(w.log, (Strings{"Error * WebParamsWyx. после имени источника нет круглых скобок с выражением "
                            "фактических параметров"_w}));
  // The field f stands before the fault, yet neither name is stored. The directive still counts as
  // accepted, unlike the faulty form and table directives above.
  EXPECT_EQ(w.Web()->fld, nullptr);
  EXPECT_EQ(w.Web()->sel, nullptr);
  EXPECT_TRUE(Accepted(w.last));
}

}  // namespace
