// Macro stores: the table's key order and exact look-up, and macro records that
// may be cleared, dropped and released in any order without a leak or a second
// give-back (run under ASan/LSan).
#include <gtest/gtest.h>

#include <cstring>

#include "script/core/macros.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

TEST(WyxMacros, TreeExpansionInsertsCopies) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  {
    TQYMacro tab;
    QYVEL* three = NewVELNam(m, "X");
    SubVELNam(three, "s");
    AppVELNam(AppVELNam(three, "Y"), "Z");
    tab.RegMacro(BslStr(m, "TRIO"))->vel = three;
    tab.RegMacro(BslStr(m, "low"))->vel = NewVELNam(m, "never");
    QYVEL* self = NewVELNam(m, "F");
    SubVELNam(self, "SELF");
    tab.RegMacro(BslStr(m, "SELF"))->vel = self;
    QYVEL* list = NewVELNam(m, "a");
    QYVEL* call = AppVELNam(list, "trio");
    AppVELNam(AppVELNam(call, "b"), "low");
    SubVELNam(call, "old");
    tab.RunQYVEL(list);
    EXPECT_EQ(DumpVELs(list), R"(NAM"a" NAM"X"(NAM"s") NAM"Y" NAM"Z" NAM"b" NAM"low")");
    EXPECT_TRUE(diag.lines.empty());
    QYVEL* loop = NewVELNam(m, "Self");
    EXPECT_TRUE(tab.RunQYVEL(loop));  // not expanded inside its own expansion
    EXPECT_EQ(DumpVELs(loop), R"(NAM"F"(NAM"SELF"))");
    EXPECT_TRUE(diag.lines.empty());
  }
  DoneQYFRE(m);
}

// A macro whose value holds its own name twice in a sub-list, «(X,X)»: each
// level would double. It is expanded once; after it, and beside it, again.
TEST(WyxMacros, TwiceItsOwnNameExpandsOnce) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  {
    TQYMacro tab(m);
    QYVEL* twice = NewVEL(m);
    twice->typ = tyvCPC;
    AppVELNam(AppVELNam(SubVELNam(twice, "x"), ","), "x");
    tab.RegMacro(BslStr(m, "X"))->vel = twice;
    QYVEL* list = NewVELNam(m, "c");
    AppVELNam(SubVELNam(AppVELNam(list, "g"), "x"), "x");  // c g(x x)
    const std::int64_t budget = m->exb;
    EXPECT_TRUE(tab.RunQYVEL(list));
    EXPECT_EQ(DumpVELs(list), R"(NAM"c" NAM"g"(CPC(NAM"x" NAM"," NAM"x") CPC(NAM"x" NAM"," NAM"x")))");
    EXPECT_EQ(budget - m->exb, 2 * 4);  // four elements copied for each
    EXPECT_TRUE(diag.lines.empty());
  }
  DoneQYFRE(m);
}

// Every element a table copies is paid from its payer's budget: the copies
// that the budget holds are made, then the expansion stops, the load is
// refused and the rest of the tree stays as written.
TEST(WyxMacros, TableCopiesPayTheBudget) {
  for (const std::int64_t budget : {std::int64_t{9}, std::int64_t{8}}) {
    SCOPED_TRACE(budget);
    TWyxDiag diag;
    QYFRE* m = NewQYFRE("M", "");
    {
      TQYMacro tab(m);
      QYVEL* three = NewVELNam(m, "a");
      SubVELNam(three, "s");
      AppVELNam(three, "b");
      tab.RegMacro(BslStr(m, "T"))->vel = three;  // three elements
      QYVEL* list = NewVELNam(m, "T");
      AppVELNam(AppVELNam(list, "T"), "T");
      m->exb = budget;
      EXPECT_EQ(tab.RunQYVEL(list), budget == 9);
      EXPECT_EQ(InSet(m->frc, frcBADS), budget != 9);
      EXPECT_EQ(DumpVELs(list), budget == 9 ? R"(NAM"a"(NAM"s") NAM"b" NAM"a"(NAM"s") NAM"b" NAM"a"(NAM"s") NAM"b")"
                                            : R"(NAM"a"(NAM"s") NAM"b" NAM"a"(NAM"s") NAM"b" NAM"T")");
      EXPECT_EQ(diag.lines.size(), budget == 9 ? 0u : 2u);
    }
    DoneQYFRE(m);
  }
}

// Sub-lists are walked down to kWyxMaxParen levels below the list; a deeper
// one is left alone with a log line.
TEST(WyxMacros, TreeDepthBound) {
  for (const int depth : {kWyxMaxParen, kWyxMaxParen + 1}) {
    SCOPED_TRACE(depth);
    TWyxDiag diag;
    QYFRE* m = NewQYFRE("M", "");
    {
      TQYMacro tab;
      tab.RegMacro(BslStr(m, "X"))->vel = NewVELNam(m, "y");
      QYVEL* list = NewVELNam(m, "g");
      QYVEL* e = list;
      for (int k = 1; k < depth; ++k) e = SubVELNam(e, "g");
      QYVEL* x = SubVELNam(e, "x");
      EXPECT_TRUE(tab.RunQYVEL(list));
      EXPECT_EQ(VText(x), depth == kWyxMaxParen ? "y" : "x");
      EXPECT_EQ(diag.lines.size(), depth == kWyxMaxParen ? 0u : 1u);
    }
    DoneQYFRE(m);
  }
}

TEST(WyxMacros, TableFindsExactKeysAndWalksInKeyOrder) {
  QYFRE* m = NewQYFRE("M", "");
  {
    TQYMacro tab;
    QYMAR* b = tab.RegMacro(BslStr(m, "BETA"));
    QYMAR* a = tab.RegMacro(BslStr(m, "ALPHA"));
    tab.RegMacro(BslStr(m, "lower"));
    EXPECT_EQ(tab.RegMacro(BslStr(m, "BETA")), b);
    EXPECT_EQ(tab.FindMacro(BslStr(m, "ALPHA")), a);
    EXPECT_EQ(tab.FindMacro(BslStr(m, "alpha")), nullptr);
    EXPECT_EQ(tab.FindMacro(BslStr(m, "LOWER")), nullptr);
    std::vector<std::string> order;
    for (QYMAR* e = tab.FirstMacro(); e; e = tab.NextMacro()) order.emplace_back(PView(e->nam));
    EXPECT_EQ(order, (std::vector<std::string>{"ALPHA", "BETA", "lower"}));
  }
  DoneQYFRE(m);
}

// A record with an assembled text of its own.
QYMAC* Record(QYFRE* m, std::string_view name) {
  QYMAC* r = AddMacFRE(m, BslStr(m, name));
  AddMacPar(m, r, BslStr(m, "X"));
  AddMacLine(m, r, BslStr(m, "a := X;"));
  AddMacLine(m, r, BslStr(m, "b := X;"));
  r->siz = r->tot;
  r->txt = static_cast<char*>(GetMemMac(static_cast<std::size_t>(r->siz)));
  std::memcpy(r->txt, "a := X;b := X;", 14);
  return r;
}

TEST(WyxMacros, RecordsReleaseInEitherOrder) {
  for (int order = 0; order < 3; ++order) {
    QYFRE* m = NewQYFRE("M", "");
    QYMAC* a = Record(m, "A");
    QYMAC* b = Record(m, "B");
    QYMAC* c = Record(m, "C");
    EXPECT_EQ(a->tot, 14);
    EXPECT_EQ(FindMacRec(m, BslStr(m, "B")), b);
    EXPECT_EQ(FindMacRec(m, BslStr(m, "b")), nullptr);
    if (order == 0) DropMacRec(m, a);
    if (order == 1) DropMacRec(m, c), ClearMacRec(b);
    if (order == 2) DropMacRec(m, b), DropMacRec(m, a), DropMacRec(m, c);
    EXPECT_EQ(m->fim ? m->fim->prv : nullptr, nullptr);
    EXPECT_EQ(m->lcm ? m->lcm->nxt : nullptr, nullptr);
    ClearMacRec(a);  // a second clear gives nothing back
    DoneQYFRE(m);    // clears what is still listed
  }
}

}  // namespace
