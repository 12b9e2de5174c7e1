// Node builders: shapes under every owner kind (anchors checked by the tree
// checker), declarations at both ends of every list, the few fields each builder
// fills, and the records that hang off nodes.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

// Runs the node builders on small in-memory modules and checks the links, flags, values and
// message boxes they leave. Each test makes its own module, released at the end of its scope
// together with what hangs on it. The first test repeats one sequence for a table of owners; the
// others grow a tree step by step, so later expectations depend on the order of earlier inserts.
// In each test an empty answer from the tree checker means that it found nothing wrong.
struct Mod {
  QYFRE* m = NewQYFRE("B", "");
  ~Mod() { DoneQYFRE(m); }
  PSTR S(std::string_view s) { return BslStr(m, s); }
  const char* B(std::string_view s) { return reinterpret_cast<const char*>(BsoStr(m, s) + 1); }  // a body
};

// A kind of -1 stands for the module's own list; then is false for an owner's else list.
struct Owner {
  int kind;
  bool then;
};
// The if and the with kinds appear twice, once for each of their two lists.
const Owner kOwners[] = {{-1, true}, {oprPRO, true}, {oprFOR, true}, {oprIFU, true}, {oprIFU, false},
                         {oprCAS, true}, {oprCSA, true}, {oprENU, true}, {oprWTH, true}, {oprWTH, false},
                         {oprTYP, true}};

// An owner of the kind at the top level (nil for the module's own list).
QYOPR* MakeOwner(QYFRE* m, const Owner& o) {
  if (o.kind < 0) return nullptr;
  QYOPR* n = ConstrOPR(m, o.kind, nullptr, true);
  if (!o.then) {
    // The else list has to be marked on the owner itself. Rows with then false are if or with
    // owners, so the other branch may cast to QYWTH; a further kind would need its own case.
    if (o.kind == oprIFU) Incl(As<QYIFU>(n)->kste, ifsELSE);
    else As<QYWTH>(n)->kste |= 1u << wthELS;
  }
  return n;
}

TEST(WyxBuilders, GeneratedNodesUnderEveryOwner) {
  for (const Owner& o : kOwners) {
    // The then bit keeps both rows of one kind apart in a failure message: the module row gives -1
    // * 10 + 1 = -9.
    SCOPED_TRACE(o.kind * 10 + o.then);
    Mod t;
    TWyxDiag diag;
    QYOPR* owner = MakeOwner(t.m, o);
    QYOPR* a = ConstrSMP(t.m, owner, o.then, t.S("First"));
    QYOPR* b = ConstrMOVNam(t.m, owner, o.then, t.S("1"), t.S("X"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(InSet(a->ste, oprCMP));
    EXPECT_EQ(VText(a->cel), "First");
    // Only nodes in an if's else list carry oprELS; those in a with's else list do not.
    EXPECT_EQ(InSet(a->ste, oprELS), o.kind == oprIFU && !o.then);
    // Declarations before the first and after the last node of the list.
    QYOPR* d1 = AOprDCL(t.m, a);
    QYOPR* d2 = NOprDCL(t.m, b);
    EXPECT_EQ(d1->nxtO, a);
    EXPECT_EQ(d2->prvO, b);
    EXPECT_EQ(As<QYDEC>(d1)->ofs, -1);
    // The declaration points to a procedure only when that procedure owns the list directly.
    EXPECT_EQ(As<QYDEC>(d1)->pro, o.kind == oprPRO ? owner : nullptr);
    // Declarations made by AddDEC follow the list the owner is filling.
    if (owner) {
      // True puts the declaration at the front and false at the end, so the list now reads f, d1,
      // a, b, d2, l.
      QYOPR* f = AddDEC(t.m, owner, true);
      QYOPR* l = AddDEC(t.m, owner, false);
      EXPECT_EQ(f->nxtO, d1);
      EXPECT_EQ(l->prvO, d2);
    }
    EXPECT_EQ(CheckTree(t.m), "");
    // The else list of a with is still filled correctly, but the calls of that row raise one box.
    const bool elseWith = o.kind == oprWTH && !o.then;
    EXPECT_EQ(diag.Boxes().size(), elseWith ? 1u : 0u);
  }
}

TEST(WyxBuilders, RefusalsAndListlessOwners) {
  Mod t;
  TWyxDiag diag;
  QYOPR* s = ConstrSMP(t.m, nullptr, true, nullptr);
  EXPECT_EQ(s->cel->typ, tyvNIL);  // no text: the element stays empty
  // The refused node is not left in the module: s is still both first and last below.
  EXPECT_EQ(ConstrSMP(t.m, s, true, nullptr), nullptr);  // a plain statement holds no list
  QYOPR* loose = AddDEC(t.m, s, true);  // made, linked nowhere
  EXPECT_EQ(loose->prvO, nullptr);
  EXPECT_EQ(loose->nxtO, nullptr);
  EXPECT_EQ(t.m->fir, s);
  EXPECT_EQ(t.m->lst, s);
  // An anchor outside any list still gets its declaration linked in front of it, but with a
  // warning. It is the second box, after the one raised earlier in this test.
  QYOPR* d = AOprDCL(t.m, loose);
  EXPECT_EQ(d->nxtO, loose);
  ASSERT_EQ(diag.Boxes().size(), 2u);
  EXPECT_EQ(diag.Boxes()[1], (WyxBoxRec{WyxBox::Warn, "AOprDCL: ... ?!          \r\n", "B"}));
  EXPECT_EQ(CheckTree(t.m), "");
}

TEST(WyxBuilders, AssignmentsAndNeighbours) {
  Mod t;
  // The kind decides where the target goes: tyvCNN fills the element list vel and leaves vrn null,
  // while tyvNAM below does the reverse.
  QYOPR* with = ConstrMOV(t.m, nullptr, true, tyvCNN, nullptr);
  EXPECT_EQ(As<QYMOV>(with)->vrn, nullptr);
  ASSERT_NE(As<QYMOV>(with)->vel, nullptr);
  EXPECT_EQ(with->cel->typ, tyvCNN);
  QYOPR* named = ConstrMOV(t.m, nullptr, true, tyvNAM, t.S("T"));
  EXPECT_EQ(PView(As<QYMOV>(named)->vrn), "T");
  EXPECT_EQ(As<QYMOV>(named)->vel, nullptr);
  QYOPR* nn = ConstrMOVNN(t.m, nullptr, true, t.S("V"), t.S("T"));
  // The target T lands in vel and the value V in cel, the reverse of the argument order.
  EXPECT_EQ(DumpVELs(As<QYMOV>(nn)->vel) + DumpVELs(nn->cel), R"(NAM"T"NAM"V")");
  // The assignment goes in as text, 5 being the length of the body, so it is not marked compiled
  // and has no elements yet.
  QYOPR* ins = InsMOV(t.m, with, true, 5, t.B("A = 1"), t.S("A"));
  EXPECT_EQ(t.m->fir, ins);
  EXPECT_FALSE(InSet(ins->ste, oprCMP));
  EXPECT_EQ(ins->cel, nullptr);
  // Unlike the text insert, this node counts as compiled even without a value; its element is then
  // an empty one.
  QYOPR* f = ForMOV(t.m, with, t.S("Y"), nullptr);
  EXPECT_TRUE(InSet(f->ste, oprCMP));
  EXPECT_EQ(f->cel->typ, tyvNIL);
  QYOPR* after = AftSMP(t.m, nn, t.S("End"));
  EXPECT_EQ(t.m->lst, after);
  QYOPR* p = AftPRO(t.m, after, t.S("Proc"));
  ASSERT_NE(As<QYPRO>(p)->nms, nullptr);
  // A parameter without a name gets a generated one.
  EXPECT_EQ(PView(AddParPRO(t.m, p, nullptr, 4, nullptr)->nam), "V00000");
  QYPRA* a = AddParPRO(t.m, p, t.S("N"), 0, t.S("TRec"));
  EXPECT_EQ(PView(a->typ), "TRec");
  EXPECT_EQ(As<QYPRO>(p)->nms->GetName("N")->adx, a);
  EXPECT_EQ(As<QYPRO>(p)->lsp, a);
  EXPECT_EQ(CheckTree(t.m), "");
}

TEST(WyxBuilders, DirectInserts) {
  Mod t;
  QYOPR* proc = ConstrOPR(t.m, oprPRO, nullptr, true);
  QYOPR* d = AddDEC(t.m, proc, true);  // first on an empty owner sets both anchors
  EXPECT_EQ(As<QYOWN>(proc)->fir, d);
  EXPECT_EQ(As<QYOWN>(proc)->lst, d);
  // Dropping the declaration empties the list again, so that the two sections below are its first
  // nodes.
  DropOPR(t.m, d);
  const char* sec = t.B("section.");
  for (int i = 0; i < 2; ++i) {
    QYOPR* s = ConstrOPR(t.m, oprSMP, proc, true);
    s->typ = oprSEC;
    s->bod = sec;
    // Both nodes share one body, and the size must match its text: "section." has 8 characters.
    s->szo = 8;
  }
  ConstrSMP(t.m, proc, true, t.S("Stmt"));
  QYOPR* txt = InsTxtOPR(proc, t.B("Text"), 4, true);
  // Inserting at the front skips the leading sections: the list is section, section, Text, Stmt,
  // so the new node is third.
  EXPECT_EQ(As<QYOWN>(proc)->fir->nxtO->nxtO, txt);
  EXPECT_TRUE(InSet(txt->ste, oprPRR));
  EXPECT_EQ(txt->uro, proc->uro + 1);
  QYOPR* type = ConstrOPR(t.m, oprTYP, nullptr, true);
  // Set before the texts are added, because they take their oprZVZ mark from the type.
  Incl(As<QYTYP>(type)->kste, typZVZ);
  QYOPR* t1 = AddTxtTYP(type, t.B("a"), 1);
  QYOPR* t2 = AddTxtTYP(type, t.B("b"), 1);
  EXPECT_EQ(t1->nxtO, t2);
  EXPECT_EQ(As<QYTYP>(type)->loo, t2);
  EXPECT_TRUE(InSet(t2->ste, oprZVZ));
  QYOPR* first = InsFirSMP(type, t.B("c"), 1);
  EXPECT_EQ(As<QYOWN>(type)->fir, first);
  QYOPR* c1 = AddCNL(t.m, t.S("CH"));
  EXPECT_EQ(FindCNL(t.m, t.S("CH")), c1);
  // This lookup is case-sensitive, unlike the public names looked up in the last test.
  EXPECT_EQ(FindCNL(t.m, t.S("ch")), nullptr);
  // The list must start zeroed, since the first declaration added becomes its fir.
  QYGDL gen{};
  QYOPR* g1 = AddGenDEC(t.m, gen);
  QYOPR* g2 = AddGenDEC(t.m, gen);
  EXPECT_EQ(gen.fir, g1);
  EXPECT_EQ(g1->nxtO, g2);
  EXPECT_EQ(CheckTree(t.m), "");
}

TEST(WyxBuilders, EnumerationsStepOutOfClassTypes) {
  Mod t;
  QYOPR* proc = ConstrOPR(t.m, oprPRO, nullptr, true);
  As<QYPRO>(proc)->nms = new TQYNam;
  QYOPR* outer = ConstrOPR(t.m, oprTYP, proc, true);
  Incl(As<QYTYP>(outer)->kste, typCLS);
  QYOPR* inner = ConstrOPR(t.m, oprTYP, outer, true);
  Incl(As<QYTYP>(inner)->kste, typCLS);
  QYOPR* member = ConstrSMP(t.m, inner, true, nullptr);
  TQYNam* table = nullptr;
  // The search climbs from the member through both class types and puts the enumeration before the
  // outer one, in the procedure's list. The table handed back is the procedure's, made by hand
  // above.
  QYOPR* e = ForENU(t.m, member, table);
  EXPECT_EQ(e->nxtO, outer);
  EXPECT_EQ(As<QYOWN>(proc)->fir, e);
  EXPECT_EQ(table, As<QYPRO>(proc)->nms);
  EXPECT_EQ(PView(As<QYENU>(e)->nam), "V00000");
  QYOPR* top = ConstrSMP(t.m, nullptr, true, nullptr);
  SetOprPBL(top);
  // With no procedure around it the module's table replaces the earlier value of table, and the
  // public mark of top passes to the enumeration.
  QYOPR* e2 = ForENU(t.m, top, table);
  EXPECT_EQ(table, t.m->nms);
  EXPECT_TRUE(InSet(e2->ste, oprPBL));
  EXPECT_EQ(CheckTree(t.m), "");
}

TEST(WyxBuilders, OpenCloseAndHangingRecords) {
  Mod t;
  QYOPR* open = ConstrOPR(t.m, oprOPN, nullptr, true);
  Incl(open->ste, oprNIL);
  QYOPR* last = open;
  QYOPR* x = GetOpenOPX(t.m, last, open);
  EXPECT_EQ(last, x);
  // A second call finds the close already made instead of adding another.
  EXPECT_EQ(GetOpenOPX(t.m, last, open), x);
  EXPECT_EQ(t.m->lst, x);
  EXPECT_TRUE(InSet(x->ste, oprNIL));
  EXPECT_EQ(As<QYOPX>(x)->aoc, open);
  QYOPR* marked = ConstrOPR(t.m, oprOPN, nullptr, true);
  Incl(As<QYOPN>(marked)->kste, opnIFU);
  EXPECT_EQ(GetOpenOPX(t.m, last, marked), nullptr);  // an if holds its close
  QYSRX* sort = NewSortCxr(open);
  AddSortKey(sort, 3);
  AddSortKey(sort, 5);
  AddSortAgg(sort, 1, srfSUM);
  AddSortAgg(sort, 2, srfMAX);
  // Keys keep the order in which they were added, here 3 and then 5, while aggregates are put in
  // front.
  EXPECT_EQ(sort->kfr->nxt->fld, 5);
  EXPECT_EQ(sort->agf->fld, 2);  // newest first
  EXPECT_EQ(sort->agf->nxt->fnc, srfSUM);
  QYTRL a{}, b{};
  AddTrnNam(t.m, a, t.S("P"));
  AddTrnNam(t.m, a, t.S("Q"));
  // The copy gets records of its own in the same order, so the two lists share no links.
  CopyTrnNams(t.m, a, b);
  EXPECT_EQ(PView(b.lst->nam), "Q");
  EXPECT_NE(b.fir, a.fir);
  QYOPR* w = ConstrOPR(t.m, oprWTH, nullptr, true);
  As<QYWTH>(w)->ext = NewTrnDesc(t.m);  // its name table goes with the node
  // The flag tells that ext holds a transaction descriptor; cloning tests it before casting the
  // pointer.
  As<QYWTH>(w)->kste |= 1u << wthTRD;
  EXPECT_EQ(CheckTree(t.m), "");
}

TEST(WyxBuilders, DeclarationTypesAndStringConstants) {
  Mod t;
  QYOPR* src = NewDEC(t.m);
  auto* s = As<QYDEC>(src);
  s->kste = (std::uint64_t{1} << decPNT) | (std::uint64_t{1} << decVSX);
  s->tps = t.S("TREC");
  s->dim = NewVELNam(t.m, "10");
  QYOPR* dst = NewDEC(t.m);
  // The target starts with a mark the source lacks, to show that the copy merges the sets.
  As<QYDEC>(dst)->kste = std::uint64_t{1} << decARO;
  CopyTypDEC(t.m, src, dst);
  EXPECT_EQ(As<QYDEC>(dst)->kste, s->kste | (std::uint64_t{1} << decARO));  // marks added, never removed
  EXPECT_NE(As<QYDEC>(dst)->tps, s->tps);
  EXPECT_EQ(PView(As<QYDEC>(dst)->tps), "TREC");
  EXPECT_NE(As<QYDEC>(dst)->dim, s->dim);
  QYOPR* at = ConstrSMP(t.m, nullptr, true, nullptr);
  QYOPR* d = DeclStrCns(t.m, at, true, t.S("abc"), t.S("Sc"));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(InSet(d->ste, oprPBL));
  // The constant was declared as Sc, so public names are found whatever their case.
  EXPECT_EQ(t.m->nmp->GetName("SC")->adx, d);
  // The bounds come from the text: "abc" has 3 characters, which gives 0 to 3.
  EXPECT_EQ(DumpVELs(As<QYDEC>(d)->dim), R"(CNN"0" DTP CNN"3")");
  QYOPR* a = As<QYDEC>(d)->mvo;
  EXPECT_EQ(d->nxtO, a);
  EXPECT_EQ(WyxVELs(a->cel), R"(C(3)+"abc")");
  EXPECT_EQ(DeclStrCns(t.m, at, false, t.S("x"), t.S("SC")), nullptr);  // already public
  EXPECT_EQ(CheckTree(t.m), "");
}

}  // namespace
