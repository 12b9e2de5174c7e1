// Merging generated controls with a form's settings: binding by name, a name of
// another kind, descriptors for settings objects without a control, grid
// columns completed from the record type, bitmaps as resources, parents before
// children, and the toolkit binding through the compiler's seam.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/registry.h"
#include "script/core/scanopr.h"
#include "script/core/testkit/diag.h"
#include "script/parser/genaxf.h"
#include "script/parser/genfisa.h"
#include "testing/script/parser/parsetest.h"

namespace {

// A settings type F with a grid, a panel holding a button, and a panel Extra
// that no control describes; the compiler's values are made by hand.
struct FormFixture {
  FormFixture()
      : pm("\x92#F<TWForm> !\r\n  + Grd<TWGrid>;\r\n  \\;\r\n  + Pnl<TWPanel>;\r\n    + Btn<TWButton>;\r\n    \\;\r\n"
           "  \\;\r\n  + Extra<TWPanel>;\r\n  \\;\r\n\\;\r\n") {
    EXPECT_TRUE(pm.Parse());
    m = pm.m;
    t = As<QYTYP>(m->fir);
    QYRTC* grid = RegRtvClass(m, "TWGrid");
    QYRTC* column = RegRtvClass(m, "TColumn");
    QYRTC* panel = RegRtvClass(m, "TWPanel");
    QYRTC* button = RegRtvClass(m, "TWButton");
    QYCLP* cols = AddRtvProp(m, grid, "Column", fbtObjc, 1);
    int n = 0;
    for (auto [name, code] : {std::pair{"Name", fbtLStr}, {"Caption", fbtLStr}, {"Visible", fbtBool}, {"Order", fbtLint}})
      colProps.push_back(AddRtvProp(m, column, name, code, ++n));
    QYCLP* bitmap = AddRtvProp(m, button, "Bitmap", fbtLStr, 1);
    Set(Object("GRD"), grid);
    TQYAVCL* col = Col("a", 3);
    auto* item = NewRec<TQYVCLItem>(m);
    *item = {col, nullptr, true, nullptr};
    auto* list = Add(static_cast<TQYAVCL*>(Object("GRD")->vis.dat), cols);
    list->vty = vtyChain;
    list->vch = item;
    list->yvx = true;
    Incl(list->ste, cpvclFAVCL);
    Set(Object("PNL"), panel);
    Set(Object("EXTRA"), panel);
    Set(Object("BTN"), button);
    TQYPVCL* b = Add(static_cast<TQYAVCL*>(Object("BTN")->vis.dat), bitmap);
    SetPVCLString(b, "FOO_BMP");
    b->yvx = true;
    ctb = NewRec<QYCTB>(m);
    ctb->ctn = m->nmp->GetName("F");
  }
  QYWOS* Object(const char* up) { return static_cast<QYWOS*>(t->nms->GetName(up)->adx); }
  void Set(QYWOS* w, QYRTC* cls) {
    auto* set = NewRec<TQYAVCL>(m);
    set->tyc = cls->tyc;
    w->vis.typ = mvcAVCL;
    w->vis.dat = set;
  }
  TQYPVCL* Add(TQYAVCL* set, QYCLP* prop) {
    auto* v = NewRec<TQYPVCL>(m);
    v->puc = prop;
    v->prv = set->lst;
    (set->lst ? set->lst->nxt : set->fir) = v;
    set->lst = v;
    return v;
  }
  TQYAVCL* Col(const char* name, std::int32_t order) {
    auto* c = NewRec<TQYAVCL>(m);
    for (QYCLP* p : colProps) {
      TQYPVCL* v = Add(c, p);
      v->yvx = true;
      if (p->fbt == fbtLStr) SetPVCLString(v, p == colProps[0] ? name : "Cap");
      if (p->fbt == fbtBool) v->vin = 1;
      if (p->fbt == fbtLint) v->vin = order;
    }
    return c;
  }
  // A control of a kind with its system record.
  QYSYC* Control(int kind, const char* name) {
    QYDEI* info = NewDEI(NewDEC(m));
    TVFIN* d = NewTVFIN(m, ctb->cdf, ctb->cdl, kind, info, sizeof(TVFIN));
    d->nam = BslStr(m, name);
    return AddQYSYC(m, ctb->ctf, ctb->ctl, d);
  }
  ProgramModule pm;
  QYFRE* m;
  QYTYP* t;
  QYCTB* ctb;
  std::vector<QYCLP*> colProps;
};

std::string Names(const QYCTB* ctb) {
  std::string out;
  for (const QYSYC* s = ctb->ctf; s; s = s->nxt) out += std::string(PView(s->vin->nam)) + " ";
  return out;
}

TEST(WyxAxf, BindsControlsAddsDescriptorsAndOrdersParents) {
  TWyxDiag diag;
  static std::vector<std::string> bound;
  bound.clear();
  WyxGenCompiler c{};
  c.vcl = [](QYFRE*, TVFIN* d) { bound.push_back("class " + std::string(PView(d->nam))); };
  c.propVcl = [](QYFRE*, TVFIN* d, std::string_view member) {
    bound.push_back(std::string(member) + " " + std::string(PView(d->nam)));
  };
  const WyxGenCompiler prev = SetWyxGenCompiler(c);
  FormFixture f;
  std::filesystem::create_directories(f.pm.dir / "IMAGES");
  std::ofstream(f.pm.dir / "IMAGES" / "FOO.BMP") << "BM";
  f.pm.p->dpr = BslStr(f.m, f.pm.dir.string() + "/");
  // the record type of the grid's alias gained a field flagged decDIV
  QYOPR* rec = NewOPR(f.m, oprTYP);
  for (const char* name : {"a", "b"}) {
    auto* d = As<QYDEC>(AddDEC(f.m, rec, false));
    d->nam = BslStr(f.m, name);
    d->kste |= std::uint64_t{1} << decDIV;
    NewDEI(d)->ncl = BslStr(f.m, "Bee");
  }
  auto* alias = NewRec<QYDDA>(f.m);
  alias->rct = rec;
  QYSYC* btn = f.Control(TVFINTButton, "Btn");  // listed before its parent
  QYSYC* grd = f.Control(TVFINTGrid, "Grd");
  grd->aph = alias;
  QYSYC* pnl = f.Control(TVFINAVCL, "Pnl");
  QYSYC* lone = f.Control(TVFINTEdit, "Lone");  // no settings: nothing added outside DFGROLAW
  AxfQYSYL(f.m, f.ctb);
  EXPECT_EQ(btn->vix, f.Object("BTN"));
  EXPECT_EQ(f.Object("PNL")->syc, pnl);
  EXPECT_TRUE(lone->hiv);
  EXPECT_EQ(f.m->cis, nullptr);
  EXPECT_EQ(Names(f.ctb), "Grd Pnl Btn Lone EXTRA ");
  EXPECT_EQ(btn->vin->pax, pnl->vin);
  EXPECT_EQ(btn->syc, pnl);
  EXPECT_EQ(f.ctb->cdl->tpy, TVFINAVCL);
  EXPECT_EQ(bound, (std::vector<std::string>{"class EXTRA", "CREATEX EXTRA"}));
  // the new column b: a copy of the last column, invisible, ORDER 4
  const TQYPVCL* list = static_cast<TQYAVCL*>(f.Object("GRD")->vis.dat)->fir;
  ASSERT_NE(list->vch->nxt, nullptr);
  const TQYPVCL* v = list->vch->obj->fir;
  EXPECT_EQ(std::string(v->vax, v->vaz), "b");
  EXPECT_EQ(std::string(v->nxt->vax, v->nxt->vaz), "Bee");
  EXPECT_EQ(v->nxt->nxt->vin, 0);
  EXPECT_EQ(v->nxt->nxt->nxt->vin, 4);
  // the bitmap as a resource with its quoted path
  QYRSN* r = nullptr;
  ASSERT_TRUE(f.pm.p->rsu.nar->ChkName(BslStr(f.m, "FOO_BMP")));
  r = f.pm.p->rsu.nar->FEch;
  EXPECT_EQ(std::string(PView(r->vlx)), "\"" + f.pm.dir.string() + "/IMAGES\\FOO.BMP\"");
  EXPECT_TRUE(diag.Boxes().empty());
  SetWyxGenCompiler(prev);
}

// Settings objects nested as deep as the parse lets them: every one without
// a control gets a descriptor whose parent is the object around it.
TEST(WyxAxf, DeepestNestingGetsItsParents) {
  const int depth = kWyxMaxNest - 1;  // the deepest with-blocks a settings type holds
  std::string text = "\x92#F<TWForm> !\r\n";
  for (int k = 0; k < depth; ++k) text += "+ P" + std::to_string(k) + "<TWPanel>;\r\n";
  for (int k = 0; k <= depth; ++k) text += "\\;\r\n";
  TWyxDiag diag;
  ProgramModule pm(text);
  ASSERT_TRUE(pm.Parse());
  QYTYP* t = As<QYTYP>(pm.m->fir);
  QYRTC* panel = RegRtvClass(pm.m, "TWPanel");
  for (int k = 0; k < depth; ++k) {
    auto* w = static_cast<QYWOS*>(t->nms->GetName("P" + std::to_string(k))->adx);
    auto* set = NewRec<TQYAVCL>(pm.m);
    set->tyc = panel->tyc;
    w->vis.typ = mvcAVCL;
    w->vis.dat = set;
  }
  auto* ctb = NewRec<QYCTB>(pm.m);
  ctb->ctn = pm.m->nmp->GetName("F");
  AxfQYSYL(pm.m, ctb);
  int count = 0;
  const QYSYC* deepest = nullptr;
  for (const QYSYC* s = ctb->ctf; s; s = s->nxt, ++count)
    if (PView(s->vin->nam) == "P" + std::to_string(depth - 1)) deepest = s;
  EXPECT_EQ(count, depth);
  ASSERT_NE(deepest, nullptr);
  ASSERT_NE(deepest->vin->pax, nullptr);
  EXPECT_EQ(PView(deepest->vin->pax->nam), "P" + std::to_string(depth - 2));
  EXPECT_EQ(static_cast<const QYSYC*>(deepest->syc)->vin, deepest->vin->pax);
  EXPECT_EQ(ctb->ctl, deepest);  // parents before children
  EXPECT_TRUE(diag.lines.empty());
}

// A grid's columns are completed through a chain of kFisaNestMax record types,
// the alias's own included; one type more is reported and left out.
TEST(WyxAxf, ColumnsThroughNestedRecords) {
  for (const int types : {kFisaNestMax, kFisaNestMax + 1}) {
    SCOPED_TRACE(types);
    TWyxDiag diag;
    FormFixture f;
    // R0 .. R(types-1): each a field x flagged decDIV and a field n of the next type
    std::vector<QYOPR*> recs;
    for (int k = 0; k < types; ++k) {
      recs.push_back(NewOPR(f.m, oprTYP));
      const std::string name = "R" + std::to_string(k);
      RegNameIn(f.m, f.m->nms, name.data(), static_cast<std::int32_t>(name.size()), recs.back(), PNMT_Type);
    }
    for (int k = 0; k < types; ++k) {
      auto* x = As<QYDEC>(AddDEC(f.m, recs[k], false));
      x->nam = BslStr(f.m, "x");
      x->kste |= std::uint64_t{1} << decDIV;
      if (k + 1 == types) break;
      auto* n = As<QYDEC>(AddDEC(f.m, recs[k], false));
      n->nam = BslStr(f.m, "n");
      n->anm = f.m->nms->GetName("R" + std::to_string(k + 1));
    }
    auto* alias = NewRec<QYDDA>(f.m);
    alias->rct = recs[0];
    f.Control(TVFINTGrid, "Grd")->aph = alias;
    AxfQYSYL(f.m, f.ctb);
    const TQYPVCL* list = static_cast<TQYAVCL*>(f.Object("GRD")->vis.dat)->fir;
    std::vector<std::string> names;  // the newest column first
    for (const TQYVCLItem* it = list->vch; it; it = it->nxt)
      names.emplace_back(it->obj->fir->vax, static_cast<std::size_t>(it->obj->fir->vaz));
    std::string deepest = "x";
    for (int k = 1; k < kFisaNestMax; ++k) deepest = "n_" + deepest;
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kFisaNestMax + 1));  // and the column a
    EXPECT_EQ(names.front(), deepest);
    if (types == kFisaNestMax) {
      EXPECT_TRUE(diag.lines.empty()) << ::testing::PrintToString(diag.lines);
    } else {
      ASSERT_EQ(diag.lines.size(), 1u);
      EXPECT_EQ(diag.lines[0].substr(10), "Warning * AxfQYSYL. [Main].[F] запись вложена глубже 100 ["_w + "n_" + deepest.substr(0, deepest.size() - 1) + "]");
    }
  }
}

// Records that hold another record twice over: the column walk of a grid
// takes at most kFisaFieldMax declarations; the one after is reported.
TEST(WyxAxf, ColumnWalkLimit) {
  for (const bool onePast : {false, true}) {
    SCOPED_TRACE(onePast);
    TWyxDiag diag;
    FormFixture f;
    const auto field = [&f](QYOPR* rec, const char* name, const std::string& type) {
      auto* d = As<QYDEC>(AddDEC(f.m, rec, false));
      d->nam = BslStr(f.m, name);
      if (type.empty()) d->kste |= std::uint64_t{1} << decDIV;
      else d->anm = f.m->nms->GetName(type);
    };
    const auto record = [&f](const std::string& name) {
      QYOPR* r = NewOPR(f.m, oprTYP);
      RegNameIn(f.m, f.m->nms, name.data(), static_cast<std::int32_t>(name.size()), r, PNMT_Type);
      return r;
    };
    // D0: a and b of the empty record E; Dk: a and b of D(k-1); D13 takes 32766
    record("E");
    for (int k = 0; k <= 13; ++k) {
      QYOPR* d = record("D" + std::to_string(k));
      for (const char* n : {"a", "b"}) field(d, n, k ? "D" + std::to_string(k - 1) : "E");
    }
    QYOPR* rec = NewOPR(f.m, oprTYP);
    for (const char* n : {"a", "b"}) field(rec, n, "D13");
    if (onePast) field(rec, "y", "");
    field(rec, "z", "");
    auto* alias = NewRec<QYDDA>(f.m);
    alias->rct = rec;
    f.Control(TVFINTGrid, "Grd")->aph = alias;
    AxfQYSYL(f.m, f.ctb);
    const TQYPVCL* list = static_cast<TQYAVCL*>(f.Object("GRD")->vis.dat)->fir;
    const std::string newest(list->vch->obj->fir->vax, static_cast<std::size_t>(list->vch->obj->fir->vaz));
    EXPECT_EQ(newest, onePast ? "y" : "z");
    std::vector<std::string> log;
    for (const std::string& l : diag.lines) log.push_back(l.substr(10));
    EXPECT_EQ(log, onePast ? std::vector<std::string>{"Warning * AxfQYSYL. [Main].[F] в записи больше 65535 полей [z]"_w}
                           : std::vector<std::string>{});
  }
}

TEST(WyxAxf, NameOfAnotherKindAndMissingBitmap) {
  TWyxDiag diag;
  FormFixture f;
  RegNameIn(f.m, f.t->nms, "Odd", 3, f.t, PNMT_Var);
  f.Control(TVFINTEdit, "Odd");
  f.pm.p->dmg = BslStr(f.m, "/nowhere/");
  AxfQYSYL(f.m, f.ctb);
  const std::string missing = "AxfQYSYL. Нет bmp для ресурсов среди директорий"_w + "          \r\n[IMAGES\\FOO.BMP]          \r\n"
                              "[/nowhere/FOO.BMP]          \r\n";
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, "не PNMT_FOS ?!"_w + "          \r\n", "Main"},
                                                  {WyxBox::Warn, missing, "Main.F"}}));
}

// Controls named by letters, listed in the order of `list`; each pair "xy" of
// `parents` gives x the parent y, '?' a descriptor outside the list.
struct Shape {
  const char* list;
  const char* parents;
  const char* want;  // the order after the merge
};
void Order(const Shape& shape) {
  SCOPED_TRACE(std::string(shape.list) + " / " + shape.parents);
  ProgramModule pm("\x92#F<TWForm> !\r\n\\;\r\n");
  ASSERT_TRUE(pm.Parse());
  auto* ctb = NewRec<QYCTB>(pm.m);
  ctb->ctn = pm.m->nmp->GetName("F");
  std::map<char, TVFIN*> vin;
  vin['?'] = NewTVFIN(pm.m, ctb->cdf, ctb->cdl, TVFINTEdit, NewDEI(NewDEC(pm.m)), sizeof(TVFIN));
  for (const char* c = shape.list; *c; ++c) {
    TVFIN* d = NewTVFIN(pm.m, ctb->cdf, ctb->cdl, TVFINTEdit, NewDEI(NewDEC(pm.m)), sizeof(TVFIN));
    d->nam = BslStr(pm.m, std::string(1, *c));
    AddQYSYC(pm.m, ctb->ctf, ctb->ctl, d);
    vin[*c] = d;
  }
  for (const char* c = shape.parents; c[0] && c[1]; c += c[2] ? 3 : 2) vin[c[0]]->pax = vin[c[1]];
  AxfQYSYL(pm.m, ctb);
  std::string got;
  for (const QYSYC* s = ctb->ctf; s; s = s->nxt) got += std::string(PView(s->vin->nam));
  EXPECT_EQ(got, shape.want);
  std::string back;  // the backward links agree
  for (const QYSYC* s = ctb->ctl; s; s = s->prv) back.insert(0, std::string(PView(s->vin->nam)));
  EXPECT_EQ(back, got);
}

// Parents before children, in the order the list reaches when the first
// control whose parent comes later is moved to just after it, again and again
// until none is: children moved together come reversed, and again at each
// later move of their parent.
TEST(WyxAxf, ParentsBeforeChildren) {
  const Shape shapes[] = {
      {"abc", "ba cb", "abc"},                            // in order already
      {"cba", "ba cb", "abc"},                            // a chain reversed
      {"dcba", "ba cb dc", "abcd"},                       // one longer: n(n-1)/2 moves
      {"hgfedcba", "ba cb dc ed fe gf hg", "abcdefgh"},   //
      {"bcda", "ba ca da", "adcb"},                       // siblings moved at one stand, reversed
      {"bxacy", "ba ca", "xabcy"},                        // one child before, one after
      {"ecbafd", "ba cb da ec fa", "abcefd"},             // moved at three stands
      {"cbeafd", "ba ca da eb fc", "abecfd"},             //
      {"fdebacg", "ba ca dc eb fe ga", "abefcdg"},        //
      {"cfgeadb", "ba ca db ec fe ga", "agcefbd"},        //
      {"gefcabd", "ba ca da eb fc gf", "acfgbed"},        //
      {"acfgebd", "ba cb db eb fb gc", "abefcgd"},        //
      {"cbdfae", "ba cb da ea fd", "adfbce"},             //
      {"ba", "a? b?", "ba"},                              // parents outside the list
      {"ab", "aa bb", "ab"},                              // parents of their own
      {"cab", "ca a?", "acb"},                            //
  };
  for (const Shape& shape : shapes) {
    TWyxDiag diag;
    Order(shape);
    EXPECT_TRUE(diag.lines.empty()) << ::testing::PrintToString(diag.lines);
  }
}

// Parents in a ring keep their places, and the log says so once; controls
// below them still follow their parents.
TEST(WyxAxf, ParentsInARingStopTheOrdering) {
  for (const Shape& shape : {Shape{"ab", "ab ba", "ab"}, Shape{"cab", "ab ba ca", "acb"},
                             Shape{"dcab", "ab bc ca dc", "cdab"}}) {
    TWyxDiag diag;
    Order(shape);
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines.back().substr(10),
              "Warning * AxfQYSYL. [Main].[F] родители элементов управления образуют цикл"_w);
  }
}

}  // namespace

