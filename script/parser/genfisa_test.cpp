// The record-structure descriptor generator: golden target text of the
// generated declarations and of the registration, field sizes by the target's
// table, dimensions (refused below one), keys, flattened record fields,
// enumeration and set bases, the co-structure and generation once per type.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/fanout.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/genfisa.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Each declaration from n on as «name[dim]: type», its initialiser as the
// target text writes it; other nodes by their first dump line.
std::string Decls(const QYOPR* n, const QYOPR* end = nullptr) {
  std::string out;
  for (; n != end; n = n->nxtO) {
    std::string pas;
    if (n->typ == oprDEC) {
      const auto* d = As<QYDEC>(n);
      out += std::string(PView(d->nam));
      if (d->dim) VelToPas(n->pam, d->dim, false, pas, 0), out += "[" + pas + "]";
      if (d->tps) out += ": " + std::string(PView(d->tps));
      else if (d->fbt) out += ": " + std::to_string(d->fbt);
      if (InSet(n->ste, oprHID)) out += " hidden";
      out += "\n";
    } else if (n->typ == oprMOV) {
      VelToPas(n->pam, n->cel, false, pas, 0);
      for (std::size_t at; (at = pas.find("\r\n")) != std::string::npos;) pas.replace(at, 2, " ");
      out += "  := " + pas + "\n";
    } else {
      const std::string line = DumpNode(n, VelPrint::Wyx);
      out += line.substr(0, line.find('\n') + 1);
    }
  }
  return out;
}
// The statements of the module's INITIAL section as target text.
std::string Initial(const QYFRE* m) {
  std::string out;
  if (!m->ifi) return out;
  for (const QYOPR* s = As<QYIFU>(m->ifi)->fir; s; s = s->nxtO) {
    std::string pas;
    VelToPas(s->pam, s->cel, false, pas, 0);
    out += pas + "\n";
  }
  return out;
}

TEST(WyxGenFisa, GoldenDescriptorOfAStructure) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#Goods ! $;\r\n  +NN id\"Код\" = KEY;\r\n  -S10 nam;\r\n  -NN a[1..3];\r\n"
                          "  -NN b[2..5-1];\r\n  -RD r;\r\n  +NN two = KEY;\r\n  -K c = 1;\r\n\\;\r\n"_w);
  EXPECT_TRUE(pm.Parse());
  auto* t = As<QYTYP>(pm.m->fir);
  EXPECT_TRUE(InSet(t->kste, typFSA));
  EXPECT_EQ(static_cast<QYREX*>(t->ctr)->ffd, pm.m->nmp->GetName("FFGOODS")->adx);
  // sizes by the target's table: S10 is 11 bytes, 1..3 of NN 12, 2..5-1 of NN 12
  EXPECT_EQ(Decls(t->nxtO, As<QYDEC>(static_cast<QYREX*>(t->ctr)->ffd)->mvo->nxtO),
            std::string("mGoods[0..5]: 2\n  := C(5)+'Goods'\nmGoodsid[0..2]: 2\n  := C(2)+'ID'\nmGoodsnam[0..3]: 2\n  := C(3)+'NAM'\n"
            "mGoodsa[0..1]: 2\n  := C(1)+'A'\nmGoodsb[0..1]: 2\n  := C(1)+'B'\nmGoodsr[0..1]: 2\n  := C(1)+'R'\n"
            "mGoodstwo[0..3]: 2\n  := C(3)+'TWO'\n") +
            "chGoods[1..6]: 18\n  := ('" + "Код"_w + "', 'nam', 'a', 'b', 'r', 'two')\n"
            "cfGoods[1..6]: 18\n  := ('id', 'nam', 'a', 'b', 'r', 'two')\n"
            "afGoods[1..6]: FIPRA\n"
            "  := ((tit:Addr(mGoodsid);typ:' ';ofset:1;lenf:4;tfbs:fbtLint;logf:lbtKEY;ordn:1;doma: Nil;sycr:False), "
            "(tit:Addr(mGoodsnam);typ:' ';ofset:5;lenf:11;tfbs:fbtStrn;logf:lbtNONE;ordn:2;doma :Nil;sycr:False), "
            "(tit:Addr(mGoodsa);typ:' ';ofset:16;lenf:12;tfbs:fbtLint;logf:lbtNONE;ordn:3;doma :Nil;sycr:False), "
            "(tit:Addr(mGoodsb);typ:' ';ofset:28;lenf:12;tfbs:fbtLint;logf:lbtNONE;ordn:4;doma :Nil;sycr:False), "
            "(tit:Addr(mGoodsr);typ:' ';ofset:40;lenf:8;tfbs:fbtDoub;logf:lbtNONE;ordn:5;doma: Nil;sycr:False), "
            "(tit:Addr(mGoodstwo);typ:' ';ofset:48;lenf:4;tfbs:fbtLint;logf:lbtKEY;ordn:6;doma :Nil;sycr:False))\n"
            "ffGoods: FISA\n"
            "  := (tit:Addr(mGoods);tdb:Nil;qfl:6;paf:Addr(afGoods);siz:51;kem:Addr(afGoods[1]);iem :0;dem:Nil;"
            "dam:Nil;uem:Nil;uam:Nil;rad:Nil;utg:0;use:0)\n");
  EXPECT_EQ(Initial(pm.m), "RegInitStru(Addr(ffGoods),'Goods','Main','','Unit.Main')\n");
  EXPECT_EQ(pm.m->ifi, pm.m->lst);
  EXPECT_TRUE(InSet(As<QYIFU>(pm.m->ifi)->kste, ifsInit));
  ASSERT_EQ(diag.lines.size(), 1u);  // only the parser's note of the second key: kem is the first
  EXPECT_EQ(CheckTree(pm.m), "");
  EXPECT_FALSE(GenFisaOnce(pm.m, t));  // once per type
  EXPECT_EQ(Initial(pm.m), "RegInitStru(Addr(ffGoods),'Goods','Main','','Unit.Main')\n");
}

// The initialiser of ff S as target text.
std::string Ff(const QYTYP* t) {
  std::string pas;
  VelToPas(t->pam, As<QYDEC>(static_cast<QYREX*>(t->ctr)->ffd)->mvo->cel, false, pas, 0);
  for (std::size_t at; (at = pas.find("\r\n")) != std::string::npos;) pas.erase(at, 2);
  return pas;
}
// The af S item of field number n (1-based) as target text.
std::string AfItem(const QYTYP* t, int n) {
  const auto* ff = As<QYDEC>(static_cast<QYREX*>(t->ctr)->ffd);
  const QYDEC* af = As<QYDEC>(ff->prvO->prvO);
  const QYVEL* item = af->mvo->cel->bot;
  for (int i = 1; i < n && item; ++i) item = item->nxt->nxt->nxt;  // «,» and the line break
  QYVEL copy = *item;
  copy.nxt = nullptr;
  std::string pas;
  VelToPas(t->pam, &copy, false, pas, 0);
  for (std::size_t at; (at = pas.find("\r\n")) != std::string::npos;) pas.erase(at, 2);
  return pas;
}

TEST(WyxGenFisa, EmptyStructureAndNoProgram) {
  TWyxDiag diag;
  const std::string text = kTyp + "Empty ! $;\r\n\\;\r\n";
  {
    ScannedModule alone(text);  // a settings text: nothing is generated
    QYUSM ctx{};
    EXPECT_TRUE(ParsWyx(alone.m, &ctx));
    EXPECT_EQ(alone.m->fir->nxtO, nullptr);
    EXPECT_FALSE(GenFisaOnce(alone.m, alone.m->fir));
  }
  ProgramModule pm(text);
  EXPECT_TRUE(pm.Parse());
  auto* t = As<QYTYP>(pm.m->fir);
  EXPECT_EQ(Ff(t), "(tit:Addr(mEmpty);tdb:Nil;qfl:0;paf:Nil;siz:0;kem:Nil;iem:0;dem:Nil;dam:Nil;uem:Nil;uam:Nil;rad:Nil;"
                   "utg:0;use:0)");
  const auto* af = As<QYDEC>(static_cast<QYREX*>(t->ctr)->ffd->prvO->prvO);
  EXPECT_EQ(PView(af->nam), "afEmpty");
  EXPECT_TRUE(InSet(af->ste, oprHID));  // not written
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxGenFisa, DimensionsThatCannotBeCounted) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "D ! $;\r\n  -NN a[5..1];\r\n  -NN b[1..3-9];\r\n  -NN c[x];\r\n"
                          "  -NN e[1..3-1-1];\r\n  -NN f[1..0-0];\r\n\\;\r\n");
  EXPECT_TRUE(pm.Parse());
  auto* t = As<QYTYP>(pm.m->fir);
  const std::vector<std::string> expected = {
      "      1.  Warning * GenFisaTYP. строка 2. [Main.D.a] размерность [5..1] массива меньше единицы"_w,
      "      2.  Warning * GenFisaTYP. строка 3. [Main.D.b] размерность [1..3-9] массива меньше единицы"_w,
      "      3.  Warning * GenFisaTYP. строка 4. [Main.D.c] размерность [0..x] массива не обработана"_w,
      "      4.  Warning * GenFisaTYP. строка 5. [Main.D.e] осталось в [-1] после <минус число>"_w,
      "      5.  Warning * GenFisaTYP. строка 6. [Main.D.f] размерность [1..0-0] массива меньше единицы"_w,
  };
  EXPECT_EQ(diag.lines, expected);
  // every field keeps the size of one element, so the layout stays sound
  EXPECT_EQ(Ff(t).substr(0, 56), "(tit:Addr(mD);tdb:Nil;qfl:5;paf:Addr(afD);siz:20;kem:Nil");
  EXPECT_NE(pm.p->aer.find("[Main.D.a]"), std::string::npos);
}

TEST(WyxGenFisa, RecordEnumerationAndSetFields) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#Color`Colors[1] !! -E Red, Green;\r\n\\;\r\n" + kTyp + "Pt ! ;\r\n  -NN x;\r\n  -NN y;\r\n\\;\r\n" +
                   kTyp + "Loop ! ;\r\n  -NN z;\r\n\\;\r\n" + kTyp +
                   "Rec ! ;\r\n  +NN k\"Ключ\" = KEY;\r\n  -Pt p;\r\n  -Color c;\r\n  -Colors cs;\r\n  -Other o;\r\n"
                   "  -Loop l;\r\n\\;\r\n"_w);
  EXPECT_TRUE(pm.Parse());
  QYOPR* s = nullptr;
  for (QYOPR* n = pm.m->fir; n; n = n->nxtO)
    if (n->typ == oprTYP && PView(As<QYTYP>(n)->nam) == "Rec") s = n;
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(InSet(As<QYTYP>(s)->kste, typFIN));  // an interface field: generated on demand
  EXPECT_FALSE(InSet(As<QYTYP>(s)->kste, typFSA));
  // the type compiler binds the fields' types; here by hand
  auto bind = [&](const char* field, const char* type) {
    for (QYOPR* c = As<QYTYP>(s)->fir; c; c = c->nxtO)
      if (c->typ == oprDEC && PView(As<QYDEC>(c)->nam) == field) {
        As<QYDEC>(c)->anm = pm.m->nms->GetName(type) ? pm.m->nms->GetName(type) : pm.m->nmp->GetName(type);
        As<QYDEC>(c)->abt = static_cast<QYOPR*>(As<QYDEC>(c)->anm->adx);
      }
  };
  bind("p", "PT");
  bind("c", "COLOR");
  bind("cs", "COLORS");
  bind("l", "LOOP");
  QYOPR* loop = static_cast<QYOPR*>(pm.m->nms->GetName("LOOP")->adx);
  As<QYDEC>(As<QYTYP>(loop)->fir)->abt = loop;  // a record that holds itself
  As<QYDEC>(As<QYTYP>(loop)->fir)->fbt = 0;
  diag.Clear();
  EXPECT_TRUE(GenFisaOnce(pm.m, s));
  auto* t = As<QYTYP>(s);
  EXPECT_EQ(AfItem(t, 2), "(tit:Addr(mRecpx);typ:' ';ofset:5;lenf:4;tfbs:fbtLint;logf:lbtNONE;ordn:2;doma:Nil;sycr:False)");
  EXPECT_EQ(AfItem(t, 3), "(tit:Addr(mRecpy);typ:' ';ofset:9;lenf:4;tfbs:fbtLint;logf:lbtNONE;ordn:3;doma:Nil;sycr:False)");
  EXPECT_EQ(AfItem(t, 4),
            "(tit:Addr(mRecc);typ:' ';ofset:13;lenf:1;tfbs:fbtByte;logf:lbtCLASS;ordn:4;doma:Addr(HdrColor);sycr:False)");
  EXPECT_EQ(AfItem(t, 5), "(tit:Addr(mReccs);typ:' ';ofset:14;lenf:1;tfbs:fbtNone;logf:lbtBITSET;ordn:5;doma:Nil;sycr:False)");
  // an unbound type name is described untyped (typFIN without co-structure)
  EXPECT_EQ(AfItem(t, 6), "(tit:Addr(mReco);typ:' ';ofset:15;lenf:0;tfbs:fbtNone;logf:lbtNONE;ordn:6;doma:Nil;sycr:False)");
  EXPECT_EQ(Ff(t).substr(0, 71), "(tit:Addr(mRec);tdb:Nil;qfl:6;paf:Addr(afRec);siz:14;kem:Addr(afRec[1])");
  EXPECT_EQ(diag.lines,
            std::vector<std::string>{"      1.  Warning * GenFisaTYP. строка 8. [Main.Rec.l_z_] запись вложена сама в себя"_w});
  EXPECT_EQ(PView(As<QYDEC>(static_cast<QYOPR*>(pm.m->nms->GetName("MRECP_X")->adx))->nam), "mRecp_x");
  EXPECT_EQ(CheckTree(pm.m), "");
}

// Record-typed fields are flattened through a chain of kFisaNestMax record
// types, the described one included; one type more is reported and left out.
TEST(WyxGenFisa, NestingLimit) {
  for (const int types : {kFisaNestMax, kFisaNestMax + 1}) {
    SCOPED_TRACE(types);
    // T0 .. T(types-1), each with a field v and a field n of the next type
    std::string text;
    for (int k = 0; k < types; ++k)
      text += kTyp + "T" + std::to_string(k) + " ! ;\r\n  -NN v;\r\n" +
              (k + 1 < types ? "  -T" + std::to_string(k + 1) + " n;\r\n" : "") + "\\;\r\n";
    TWyxDiag diag;
    ProgramModule pm(text);
    ASSERT_TRUE(pm.Parse());
    QYDEC* last = nullptr;
    for (int k = 0; k + 1 < types; ++k) {  // the type compiler binds the fields' types; here by hand
      for (QYOPR* c = TypeNamed(pm.m, "T" + std::to_string(k))->fir; c; c = c->nxtO)
        if (c->typ == oprDEC && PView(As<QYDEC>(c)->nam) == "n") last = As<QYDEC>(c);
      last->anm = pm.m->nms->GetName("T" + std::to_string(k + 1));
      last->abt = static_cast<QYOPR*>(last->anm->adx);
    }
    diag.Clear();
    QYTYP* top = TypeNamed(pm.m, "T0");
    EXPECT_TRUE(GenFisaTYP(pm.m, top));
    const int flattened = std::min(types, kFisaNestMax);
    const std::string ff = Ff(top);
    EXPECT_EQ(ff.substr(0, ff.find(";paf")), "(tit:Addr(mT0);tdb:Nil;qfl:" + std::to_string(flattened));
    // the deepest field n_n_..._v, its name's constant without the underscores
    const std::string deepest = "Addr(mT0" + std::string(static_cast<std::size_t>(flattened - 1), 'n') + "v)";
    EXPECT_NE(AfItem(top, flattened).find(deepest), std::string::npos) << AfItem(top, flattened);
    if (types == kFisaNestMax) {
      EXPECT_EQ(diag.lines, std::vector<std::string>{});
    } else {
      std::string prefix;
      for (int k = 0; k < kFisaNestMax; ++k) prefix += "n_";
      EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  Warning * GenFisaTYP. строка "_w + std::to_string(last->inl) +
                                                     ". [Main.T0." + prefix + "] запись вложена глубже 100"_w});
    }
    EXPECT_EQ(CheckTree(pm.m), "");
  }
}

// A record's fields take at most 65535 bytes, as a descriptor's offsets are
// 16-bit: the field that would pass them is reported and left out (fields
// whose sums once overflowed).
TEST(WyxGenFisa, RecordSizeLimit) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "D ! $;\r\n  -B a[1..65534];\r\n  -B b;\r\n  -B c;\r\n  -NN big[1..536870911];\r\n"
                          "  -NN bigger[1..536870911];\r\n\\;\r\n");
  EXPECT_TRUE(pm.Parse());
  const std::string ff = Ff(As<QYTYP>(pm.m->fir));
  EXPECT_EQ(ff.substr(0, ff.find(";kem")), "(tit:Addr(mD);tdb:Nil;qfl:2;paf:Addr(afD);siz:65535");
  EXPECT_EQ(diag.lines, (std::vector<std::string>{
                            "      1.  Warning * GenFisaD. строка 4. [Main.D.c] запись длиннее 65535 байт"_w,
                            "      2.  Warning * GenFisaD. строка 5. [Main.D.big] запись длиннее 65535 байт"_w,
                            "      3.  Warning * GenFisaD. строка 6. [Main.D.bigger] запись длиннее 65535 байт"_w}));
}

// Records that hold another record twice over: a walk of the record's fields
// takes 65535 declarations; the one after is reported and the walk stops.
TEST(WyxGenFisa, FieldWalkLimit) {
  for (const bool onePast : {false, true}) {
    SCOPED_TRACE(onePast);
    // T0: two fields of an unbound type (described as nothing); Tk: a and b of
    // T(k-1); T13 takes 32766 declarations. U: a and b of T13, then z as the
    // 65535th declaration, or y before it.
    std::string text = kTyp + "T0 ! ;\r\n  -Other v;\r\n  -Other w;\r\n\\;\r\n";
    for (int k = 1; k <= 13; ++k)
      text += kTyp + "T" + std::to_string(k) + " ! ;\r\n  -T" + std::to_string(k - 1) + " a;\r\n  -T" +
              std::to_string(k - 1) + " b;\r\n\\;\r\n";
    text += kTyp + "U ! ;\r\n  -T13 a;\r\n  -T13 b;\r\n" + (onePast ? "  -B y;\r\n" : "") + "  -B z;\r\n\\;\r\n";
    TWyxDiag diag;
    ProgramModule pm(text);
    ASSERT_TRUE(pm.Parse());
    pm.m->exb = std::int64_t{1} << 30;  // a budget for the walks: the limit here is the descriptor's own
    fanout::BindFieldTypes(pm.m, [](std::string_view type) { return type.starts_with("T"); });
    diag.Clear();
    QYTYP* u = TypeNamed(pm.m, "U");
    EXPECT_TRUE(GenFisaTYP(pm.m, u));
    const std::string ff = Ff(u);
    ASSERT_EQ(ff.substr(0, ff.find(";paf")), "(tit:Addr(mU);tdb:Nil;qfl:1");
    EXPECT_NE(AfItem(u, 1).find(onePast ? "Addr(mUy)" : "Addr(mUz)"), std::string::npos) << AfItem(u, 1);
    if (onePast)
      EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  Warning * GenFisaTYP. строка 61. [Main.U.z] в записи больше 65535 полей"_w});
    else
      EXPECT_EQ(diag.lines, std::vector<std::string>{});
  }
}

TEST(WyxGenFisa, CompilerSeamAndCoStructure) {
  static std::vector<std::string> calls;
  calls.clear();
  WyxGenCompiler fake{};
  fake.nameAll = [](QYFRE*, std::string_view name) { calls.push_back("name " + std::string(name)); };
  fake.once = [](QYOPR* n) { return calls.push_back("once " + std::string(PView(As<QYDEC>(n)->nam))), true; };
  const WyxGenCompiler prev = SetWyxGenCompiler(fake);
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#C ! ;\r\n  +NN k\"Ключ\";\r\n\\;\r\n"_w);
  EXPECT_TRUE(pm.Parse());
  auto* t = As<QYTYP>(pm.m->fir);
  auto* ext = static_cast<QYREX*>(t->ctr);
  QYGDL list{};
  auto* f1 = As<QYDEC>(AddGenDEC(pm.m, list));
  f1->nam = BslStr(pm.m, "k");
  f1->fbt = fbtLint;
  auto* f2 = As<QYDEC>(AddGenDEC(pm.m, list));
  f2->nam = BslStr(pm.m, "w");
  ext->gdf = list.fir;
  ext->gdl = list.lst;
  GenFisaCoTYP(pm.m, t);
  GenFisaCoTYP(pm.m, t);  // once
  EXPECT_TRUE(InSet(t->kste, typFSS));
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Info, "[\x96" "C].[w]", "Main"}}));
  ASSERT_NE(ext->cfd, nullptr);
  EXPECT_EQ(PView(As<QYDEC>(ext->cfd)->nam), "ff\x96" "C");
  EXPECT_EQ(calls, (std::vector<std::string>{"name REGINITSTRU", "once ff\x96" "C"}));
  EXPECT_EQ(Initial(pm.m), "RegInitStru(Addr(ff_C),'_C','Main','','Unit.Main')\n");
  SetWyxGenCompiler(prev);
}

}  // namespace
