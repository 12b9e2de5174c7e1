// Release of what nodes own: every kind part gives its texts back once, a drop
// releases the dropped subtree, and a broken list stops the walk with the log
// line and the box before the exception goes on.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/cp1251.h"
#include "script/core/names.h"
#include "script/core/nodes.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"

namespace {

struct Open {
  std::int64_t Now() const {
    std::int64_t n = 0;
    for (MEMSTAT* k : {&MemWyxLst, &MemWyxTxt, &MemWyxFre})
      n += static_cast<std::int64_t>(k->BlocksGot.load() - k->BlocksFreed.load());
    return n;
  }
};

QYVEL* OwnedList(QYFRE* m) {
  QYVEL* e = NewVEL(m);
  auto* text = static_cast<char*>(GetMemTxt(3));
  std::memcpy(text, "abc", 3);
  e->txt = text;
  e->szt = 3;
  Incl(e->ste, velFMT);
  SubVELNam(e, "sub");
  return e;
}

char* OwnedCopy(std::int32_t& size) {
  size = 5;
  return static_cast<char*>(GetMemLst(5));
}

// A tree with every kind part that owns something, each owning one text.
void Populate(QYFRE* m) {
  auto* p = As<QYPRO>(ConstrOPR(m, oprPRO, nullptr, true));
  p->apr = OwnedCopy(p->azp);
  auto* par = NewRec<QYPRA>(m);
  par->din = OwnedList(m);
  p->frp = p->lsp = par;
  auto* f = As<QYFOR>(ConstrOPR(m, oprFOR, p, true));
  Incl(f->kste, lopSRC);
  f->dol = NewRec<QYFDL>(m);
  f->dol->ls1 = OwnedList(m);
  f->dol->ls3 = OwnedList(m);
  QYOPR* i = ConstrOPR(m, oprIFU, f, true);
  As<QYMOV>(ConstrOPR(m, oprMOV, i, true))->vel = OwnedList(m);
  auto* d = As<QYDEC>(ConstrOPR(m, oprDEC, i, false));
  d->dim = OwnedList(m);
  d->vvc = OwnedList(m);
  QYOPR* c = ConstrOPR(m, oprCAS, nullptr, true);
  As<QYCSA>(ConstrOPR(m, oprCSA, c, true))->cnd = OwnedList(m);
  auto* e = As<QYENU>(ConstrOPR(m, oprENU, nullptr, true));
  e->apr = OwnedCopy(e->azp);
  QYOPR* w = ConstrOPR(m, oprWTH, nullptr, true);
  auto* o = As<QYOPN>(ConstrOPR(m, oprOPN, w, false));
  o->hni = OwnedList(m);
  o->osi = OwnedList(m);
  QYOPR* t = ConstrOPR(m, oprTYP, nullptr, true);
  QYOPR* s = ConstrOPR(m, oprSMP, t, true);
  s->cel = OwnedList(m);
  TakeOsd(s).abd = static_cast<char*>(GetMemFre(4));
  TakeOsd(s).asz = 4;
  s->bod = static_cast<char*>(GetMemTxt(2));
  s->szo = 2;
  Incl(s->ste, oprBOM);
}

TEST(WyxRelease, EveryKindPartIsGivenBackOnce) {
  TWyxDiag diag;
  const Open open;
  const std::int64_t before = open.Now();
  QYFRE* m = NewQYFRE("R", "");
  Populate(m);
  EXPECT_EQ(CheckTree(m), "");
  FreOpers(m->fir);
  EXPECT_EQ(open.Now(), before + 1);  // only the module record is left
  FreOpers(m->fir);                   // a second walk frees nothing twice
  DoneQYFRE(m);
  EXPECT_EQ(open.Now(), before);
  EXPECT_TRUE(diag.lines.empty());
}

TEST(WyxRelease, DropReleasesTheSubtree) {
  const Open open;
  const std::int64_t before = open.Now();
  QYFRE* m = NewQYFRE("R", "");
  QYOPR* keep = ConstrOPR(m, oprSMP, nullptr, true);
  QYOPR* p = ConstrOPR(m, oprPRO, nullptr, true);
  As<QYPRO>(p)->apr = OwnedCopy(As<QYPRO>(p)->azp);
  As<QYMOV>(ConstrOPR(m, oprMOV, p, true))->vel = OwnedList(m);
  QYOPR* after = ConstrOPR(m, oprSMP, nullptr, true);
  after->cel = OwnedList(m);
  DropOPR(m, p);
  EXPECT_EQ(keep->nxtO, after);
  EXPECT_EQ(CheckTree(m), "");
  EXPECT_EQ(open.Now(), before + 2);  // the module and the follower's text
  EXPECT_TRUE(InSet(after->cel->ste, velFMT));
  DoneQYFRE(m);
  EXPECT_EQ(open.Now(), before);
}

// The walk keeps its own stack: a tree far deeper than any text may nest,
// every level owning a text and with an else list, is released whole.
TEST(WyxRelease, DeepTreeWithoutRecursion) {
  const Open open;
  const std::int64_t before = open.Now();
  QYFRE* m = NewQYFRE("R", "");
  QYOPR* owner = nullptr;
  for (int k = 0; k < 200000; ++k) {
    QYOPR* w = ConstrOPR(m, oprWTH, owner, true);
    w->cel = OwnedList(m);
    if (owner) ConstrOPR(m, oprSMP, owner, false)->cel = OwnedList(m);
    owner = w;
  }
  DoneQYFRE(m);
  EXPECT_EQ(open.Now(), before);
}

TEST(WyxRelease, BrokenListStopsTheWalk) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("Broken", "");
  QYOPR* c = ConstrOPR(m, oprCAS, nullptr, true);
  QYOPR* a = ConstrOPR(m, oprCSA, c, true);
  QYOPR* b = ConstrOPR(m, oprCSA, c, true);
  b->nxtO = a;  // a ring: a -> b -> a
  a->prvO = b;
  EXPECT_NE(CheckTree(m), "");
  EXPECT_THROW(FreOpers(m->fir), EWyx);
  EXPECT_EQ(diag.lines, (std::vector<std::string>{"      1.  EXCEPTION in FreOpers typ=7",
                                                  "      2.  EXCEPTION in FreOpers typ=6"}));
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, "EXCEPTION in FreOpers typ=7", ""},
                                                {WyxBox::Error, "EXCEPTION in FreOpers typ=6", ""}}));
  diag.Clear();
  EXPECT_THROW(DoneQYFRE(m), EWyx);
  ASSERT_EQ(diag.lines.size(), 3u);
  EXPECT_EQ(diag.lines[2], std::string("      5.  EXCEPTION in DoneQYFRE модуля [Broken]"_w));
  // The module is left partly released; give back what the walk did not reach.
  for (TQYNam* t : {m->nms, m->nmp, m->dfc, m->sdn, m->mcn}) delete t;
  FreePool(m->bsm);
  FreePool(m->bsl);
  FreePool(m->bso);
  FreeNodeBlocks(m->bsd);
  FreeMemFre(m, sizeof(QYFRE));
}

}  // namespace
