// Declaration statements of a program's module: variables, constants, typed
// declarations, arrays, record fields with their interface part and attribute
// words, and the FROM section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// A declaration as «kind name:type/base [flags] = value» and the rest of the
// tree as the canonical dump with values in Wyx notation.
std::string Dump(const QYOPR* n, int depth = 0) {
  static constexpr const char* kKinds[] = {"CNS", "TYP", "VAR", "LAB", "FCS", "FRC", "ELE", "VCP"};
  static constexpr const char* kFlags[] = {"ITY", "PNT", "ARO", "INT", "DPT", "AND", "DIV", "SQT", "VRT", "ENS",
                                           "COP", "NMT", "CIN", "LNK", "PMK", "PKK", "SRD", "SDA", "NRN", "PRR",
                                           "FGK", "LBT", "NON", "LOP", "VSR", "VSX"};
  std::string out;
  for (; n; n = n->nxtO) {
    if (n->typ != oprDEC) {
      std::string line = DumpNode(n, VelPrint::Wyx);
      out += std::string(depth * 2, ' ') + line.substr(0, line.find('\n') + 1);
      QYOPR **fir, **lst;
      if (ChildAnchors(const_cast<QYOPR*>(n), true, fir, lst)) out += Dump(*fir, depth + 1);
      continue;
    }
    const auto* d = As<QYDEC>(n);
    out += std::string(depth * 2, ' ') + "DEC " + kKinds[d->ktyp] + " " + std::string(PView(d->nam)) + ":" +
           (d->tps ? std::string(PView(d->tps)) : "") + "/" + std::to_string(d->fbt);
    std::string flags;
    for (unsigned b = 0; b < std::size(kFlags); ++b)
      if (InDec(d->kste, static_cast<QYDCC>(b))) flags += (flags.empty() ? "" : ",") + std::string(kFlags[b]);
    if (!flags.empty()) out += " [" + flags + "]";
    if (InSet(d->ste, oprPBL)) out += " pub";
    if (d->dim) out += " dim " + WyxVELs(d->dim);
    if (d->vvc) out += " = " + WyxVELs(d->vvc);
    out += "\n";
  }
  return out;
}

struct Row {
  std::string text;
  bool ok;
  std::string dump;
};

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_EQ(pm.Parse(), row.ok) << row.text;
    EXPECT_EQ(Dump(pm.m->fir), row.dump) << row.text;
    EXPECT_EQ(CheckTree(pm.m), "") << row.text;
  }
}

TEST(WyxDecl, VariablesAndConstantsInAProcedure) {
  RunRows({
      {"p @; -NN a, b = 5; \\;", true,
       "PRO \"p \"\n  DEC VAR a:/7\n  DEC VAR b:/7\n  SMP[NIL] \"-NN a, b = 5\"\n  MOV \" 5\": 5\n"},
      {"p @; -NN a'b = 1; \\;", true,
       "PRO \"p \"\n  DEC VAR a:/7\n  DEC VAR b:/7\n  SMP[NIL] \"-NN a'b = 1\"\n  MOV \" 1\": 1\n  MOV \" 1\": 1\n"},
      {"p @; -K MAXN = 10, #LIM = MAXN*2; \\;", true,
       "PRO \"p \"\n  DEC CNS MAXN:/0 = 10\n  DEC CNS LIM:/0 pub = MAXN*2\n  SMP[NIL] \"-K MAXN = 10, #LIM = MAXN*2\"\n"},
      {"p @; -NN^ p1; -^NN p2; -NN* p3; -S20 s; \\;", true,
       "PRO \"p \"\n  DEC VAR p1:/7 [PNT]\n  SMP[NIL] \"-NN^ p1\"\n  DEC VAR p2:/7 [PNT]\n  SMP[NIL] \"-^NN p2\"\n"
       "  DEC VAR p3:/7 [ARO]\n  SMP[NIL] \"-NN* p3\"\n  DEC VAR s:/9\n  SMP[NIL] \"-S20 s\"\n"},
      {"p @; -NN a[3], b[1..3, 2]; \\;", true,
       "PRO \"p \"\n  DEC VAR a:/7 dim 0..3\n  DEC VAR b:/7 dim 1..3,0..2\n  SMP[NIL] \"-NN a[3], b[1..3, 2]\"\n"},
      {"p @; -BDSK h; -TOrder o; \\;", true,
       "PRO \"p \"\n  DEC VAR h:BDSK/0 [SRD]\n  SMP[NIL] \"-BDSK h\"\n  DEC VAR o:TOrder/0\n  SMP[NIL] \"-TOrder o\"\n"},
      {"p @; -^K x = 1; \\;", false, "PRO \"p \"\n  SMP \"-^K x = 1\"\n"},
      {"p @; -NN 1a; \\;", false, "PRO \"p \"\n  SMP \"-NN 1a\"\n"},
      {"p @; -NN a, a; \\;", false, "PRO \"p \"\n  DEC VAR a:/7\n  SMP \"-NN a, a\"\n"},
      {"p @; -NN a[3]]; \\;", false, "PRO \"p \"\n  SMP \"-NN a[3]]\"\n"},
      {"p @; -NN+ a; \\;", false, "PRO \"p \"\n  SMP \"-NN+ a\"\n"},
      {"p @; " + kTyp + "TPoint pt = 5; \\;", true, "PRO \"p \"\n  DEC TYP pt:TPoint/0 = 5\n  SMP[NIL] \"\\x92TPoint pt = 5\"\n"},
  });
}

TEST(WyxDecl, FaultTextsAndCodes) {
  struct Fault {
    std::string text;
    std::int32_t err;
    std::string log;
  };
  const Fault faults[] = {
      {"p @; -K X; \\;", 0, "Warning * PSimpWyx. нет значения константы"_w},
      {"p @; -K X = ; \\;", 0, "Warning * PSimpWyx. нет выражения инициализации константы"_w},
      {"p @; -NN 1a; \\;", 318, ""},
      {"p @; -NN a, a; \\;", 2, ""},
      {"p @; -NN a[3]]; \\;", 319, ""},
      {kTyp + "R ! ; -NN a = 1; \\;", 0, "Warning * PSimpWyx. присвоение недопустимо"_w},
  };
  for (const Fault& f : faults) {
    TWyxDiag diag;
    ProgramModule pm(f.text);
    EXPECT_FALSE(pm.Parse()) << f.text;
    const QYOPR* s = As<QYOWN>(pm.m->fir)->lst;
    while (s && s->typ != oprSMP) s = s->prvO;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Osd(s).err, f.err) << f.text;
    if (!f.log.empty()) {
      ASSERT_FALSE(diag.lines.empty()) << f.text;
      EXPECT_EQ(diag.lines[0].substr(10), f.log) << f.text;
    }
  }
  TWyxDiag diag;
  ProgramModule taken("p @; -NN a, a; \\;");
  taken.Parse();
  EXPECT_NE(taken.p->aer.find("имя [a] переменной принадлежит другому объекту"_w), std::string::npos);
  ProgramModule marked("p @; -NN a, 1b; \\;");
  marked.Parse();
  EXPECT_NE(PView(Osd(As<QYOWN>(marked.m->fir)->lst).ser).find("~b"), std::string::npos);
}

TEST(WyxDecl, ModuleQualifiedTypesUseTheirModule) {
  TWyxDiag diag;
  ProgramModule pm("p @; -Mod.Type x; -Lib`T y; -D d; \\;");
  EXPECT_TRUE(pm.Parse());
  EXPECT_EQ(Dump(As<QYOWN>(pm.m->fir)->fir), "DEC VAR x:Type/0\nSMP[NIL] \"-Mod.Type x\"\nDEC VAR y:T/0\n"
                                             "SMP[NIL] \"-Lib`T y\"\nDEC VAR d:/26\nSMP[NIL] \"-D d\"\n");
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"Mod", "Lib", "KWIN"}));
}

TEST(WyxDecl, RecordFieldsAndKeys) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#R ! ;\r\n  -NN a;\r\n  -NN id PRIMARY KEY;\r\n  +NN kyy\"Ключ\" = key \"Первичный ключ записи\";\r\n"
                          "  +S20 nam\"Имя@NOFORM\" <10.2>;\r\n  +NN two\"Два\" = KEY;\r\n\\;\r\n"_w);
  EXPECT_TRUE(pm.Parse());
  auto* t = As<QYTYP>(pm.m->fir);
  EXPECT_EQ(Dump(t->fir),
            "DEC FRC a:/7\n"
            "SMP[NIL] \"-NN a\"\n"
            "DEC FRC id:/7 [PMK]\n"
            "SMP[NIL] \"-NN id PRIMARY KEY\"\n"
            "DEC FRC kyy:/7 [INT,PMK,PKK]\n"
            "SMP[NIL] \"+NN kyy\\x22\\xCA\\xEB\\xFE\\xF7\\x22 = key \\x22\\xCF\\xE5\\xF0\\xE2\\xE8\\xF7\\xED\\xFB\\xE9 "
            "\\xEA\\xEB\\xFE\\xF7 \\xE7\\xE0\\xEF\\xE8\\xF1\\xE8\\x22\"\n"
            "DEC FRC nam:/9 [INT]\n"
            "SMP[NIL] \"+S20 nam\\x22\\xC8\\xEC\\xFF@NOFORM\\x22 <10.2>\"\n"
            "DEC FRC two:/7 [INT,PMK,PKK]\n"
            "SMP[NIL] \"+NN two\\x22\\xC4\\xE2\\xE0\\x22 = KEY\"\n");
  auto* kyy = As<QYDEC>(t->fir->nxtO->nxtO->nxtO->nxtO);
  EXPECT_EQ(t->pmk, kyy);
  EXPECT_EQ(kyy->lbt, lbtKEY);
  ASSERT_NE(kyy->itf, nullptr);
  EXPECT_EQ(PView(kyy->itf->ncl), "Ключ"_w);
  EXPECT_EQ(PView(kyy->itf->dcl), "Первичный ключ записи"_w);
  auto* nam = As<QYDEC>(kyy->nxtO->nxtO);
  EXPECT_EQ(PView(nam->itf->ncl), "Имя"_w);
  EXPECT_TRUE(InSet(nam->itf->sti, deiNOF));
  EXPECT_EQ(PView(nam->itf->fom), "10.2");
  EXPECT_EQ(nam->itf->lts, 10);
  EXPECT_EQ(nam->itf->dcs, 2);
  EXPECT_TRUE(InSet(t->kste, typFIN));
  EXPECT_TRUE(InSet(t->kste, typVDS));
  EXPECT_EQ(diag.lines.back().substr(10), "?! Main.R: повторный первичный ключ two"_w);
  // the numbering constants, the column texts and the names of the structure
  // follow the record
  EXPECT_EQ(Dump(t->nxtO),
            "DEC VAR ColCaptRtwo:/2 pub dim 0..3\nMOV: C(3)+\"\\xC4\\xE2\\xE0\"\n"
            "DEC VAR ColCaptRnam:/2 pub dim 0..3\nMOV: C(3)+\"\\xC8\\xEC\\xFF\"\n"
            "DEC CNS Rkyy:/0 pub = 0\nDEC CNS Rnam:/0 pub = Rkyy+1\nDEC CNS Rtwo:/0 pub = Rnam+1\n"
            "DEC VAR ColHintRkyy:/2 pub dim 0..21\n"
            "MOV: C(21)+\"\\xCF\\xE5\\xF0\\xE2\\xE8\\xF7\\xED\\xFB\\xE9 \\xEA\\xEB\\xFE\\xF7 \\xE7\\xE0\\xEF\\xE8\\xF1\\xE8\"\n"
            "DEC VAR ColCaptRkyy:/2 pub dim 0..4\nMOV: C(4)+\"\\xCA\\xEB\\xFE\\xF7\"\n");
  for (const char* name : {"\x96R", "RKYY", "COLCAPTRKYY"})
    EXPECT_NE(pm.m->nmp->GetName(name), nullptr) << name;
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"KLIB", "ZEZA", "CLASSES", "FORMS", "MENUS", "KRTTI", "KWIN"}));
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxDecl, InterfaceParts) {
  struct Case {
    std::string field;
    std::string srn;
    bool cas;
    std::uint8_t vct;
    std::uint8_t lbt;
  };
  const Case cases[] = {
      {"+NN a `src\"Cap\"", "src", false, 0, lbtNONE},
      {"+NN a ``src\"Cap\"", "src", true, 0, lbtNONE},
      {"+NN a `\"Cap\"", "", true, 0, lbtNONE},
      {"+NN a \"Cap\" = IMPORT KEY", "", false, 0, lbtKEY},
      {"+NN a \"Cap\" = CLASS", "", false, 2, lbtNONE},
      {"+NN a \"Cap\" = memo rel", "", false, 6, lbtREL},
      {"+UM a \"Cap\" = MAKE", "", false, 0, lbtMOMINP},
      {"+NN a \"Cap\" = MAKE", "", false, 0, lbtHOST},
      {"+UM a \"Cap\" = EDIT", "", false, 0, lbtMOMEDT},
      {"+NN a \"Cap\" = DELT", "", false, 0, lbtDINK},
      {"+UM a \"Cap\" = SERVER", "", false, 0, lbtUpdUM},
      {"+NN a \"Cap\" = USERID NIO HEUTE", "", false, 0, lbtUpdID},
      {"+G a \"Cap\" = LINK Clients(1)", "", false, 3, lbtGDRKEY},
  };
  for (const Case& c : cases) {
    TWyxDiag diag;
    ProgramModule pm(kTyp + "R ! ; " + c.field + "; \\;");
    EXPECT_TRUE(pm.Parse()) << c.field;
    auto* d = As<QYDEC>(As<QYTYP>(pm.m->fir)->fir);
    ASSERT_NE(d->itf, nullptr) << c.field;
    EXPECT_EQ(PView(d->itf->srn), c.srn) << c.field;
    EXPECT_EQ(InSet(d->itf->sti, deiCAS), c.cas) << c.field;
    EXPECT_EQ(d->itf->vct, c.vct) << c.field;
    EXPECT_EQ(d->lbt, c.lbt) << c.field;
  }
  TWyxDiag diag;
  ProgramModule pm(kTyp + "R ! ; +G g \"Cap\" = LINK Clients; +G h \"Cap\"; \\;");
  pm.Parse();
  auto* g = As<QYDEC>(As<QYTYP>(pm.m->fir)->fir);
  ASSERT_NE(g->itf->lid, nullptr);
  EXPECT_EQ(PView(g->itf->lid->sru), "Clients");
  EXPECT_NE(As<QYTYP>(pm.m->fir)->dfl, nullptr);
  EXPECT_EQ(diag.Boxes()[0].text, "link-связь не может быть задана по физическому полю"_w);
  EXPECT_NE(pm.p->aer.find("Не описана связь по полю справочника [R.h]"_w), std::string::npos);
}

TEST(WyxDecl, LinkChainsAndUnknownWords) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "R ! ; +* a \"Cap\" = T1.f-T2; +NN b \"Cap\" = Whatever; \\;");
  EXPECT_TRUE(pm.Parse());
  auto* a = As<QYDEC>(As<QYTYP>(pm.m->fir)->fir);
  ASSERT_NE(a->itf->lid, nullptr);
  EXPECT_EQ(PView(a->itf->lid->sru), "T1");
  EXPECT_EQ(PView(a->itf->lid->ali), "f");
  ASSERT_NE(a->itf->lid->nxt, nullptr);
  EXPECT_EQ(PView(a->itf->lid->nxt->sru), "T2");
  EXPECT_NE(pm.p->aer.find("[R.a] нет целевого поля"_w), std::string::npos);
  EXPECT_EQ(diag.lines.back().substr(10), "Warning * Ifin. Main.R: [Whatever]");
}

TEST(WyxDecl, FieldLinePrefixesAndFallback) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "R ! ; +\x97NN a; +\x97* NN b; +NN &c; +NN /d; +NN :e; +NN f & 1; \\;");
  EXPECT_TRUE(pm.Parse());  // «& 1» is no interface: the line is parsed as an expression
  EXPECT_EQ(Dump(As<QYTYP>(pm.m->fir)->fir),
            "DEC FRC a:/7 [INT,SQT]\nSMP[NIL] \"+\\x97NN a\"\nDEC FRC b:/7 [INT,VRT]\nSMP[NIL] \"+\\x97* NN b\"\n"
            "DEC FRC c:/7 [INT,AND]\nSMP[NIL] \"+NN &c\"\nDEC FRC d:/7 [INT,DIV]\nSMP[NIL] \"+NN /d\"\n"
            "DEC FRC e:/7 [INT,DPT]\nSMP[NIL] \"+NN :e\"\nDEC FRC f:/7 [INT]\nSMP \"+NN f & 1\": +NNf and 1\n");
}

TEST(WyxDecl, SectionsOfRecords) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#R ! ; :KEYS a b; :BANK x; :FROM Orders; :FROM Other; \\;");
  EXPECT_TRUE(pm.Parse());
  auto* t = As<QYTYP>(pm.m->fir);
  EXPECT_EQ(Dump(t->fir), "SMP[HID] \":KEYS a b\"\nSMP[HID] \":BANK x\"\nSMP[HID] \":FROM Orders\": Orders\n"
                          "SMP[HID] \":FROM Other\": Other\n");
  ASSERT_NE(t->csd, nullptr);
  EXPECT_EQ(Dump(t->nxtO), "DEC CNS SelectR:/0 pub\n");
}

TEST(WyxDecl, SettingsModuleRefusesModuleUse) {
  TWyxDiag diag;
  ScannedModule mod(kTyp + "#F<TWForm> ! *;\r\n  +NN x;\r\n\\;\r\n");
  QYUSM ctx{};
  EXPECT_FALSE(ParsWyx(mod.m, &ctx));
  EXPECT_EQ(CheckTree(mod.m), "");
}

}  // namespace
