// The body forms of record types: interface extensions «&field.rest», «G »
// lines and PUBLIC module constants, and the descriptor generator's run for
// structures marked with "$".
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/registry.h"
#include "script/core/useload.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// A field of the first type of the module, declared before the parse as a
// field line would declare it; with an interface record when asked.
QYDEC* Field(QYFRE* m, std::string_view name, bool withInterface) {
  auto* t = As<QYTYP>(m->fir);
  if (!t->nms) t->nms = new TQYNam;
  QYDEC* d = As<QYDEC>(NewDEC(m));
  QYNME* e;
  EXPECT_TRUE(DeclName(m, t->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var, e, false));
  e->adx = d;
  if (withInterface) d->itf = NewDEI(d);
  return d;
}

// The pointer forms «A^B» and «A^B^C»: each mark must be followed by a name
// that passes the name check (17 otherwise, a mark with nothing after it too)
// and is not taken (2); a third mark is no form at all (16).
TEST(WyxTypeHeader, NamesAfterThePointerMarks) {
  struct Row {
    std::string header;
    std::int32_t err;  // 0: the header parses
    std::string npt, npp;
  };
  const Row rows[] = {
      {"A^B", 0, "B", ""},  {"A^", 17, "", ""},      {"A^ ", 17, "", ""},  {"A^1B", 17, "", ""}, {"A^A", 2, "A", ""},
      {"A^B^C", 0, "B", "C"}, {"A^B^", 17, "B", ""}, {"A^B^1C", 17, "B", ""}, {"A^B^C^", 16, "B", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.header);
    TWyxDiag diag;
    ProgramModule pm(kTyp + r.header + " ! ;\r\n\\;");
    EXPECT_EQ(pm.Parse(), r.err == 0);
    auto* t = As<QYTYP>(pm.m->fir);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(PView(t->nam), "A");
    EXPECT_EQ(Osd(t).err, r.err);
    EXPECT_EQ(PView(t->npt), r.npt);
    EXPECT_EQ(PView(t->npp), r.npp);
  }
}

// The heading's KEY(name) becomes a field line copied into a node block: a
// name too long for a block fails the record with an error of the program
// instead of a field line cut short or written to nowhere.
TEST(WyxTypeBody, AHeadingKeyLongerThanANodeBlock) {
  TWyxDiag diag;
  const std::string name(std::size_t{kNodePayload} + 1, 'k');
  ProgramModule pm(kTyp + "R ! KEY(" + name + ") \"Orders\"; \\;");
  EXPECT_FALSE(pm.Parse());
  const std::string why = "строка ключевого поля длиннее 65527"_w;
  EXPECT_EQ(diag.lines.front(), "      1.  Error * PTypWyx. [Main] " + why);
  EXPECT_NE(pm.p->aer.find(why), std::string::npos);
  EXPECT_EQ(DumpTree(pm.m), "TYP \"R\"\n");
}

TEST(WyxTypeBody, InterfaceExtension) {
  TWyxDiag diag;
  ScannedModule mod("\x92R ! ;\r\n&fld.Caption \"x\" + 1.\r\n&bare.Hint.\r\n&none.y.\r\n&R.z.\r\n\\;");
  QYDEC* fld = Field(mod.m, "FLD", true);
  QYDEC* bare = Field(mod.m, "BARE", false);
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(mod.m, &ctx));
  ASSERT_NE(fld->itf->fod, nullptr);
  EXPECT_EQ(DumpVELs(fld->itf->fod), "NAM\"Caption\" STR\"x\" ADD\"+\" CNN\"1\" NIL");
  EXPECT_EQ(bare->itf, nullptr);
  const std::vector<WyxBoxRec> boxes = {
      {WyxBox::Warn, "Интерфейс. Поле [bare] без интерфейса"_w, "MAIN.R"},
      {WyxBox::Warn, "Интерфейс. Не найдено поле [none]"_w, "MAIN.R"},
      {WyxBox::Warn, "Интерфейс. Имя [R] не принадлежит полю, а относится к объекту типа 26"_w, "MAIN.R"}};
  EXPECT_EQ(diag.Boxes(), boxes);
  EXPECT_EQ(DumpTree(mod.m), "TYP \"R\"\n  SEC[HID] \"&fld.Caption \\x22x\\x22 + 1.\"\n  SEC[HID] \"&bare.Hint.\"\n"
                             "  SEC[HID] \"&none.y.\"\n  SEC[HID] \"&R.z.\"\n");
  EXPECT_EQ(CheckTree(mod.m), "");
}

TEST(WyxTypeBody, GLinesAndPublicConstants) {
  TWyxDiag diag;
  ScannedModule mod("\x92#R ! ;\r\nG   f(1).\r\nPUBLIC a b;\r\n\\;\r\n\x92" "C(B) ! ; PUBLIC; \\;");
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(mod.m, &ctx));
  EXPECT_EQ(DumpTree(mod.m), "TYP[PBL] \"#R\"\n  SEC[HID] \"G   f(1).\"\n  SMP \"f(1)\": NAM\"f\" CPC\"(\"(CNN\"1\")\n"
                             "  SMP[HID] \"PUBLIC a b\": NAM\"PUBLIC\" NAM\"a\" NAM\"b\"\nDEC[PBL]\nDEC[PBL]\n"
                             "TYP \"C(B)\"\n  SMP \"PUBLIC\": NAM\"PUBLIC\"\n");
  for (const char* name : {"Ra", "Rb"}) {
    QYNME* e = mod.m->nmp->GetName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->typ, PNMT_Const);
    auto* d = As<QYDEC>(static_cast<QYOPR*>(e->adx));
    EXPECT_EQ(PView(d->nam), name);
    EXPECT_EQ(d->ktyp, pvtCNS);
    EXPECT_TRUE(InDec(d->kste, decCOP));
    EXPECT_EQ(DumpVELs(d->vvc), "CNN\"0\"");
  }
  EXPECT_EQ(CheckTree(mod.m), "");
}

// Form classes load their form module through the real use-module loader.
struct FormProgram : ProgramModule {
  explicit FormProgram(std::string_view text) : ProgramModule(text) {
    SetWyxLuse([](QYFRE* m, QYUSM* e) { return Luse(m, e, nullptr, 0); });
    for (const char* lib : {"ZEZA", "UBINA", "KLIB", "SRUB"}) Source(lib, "");  // what open statements use
  }
  QYCLD* Class(std::string_view name) const {
    QYNME* e = m->nmp->GetName(name);
    return e ? static_cast<QYCLD*>(As<QYTYP>(static_cast<QYOPR*>(e->adx))->ctr) : nullptr;
  }
};

const std::string kForm = "\x92#Base<TWForm> ! *\\;\r\n";

TEST(WyxFormClass, BoundToTheSettingsOfItsFormModule) {
  TWyxDiag diag;
  FormProgram pm("\x92#Cust ! ;\r\n\\;\r\n\x92#C(Base.FORM.Cust) ! ;\r\n\\;\r\n\x92#D(Base.FORM) ! ;\r\n\\;");
  pm.Source("Base.FORM", kForm);
  EXPECT_FALSE(pm.Parse());  // D: a second class for the same settings
  QYCLD* c = pm.Class("C");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->fcp, nullptr);
  const QYFCP* f = c->fcp;
  EXPECT_EQ(f->fcf, 0);
  EXPECT_EQ(PView(As<QYTYP>(f->fct)->nam), "Base");
  EXPECT_EQ(static_cast<QYFOS*>(As<QYTYP>(f->fct)->ctr)->fcu, c->typ);
  EXPECT_EQ(PView(f->fco), "Cust");
  EXPECT_EQ(f->fcs, pm.m->fir);  // the data type Cust: no source line
  EXPECT_EQ(PView(f->fcc->ctp), pm.dir.string() + "/Wyx\\Base.FORM.wyx");
  EXPECT_TRUE(InSet(As<QYTYP>(c->typ)->kste, typCLF));
  EXPECT_EQ(pm.Used()[0], "Base.FORM");
  EXPECT_NE(pm.p->aer.find("Повтороное использование настроек формы [Base] классом [D]"_w), std::string::npos);
  EXPECT_EQ(Osd(As<QYTYP>(pm.m->lst)).err, 16);
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxFormClass, SourceLinesAndGridForms) {
  TWyxDiag diag;
  FormProgram pm("\x92#C(Base.FORM.Src) ! ;\r\n\\;\r\n\x92#G(Grid.GUIDER.Src) ! ;\r\n\\;");
  pm.Source("Base.FORM", kForm);
  pm.Source("Grid.GUIDER", "\x92#Grid<TWForm> ! *\\;\r\n");
  pm.Parse();
  const std::string tree = DumpTree(pm.m);
  EXPECT_NE(tree.find("TYP[PBL] \"#C(Base.FORM.Src)\"\n  DEC\n  OPN[CMP]\n  MOV[HID]\n  SMP[NIL] \"-Src:L(M) Self\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("TYP[PBL] \"#G(Grid.GUIDER.Src)\"\n  DEC\n  OPN[CMP]\n  MOV[HID]\n  SMP[NIL] \"-Src:G(M) FGrid\""), std::string::npos) << tree;
  EXPECT_EQ(pm.Class("G")->fcp->fcf, 1);
  EXPECT_EQ(pm.Class("G")->fcp->fco, nullptr);
  const std::vector<WyxBoxRec> boxes = {{WyxBox::Warn, "Не найдено dur-имя [Src]"_w, "Main.C"}};
  EXPECT_EQ(diag.Boxes(), boxes);
}

// A field of a data alias's foreign-key tree (declared outside any node).
void KeyField(QYFRE* m, QYDDA* alias, std::string_view name, int kind, const char* aliasName, const char* source) {
  auto* d = As<QYDEC>(NewDEC(m));
  d->nam = BslStr(m, name);
  NewDEI(d)->vct = static_cast<std::uint8_t>(kind);
  if (source) NewLIDDEC(d)->sru = BslStr(m, source);
  QYDFK* k = InsQYDFK(m, alias->dfl->hed, d);
  if (aliasName) k->ali = BslStr(m, aliasName);
}

TEST(WyxFormClass, AliasSourceAddsLinkLines) {
  TWyxDiag diag;
  FormProgram pm("\x92#C(Base.FORM.Src) ! ;\r\n\\;");
  pm.Source("Base.FORM", kForm);
  auto* alias = NewRec<QYDDA>(pm.m);
  alias->dfl = NewQYDFL(pm.m);
  KeyField(pm.m, alias, "Zone", 4, nullptr, "Zones");
  KeyField(pm.m, alias, "Client", 4, "Clients", "Other");
  KeyField(pm.m, alias, "Note", 1, "Notes", nullptr);  // no lookup field
  QYNME* e;
  ASSERT_TRUE(DeclName(pm.m, pm.m->nms, "Src", 3, alias, PNMT_DAli, e, false));
  e->adx = alias;
  pm.Parse();
  const std::string tree = DumpTree(pm.m);
  EXPECT_NE(tree.find("TYP[PBL] \"#C(Base.FORM.Src)\"\n  DEC\n  OPN[CMP]\n  MOV[HID]\n  SMP[NIL] \"-Src:L(M) Self\"\n"
                      "  DEC\n  OPN[CMP]\n  MOV[HID]\n  SMP[NIL] \"-Clients:L(M) Client\"\n"
                      "  DEC\n  OPN[CMP]\n  MOV[HID]\n  SMP[NIL] \"-Zones:L(M) Zone\"\n"),
            std::string::npos)
      << tree;
  EXPECT_EQ(pm.Class("C")->fcp->fcs, nullptr);
  EXPECT_TRUE(diag.Boxes().empty());
}

// The form module is written by the form-description writer and read back
// through the use-module loader: what the writer writes must parse.
TEST(WyxFormClass, MissingFormModuleIsMadeFirst) {
  TWyxDiag diag;
  {
    FormProgram none("\x92#C(Base.FORM) ! ;\r\n\\;");
    none.m->srw = nullptr;  // no source folder to write it in
    EXPECT_FALSE(none.Parse());
    EXPECT_EQ(Osd(As<QYTYP>(none.m->fir)).err, 16);
  }
  diag.lines.clear();
  FormProgram pm("\x92#C(Base.FORM) ! ;\r\n\\;");
  EXPECT_TRUE(pm.Parse());
  const std::string path = pm.dir.string() + "/Wyx/Base.FORM.wyx";
  bool logged = false;
  for (const std::string& l : diag.lines) logged = logged || l.substr(10) == "! [Main] Создан модуль формы ["_w + path + "]";
  EXPECT_TRUE(logged);
  EXPECT_TRUE(InSet(pm.p->fpr, fprFNW));
  EXPECT_TRUE(InSet(pm.m->frc, frcCREF));
  ASSERT_NE(pm.Class("C"), nullptr);
  ASSERT_NE(pm.Class("C")->fcp, nullptr);
  EXPECT_EQ(pm.Class("C")->fcp->fcf, 2);
  EXPECT_TRUE(diag.Boxes().empty());
}

}  // namespace
