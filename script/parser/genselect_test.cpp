// The selection generator: select lists and FROM entries of SQL aliases, the
// "Select" constants, WHERE normalisation, incomplete aliases and what follows
// them, the co-structure with its descriptor and the procedure extractKern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/fanout.h"
#include "script/parser/genfisa.h"
#include "script/parser/genselect.h"
#include "testing/script/parser/parsetest.h"

namespace {

QYDDA* AliasNamed(QYTYP* t, std::string_view name) {
  for (QYDDA* a = t->aliL; a; a = a->prv)
    if (PView(a->nam) == name) return a;
  return nullptr;
}
// The select list as «name/alias/number» items.
std::string Selected(const QYDDA* a) {
  std::string out;
  for (const QYDSF* f = a->sel ? a->sel->fir : nullptr; f; f = f->nxt)
    out += std::string(PView(f->nam)) + "/" + std::string(PView(f->ali)) + "/" + std::to_string(f->num) + " ";
  return out;
}
// The statements of a procedure as target text.
std::string Body(const QYOPR* p) {
  std::string out;
  for (const QYOPR* s = As<QYPRO>(p)->fir; s; s = s->nxtO) {
    std::string pas;
    if (s->typ == oprMOV) {
      VelToPas(s->pam, As<QYMOV>(s)->vel, false, pas, 0);
      out += pas + " := ";
    }
    VelToPas(s->pam, s->cel, false, pas, 0);
    out += pas + "\n";
  }
  return out;
}

const std::string kDocs = kTyp + "#Docs ! ;\r\n  :DATA SQL Orders = \"ORDERS\";\r\n"
                                 "  :ALIAS SQL Main: Orders WHERE a  =  \"x   y\"  and  b=1;\r\n"
                                 "  :ALIAS SQL Second: Orders;\r\n"
                                 "  +NN id \"Код\" = KEY;\r\n  +S20 nam \"Имя\";\r\n  -NN v[1..2];\r\n  +NN w[1..2] \"W\";\r\n\\;\r\n"_w;

TEST(WyxGenSelect, PlainFieldsOfTwoAliases) {
  TWyxDiag diag;
  ProgramModule pm(kDocs);
  ASSERT_TRUE(pm.Parse());
  QYTYP* t = TypeNamed(pm.m, "Docs");
  ASSERT_NE(t, nullptr);
  GenSelectTYP(pm.m, t);
  QYDDA* main = AliasNamed(t, "Main");
  QYDDA* second = AliasNamed(t, "Second");
  EXPECT_EQ(Selected(main), "id/id/1 nam/nam/1 w/w/1 ");
  EXPECT_EQ(Selected(second), "id/id/1 nam/nam/1 w/w/1 ");
  EXPECT_EQ(main->fro->fir, nullptr);
  EXPECT_EQ(std::string(main->wes, main->wez), "a = \"x   y\" and b=1");
  EXPECT_TRUE(InSet(main->flg, dcaWEM));
  EXPECT_TRUE(InSet(t->kste, typSSU));
  for (const char* name : {"SELECTMAIN", "SELECTSECOND"}) {
    QYNME* e = pm.m->nmp->GetName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->typ, PNMT_Const);
  }
  // the co-structure: the fields of the first alias, described once
  auto* ext = static_cast<QYREX*>(t->ctr);
  std::string co;
  for (const QYOPR* c = ext->gdf; c; c = c->nxtO) co += std::string(PView(As<QYDEC>(c)->nam)) + " ";
  EXPECT_EQ(co, "id nam w ");
  EXPECT_EQ(PView(ext->csn), "\x96" "Docs");
  ASSERT_NE(ext->xkp, nullptr);
  EXPECT_EQ(Body(ext->xkp), "Rcv.id := Src.id\nRcv.nam := Src.nam\nMove(Src.w,Rcv.w,SizeOf(Rcv.w))\n");
  EXPECT_EQ(As<QYPRO>(ext->xkp)->frp->nxt->typ, t->nam);
  EXPECT_EQ(pm.m->nmp->GetName("EXTRACTKERNDOCS")->adx, ext->xkp);
  EXPECT_TRUE(InSet(ext->xkp->ste, oprCMP));
  EXPECT_NE(ext->ffd, nullptr);  // the type's descriptor
  EXPECT_EQ(pm.p->cntGenSelect, 1);
  EXPECT_EQ(diag.lines, std::vector<std::string>{});
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxGenSelect, AForeignKeyWithoutSourceMakesLaterAliasesIncomplete) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#Docs ! ;\r\n  :DATA SQL Orders = \"ORDERS\";\r\n  :ALIAS SQL Main: Orders;\r\n"
                          "  :ALIAS SQL Second: Orders;\r\n  +NN id \"Код\" = KEY;\r\n"
                          "  +G cl \"Клиент\" = LINK Clients(1);\r\n  +NN after \"После\";\r\n\\;\r\n"_w);
  ASSERT_TRUE(pm.Parse());
  QYTYP* t = TypeNamed(pm.m, "Docs");
  diag.Clear();
  GenSelectTYP(pm.m, t);
  QYDDA* main = AliasNamed(t, "Main");
  QYDDA* second = AliasNamed(t, "Second");
  EXPECT_TRUE(InSet(main->flg, dcaBDS));
  EXPECT_TRUE(InSet(second->flg, dcaBDS));
  EXPECT_EQ(Selected(main), "id/id/1 cl/cl/1 ");  // the walk stopped at cl
  EXPECT_EQ(second->sel, nullptr);               // not walked
  EXPECT_EQ(diag.lines, (std::vector<std::string>{
                            "      1.  Warning * GenSelectTYP. [Main.Docs] foreign key - нет источника вн. ключа cl ?!"_w,
                            "      2.      Dcl cl -> dcaBDS"}));
  EXPECT_NE(pm.p->aer.find("foreign key"), std::string::npos);
}

// Record-typed fields are walked through a chain of kFisaNestMax record types,
// the generated one included; one type more is reported and the type is left
// incomplete.
TEST(WyxGenSelect, NestedRecordLimit) {
  for (const int types : {kFisaNestMax, kFisaNestMax + 1}) {
    SCOPED_TRACE(types);
    // Docs, then T1 .. T(types-1): each a field v and a field n of the next type
    std::string text = kTyp + "#Docs ! ;\r\n  :DATA SQL Orders = \"ORDERS\";\r\n  :ALIAS SQL Main: Orders;\r\n"
                              "  +NN v \"V\";\r\n  +T1 n \"N\";\r\n\\;\r\n";
    for (int k = 1; k < types; ++k)
      text += kTyp + "T" + std::to_string(k) + " ! ;\r\n  +NN v \"V\";\r\n" +
              (k + 1 < types ? "  +T" + std::to_string(k + 1) + " n \"N\";\r\n" : "") + "\\;\r\n";
    TWyxDiag diag;
    ProgramModule pm(text);
    ASSERT_TRUE(pm.Parse());
    QYTYP* t = TypeNamed(pm.m, "Docs");
    for (int k = 0; k + 1 < types; ++k) {  // the type compiler binds the fields' types; here by hand
      QYDEC* n = nullptr;
      for (QYOPR* c = TypeNamed(pm.m, k ? "T" + std::to_string(k) : "Docs")->fir; c; c = c->nxtO)
        if (c->typ == oprDEC && PView(As<QYDEC>(c)->nam) == "n") n = As<QYDEC>(c);
      n->anm = pm.m->nms->GetName("T" + std::to_string(k + 1));
      n->abt = static_cast<QYOPR*>(n->anm->adx);
    }
    diag.Clear();
    GenSelectTYP(pm.m, t);
    std::string prefix;
    for (int k = 1; k < kFisaNestMax; ++k) prefix += "n_";
    const std::string selected = Selected(AliasNamed(t, "Main"));
    if (types == kFisaNestMax) {
      EXPECT_FALSE(InSet(t->kste, typBDS));
      EXPECT_TRUE(selected.ends_with(" " + prefix + "v/" + prefix + "v/1 ")) << selected;
      EXPECT_EQ(diag.lines, std::vector<std::string>{});
    } else {
      EXPECT_TRUE(InSet(t->kste, typBDS));
      ASSERT_FALSE(diag.lines.empty());
      EXPECT_EQ(diag.lines[0].substr(10),
                "Warning * GenSelectTYP. [Main.Docs] field " + prefix + "n: запись вложена глубже 100"_w);
    }
    EXPECT_EQ(CheckTree(pm.m), "");
  }
}

// A link path is followed through kSelectLinkMax links, each a join of the
// table before (here a field that refers to its own table); a path one link
// longer is refused and leaves the alias incomplete.
TEST(WyxGenSelect, LinkPathLimit) {
  for (const int links : {kSelectLinkMax, kSelectLinkMax + 1}) {
    SCOPED_TRACE(links);
    std::string path;
    for (int k = 1; k < links; ++k) path += "Main.parent-";
    TWyxDiag diag;
    ProgramModule pm(kTyp + "#Docs ! ;\r\n  :DATA SQL Orders = \"ORDERS\";\r\n  :ALIAS SQL Main: Orders;\r\n"
                            "  +NN id \"Код\" = KEY;\r\n  +NN parent \"P\";\r\n  +* boss \"B\" = "_w + path + "Main.id;\r\n\\;\r\n");
    ASSERT_TRUE(pm.Parse());
    QYTYP* t = TypeNamed(pm.m, "Docs");
    QYDDA* main = AliasNamed(t, "Main");
    const auto field = [t](std::string_view name) -> QYDEC* {
      for (QYOPR* c = t->fir; c; c = c->nxtO)
        if (c->typ == oprDEC && PView(As<QYDEC>(c)->nam) == name) return As<QYDEC>(c);
      return nullptr;
    };
    QYDEC *id = field("id"), *parent = field("parent"), *boss = field("boss");
    ASSERT_TRUE(id && parent && boss && main && main->dfl);
    RegQYDFK(pm.m, main->dfl->hed, parent)->ald = main;  // parent refers to the table's own key
    // the type compiler binds the links; here by hand
    int count = 0;
    for (QYLID* l = boss->itf->lid; l; l = l->nxt, ++count) {
      if (!count) {
        Incl(l->ste, lidALI);
        l->hil = main;
        continue;
      }
      l->srh = t;
      l->hil = l->nxt ? parent : id;
    }
    ASSERT_EQ(count, links);
    diag.Clear();
    GenSelectTYP(pm.m, t);
    const std::string selected = Selected(main);
    if (links == kSelectLinkMax) {
      EXPECT_FALSE(InSet(main->flg, dcaBDS));
      EXPECT_TRUE(selected.ends_with(" id/boss/" + std::to_string(links) + " ")) << selected;  // one join a link before the last
      EXPECT_EQ(diag.lines, std::vector<std::string>{});
    } else {
      EXPECT_TRUE(InSet(main->flg, dcaBDS));
      ASSERT_FALSE(diag.lines.empty());
      EXPECT_TRUE(diag.lines[0].ends_with("/>100")) << diag.lines[0];
    }
    EXPECT_EQ(CheckTree(pm.m), "");
  }
}

// Without a selection the co-structure field of a link path takes the type of
// the field its last link names, however long the path.
TEST(WyxGenSelect, CoStructureOfALongLinkPath) {
  const int links = 2 * kSelectLinkMax;
  std::string path;
  for (int k = 1; k < links; ++k) path += "Main.parent-";
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#Docs ! ;\r\n  +NN parent \"P\";\r\n  +S10 code \"C\";\r\n  +* boss \"B\" = " + path +
                   "Main.code;\r\n\\;\r\n");
  ASSERT_TRUE(pm.Parse());
  QYTYP* t = TypeNamed(pm.m, "Docs");
  QYDEC *parent = nullptr, *code = nullptr, *boss = nullptr;
  for (QYOPR* c = t->fir; c; c = c->nxtO)
    if (c->typ == oprDEC) {
      const std::string_view n = PView(As<QYDEC>(c)->nam);
      if (n == "parent") parent = As<QYDEC>(c);
      if (n == "code") code = As<QYDEC>(c);
      if (n == "boss") boss = As<QYDEC>(c);
    }
  ASSERT_TRUE(parent && code && boss);
  for (QYLID* l = boss->itf->lid; l; l = l->nxt) l->hil = l->nxt ? parent : code;  // bound by hand
  GenSelectTYP(pm.m, t);
  const QYDEC* co = nullptr;
  for (const QYOPR* c = static_cast<QYREX*>(t->ctr)->gdf; c; c = c->nxtO)
    if (PView(As<QYDEC>(c)->nam) == "boss") co = As<QYDEC>(c);
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->fbt, code->fbt);
  EXPECT_EQ(co->zsv, 10);
  EXPECT_EQ(CheckTree(pm.m), "");
}

// Records that hold another record twice over: each alias's field walk takes
// at most kFisaFieldMax declarations; the one after is reported and the type
// is left incomplete.
TEST(WyxGenSelect, FieldWalkLimit) {
  for (const bool onePast : {false, true}) {
    SCOPED_TRACE(onePast);
    // D0: a and b of the empty record E; Dk: a and b of D(k-1); D13 takes 32766
    std::string text = kTyp + "E ! ;\r\n\\;\r\n" + kTyp + "D0 ! ;\r\n  +E a \"A\";\r\n  +E b \"B\";\r\n\\;\r\n";
    for (int k = 1; k <= 13; ++k)
      text += kTyp + "D" + std::to_string(k) + " ! ;\r\n  +D" + std::to_string(k - 1) + " a \"A\";\r\n  +D" +
              std::to_string(k - 1) + " b \"B\";\r\n\\;\r\n";
    text += kTyp + "#Docs ! ;\r\n  :DATA SQL Orders = \"ORDERS\";\r\n  :ALIAS SQL Main: Orders;\r\n"
                   "  :ALIAS SQL Second: Orders;\r\n  +D13 a \"A\";\r\n"
                   "  +D13 b \"B\";\r\n" + std::string(onePast ? "  +NN y \"Y\";\r\n" : "") + "  +NN z \"Z\";\r\n\\;\r\n";
    TWyxDiag diag;
    ProgramModule pm(text);
    ASSERT_TRUE(pm.Parse());
    pm.m->exb = std::int64_t{1} << 30;  // a budget for the walks: the limit here is the descriptor's own
    fanout::BindFieldTypes(pm.m, [](std::string_view type) { return type == "E" || type.starts_with("D"); });
    QYTYP* t = TypeNamed(pm.m, "Docs");
    Incl(t->kste, typSSU);  // the selections only: no co-structure, the descriptor made
    Incl(t->kste, typFSA);
    diag.Clear();
    GenSelectTYP(pm.m, t);
    const std::string selected = Selected(AliasNamed(t, "Main"));
    if (!onePast) {
      EXPECT_FALSE(InSet(t->kste, typBDS));
      EXPECT_EQ(selected, "z/z/1 ");
      EXPECT_EQ(Selected(AliasNamed(t, "Second")), "z/z/1 ");
    } else {
      EXPECT_TRUE(InSet(t->kste, typBDS));
      ASSERT_FALSE(diag.lines.empty());
      EXPECT_EQ(diag.lines[0].substr(10), "Warning * GenSelectTYP. [Main.Docs] field z: в записи больше 65535 полей"_w);
    }
  }
}

}  // namespace
