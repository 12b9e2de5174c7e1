// Loops of a program's procedures: FOR counters by depth, bounds, the faults
// of loop headers, and the rewrite of data loops into record-frame scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

QYFOR* FirstLoop(QYOPR* n) { return As<QYFOR>(FirstNode(n, [](const QYOPR* x) { return x->typ == oprFOR; })); }

std::string Counter(const QYFOR* f) {
  const auto* d = As<QYDEC>(f->fvd);
  return std::string(PView(f->fvr)) + ":" + (d ? std::string(PView(d->nam)) + "/" + std::to_string(d->fbt) : "-");
}

TEST(WyxLoop, CountersByDepth) {
  TWyxDiag diag;
  ProgramModule pm("p @; 1,10 ! 1,10 ! 1,10 ! x; \\; \\; \\; 10>1 !' y; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  QYFOR* a = FirstLoop(pm.m->fir);
  QYFOR* b = FirstLoop(a->fir);
  QYFOR* c = FirstLoop(b->fir);
  EXPECT_EQ(Counter(a), "i:i/4");
  EXPECT_EQ(Counter(b), "j:j/4");
  EXPECT_EQ(Counter(c), "k:k/4");
  EXPECT_EQ(a->elf->typ, tyvZAP);
  EXPECT_EQ(a->sti, 1);
  QYFOR* d = FirstLoop(a->nxtO);
  EXPECT_EQ(Counter(d), "ii:ii/7");  // a long counter of its own name
  EXPECT_TRUE(InSet(d->kste, lopDWT));
  EXPECT_EQ(As<QYPRO>(pm.m->fir)->foq, 3);
  EXPECT_EQ(a->fvd->own, pm.m->fir);  // the counters are the procedure's

  ProgramModule reuse("p @; 1,2 ! x; \\; 3,4 ! y; \\; \\;");
  EXPECT_TRUE(reuse.Parse());
  QYFOR* first = FirstLoop(reuse.m->fir);
  QYFOR* second = FirstLoop(first->nxtO);
  EXPECT_EQ(second->fvd, first->fvd);
  EXPECT_EQ(CheckTree(reuse.m), "");
}

TEST(WyxLoop, HeaderFaultsSwitchTheLoopOff) {
  struct Row {
    std::string text;
    std::string log;
  };
  const std::string w = "Warning * PLForWyx.";
  const Row rows[] = {
      {"+ a; 1,10 ! x; \\; \\;", w + "[Main] строка 1. Нет родительской процедуры ?!"_w},
      {"p @; 1,2,3 ! x; \\; \\;", "Warning * PLForWyx. повтор границы ..."_w},
      {"p @; ,3 ! x; \\; \\;", "Warning * PLForWyx. нет левой границы ..."_w},
      {"p @; 3> ! x; \\; \\;", "Warning * PLForWyx. нет правой границы ..."_w},
      {"p @; [] ! x; \\; \\;", w + "[Main.p] строка 1. рукоятка источника не определена"_w},
      {"p @; [1] ! x; \\; \\;", w + "[Main.p] строка 1. рукоятка источника не начинается с имени"_w},
      {"p @; [h : a b] ! x; \\; \\;", w + "[Main.p] строка 1. структура задается единственным именем"_w},
      {"p @; NN'i; 1,2 ! x; \\; \\;", "Warning * PLForWyx. Переменная цикла [i] уже объявлена"_w},
  };
  for (const Row& row : rows) {
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_FALSE(pm.Parse()) << row.text;
    QYFOR* f = FirstLoop(pm.m->fir);
    ASSERT_NE(f, nullptr) << row.text;
    EXPECT_TRUE(InSet(f->ste, oprHID)) << row.text;
    ASSERT_FALSE(diag.lines.empty()) << row.text;
    EXPECT_EQ(diag.lines[0].substr(10), row.log) << row.text;
    EXPECT_EQ(CheckTree(pm.m), "") << row.text;
  }
  // counting loops nest ten deep, their counters i .. r; an eleventh is refused
  for (const int loops : {10, 11}) {
    TWyxDiag diag;
    std::string deep = "proc @; ";
    for (int k = 0; k < loops; ++k) deep += "1,2 ! ";
    deep += "x; " + std::string(static_cast<std::size_t>(loops + 1), '\\') + ";";
    ProgramModule pm(deep);
    EXPECT_EQ(pm.Parse(), loops == 10) << loops;
    if (loops == 10) {
      QYFOR* inner = FirstLoop(pm.m->fir);
      for (int k = 1; k < loops && inner; ++k) inner = FirstLoop(inner->fir);
      ASSERT_NE(inner, nullptr);
      EXPECT_EQ(PView(inner->fvr), "r");
      EXPECT_TRUE(diag.lines.empty());
    } else {
      ASSERT_FALSE(diag.lines.empty());
      EXPECT_EQ(diag.lines[0].substr(10), "Warning * PLForWyx.[Main.proc] строка 1. Слишком высокий уровень вложенности 10"_w);
    }
  }
}

TEST(WyxLoop, BracketDataLoopWithoutRange) {
  TWyxDiag diag;
  ProgramModule pm("p @; -Src:O hOrders; [hOrders : TOrder] ! Sum; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  QYFOR* f = FirstLoop(pm.m->fir);
  EXPECT_EQ(f->kste, (1u << lopSRC) | (1u << lopSRD) | (1u << lopSRO));
  EXPECT_EQ(f->dol->opn, As<QYPRO>(pm.m->fir)->fir);
  const auto* r = As<QYDEC>(f->dol->rvd);
  const auto* c = As<QYDEC>(f->dol->cvd);
  EXPECT_EQ(PView(r->tps), "TOrder");
  EXPECT_EQ(r->kste, (std::uint64_t{1} << decPNT) | (std::uint64_t{1} << decLOP) | (std::uint64_t{1} << decVSR));
  EXPECT_EQ(c->kste, (std::uint64_t{1} << decLOP) | (std::uint64_t{1} << decVSR));
  const std::string R(PView(r->nam)), C(PView(c->nam));
  EXPECT_EQ(DumpNode(f, VelPrint::Wyx),
            "FOR \"[hOrders : TOrder] \"\n"
            "  IFU: OpenSeekFrame(hOrders,4)\n"
            "    MOV: LoopSeekFrame(hOrders)\n"
            "    MOV: 0\n"
            "    FOR: " + R + "<>Nil\n"
            "      SMP: i+\n"
            "      MOV: " + R + "^\n"
            "      WTH: " + C + "\n"
            "        SMP \"Sum\": Sum\n"
            "      MOV: LoopSeekFrame(hOrders)\n"
            "    SMP: CloseSeekFrame(hOrders)\n");
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxLoop, DataLoopWithFrameAndRange) {
  TWyxDiag diag;
  ProgramModule pm("p @; Data(hOrders, 10) _5,RQ ! Sum; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  QYFOR* f = FirstLoop(pm.m->fir);
  EXPECT_EQ(f->kste, 1u << lopSRC);
  EXPECT_EQ(f->dol->opn, nullptr);
  EXPECT_EQ(DumpVELs(f->cel), "NAM\"5\" ZAP\",\" NAM\"hOrders\" FLD\".\" NAM\"RQ\"");
  const auto* r = As<QYDEC>(f->dol->rvd);
  EXPECT_EQ(PView(r->tps), "Unknown");
  EXPECT_TRUE(InDec(r->kste, decVSX));
  EXPECT_EQ(f->dol->cvd, nullptr);
  const std::string R(PView(r->nam));
  EXPECT_EQ(DumpNode(f, VelPrint::Wyx),
            "FOR \"Data(hOrders, 10) _5,RQ \": 5,hOrders.RQ\n"
            "  IFU: OpenSeekFrame(hOrders,10)\n"
            "    SMP: PropSeekFrame(hOrders,5,hOrders.RQ,F)\n"
            "    MOV: LoopSeekFrame(hOrders)\n"
            "    FOR: " + R + "<>Nil\n"
            "      MOV: hOrders.ntek\n"
            "      WTH: " + R + "^\n"
            "        SMP \"Sum\": Sum\n"
            "      MOV: LoopSeekFrame(hOrders)\n"
            "    SMP: CloseSeekFrame(hOrders)\n");
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"UBINA"}));
  EXPECT_EQ(CheckTree(pm.m), "");

  ProgramModule lower("p @; data(h) ! x; \\; \\;");  // only "Data" starts a data loop
  lower.Parse();
  EXPECT_FALSE(InSet(FirstLoop(lower.m->fir)->kste, lopSRC));
}

}  // namespace
