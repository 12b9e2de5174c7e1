// Syntax nodes: construction for every kind and owner, insertion at every end
// of every list kind, moves, wraps, conditional blocks and drops; each followed
// by the tree-invariant checker.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "foundation/cp1251.h"
#include "script/core/nodes.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

// Drives the node primitives on small modules built in memory and judges the outcome by list
// anchors, DumpTree text, recorded error boxes and CheckTree, whose empty string means a sound
// tree. The fixture gives each test a fresh module and a box recorder. Nodes enter through AddOPR,
// which files them under m->cur, or ConstrOPR, which takes the owner as an argument. Tests of the
// parser-side calls therefore set m->cur by hand before they act. The last part replaces fixed
// scenes by a seeded random run over the same primitives.
const std::string kEnd(kWyxBoxEnd);

// For expected texts that sit in a table as plain UTF-8 literals: boxes are compared in code page
// 1251, with the common tail kEnd appended.
std::string Utf8To1251Box(const char* utf8) { return cp1251::Utf8To1251(utf8) + kEnd; }

// diag is declared before m, so it is already there while NewQYFRE runs and is destroyed only
// after DoneQYFRE has released the module.
struct NodeFixture : ::testing::Test {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("Form1", "");
  ~NodeFixture() override { DoneQYFRE(m); }

  // A node of the kind at the top level, as the scan would put it there.
  QYOPR* Top(int kind) { return AddOPR(m, kind, &m->fir, false, &m->lst); }
  // A nil owner appends to the module's top-level list. Unlike Top, this goes through ConstrOPR,
  // so the node comes with the oprCMP flag and an empty value list.
  QYOPR* Under(QYOPR* owner, bool then = true) { return ConstrOPR(m, oprSMP, owner, then); }
  // A statement with a body taken from the pool, so that dumps tell nodes apart.
  QYOPR* Named(QYOPR* n, const char* name) {
    // BsoStr yields a length-prefixed string: for "t1" s[0] is 2 and the text starts at s + 1.
    // Readers go by szo or a fixed count, not by a terminator.
    PSTR s = BsoStr(m, name);
    n->bod = reinterpret_cast<const char*>(s + 1);
    n->szo = s[0];
    // Drops the empty value list ConstrOPR made, which a dump would print as ": NIL" behind the
    // kind.
    n->cel = nullptr;
    return n;
  }
  void Sound() { EXPECT_EQ(CheckTree(m), ""); }
};

// Crosses 24 owners (nil and 23 kinds) with 23 kinds and both lists, 1104 calls in all; 17 kinds
// under 9 owners, 306 calls, must give a node.
TEST_F(NodeFixture, ConstrOPRForEveryKindAndOwner) {
  // Only ConstrOPR refuses these kinds. AddOPR still makes them, which is how they can stand as
  // owners here.
  const std::set<int> refusedKinds{1, 15, 16, 20, 21, 22};
  const std::set<int> ownerKinds{2, 4, 5, 6, 7, 8, 9, 10};
  for (int owner = -1; owner < kOprKinds; ++owner) {
    QYOPR* o = owner < 0 ? nullptr : Top(owner);
    for (int kind = 0; kind < kOprKinds; ++kind)
      for (bool then : {true, false}) {
        diag.Clear();
        QYOPR* n = ConstrOPR(m, kind, o, then);
        const bool kindOk = !refusedKinds.count(kind);
        const bool ownerOk = owner < 0 || ownerKinds.count(owner);
        ASSERT_EQ(n != nullptr, kindOk && ownerOk) << kind << " under " << owner;
        // The kind is judged before the owner: kind 1 under owner 0 is wrong on both counts, yet
        // gives just the box about the kind.
        if (!kindOk) {
          EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error,
                        "Не реализован тип оператора "_w + std::to_string(kind) + kEnd, "ConstrOPR"}}));
        } else if (!ownerOk) {
          EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error,
                        "Не вложить в оператор "_w + std::to_string(owner) + kEnd, "ConstrOPR"}}));
        } else {
          EXPECT_TRUE(diag.Boxes().empty());
          EXPECT_EQ(n->typ, kind);
          EXPECT_EQ(static_cast<std::size_t>(n->zip), OprSize(kind));
          EXPECT_EQ(n->own, o);
          EXPECT_TRUE(InSet(n->ste, oprCMP));
          // Only the else list of an if marks its nodes with oprELS; a with node's else list
          // leaves the flag clear.
          EXPECT_EQ(InSet(n->ste, oprELS), owner == oprIFU && !then);
          ASSERT_NE(n->cel, nullptr);
          EXPECT_EQ(n->cel->typ, tyvNIL);
          QYOPR **fir, **lst;
          if (o) {
            ASSERT_TRUE(ChildAnchors(o, then, fir, lst));
          } else {
            lst = &m->lst;
          }
          EXPECT_EQ(*lst, n);
        }
      }
    Sound();
  }
}

// As<T> is an unchecked static_cast, so a kind mapped to too small a record would let field writes
// run past the node's block.
TEST_F(NodeFixture, KindsMapToTheirRecords) {
  const std::pair<int, std::size_t> sizes[] = {
      {0, sizeof(QYOPR)}, {2, sizeof(QYPRO)}, {3, sizeof(QYPRO)}, {4, sizeof(QYFOR)}, {5, sizeof(QYIFU)},
      {6, sizeof(QYCAS)}, {7, sizeof(QYCSA)}, {8, sizeof(QYENU)}, {9, sizeof(QYWTH)}, {10, sizeof(QYTYP)},
      {11, sizeof(QYMOV)}, {12, sizeof(QYDEC)}, {13, sizeof(QYJMP)}, {14, sizeof(QYJMP)},
      {17, sizeof(QYOPN)}, {18, sizeof(QYPOC)}, {19, sizeof(QYOPR)}, {20, sizeof(QYOPX)}, {21, sizeof(QYCNL)},
      {22, sizeof(QYOPR)}, {23, 0}, {-1, 0}};
  for (const auto& [kind, size] : sizes) EXPECT_EQ(OprSize(kind), size) << kind;
  QYOPR* n = NewOPR(m, oprTYP);
  // Offsets start at -1 because 0 is a valid position in the module text; zeroed memory alone
  // would not tell the two apart.
  EXPECT_EQ(n->oif, -1);
  EXPECT_EQ(As<QYOWN>(n)->oic, -1);
  EXPECT_EQ(n->own, nullptr);
  EXPECT_EQ(NewOPR(m, 23), nullptr);
}

// A node reads its side fields as zero until one is set; the record is then
// taken once, from the node's module, and a node of no module has none to give.
TEST_F(NodeFixture, SideRecordTakenOnFirstWrite) {
  QYOPR* n = Top(oprSMP);
  // This reference is bound to the shared all-zero record, not to the node. Reading must not
  // allocate, hence the check that osd is still nil.
  const QYOSD& none = Osd(n);
  EXPECT_EQ(n->osd, nullptr);
  EXPECT_TRUE(!none.owx && !none.clo && !none.cxr && !none.ser && !none.abd && none.asz == 0 && none.err == 0);
  TakeOsd(n).err = 318;
  QYOSD* side = n->osd;
  ASSERT_NE(side, nullptr);
  // A second write must reuse the record; a fresh zeroed one would lose the 318 stored before.
  TakeOsd(n).ser = BslStr(m, "x");
  EXPECT_EQ(n->osd, side);
  EXPECT_EQ(Osd(n).err, 318);
  EXPECT_EQ(PView(Osd(n).ser), "x");
  EXPECT_EQ(Osd(n).cxr, nullptr);
  EXPECT_EQ(Osd(Top(oprSMP)).err, 0);
  Sound();
  // NewOPR takes m only to allocate; pam stays nil until a primitive links the node, so TakeOsd
  // has no module to turn to.
  QYOPR* loose = NewOPR(m, oprSMP);
  EXPECT_THROW(TakeOsd(loose), EWyx);
}

TEST_F(NodeFixture, AddOPRTakesTheCurrentNode) {
  QYOPR* p = Top(oprPRO);
  // AddOPR takes own and the level from m->cur, not from the anchors passed. Both must name the
  // same owner, or the node lands in one list while pointing at another.
  m->cur = p;
  QYOPR* c = AddOPR(m, oprSMP, &As<QYPRO>(p)->fir, false, &As<QYPRO>(p)->lst);
  EXPECT_EQ(c->own, p);
  EXPECT_EQ(c->uro, 1);
  EXPECT_EQ(c->pam, m);
  // Closing steps m->cur up to its owner, nil for the top-level p; with nothing open, the next
  // call returns false.
  EXPECT_TRUE(CloseOPR(m));
  EXPECT_EQ(m->cur, nullptr);
  EXPECT_FALSE(CloseOPR(m));
  EXPECT_EQ(CheckTree(m, {.strictLevels = true}), "");
}

// Inserting after the last and before the first node of each list moves the
// right anchor; a middle insertion leaves the anchors alone.
TEST_F(NodeFixture, InsertAtEveryEndOfEveryList) {
  for (int ownerKind : {-1, 2, 4, 5, 6, 7, 8, 9, 10})
    for (bool then : {true, false}) {
      // Only if and with nodes have a separate else list to test.
      if (!then && ownerKind != oprIFU && ownerKind != oprWTH) continue;
      QYOPR* o = ownerKind < 0 ? nullptr : Top(ownerKind);
      QYOPR* a = Named(Under(o, then), "a");
      QYOPR* b = Named(Under(o, then), "b");
      QYOPR **fir = &m->fir, **lst = &m->lst;
      if (o) ChildAnchors(o, then, fir, lst);
      // The list grows from "ab" to "abc", then "zabc", then "zambc"; the "d" built below must
      // follow c, giving "zambcd".
      Named(AftOPR(m, b, oprSMP), "c");
      Named(ForOpr(m, a, oprSMP), "z");
      Named(AftOPR(m, a, oprSMP), "m");
      EXPECT_EQ(std::string((*fir)->bod, 1), "z") << ownerKind;
      EXPECT_EQ(std::string((*lst)->bod, 1), "c") << ownerKind;
      EXPECT_EQ((*lst)->own, o);
      // A node made beside another takes over its else mark too: z was inserted next to a, not
      // built through the owner.
      EXPECT_EQ(InSet((*fir)->ste, oprELS), ownerKind == oprIFU && !then);
      // The next constructed node goes behind the new last one, none is lost.
      Named(Under(o, then), "d");
      std::string order;
      for (QYOPR* n = *fir; n; n = n->nxtO) order += n->bod[0];
      EXPECT_EQ(order, ownerKind < 0 ? order : "zambcd") << ownerKind << then;
      Sound();
    }
  // The module's own list was filled in the first pass, so its six letters lead; owner nodes
  // appended later are skipped when they have no body.
  std::string top;
  for (QYOPR* n = m->fir; n; n = n->nxtO)
    if (n->bod) top += n->bod[0];
  EXPECT_EQ(top.substr(0, 6), "zambcd");
}

TEST_F(NodeFixture, InsertBesideANodeOutsideBothListsRaises) {
  for (int kind : {oprIFU, oprWTH}) {
    QYOPR* o = Top(kind);
    Under(o, true);
    Under(o, false);
    // The stray claims o as owner but is in neither list. Lacking siblings it looks both first and
    // last, yet none of the four anchors points at it.
    QYOPR* stray = NewOPR(m, oprSMP);
    stray->own = o;
    const std::string who = kind == oprIFU ? "IF" : "WITH";
    try {
      AftOPR(m, stray, oprSMP);
      ADD_FAILURE();
    } catch (const EWyx& e) {
      EXPECT_EQ(std::string(e.what()), who + ": не lse и не lst in AftOPR ?!"_w);
    }
    try {
      ForOpr(m, stray, oprSMP);
      ADD_FAILURE();
    } catch (const EWyx& e) {
      EXPECT_EQ(std::string(e.what()), who + ": не fer и не fir in ForOpr ?!"_w);
    }
    // The raised error must leave both lists of the owner intact.
    Sound();
  }
}

TEST_F(NodeFixture, MovesBetweenOwners) {
  QYOPR* p = Top(oprPRO);
  QYOPR* i = Top(oprIFU);
  QYOPR* a = Named(Under(p), "a");
  QYOPR* b = Named(Under(p), "b");
  QYOPR* c = Named(Under(p), "c");
  MoveOPR(b, i, true, true);
  // newThen false selects the else list of the if, and the move itself sets oprELS on c.
  MoveOPR(c, i, true, false);
  EXPECT_EQ(As<QYPRO>(p)->lst, a);
  EXPECT_EQ(As<QYIFU>(i)->fir, b);
  EXPECT_EQ(As<QYIFU>(i)->fer, c);
  EXPECT_EQ(b->own, i);
  EXPECT_TRUE(InSet(c->ste, oprELS));
  Sound();
  QYOPR* d = Named(Under(i, true), "d");
  MoveOPRBef(d, p, a, true, true);
  EXPECT_EQ(As<QYPRO>(p)->fir, d);
  EXPECT_EQ(As<QYIFU>(i)->lst, b);
  Sound();
  // The argument order differs from MoveOPRBef: the anchor comes first, the moved node second. The
  // owner is taken from the anchor.
  MoveOprFor(d, b);  // into p in front of d
  EXPECT_EQ(As<QYPRO>(p)->fir, b);
  EXPECT_EQ(As<QYIFU>(i)->fir, nullptr);
  // Taking out the only node must clear both anchors, or lst would still point into another list.
  EXPECT_EQ(As<QYIFU>(i)->lst, nullptr);
  // The anchor is a top-level node, so a loses its owner and the module list becomes p, a, i.
  MoveOprFor(i, a);  // to the top level, in front of the if
  EXPECT_EQ(a->own, nullptr);
  EXPECT_EQ(a->nxtO, i);
  EXPECT_EQ(a->prvO, p);
  Sound();
  EXPECT_EQ(DumpTree(m), "PRO\n  SMP[CMP] \"b\"\n  SMP[CMP] \"d\"\nSMP[CMP] \"a\"\nIFU\nelse\n  SMP[CMP,ELS] \"c\"\n");
}

// Every list of every owner kind to every other: the node ends last in its new
// list, the old list closes its gap.
TEST_F(NodeFixture, MovesAcrossEveryOwnerList) {
  // Ten lists against ten give 100 moves, always between two separate owner nodes, even when the
  // kinds match.
  const std::pair<int, bool> lists[] = {{2, true}, {4, true}, {5, true}, {5, false}, {6, true}, {7, true},
                                        {8, true}, {9, true}, {9, false}, {10, true}};
  for (const auto& [fromKind, fromThen] : lists)
    for (const auto& [toKind, toThen] : lists) {
      QYOPR* from = Top(fromKind);
      QYOPR* to = Top(toKind);
      QYOPR* a = Under(from, fromThen);
      QYOPR* b = Under(from, fromThen);
      QYOPR* c = Under(to, toThen);
      MoveOPR(a, to, fromThen, toThen);
      // The flag must follow the new list: a node leaving an if's else list for a procedure loses
      // oprELS, and one going the other way gains it.
      EXPECT_EQ(InSet(a->ste, oprELS), toKind == oprIFU && !toThen);
      QYOPR **fir, **lst;
      ChildAnchors(from, fromThen, fir, lst);
      EXPECT_EQ(*fir, b);
      EXPECT_EQ(b->prvO, nullptr);
      ChildAnchors(to, toThen, fir, lst);
      EXPECT_EQ(*lst, a);
      EXPECT_EQ(c->nxtO, a);
      EXPECT_EQ(a->own, to);
      EXPECT_EQ(CheckTree(m), "") << fromKind << fromThen << " -> " << toKind << toThen;
    }
  QYOPR* plain = Top(oprSMP);
  // Unlike ConstrOPR, which answers an unsuitable owner with a box and nil, MoveOPR raises.
  EXPECT_THROW(MoveOPR(m->fir, plain, true, true), EWyx);
}

TEST_F(NodeFixture, WrapMovesAllChildren) {
  QYOPR* p = Top(oprPRO);
  // An artificial level for a top-level node. It shows that the wrapper takes the owner's own
  // level, 3, and not 4 as an ordinary child would.
  p->uro = 3;
  PSTR x = BslStr(m, "x");
  QYWTH* empty = WrapWTH(p, reinterpret_cast<const char*>(x + 1), 1);
  EXPECT_EQ(As<QYPRO>(p)->fir, empty);
  EXPECT_EQ(As<QYPRO>(p)->lst, empty);
  EXPECT_EQ(empty->fir, nullptr);
  EXPECT_EQ(empty->uro, 3);
  EXPECT_TRUE(InSet(empty->kste, wthWRP));
  QYOPR* a = Named(Under(empty), "a");
  Named(Under(empty), "b");
  // Only direct children change owner: the second wrapper slips in between p and the first, while
  // a stays under the first.
  QYWTH* outer = WrapWTH(p, reinterpret_cast<const char*>(x + 1), 1);
  EXPECT_EQ(As<QYPRO>(p)->fir, outer);
  EXPECT_EQ(outer->fir, empty);
  EXPECT_EQ(empty->own, outer);
  EXPECT_EQ(a->own, empty);
  EXPECT_EQ(WrapWTH(Top(oprSMP), nullptr, 0), nullptr);
  Sound();
}

// A conditional block is examined when its with-block closes: the chosen branch
// is lifted behind the with node, which stays switched off. A follower behind
// the with node can only be there when the last anchor missed it; the lifted
// nodes then go in front of the follower after a box.
TEST_F(NodeFixture, ConditionalBlocks) {
  struct Case {
    bool chooseElse, follower;
    const char* dump;
    const char* box;
  };
  // In the dumps the branch not chosen stays under the switched-off WTH[NIL], and the lifted nodes
  // follow it as its siblings.
  const Case cases[] = {
      {false, false, "PRO: NIL\n  SMP \"s\"\n  WTH[NIL]\n  else\n    SMP \"e1\"\n  SMP \"t1\"\n  SMP \"t2\"\n", nullptr},
      {true, false, "PRO: NIL\n  SMP \"s\"\n  WTH[NIL]\n    SMP \"t1\"\n    SMP \"t2\"\n  SMP \"e1\"\n", nullptr},
      {false, true, "PRO: NIL\n  SMP \"s\"\n  WTH[NIL]\n  else\n    SMP \"e1\"\n  SMP \"t1\"\n  SMP \"t2\"\n  SMP \"f\"\n",
       "DroUslWTH: Условная компиляция не является последним оператором ?!"},
      {true, true, "PRO: NIL\n  SMP \"s\"\n  WTH[NIL]\n    SMP \"t1\"\n    SMP \"t2\"\n  SMP \"e1\"\n  SMP \"f\"\n",
       "DroUslWTH: Условная компиляция (else) не является последним оператором ?!"},
  };
  for (const Case& c : cases) {
    QYFRE* mod = NewQYFRE("Cond", "");
    // AddOPR links under mod->cur, so the steps below switch cur to the owner of the anchors
    // before each group of calls.
    auto add = [&](QYOPR** fir, QYOPR** lst, const char* name) {
      QYOPR* n = AddOPR(mod, oprSMP, fir, false, lst);
      PSTR s = BsoStr(mod, name);
      n->bod = reinterpret_cast<const char*>(s + 1);
      n->szo = s[0];
      return n;
    };
    auto* p = As<QYPRO>(AddOPR(mod, oprPRO, &mod->fir, false, &mod->lst));
    p->cel = NewVEL(mod);
    mod->cur = p;
    add(&p->fir, &p->lst, "s");
    auto* w = As<QYWTH>(AddOPR(mod, oprWTH, &p->fir, false, &p->lst));
    // wthUSL is bit 0 and wthUEL bit 5: the state word is 1 to lift the main list and 33 to lift
    // the else list.
    w->kste = static_cast<std::uint16_t>((1u << wthUSL) | (c.chooseElse ? 1u << wthUEL : 0u));
    mod->cur = w;
    add(&w->fir, &w->lst, "t1");
    add(&w->fir, &w->lst, "t2");
    add(&w->fer, &w->lse, "e1");
    // DroUslWTH examines the last node of the current owner's list, so cur must be back at p, as
    // it is once the with block is closed.
    mod->cur = p;
    if (c.follower) {
      add(&p->fir, &p->lst, "f");
      // f stays linked as w's next sibling; only the anchor is set back, so that w passes for the
      // last node.
      p->lst = w;  // the anchor missed the follower
    }
    diag.Clear();
    DroUslWTH(mod);
    if (c.box) {
      // The box carries the module's name as its caption. The loop after it walks lst on to the
      // true end, since CheckTree needs an anchor that matches the chain.
      EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, Utf8To1251Box(c.box), "Cond"}}));
      while (p->lst->nxtO) p->lst = p->lst->nxtO;
    } else {
      EXPECT_TRUE(diag.Boxes().empty());
    }
    EXPECT_EQ(DumpTree(mod), c.dump);
    EXPECT_EQ(CheckTree(mod), "");
    QYOPR* lifted = w->nxtO;
    EXPECT_EQ(lifted->own, p);
    // Lifting takes nodes one level up: with p at 0 and w at 1, t1 goes from 2 to 1.
    EXPECT_EQ(lifted->uro, w->uro);
    DoneQYFRE(mod);
  }
}

// The current list is the if node's else list while its else flag is set, and
// the module's own list without a current node.
TEST_F(NodeFixture, ConditionalBlocksInElseListsAndAtTheTop) {
  auto* i = As<QYIFU>(Top(oprIFU));
  // With this flag set, DroUslWTH looks for the with node at lse, which is where ConstrOPR puts it
  // when then is false.
  Incl(i->kste, ifsELSE);
  for (QYOPR* owner : {static_cast<QYOPR*>(i), static_cast<QYOPR*>(nullptr)}) {
    auto* w = As<QYWTH>(ConstrOPR(m, oprWTH, owner, false));
    w->kste = 1u << wthUSL;
    Named(ConstrOPR(m, oprSMP, w, true), "t");
    m->cur = owner;
    DroUslWTH(m);
    m->cur = nullptr;
    EXPECT_TRUE(InSet(w->ste, oprNIL));
    ASSERT_NE(w->nxtO, nullptr);
    EXPECT_EQ(w->nxtO->own, owner);
    // Lifted into the if's else list, the node must gain oprELS; at the top level it must not.
    EXPECT_EQ(InSet(w->nxtO->ste, oprELS), owner != nullptr);
    EXPECT_EQ(owner ? i->lse : m->lst, w->nxtO);
  }
  EXPECT_TRUE(diag.Boxes().empty());
  Sound();
}

TEST_F(NodeFixture, ConditionalBlockUnderAnOwnerWithoutLists) {
  // A plain statement has no list to examine, so the call reports a box and does not raise.
  m->cur = Top(oprSMP);
  DroUslWTH(m);
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, "DroUslWTH: Текущий объект неизвестен ?!"_w + kEnd, "Form1"}}));
  m->cur = nullptr;
}

TEST_F(NodeFixture, DropFromEveryPositionOfEveryList) {
  // which 0 drops a sole node, 1 the first of three, 2 the last of three.
  for (int ownerKind : {-1, 5, 9})
    for (bool then : {true, false})
      for (int which : {0, 1, 2}) {
        if (ownerKind < 0 && !then) continue;
        QYFRE* mod = NewQYFRE("D", "");
        QYOPR* o = ownerKind < 0 ? nullptr : AddOPR(mod, ownerKind, &mod->fir, false, &mod->lst);
        QYOPR* n[3];
        const int count = which == 0 ? 1 : 3;
        for (int k = 0; k < count; ++k) n[k] = ConstrOPR(mod, oprMOV, o, then);
        QYOPR* gone = which == 0 ? n[0] : which == 1 ? n[0] : n[2];
        // DropOPR sets the variable it is given to nil. The second pointer stays readable, because
        // a node's pool record lives until the module goes.
        QYOPR* keep = gone;
        DropOPR(mod, gone);
        EXPECT_EQ(gone, nullptr);
        EXPECT_EQ(keep->nxtO, nullptr);
        EXPECT_EQ(CheckTree(mod), "") << ownerKind << then << which;
        QYOPR **fir = &mod->fir, **lst = &mod->lst;
        if (o) ChildAnchors(o, then, fir, lst);
        if (which == 0) {
          EXPECT_EQ(*fir, nullptr);
          EXPECT_EQ(*lst, nullptr);
        } else {
          EXPECT_EQ(*fir, which == 1 ? n[1] : n[0]);
          EXPECT_EQ(*lst, which == 1 ? n[2] : n[1]);
        }
        DoneQYFRE(mod);
      }
}

void Collect(QYOPR* n, std::vector<QYOPR*>& out) {
  for (; n; n = n->nxtO) {
    out.push_back(n);
    QYOPR **fir, **lst;
    if (ChildAnchors(n, true, fir, lst)) Collect(*fir, out);
    // ChildAnchors also succeeds with then false for owners that have just one list. Without the
    // kind test their children would be collected twice.
    if ((n->typ == oprIFU || n->typ == oprWTH) && ChildAnchors(n, false, fir, lst)) Collect(*fir, out);
  }
}

// A node counts as inside itself, so the caller also rules out moving a node into itself.
bool Inside(const QYOPR* n, const QYOPR* ancestor) {
  for (; n; n = n->own)
    if (n == ancestor) return true;
  return false;
}

// Long random runs of every primitive keep the tree sound after each step.
TEST_F(NodeFixture, RandomRunsKeepTheTreeSound) {
  // Limited to kinds ConstrOPR accepts, so that the final check for no boxes can hold; eight of
  // the twelve are owners, which lets the tree grow deep.
  const int kinds[] = {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17};
  // The fixed seed repeats the same sequence, so a failing step number can be reproduced.
  std::mt19937 rng(12345);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int step = 0; step < 1500; ++step) {
    // Gathered anew at each step, since the previous one may have dropped, moved or added nodes.
    std::vector<QYOPR*> nodes;
    Collect(m->fir, nodes);
    std::vector<QYOPR*> owners;
    for (QYOPR* n : nodes) {
      QYOPR **f, **l;
      if (ChildAnchors(n, true, f, l)) owners.push_back(n);
    }
    QYOPR* any = nodes.empty() ? nullptr : nodes[pick(nodes.size())];
    QYOPR* owner = owners.empty() || rng() % 4 == 0 ? nullptr : owners[pick(owners.size())];
    const bool then = rng() % 2;
    // Below five nodes the step always constructs, which also guarantees that any is not nil for
    // the other operations.
    const int op = nodes.size() < 5 ? 0 : static_cast<int>(pick(7));
    switch (op) {
      case 0: ConstrOPR(m, kinds[pick(std::size(kinds))], owner, then); break;
      case 1: AftOPR(m, any, oprSMP); break;
      case 2: ForOpr(m, any, oprSMP); break;
      case 3:
        // Moving a node into its own subtree would cut off a ring of nodes. The else list is asked
        // for only when the owner is an if (5) or a with (9).
        if (owner && !Inside(owner, any)) MoveOPR(any, owner, true, then || (owner->typ != 5 && owner->typ != 9));
        break;
      case 4: DropOPR(m, any); break;
      case 5: if (owner) WrapWTH(owner, nullptr, 0); break;
      case 6:
        if (owner) {
          // Appended to the main list, the with node is the owner's last entry, as DroUslWTH
          // expects; each branch gets a node, so either choice has something to lift.
          auto* w = As<QYWTH>(ConstrOPR(m, oprWTH, owner, true));
          w->kste = static_cast<std::uint16_t>((1u << wthUSL) | (rng() % 2 ? 1u << wthUEL : 0u));
          ConstrOPR(m, oprSMP, w, true);
          ConstrOPR(m, oprSMP, w, false);
          m->cur = owner;
          DroUslWTH(m);
          m->cur = nullptr;
        }
        break;
    }
    const std::string fault = CheckTree(m);
    ASSERT_EQ(fault, "") << "step " << step << " op " << op;
  }
  EXPECT_TRUE(diag.Boxes().empty());
}

TEST_F(NodeFixture, OffAndPublicFlags) {
  QYOPR* n = Top(oprSMP);
  EXPECT_FALSE(IsOprOff(n));
  for (QYOPC f : {oprNIL, oprHID, oprZVZ}) {
    // Cleared first so that each flag alone must switch the node off.
    n->ste = 0;
    Incl(n->ste, f);
    EXPECT_TRUE(IsOprOff(n));
  }
  n->ste = 0;
  SetOprPBL(n);
  EXPECT_TRUE(InSet(n->ste, oprPBL));
  EXPECT_FALSE(IsOprOff(n));
}

}  // namespace
