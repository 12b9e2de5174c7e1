// Cloning: every clonable kind copied into another module (same dump, sound
// tree, cross-references resolved), releases in either order, and the reports of
// kinds that cannot be cloned or whose targets were not cloned first.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/clone.h"
#include "script/core/forms.h"
#include "script/core/names.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

struct Source {
  QYFRE* m = NewQYFRE("Src", "");
  QYOPR *proc, *open, *close, *ifu, *with, *mov, *ref;
  PSTR S(std::string_view s) { return BslStr(m, s); }
  const char* B(std::string_view s) { return reinterpret_cast<const char*>(BsoStr(m, s) + 1); }

  Source() {
    proc = ConstrOPR(m, oprPRO, nullptr, true);
    As<QYPRO>(proc)->nms = new TQYNam;
    As<QYPRO>(proc)->nam = S("Proc");
    PSTR same = S("T");
    QYPRA* a = AddPRA(proc);
    a->nam = a->typ = same;  // the type name is the name itself
    QYPRA* b = AddPRA(proc);
    b->nam = S("B");
    b->typ = S("Integer");
    QYOPR* loop = ConstrFOR(m, proc, true, S("I := 1 to 3"), lopFOR);
    Incl(As<QYFOR>(loop)->kste, lopSRC);
    As<QYFOR>(loop)->dol = NewForDol(m);
    As<QYFOR>(loop)->dol->ls1 = NewVELNam(m, "DS");
    ConstrBRK(m, loop, true);
    // An open statement as an if's condition: the open stands before the if, its
    // close in the if's branch.
    open = ConstrOPR(m, oprOPN, proc, true);
    ifu = ConstrIFU(m, proc, true, S("Open Q"));
    As<QYIFU>(ifu)->opn = open;
    As<QYOPN>(open)->ifo = As<QYIFU>(ifu);
    As<QYOPN>(open)->src = S("Q");
    AddQYOPP(open)->vlp = NewVELNam(m, "P1");
    mov = ConstrMOVNam(m, ifu, true, S("1"), S("X"));
    As<QYOPN>(open)->mop = mov;
    mov->bod = B("X := 1");
    mov->szo = 6;
    QYOPR* last = mov;
    close = GetOpenOPX(m, last, open);
    ConstrSMP(m, ifu, false, S("Else"));
    QYOPR* cas = ConstrCAS(m, proc, true, S("K"));
    QYOPR* br = ConstrCSA(m, cas, true, S("1"));
    ConstrSMP(m, br, true, S("One"));
    with = ConstrWTH(m, proc, true, S("Transaction"));
    auto* d = NewTrnDesc(m);
    AddTrnNam(m, d->pls, S("Plus"));
    d->src = NewVELNam(m, "Conn");
    As<QYWTH>(with)->ext = d;
    As<QYWTH>(with)->kste |= 1u << wthTRD;
    QYOPR* hdr = ConstrSMP(m, with, true, S("Transaction"));
    hdr->vop = 10;
    auto* x = NewTrnCxr(m);
    x->trd = d;
    AddTrnNam(m, x->pls, S("Plus"));
    TakeOsd(hdr).cxr = x;
    QYOPR* sql = ConstrSMP(m, with, true, S("sql"));
    sql->vop = 1;
    auto* r = NewTrnRef(m);
    r->trd = d;
    r->err = NewVELNam(m, "Err");
    TakeOsd(sql).cxr = r;
    ConstrSMP(m, with, false, S("not cloned"));
    QYOPR* type = ConstrOPR(m, oprTYP, nullptr, true);
    As<QYTYP>(type)->nam = S("TRec");
    As<QYTYP>(type)->ctr = NewRecExt(m);
    QYOPR* dec = AddVarDEC(m, type, false, 4, S("Field"));
    As<QYDEC>(dec)->tps = S("Integer");
    QYOPR* jmp = ConstrOPR(m, oprJMP, nullptr, true);
    As<QYJMP>(jmp)->tgt = proc;
    ref = ConstrOPR(m, oprREF, nullptr, true);
    TakeOsd(ref).owx = proc;
    ref->bod = B("ref");
    ref->szo = 3;
  }
  ~Source() {
    if (m) DoneQYFRE(m);
  }
};

QYFRE* CloneAll(QYFRE* from, std::string_view name) {
  QYFRE* to = NewQYFRE(name, "");
  for (QYOPR* s = from->fir; s; s = s->nxtO) CloneQYOPR(to, s, nullptr, false, false, &to->lst, &to->fir);
  return to;
}

TEST(WyxClone, EveryKindIntoAnotherModule) {
  TWyxDiag diag;
  Source src;
  QYFRE* copy = CloneAll(src.m, "Copy");
  EXPECT_TRUE(diag.Boxes().empty());
  EXPECT_EQ(CheckTree(copy), "");
  // The with block's else list is not cloned; otherwise the dumps agree.
  std::string expected = DumpTree(src.m);
  const std::string skipped = "  else\n    SMP[CMP]: NAM\"not cloned\"\n";
  ASSERT_NE(expected.find(skipped), std::string::npos) << expected;
  expected.erase(expected.find(skipped), skipped.size());
  EXPECT_EQ(DumpTree(copy), expected);
  // Cross-references point at copies.
  QYOPR* proc = copy->fir;
  auto* p = As<QYPRO>(proc);
  EXPECT_EQ(p->frp->typ, p->frp->nam);
  EXPECT_NE(p->frp->nam, As<QYPRO>(src.proc)->frp->nam);
  QYOPR* ifu = Osd(src.ifu).clo;
  auto* open = As<QYOPN>(Osd(src.open).clo);
  EXPECT_EQ(As<QYIFU>(ifu)->opn, open);
  EXPECT_EQ(open->ifo, As<QYIFU>(ifu));
  EXPECT_EQ(open->cls, Osd(src.close).clo);
  EXPECT_EQ(As<QYOPX>(Osd(src.close).clo)->opn, open);
  EXPECT_EQ(open->mop, Osd(src.mov).clo);
  EXPECT_EQ(Osd(copy->lst).owx, proc);  // the reference follows its target's copy
  auto* d = static_cast<QYTRD*>(As<QYWTH>(Osd(src.with).clo)->ext);
  EXPECT_NE(d, As<QYWTH>(src.with)->ext);
  QYOPR* hdr = As<QYOWN>(Osd(src.with).clo)->fir;
  EXPECT_EQ(static_cast<QYTRX*>(Osd(hdr).cxr)->trd, d);
  EXPECT_EQ(PView(static_cast<QYTRX*>(Osd(hdr).cxr)->pls.fir->nam), "Plus");
  // The source goes first: the copy keeps working texts and bodies.
  DoneQYFRE(src.m);
  src.m = nullptr;
  EXPECT_EQ(DumpTree(copy), expected);
  DoneQYFRE(copy);
}

TEST(WyxClone, ReleaseTheCopyFirst) {
  Source src;
  QYFRE* copy = CloneAll(src.m, "Copy");
  DoneQYFRE(copy);
  EXPECT_EQ(CheckTree(src.m), "");
}

// The copy keeps its own stack of lists: a tree far deeper than any text may
// nest is copied in text order, the if node's else lists after its main list.
TEST(WyxClone, DeepTreeWithoutRecursion) {
  QYFRE* m = NewQYFRE("Src", "");
  QYOPR* top = nullptr;
  QYOPR* owner = nullptr;
  const int depth = 100000;
  for (int k = 0; k < depth; ++k) {
    QYOPR* i = ConstrOPR(m, oprIFU, owner, true);
    ConstrOPR(m, oprSMP, i, false)->inl = k;
    if (!top) top = i;
    owner = i;
  }
  QYFRE* copy = NewQYFRE("Copy", "");
  QYOPR* c = CloneQYOPR(copy, top, nullptr, false, false, &copy->lst, &copy->fir);
  int levels = 0;
  for (QYOPR* n = c; n; n = As<QYOWE>(n)->fir, ++levels) {
    ASSERT_EQ(n->uro, levels);
    ASSERT_NE(As<QYOWE>(n)->fer, nullptr);
    ASSERT_EQ(As<QYOWE>(n)->fer->inl, levels);
    ASSERT_TRUE(InSet(As<QYOWE>(n)->fer->ste, oprELS));
  }
  EXPECT_EQ(levels, depth);
  DoneQYFRE(copy);
  DoneQYFRE(m);
}

TEST(WyxClone, ReportsAndRefusals) {
  TWyxDiag diag;
  Source src;
  QYFRE* to = NewQYFRE("To", "");
  QYOPR* e = ConstrOPR(src.m, oprENU, nullptr, true);
  EXPECT_EQ(CloneQYOPR(to, e, nullptr, false, false, &to->lst, &to->fir), nullptr);
  // A close whose open was not cloned keeps the source's open, with a box.
  QYOPR* x = CloneQYOPR(to, src.close, nullptr, false, false, &to->lst, &to->fir);
  EXPECT_EQ(As<QYOPX>(x)->opn, As<QYOPX>(src.close)->opn);
  // A reference whose target was not cloned refers to nothing.
  TakeOsd(src.proc).clo = nullptr;
  EXPECT_EQ(Osd(CloneQYOPR(to, src.ref, nullptr, false, false, &to->lst, &to->fir)).owx, nullptr);
  // A body the source owns is copied, never shared with the copy.
  QYOPR* owner = ConstrSMP(src.m, nullptr, true, nullptr);
  auto* text = static_cast<char*>(GetMemTxt(4));
  std::memcpy(text, "body", 4);
  owner->bod = text;
  owner->szo = 4;
  Incl(owner->ste, oprBOM);
  QYOPR* same = CloneQYOPR(src.m, owner, nullptr, false, false, &src.m->lst, &src.m->fir);
  EXPECT_NE(same->bod, owner->bod);
  EXPECT_FALSE(InSet(same->ste, oprBOM));
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{
                              {WyxBox::Error, "Не реализован тип оператора 8"_w, "CloneQYOPR"},
                              {WyxBox::Error, "CopyQYOPX. Нет клона Open-оператора ?!          \r\n"_w, "To"}}));
  DoneQYFRE(to);
}

}  // namespace
