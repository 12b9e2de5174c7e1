// Directive statements: the word machine, the export-table runs, name lists,
// hidden and key lists of record types and web column settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/links.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"
#include "script/parser/parse.h"

namespace {

// A program's module (web export on unless told otherwise) that holds text;
// before runs after the scan, check after the parse.
struct Directives {
  explicit Directives(const std::string& text, std::uint32_t flags = 1u << fprExpWeb,
                      const std::function<void(QYFRE*)>& before = {}) {
    p = NewProgram("P", {SystemFolder()}, flags);
    QYUSM* entry;
    m = NewPrgQYFRE(p, "Main", entry);
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
    if (before) before(m);
    ParsWyx(m, entry);
    EXPECT_EQ(CheckTree(m), "");
    for (const std::string& l : diag.lines) log.push_back(l.substr(10));
    for (const WyxBoxRec& b : diag.Boxes()) boxes.push_back(b.text + "|" + b.caption);
  }
  ~Directives() { DoneProgram(p); }
  QYTYP* Type() const { return As<QYTYP>(m->fir); }

  TWyxDiag diag;
  QYPRG* p;
  QYFRE* m;
  std::vector<std::string> log, boxes;
};

std::vector<std::string> Items(const QYWLF& list) {
  std::vector<std::string> out;
  for (const QYWEF* e = list.fir; e; e = e->nxt) {
    std::string s(PView(e->txt));
    if (InSet(e->ste, wefCPQ)) s += "[]";
    if (e->cap) s += "\"" + std::string(PView(e->cap)) + "\"";
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> Tables(const QYWET* first) {
  std::vector<std::string> out;
  for (const QYWET* e = first; e; e = e->nxt) out.push_back(std::string(PView(e->txt)));
  return out;
}

using Strings = std::vector<std::string>;

TEST(WyxDirective, WordMachineAcceptsRefusesAndMarksItsNodes) {
  {
    Directives d("#web.form.hide a, b;", 0);  // no web export: accepted, nothing stored
    EXPECT_TRUE(d.log.empty());
    EXPECT_TRUE(InSet(d.m->fir->ste, oprHID) && InSet(d.m->fir->ste, oprSTP));
    EXPECT_EQ(d.m->fir->vop, 221);
    EXPECT_EQ(d.m->ExportHideWef.fir, nullptr);
  }
  {
    Directives d("#WEB.TABLES x;");
    EXPECT_EQ(d.log, Strings{"Warning * PSetpWyx. Неизвестное слово [TABLES]"_w});
    EXPECT_FALSE(InSet(d.m->fir->ste, oprSTP)) << "a refused directive is an ordinary statement";
    EXPECT_NE(d.p->aer.find("#-предложение: Неизвестное слово [TABLES]"_w), std::string::npos);
  }
  {
    Directives d("#PROJECT.EXPORT.TABLE.PROP x;");
    EXPECT_EQ(d.log, Strings{"Warning * PSetpWyx. stpProjectExportTableProp Нужен знак равенства"_w});
  }
  {
    Directives d("#WEB.FORM.HIDE.X.Y z;");
    EXPECT_EQ(d.log, Strings{"Warning * PSetpWyx. Web.Form.Hide Нужен знак пробела"_w});
  }
  {
    Directives d("#WEB;");
    EXPECT_FALSE(InSet(d.m->fir->ste, oprSTP)) << "without blank or '=' no directive";
  }
}

TEST(WyxDirective, ExportTablePropRunsBuildOneList) {
  {
    Directives d("#PROJECT.EXPORT.TABLE.PROP=A;\r\n#PROJECT.EXPORT.TABLE.PROP=\"B\";\r\nDEFINE SKIPPED.\r\n"
                 "#PROJECT.EXPORT.TABLE.PROP=C;");
    EXPECT_EQ(Tables(d.m->ExportTblFir), (Strings{"A", "B", "C"}));
    EXPECT_TRUE(InSet(d.m->frc, frcExportTblSelf));
    EXPECT_EQ(d.m->fir->vop, 1111);
  }
  {
    Directives d("#PROJECT.EXPORT.TABLE.PROP=A;\r\nx := 1;\r\n#PROJECT.EXPORT.TABLE.PROP=\"\";");
    EXPECT_EQ(Tables(d.m->ExportTblFir), (Strings{"\"\""})) << "an ordinary statement restarts the run";
  }
  {
    Directives d(kTyp + "DOCS !;\r\n  #PROJECT.EXPORT.TABLE.PROP=T1;\r\n  #PROJECT.EXPORT.TABLE.PROP=T2;\r\n\\;\r\n"
                 "#PROJECT.EXPORT.TABLE.PROP=M;");
    EXPECT_EQ(Tables(d.Type()->ExportTblFir), (Strings{"T1", "T2"}));
    EXPECT_TRUE(InSet(d.Type()->kste, typExportTblSelf));
    EXPECT_EQ(Tables(d.m->ExportTblFir), (Strings{"M"}));
  }
}

TEST(WyxDirective, NameListsAndTheirFaults) {
  {
    Directives d("#WEB.FORM.HIDE A.B \"Cap\", [C, D], E.[X, y];");
    EXPECT_EQ(Items(d.m->ExportHideWef), (Strings{"A.B\"Cap\"", "C[]", "D[]", "E.X", "E.Y"}));
    EXPECT_EQ(d.log, Strings{});
  }
  struct Case {
    const char* text;
    std::string log;
  };
  const Case cases[] = {
      {"#WEB.GUID.HIDE [C] D;", "Error * WebListWyx. скобка должна быть последней"_w},
      {"#WEB.GUID.HIDE A \"x\" \"y\";", "Error * WebListWyx. Второе объявление строковой константы"_w},
      {"#WEB.GUID.HIDE A + B;", "Error * WebListWyx. недопустимый разделитель [+]"_w},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Directives d(c.text);
    ASSERT_FALSE(d.log.empty());
    EXPECT_EQ(d.log[0], c.log);
    EXPECT_FALSE(InSet(d.m->fir->ste, oprSTP));
  }
}

TEST(WyxDirective, TypesOwnTheirHiddenListsFromTheFirstDirective) {
  // The lists a derived type starts with are its ancestor's.
  QYWLF inherited{};
  const auto inherit = [&](QYFRE* m) {
    AddWEF(inherited, BslStr(m, "BASE"));
    for (QYOPR* t = m->fir; t; t = t->nxtO) As<QYTYP>(t)->ExportHideWef = inherited;
  };
  Directives d(kTyp + "KEEP !;\r\n  #WEB.FORM.HIDE +x;\r\n\\;\r\n" + kTyp +
                   "DROP !;\r\n  #WEB.FORM.HIDE x;\r\n  #WEB.FORM.HIDE y;\r\n\\;\r\n",
               1u << fprExpWeb, inherit);
  QYTYP* keep = d.Type();
  QYTYP* drop = As<QYTYP>(keep->nxtO);
  EXPECT_EQ(Items(keep->ExportHideWef), (Strings{"BASE", "X"}));
  EXPECT_NE(keep->ExportHideWef.fir, inherited.fir) << "the kept items are the type's own copies";
  EXPECT_EQ(Items(drop->ExportHideWef), (Strings{"X", "Y"}));
  EXPECT_EQ(Items(inherited), (Strings{"BASE"}));
  EXPECT_TRUE(InSet(keep->kste, typExportHideWefSelf) && InSet(drop->kste, typExportHideWefSelf));
  FreeWLF(inherited);
}

TEST(WyxDirective, KeyListsAndFindLists) {
  {
    Directives d(kTyp + "DOCS !;\r\n  #WEB.FORM.GKEY id hide (a, b), code, num HIDE c;\r\n"
                        "  #WEB.GUID.FIND Name;\r\n\\;\r\n");
    EXPECT_EQ(Items(d.Type()->ExportFindGky), (Strings{"ID", "CODE", "NUM"}));
    EXPECT_EQ(Items(d.Type()->ExportHideWef), (Strings{"A", "B", "C"}));
    EXPECT_EQ(Items(d.Type()->ExportFindWef), (Strings{"NAME"}));
    EXPECT_TRUE(d.log.empty());
  }
  struct Case {
    const char* directive;
    std::string log;
  };
  const Case cases[] = {
      {"#WEB.FORM.GKEY 5;", "Error * WebFormGkeyWyx. не идентификатор, а 5"_w},
      {"#WEB.FORM.GKEY id show a;", "Error * WebFormGkeyWyx. нет ключевого слова hide"_w},
      {"#WEB.FORM.GKEY id hide;", "Error * WebFormGkeyWyx. после ключевого слова hide ничего нет"_w},
      {"#WEB.FORM.GKEY id hide (a + b);", "Error * WebFormGkeyWyx. неизвестный разделитель в hide-списке"_w},
      {"#WEB.GUID.FIND A + B;", "Error * WebGuidFindWyx. Не добавить в список поисковых полей"_w},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    Directives d(kTyp + "DOCS !;\r\n  " + c.directive + "\r\n\\;\r\n");
    ASSERT_FALSE(d.log.empty());
    EXPECT_EQ(d.log.back(), c.log);
  }
  Directives top("#WEB.FORM.GKEY id;\r\n#WEB.GUID.FIND id;");
  EXPECT_EQ(top.boxes, (Strings{"#-предложение. WEB.form.gkey находится на уровне модуля, что недопустимо|Main"_w,
                                "#-предложение. WEB.guid.find находится на уровне модуля, что недопустимо|Main"_w}));
}

TEST(WyxDirective, WebColumnSettingsGoToTheFieldDeclaredLast) {
  QYOPR* decl = nullptr;
  const auto field = [&](QYFRE* m) { decl = NOprDCL(m, As<QYTYP>(m->fir)->lst); };
  {
    Directives d(kTyp + "DOCS !;\r\n  #WEB.COLUMN \"width=10\";\r\n\\;\r\n", 1u << fprExpWeb, field);
    EXPECT_EQ(PView(As<QYDEC>(decl)->WebColumnSets), "width=10");
  }
  {
    Directives d(kTyp + "DOCS !;\r\n  #WEB.COLUMN 5;\r\n\\;\r\n", 1u << fprExpWeb, field);
    EXPECT_EQ(d.log.back(), "Error * WebColumnWyx. WEB.column должна задаваться строковой константой"_w);
  }
  {
    Directives d(kTyp + "DOCS !;\r\n  #WEB.COLUMN \"w\";\r\n\\;\r\n");
    EXPECT_EQ(d.log.back(), "Error * WebColumnWyx. WEB.column не следует за декларацией поля структуры"_w);
  }
  Directives top("#WEB.COLUMN \"w\";");
  EXPECT_EQ(top.log.back(), "Error * WebColumnWyx. WEB.column находится на уровне модуля, что недопустимо"_w);
  EXPECT_NE(top.p->aer.find("#-предложение: WEB.column"_w), std::string::npos);
}

}  // namespace
