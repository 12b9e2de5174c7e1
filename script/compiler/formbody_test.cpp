// The body of a generated form class: the constant property streams (ordered
// by first assignment, strings cut to 255, Visible=False reduced to its own
// property, lists in declaration order, unpublished properties left out), the
// settings name and developer information, DFM forms, record bindings and a
// written CreateNew merged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/formbody.h"
#include "testing/script/compiler/formgentest.h"
#include "script/compiler/formsrc.h"
#include "script/compiler/nitrec.h"
#include "script/compiler/propwrite.h"
#include "script/compiler/typytyp.h"
#include "script/core/datadesc.h"
#include "script/core/fieldwalk.h"
#include "script/core/testkit/fanout.h"

namespace {

const std::string kEnd = "\\;\r\n";

// The log lines of the form generators (the toolkit binding's are left out).
std::vector<std::string> TypyLog(const FormGenModule& g) {
  std::vector<std::string> out;
  for (const std::string& l : g.fos->Log())
    if (l.starts_with("Warning * TypyTYP") || l.starts_with("Error * TypyTYP")) out.push_back(l);
  return out;
}

TEST(FormBody, StreamConstants) {
  struct Row {
    std::string body, constant;  // constant: what the stream constant's line starts with ("" for none)
  };
  const std::string caption(300, 'x');
  const std::vector<Row> rows = {
      {"Left=10;", "Props_ED: array [1..5] of Byte = (\r\n{Left}4,10,0,0,0)"},
      // first assignment first, not registration order (Left, Caption, Visible, Accel)
      {"Accel=\"k\"; Caption=\"O'K\"; Left=-2;",
       "Props_ED: array [1..12] of Byte = (\r\n{Accel}9,107{'k'},\r\n{Caption}10,3,79,39,75{'O''K'},\r\n"
       "{Left}4,254,255,255,255)"},
      {"Left=5; Caption=\"a\"; Visible=F;", "Props_ED: array [1..2] of Byte = (\r\n{Visible}13,0)"},
      {"Visible=T;", "Props_ED: array [1..2] of Byte = (\r\n{Visible}13,1)"},
      {"Caption=\"" + caption + "\";", "Props_ED: array [1..257] of Byte = (\r\n{Caption}10,255,120,120,"},
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    FormGenModule g(FosHead("F") + "  + Ed<TWEdit>; " + r.body + " \\;\r\n" + kEnd);
    g.Prepare();
    FormBody(g.m, g.frame);
    const std::string made = g.Proc("CreateNew");
    if (r.constant.empty()) {
      EXPECT_EQ(made.find("Props"), std::string::npos) << made;
      continue;
    }
    EXPECT_EQ(made.substr(0, r.constant.size()), r.constant) << made;
    EXPECT_NE(made.find("\nED.LoadProps(Props_ED)\n"), std::string::npos) << made;
    EXPECT_TRUE(TypyLog(g).empty());
  }
}

// A grid's columns go out in declaration order, each closed by 255; a list's
// bytes count in the size, the list property itself adds none.
TEST(FormBody, ListElementsAndFormStream) {
  FormGenModule g(FosHead("F") + "  Caption=\"W\";\r\n  Left=3;\r\n  + G<TWGrid>;\r\n    Left=2;\r\n"
                  "    + Columns<TColumn>; Name=\"A\"; \\;\r\n    + Columns<TColumn>; Name=\"B\"; Width=7; \\;\r\n  " +
                  kEnd + kEnd);
  g.Prepare();
  FormBody(g.m, g.frame);
  EXPECT_EQ(g.Proc("CreateNew"),
            "Props_Forma: array [1..8] of Byte = (\r\n{Caption}25,1,87{'W'},\r\n{Left}4,3,0,0,0)\n"
            "Props_G: array [1..20] of Byte = (\r\n{Left}4,2,0,0,0,\r\n{Columns}30,\r\n{Columns.Name}1,1,65{'A'},\r\n"
            "255{Columns},\r\n{Columns}30,\r\n{Columns.Name}1,1,66{'B'},\r\n{Columns.Width}3,7,0,0,0,\r\n255{Columns})\n"
            "inherited CreateNew(AOwner,Dummy)\n"
            "G := TWGRID.CreateX('G',Self,Self,'','')\n"
            "SettsName := 'F'\n"
            "LoadProps(Props_Forma)\n"
            "G.LoadProps(Props_G)\n");
  EXPECT_EQ(PView(static_cast<TQYAVCL*>(g.fos->ext->fvi.dat)->vap), "Props\x96" "Forma");
}

// An unpublished property is reported and counts neither in size nor bytes.
TEST(FormBody, UnpublishedPropertyLeftOut) {
  FormGenModule g(FosHead("F") + "  + Ed<TWEdit>;\r\n    Left=1;\r\n    Caption=\"x\";\r\n  " + kEnd + kEnd);
  for (QYCLP* p = FindRtv(g.m, "TWEdit")->dsc->fir; p; p = p->nxt)
    if (PView(p->poc->nao) == "CAPTION") Incl(p->poc->kste, pccHID);
  g.Prepare();
  FormBody(g.m, g.frame);
  EXPECT_NE(g.Proc("CreateNew").find("Props_ED: array [1..5] of Byte = (\r\n{Left}4,1,0,0,0)\n"), std::string::npos);
  EXPECT_EQ(TypyLog(g), (std::vector<std::string>{
                            "Warning * TypyTYP.Msy. Настройка [F] элемента [ED] содержит неопубликованное свойство "
                            "[Caption], которое поэтому будет проигнорировано"_w}));
  EXPECT_NE(g.p->aer.find("Настройка [F] элемента [ED] содержит неопубликованное свойство [Caption]"_w),
            std::string::npos);
}

// The stream constant of sub-objects nested kPropStreamMaxDepth levels below
// a control holds them all; one level more is left empty with a warning.
TEST(FormBody, StreamNestingToTheLimit) {
  for (const int levels : {kPropStreamMaxDepth, kPropStreamMaxDepth + 1}) {
    SCOPED_TRACE(levels);
    FormGenModule g(NestedNodes(levels));
    g.Prepare();
    FormBody(g.m, g.frame);
    const std::string made = g.Proc("CreateNew");
    std::string deepest = "Items";
    for (int k = 1; k < levels; ++k) deepest += ".Items";
    const bool within = levels <= kPropStreamMaxDepth;
    const std::size_t left = made.find("{" + deepest + ".Left}");  // long comments end their line
    EXPECT_EQ(left != std::string::npos, within);
    EXPECT_EQ(made.find("4,1,0,0,0") != std::string::npos, within);
    if (within) {
      EXPECT_LT(left, made.find("4,1,0,0,0"));
    }
    EXPECT_EQ(TypyLog(g), within ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Warning * TypyTYP.Msy. Вложенность ["_w + deepest +
                                                            "] больше "_w + std::to_string(kPropStreamMaxDepth)});
  }
}

// Developer information and the settings file with their program flags; a DFM
// form has no stream of its own and builds in DoCreate; a written CreateNew
// follows the generated statements.
TEST(FormBody, NamesDfmAndWrittenCreateNew) {
  FormGenModule g(FosHead("F") + "  Left=3;\r\n  + Ed<TWEdit>; Left=1; \\;\r\n" + kEnd,
                  1u << fprDvInf | 1u << fprDvFrm);
  g.m->srw = BslStr(g.m, "/src/Wyx/F.wyx");
  g.part->fcf |= 4u;
  g.Method("CreateNew", 1u << proMET, {"Written"});
  g.Prepare();
  FormBody(g.m, g.frame);
  EXPECT_EQ(g.Body(g.part->fcr),
            "Props_ED: array [1..5] of Byte = (\r\n{Left}4,1,0,0,0)\n"
            "InDoCreate\n"
            "ED := TWEDIT.CreateX('ED',Self,Self,'','')\n"
            "DevelopInfo := 'SETTS.TFormX (модуль.класс)'+BZCRLF+\r\n'........ загружена из : [/src/Wyx/F.wyx]'\n"
            "SettsName := 'F'\n"
            "SettsFile := '/src/Wyx/F.wyx'\n"
            "ED.LoadProps(Props_ED)\n"
            "ED.DevelopInfo := 'TWEDIT [ED]'\n"_w);
  EXPECT_EQ(g.Body(g.part->fcn), "inherited CreateNew(AOwner,Dummy)\nWritten\n");
  EXPECT_EQ(g.fos->diag.Boxes(),
            (std::vector<WyxBoxRec>{{WyxBox::Warn, "Не найден объект [DEVELOPINFO] в классе VCL [TWEDIT]"_w, ""}}));
}

// Fields of the displayed record bind the controls named after their path.
TEST(FormBody, RecordBinding) {
  FormGenModule g(FosHead("F") + "  + Name<TWEdit>; Left=1; \\;\r\n  + AddrCity<TWEdit>; Left=2; \\;\r\n"
                  "  + Kind<TWComboBox>; Left=3; \\;\r\n  + Lost<TWEdit>; Left=4; \\;\r\n" + kEnd);
  QYFRE* m = g.m;
  auto type = [&](const char* name) {
    auto* t = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
    t->nam = BslStr(m, name);
    t->nms = new TQYNam;
    return t;
  };
  auto field = [&](QYTYP* t, const char* name, std::uint8_t fbt, std::int32_t size, QYOPR* of) {
    auto* d = As<QYDEC>(AddDEC(m, t, false));
    d->nam = BslStr(m, name);
    d->ktyp = pvtVAR;
    d->fbt = fbt;
    d->zsv = size;
    d->abt = of;
    NewDEI(d);
    RegNameIn(m, t->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), d, PNMT_Var);
    return d;
  };
  QYTYP* addr = type("TAddr");
  field(addr, "City", fbtLint, 4, nullptr);
  auto* kinds = As<QYENU>(AddOPR(m, oprENU, &m->fir, false, &m->lst));
  kinds->nam = BslStr(m, "TKind");
  QYTYP* rec = type("TRec");
  field(rec, "Name", fbtLStr, 30, nullptr);
  field(rec, "Addr", 0, 0, addr);
  field(rec, "Kind", 0, 0, kinds);
  g.part->fcs = rec;
  g.Prepare();
  FormBody(g.m, g.frame);
  const std::string made = g.Proc("CreateNew");
  for (const char* line : {"NAME.SetDataPointer(fbt_LStr,30,Addr(FRec.Name),NIL)\n",
                           "ADDRCITY.SetDataPointer(fbt_Lint,4,Addr(FRec.Addr.City),NIL)\n",
                           "KIND.SetDataPointer(Addr(FRec.Kind),NIL,Addr(HdrTKind))\n"})
    EXPECT_NE(made.find(line), std::string::npos) << line << made;
  EXPECT_EQ(made.find("LOST.SetDataPointer"), std::string::npos);
  EXPECT_EQ(g.fos->diag.Boxes(),
            (std::vector<WyxBoxRec>{{WyxBox::Warn, "Нет интерфейса декларации у поля [LOST] \r\n"_w, "SETTS.TFormX"}}));
}

// Records nested kNitNestMax levels below the displayed one still bind their
// controls; one level more is not followed.
TEST(FormBody, RecordBindingToTheLimit) {
  for (const int levels : {kNitNestMax, kNitNestMax + 1}) {
    SCOPED_TRACE(levels);
    const std::string control = std::string(static_cast<std::size_t>(levels), 'A') + "X";
    FormGenModule g(FosHead("F") + "  + " + control + "<TWEdit>; Left=1; \\;\r\n" + kEnd);
    QYFRE* m = g.m;
    auto type = [&](const std::string& name) {
      auto* t = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
      t->nam = BslStr(m, name);
      t->nms = new TQYNam;
      return t;
    };
    auto field = [&](QYTYP* t, const char* name, std::uint8_t fbt, QYOPR* of) {
      auto* d = As<QYDEC>(AddDEC(m, t, false));
      d->nam = BslStr(m, name);
      d->ktyp = pvtVAR;
      d->fbt = fbt;
      d->zsv = fbt ? 4 : 0;
      d->abt = of;
      NewDEI(d);
      RegNameIn(m, t->nms, name, 1, d, PNMT_Var);
    };
    QYTYP* rec = type("TLeaf");
    field(rec, "X", fbtLint, nullptr);
    for (int k = 0; k < levels; ++k) {
      QYTYP* outer = type("TR" + std::to_string(k));
      field(outer, "A", 0, rec);
      rec = outer;
    }
    g.part->fcs = rec;
    g.Prepare();
    FormBody(g.m, g.frame);
    const std::string made = g.Proc("CreateNew");
    EXPECT_EQ(made.find(control + ".SetDataPointer(fbt_Lint,4,Addr(FRec.A.A.") != std::string::npos, levels <= kNitNestMax)
        << made;
  }
}

// The controls of a record that fans out (each of its types holding the next
// three times) are bound while the load's field budget covers the fields the
// binding reaches, and a compile error, with nothing bound, comes one unit
// past it.
TEST(FormBody, FanOutBindingPaysTheFieldBudget) {
  for (const std::int64_t spare : {0, -1}) {
    SCOPED_TRACE(spare);
    FormGenModule g(FosHead("F") + "  + AAA<TWEdit>; Left=1; \\;\r\n  + CBA<TWEdit>; Left=2; \\;\r\n" + kEnd);
    QYFRE* m = g.m;
    QYTYP* top = fanout::FanOutIn(m, 2, 3, [](QYDEC* d) {
      d->ktyp = pvtVAR;
      d->zsv = d->fbt ? 4 : 0;
      NewDEI(d);
    });
    g.part->fcs = top;
    g.Prepare();
    m->exb = fanout::FanOutReach(2, 3) * kWyxFieldCost + spare;
    FormBody(g.m, g.frame);
    const std::string made = g.Proc("CreateNew");
    for (const char* bound : {"AAA.SetDataPointer(fbt_Lint,4,Addr(FRec.a.a.a)", "CBA.SetDataPointer(fbt_Lint,4,Addr(FRec.c.b.a)"})
      EXPECT_EQ(made.find(bound) != std::string::npos, spare == 0) << made;
    const std::vector<std::string>& log = g.fos->diag.lines;
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                              return l.find("Error * TypyTYP.[SETTS].[TFormX] Полей записи [T2] больше 38"_w) != std::string::npos;
                            }),
              spare == 0 ? 0 : 1);
  }
}

// Bound to the form's data structure: the key record is passed too, and a
// guider gets its lookup links.
TEST(FormBody, StructureBindingAndGuider) {
  FormGenModule g(FosHead("F") + "  + Name<TWEdit>; Left=1; \\;\r\n  + Cust<TWGuider>; Left=2; \\;\r\n" + kEnd);
  QYFRE* m = g.m;
  auto* rec = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
  rec->nam = BslStr(m, "TRow");
  for (auto [name, fbt] : {std::pair{"Name", fbtLStr}, {"Cust", fbtLint}}) {
    auto* d = As<QYDEC>(AddDEC(m, rec, false));
    d->nam = BslStr(m, name);
    d->fbt = fbt;
    d->zsv = 4;
    NewDEI(d);
    if (fbt == fbtLint) {
      QYLID* link = NewLIDDEC(d);
      link->ali = BslStr(m, "Clients");
      link->sru = BslStr(m, "TClient");
    }
  }
  g.part->fck = rec;
  g.Prepare();
  FormBody(m, g.frame);
  const std::string made = g.Proc("CreateNew");
  EXPECT_NE(made.find("NAME.SetDataPointer(fbt_LStr,4,Addr(FRec.Name),Addr(FKern.Name))\n"), std::string::npos) << made;
  EXPECT_NE(made.find("CUST.SetDataPointer(fbt_Lint,4,Addr(FRec.Cust),Addr(FKern.Cust))\nCUST.Select := SelectClients\n"
                      "CUST.ForgnField := 'Cust'\nCUST.KernStru := Addr(ffTClient)\n"),
            std::string::npos)
      << made;
}

// Controls not parented at creation get a Parent statement, a timer none.
TEST(FormBody, ParentStatements) {
  FormGenModule g(FosHead("F") + "  + Pn<TWPanel>;\r\n    + Bt<TWButton>; \\;\r\n    + Tm<TWTimer>; \\;\r\n  " + kEnd +
                  kEnd);
  g.Prepare();
  for (QYWOS* w : g.Objects()) Excl(w->ste, wosNPR);  // as if made without their parent
  FormBody(g.m, g.frame);
  const std::string made = g.Proc("CreateNew");
  EXPECT_NE(made.find("\nBT.Parent := PN\nSettsName"), std::string::npos) << made;
  EXPECT_EQ(made.find("TM.Parent"), std::string::npos) << made;
}

// The compiler installs every form step.
TEST(FormBody, StepsInstalled) {
  const TFormSteps steps = SetFormSteps({});
  SetFormSteps(steps);
  EXPECT_TRUE(steps.panels && steps.sources && steps.lookups && steps.events && steps.menu && steps.body);
  EXPECT_EQ(steps.body, &FormBody);
}

// Enumeration columns of a grid's source get their descriptor after the open;
// a source without alias and an enumeration without descriptor are shown.
TEST(FormBody, EnumerationColumnsOfSources) {
  FormGenModule g(FosHead("F") + "  + G<TWGrid>; Left=1; \\;\r\n" + kEnd);
  QYFRE* m = g.m;
  g.Prepare();
  auto enumeration = [&](const char* name, const char* hdr) {
    auto* e = As<QYENU>(AddOPR(m, oprENU, &m->fir, false, &m->lst));
    e->nam = BslStr(m, name);
    if (hdr) {
      auto* d = As<QYDEC>(AddDEC(m, e, false));
      d->nam = BslStr(m, hdr);
      RegNameIn(m, m->nms, hdr, static_cast<std::int32_t>(std::string_view(hdr).size()), d, PNMT_Var);
      e->dhd = d;
    }
    return e;
  };
  auto* rec = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
  rec->nam = BslStr(m, "TRow");
  for (auto [name, of] : {std::pair{"Kind", enumeration("TKind", "HdrTKind")}, {"Mood", enumeration("TMood", nullptr)},
                          {"Plain", static_cast<QYENU*>(nullptr)}}) {
    auto* d = As<QYDEC>(AddDEC(m, rec, false));
    d->nam = BslStr(m, name);
    d->abt = of;
    if (!of) d->fbt = fbtLint;
  }
  auto source = [&](const char* handle, QYDDA* alias) {
    auto* o = As<QYOPN>(NewOPR(m, oprOPN));
    o->hnd = BslStr(m, handle);
    o->dda = alias;
    auto* s = NewRec<QYDSR>(m);
    s->opn = o;
    s->ctd = static_cast<QYOPR*>(g.cls->nms->GetName("G")->adx);
    s->grd = ConstrIFU(m, g.frame.cre, true, nullptr);
    GvPut(m, s->grd->cel, tyvNAM, handle);
    if (auto* last = static_cast<QYDSR*>(g.part->fsl)) last->nxt = s, s->prv = last;
    else g.part->fsf = s;
    g.part->fsl = s;
  };
  auto* alias = NewRec<QYDDA>(m);
  alias->rct = rec;
  source("Rows", alias);
  source("Lost", nullptr);
  FormBody(m, g.frame);
  std::string made;
  g.Lines(As<QYPRO>(g.frame.cre)->fir, "", made);
  EXPECT_NE(made.find("if Rows then\n  G.ColumnName['Kind'].HndEnum := Addr(HdrTKind)\nif Lost then\n"),
            std::string::npos)
      << made;
  EXPECT_EQ(g.fos->diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Warn, "Colt. enum hec=NIL для [TMood]"_w, "SETTS.TFormX"},
                                                         {WyxBox::Warn, "Источник данных для [Lost] не определен"_w,
                                                          "SETTS.TFormX"}}));
}

}  // namespace
