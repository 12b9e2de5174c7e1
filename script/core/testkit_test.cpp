// The shared test kit: the checker finds each kind of broken tree, and the dump
// is exact about bytes, flags and lists.
#include <gtest/gtest.h>

#include <functional>

#include "script/core/nodes.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/treedump.h"

namespace {

// Checks the tree checker and the dump on one small valid tree, built anew for each case. The tree
// is an IFU node with a and b in its main list and e in its else list. The first test breaks one
// rule at a time and expects CheckTree to name it; the second compares dump texts character by
// character. The destructor releases the module, so a test that damages links must detach the root
// first.
struct Tree {
  QYFRE* m = NewQYFRE("T", "");
  QYOPR* i;
  QYOPR *a, *b, *e;
  Tree() {
    int err;
    SetTextFRE(m, "stmt a;stmt b;", err);
    i = ConstrOPR(m, oprIFU, nullptr, true);
    a = ConstrOPR(m, oprSMP, i, true);
    b = ConstrOPR(m, oprSMP, i, true);
    e = ConstrOPR(m, oprSMP, i, false);
    // The body is a view into the module text: byte 5 of "stmt a;stmt b;" is the letter a. The
    // offset oif must say 5 too, as the checker compares the two.
    a->bod = m->tex + 5;
    a->szo = 1;
    a->oif = 5;
    SubVELNam(a->cel, "x");
    // Gives b a side record, which a later fault also hands to e.
    TakeOsd(b).err = 2;
  }
  ~Tree() { DoneQYFRE(m); }
};

TEST(WyxCheckTree, FindsEachBrokenRule) {
  const std::pair<const char*, std::function<void(Tree&)>> faults[] = {
      {"sibling links not symmetric", [](Tree& t) { t.b->prvO = nullptr; }},
      {"last anchor is not the last node", [](Tree& t) { As<QYIFU>(t.i)->lst = t.a; }},
      {"first node has a previous node", [](Tree& t) { As<QYIFU>(t.i)->fir = t.b; }},
      {"node reached twice", [](Tree& t) { t.e->own = t.i; As<QYIFU>(t.i)->fer = t.a; As<QYIFU>(t.i)->lse = t.b; }},
      {"own is not the owner of its list", [](Tree& t) { t.b->own = nullptr; }},
      {"oprELS disagrees with the list", [](Tree& t) { Excl(t.e->ste, oprELS); }},
      {"kind and size disagree", [](Tree& t) { t.b->typ = oprTYP; }},
      {"node of another module", [](Tree& t) { t.b->pam = nullptr; }},
      {"body not at its text offset", [](Tree& t) { t.a->oif = 6; }},
      {"body outside the module's text and storage", [](Tree& t) { t.b->bod = "outside"; t.b->szo = 7; }},
      {"value element under the wrong top", [](Tree& t) { t.a->cel->bot->top = nullptr; }},
      {"value list links not symmetric", [](Tree& t) { AppVEL(t.a->cel, tyvADD)->prv = nullptr; }},
      {"value element reached twice", [](Tree& t) { t.b->cel = t.a->cel; }},
      {"nesting level is not the depth", [](Tree& t) { t.a->uro = 0; }},
      {"side record outside the module's node blocks", [](Tree& t) { static QYOSD outside; t.a->osd = &outside; }},
      {"side record of two nodes", [](Tree& t) { t.e->osd = t.b->osd; }},
  };
  for (const auto& [rule, breakIt] : faults) {
    Tree t;
    // The lenient check passes before the levels are set; the strict one follows once the three
    // children stand at 1. Both must pass, so that a later report comes from the fault alone.
    ASSERT_EQ(CheckTree(t.m, {.strictLevels = false}), "");
    t.a->uro = t.b->uro = t.e->uro = 1;
    ASSERT_EQ(CheckTree(t.m, {.strictLevels = true}), "");
    breakIt(t);
    // Searching from position 0 makes this a prefix test, so the report may go on after the rule's
    // text.
    EXPECT_EQ(CheckTree(t.m, {.strictLevels = true}).rfind(rule, 0), 0u) << rule << ": " << CheckTree(t.m);
    t.m->fir = t.m->lst = nullptr;  // release nothing through a broken tree
  }
}

TEST(WyxDump, BytesFlagsAndLists) {
  Tree t;
  t.b->bod = t.m->tex;
  t.b->szo = 4;
  Incl(t.b->ste, oprHID);
  // The explicit length of 5 keeps the final zero byte in the text.
  QYVEL* v = AppVELTxt(t.b->cel, "q\"\\\x92\x00", 5);
  AppVELSkp(v, -3);
  EXPECT_EQ(DumpTree(t.m),
            "IFU[CMP]: NIL\n"
            "  SMP[CMP] \"a\": NIL(NAM\"x\")\n"
            "  SMP[HID,CMP] \"stmt\": NIL NAM\"q\\x22\\x5C\\x92\\x00\" SKP#-3\n"
            "else\n"
            "  SMP[CMP,ELS]: NIL\n");
  EXPECT_EQ(DumpNode(t.e), "SMP[CMP,ELS]: NIL\n");
  // The same tree with its lists as Wyx text: an element kind without a text
  // of its own prints "?".
  EXPECT_EQ(DumpTree(t.m, VelPrint::Wyx),
            "IFU[CMP]: ?\n"
            "  SMP[CMP] \"a\": ?x\n"
            "  SMP[HID,CMP] \"stmt\": ?q\"\\x5C\\x92\\x00Unknown{SKP}\n"
            "else\n"
            "  SMP[CMP,ELS]: ?\n");
}

}  // namespace
