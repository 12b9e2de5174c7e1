// The whole load of a settings text (scan, parse, compile, release) on shapes
// built to hurt, from 1 MB to 16 MB: a settings file is outside input, and each
// shape once made a step take time growing with the square of its size. Google
// Benchmark's complexity report fits each shape's times; every one must come
// out linear (O(N)); QuoteThenCRs, AssignmentThenLineBreaks, BracketCalls and
// ClosesOnOneLine once read the text back at each CR, member call or closing
// backslash; AssignmentsInARecord and DataLoops looked back over every earlier
// statement from each. ScanColumnMacro times the scan alone of the column
// macro's shape, from 64 KB. The expansion shapes run from 1 KB: defines and text
// macros named by every line, where a few lines once built millions of value
// elements, or a macro of tiny statements whose nodes weigh fifty times what it
// inserts (what the load builds is paid too: "held" must stay within a few
// hundred MB at 1 MB); macros and defines that once took time growing faster
// than the text; and the realistic macro and define texts (columns of 90 and
// 210 bytes, a hint), which must load until the budget or the text limit stops
// them; grids of three columns by nested macros load too, and member calls of a
// long name, whose every part holds 256 bytes of strings, pay for them. IncludeChain doubles a menu include's
// substitution per level until the budget stops it. FanOutRecords generates the
// controls of a record whose types each hold the next three times, from 3 to 16
// levels: the roads triple per level until the load's field budget refuses the
// walk, after which the time stays flat ("controls" is 0). The counter "held" is the
// memory the load holds when it ends (the module's node blocks and the heap it
// took, before the module is released), "held/byte" the same per byte of text:
// it must stay bounded as the text grows; "refused" is 1 when the load's budget
// or a limit refused the text. ParentChain and WideTree merge a
// form of 1k to 64k controls with its settings, parents given as the settings'
// nesting gives them: a chain listed from the innermost out, and one panel
// listed after its children and after as many controls whose parent is on
// another form; putting parents first must cost the number of controls.
//
//   build/release/bench/wyxshape_bench --benchmark_filter=EmptyStatements
// bench-deps: script_compiler parser script_core script_testkit
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "script/compiler/fos.h"
#include "script/compiler/fosfix.h"
#include "script/compiler/nitrec.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/macros.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/expshapes.h"
#include "script/core/testkit/fanout.h"
#include "script/parser/genaxf.h"
#include "script/parser/parse.h"

namespace {

const std::string kEnd = "\\;\r\n";
const std::string kHead = "\x92#F<TWForm> ! *;\r\n";

// Repeats piece(k) for k = 0, 1, ... while the text stays within size bytes
// (less a little, so that 16 MB stays within the module's text limit).
template <class Piece> std::string Grow(std::string text, std::size_t size, Piece piece, const std::string& tail = "") {
  for (int k = 0; text.size() + tail.size() + 1024 < size; ++k) text += piece(k);
  return text + tail;
}

// Runs of empty statements in a procedure: each is dropped from its list.
std::string EmptyStatements(std::size_t size) {
  return Grow("p @;\r\n", size, [](int) { return std::string(";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;x=1;\r\n"); }, kEnd);
}
// Blocks of one name: each accumulates into the first.
std::string SameNamedBlocks(std::size_t size) {
  return Grow(kHead, size, [](int) { return "  + P<TWPanel>;\r\n    Left=1;\r\n  " + kEnd; }, kEnd);
}
// Grid columns: each joins the grid's chain.
std::string GridColumns(std::size_t size) {
  return Grow(kHead + "  + G<TWGrid>;\r\n", size,
              [](int k) { return "    + Columns<TColumn>;\r\n      Name=\"C" + std::to_string(k) + "\";\r\n    " + kEnd; },
              "  " + kEnd + kEnd);
}
// A transaction naming the window's columns in reverse: each is folded into the
// window's column of the same name.
std::string FoldedColumns(std::size_t size) {
  const auto column = [](int k, const std::string& more) {
    return "    + Columns<TColumn>;\r\n      Name=\"C" + std::to_string(k) + "\";\r\n" + more + "    " + kEnd;
  };
  const std::string window = Grow("\x92#ORDERS<TWForm> ! *;\r\n  + G<TWGrid>;\r\n", size * 2 / 5,
                                  [&](int k) { return column(k, ""); }, "  " + kEnd + kEnd);
  int columns = 0;
  for (std::size_t at = window.find("Columns"); at != std::string::npos; at = window.find("Columns", at + 1)) ++columns;
  std::string text = window + "\x92#TRANSACTION<ORDERS> ! *14.12.2026 17:05:00;\r\n  + G;\r\n";
  for (int k = columns - 1; k >= 0; --k) text += column(k, "      Width=5;\r\n");
  return text + "  " + kEnd + kEnd;
}
// Many defines, and values that name them.
std::string Defines(std::size_t size) {
  std::string text = Grow("", size / 2, [](int k) { return "DEFINE D" + std::to_string(k) + " " + std::to_string(k) + ".\r\n"; });
  return Grow(text, size, [](int k) { return "x=D" + std::to_string(k % 1000) + "+D" + std::to_string(k % 997) + ";\r\n"; });
}
// A header of many names, and braced member lists nested deep: both refused at
// the nesting limit, after reading the text once.
std::string HeaderOfManyNames(std::size_t size) {
  return Grow(kHead + "  + a", size, [](int) { return std::string(",a,a,a,a,a,a,a,a,a,a,a,a,a,a,a"); }, ";\r\n  " + kEnd + kEnd);
}
std::string NestedBracedLists(std::size_t size) {
  const std::string open = Grow("  ", size / 2, [](int) { return std::string("G.{"); });
  return kHead + open + "x" + std::string((open.size() - 2) / 3, '}') + ";\r\n" + kEnd;
}
// A statement left open before a run of line breaks: CRs alone, and CR LF
// pairs. Each CR asks whether the statement ends in "." before it.
std::string QuoteThenCRs(std::size_t size) { return "\"x\"" + std::string(size - 1024, '\r'); }
std::string AssignmentThenLineBreaks(std::size_t size) {
  return Grow("Left=1", size, [](int) { return std::string("\r\n"); });
}
// Member calls that each name one "[" after a long name: none is a call.
std::string BracketCalls(std::size_t size) {
  return Grow("x=" + std::string(size / 2, 'a') + "[ ]", size, [](int) { return std::string(".()]"); }, ";");
}
// Blocks opened and closed on one line after a long indent.
std::string ClosesOnOneLine(std::size_t size) {
  return Grow(std::string(size / 2, ' '), size, [](int) { return std::string("+ W; \\;"); });
}

// Assignments in a record type, each refused, and data loops of a procedure,
// each finding the open of its handle: each once looked back over every
// statement before it.
std::string AssignmentsInARecord(std::size_t size) {
  return Grow("\x92#R ! ;\r\n", size, [](int) { return std::string("  x=1;\r\n"); }, kEnd);
}
std::string DataLoops(std::size_t size) {
  return Grow("p @;\r\n-Src:O hA;\r\n", size, [](int) { return std::string("[hA : TOrder] ! Sum; \\;\r\n"); }, kEnd);
}

// Heap bytes in use (the arenas' and the mapped blocks').
std::int64_t HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<std::int64_t>(mi.uordblks + mi.hblkhd);
}

// The module's node blocks, which come from regions of their own, not the heap.
std::int64_t NodeBytes(const QYFRE* m) {
  std::int64_t n = 0;
  for (const QYBSD* b = m->bsd; b; b = b->prv) n += static_cast<std::int64_t>(kNodeBlockSize);
  return n;
}

// As a window loads its settings: a refused scan or parse is not compiled.
void Load(benchmark::State& state, std::string (*shape)(std::size_t)) {
  const std::string text = shape(static_cast<std::size_t>(state.range(0)));
  if (text.size() > static_cast<std::size_t>(kWyxTextMax)) state.SkipWithError("text over the module's limit");
  TWyxDiag diag;
  std::int64_t held = 0;
  bool refused = false;
  for (auto _ : state) {
    const std::int64_t before = HeapInUse();
    QYFRE* m = NewQYFRE("SETTS", "");
    int err;
    SetTextFRE(m, text, err);
    QYUSM ctx{};
    if (ScanWyx(m) && (ParsWyx(m, &ctx), !InSet(m->frc, frcBADS))) {
      RegisterFixture(m);
      for (QYOPR* n = m->fir; n; n = n->nxtO)
        if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typFOS)) CompileFosTYP(As<QYTYP>(n));
    }
    refused = InSet(m->frc, frcBADS);
    held = std::max(held, HeapInUse() - before + NodeBytes(m));
    DoneQYFRE(m);
    diag.lines.clear();
  }
  state.counters["held"] = benchmark::Counter(static_cast<double>(held), benchmark::Counter::kDefaults,
                                              benchmark::Counter::kIs1024);
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["held/byte"] = static_cast<double>(held) / static_cast<double>(text.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

std::string DefineOnEveryLine(std::size_t size) { return expshapes::DefineOnEveryLine(size); }
std::string ChainedDefines(std::size_t size) { return expshapes::ChainedDefines(size); }
std::string ChainedMacros(std::size_t size) { return expshapes::ChainedMacros(size); }
std::string ColumnMacro(std::size_t size) { return expshapes::ColumnMacro(size); }
std::string WideColumnMacro(std::size_t size) { return expshapes::WideColumnMacro(size); }
std::string TinyStatements(std::size_t size) { return expshapes::TinyStatements(size); }
std::string ProcedureMacro(std::size_t size) { return expshapes::ProcedureMacro(static_cast<int>(size / 12)); }
std::string HintDefine(std::size_t size) { return expshapes::HintDefine(size); }
std::string ManyParameters(std::size_t size) { return expshapes::ManyParameters(size); }
std::string ManyMacros(std::size_t size) { return expshapes::ManyMacros(size); }
std::string LastParameter(std::size_t size) { return expshapes::LastParameter(size); }
std::string EmptyCalls(std::size_t size) { return expshapes::EmptyCalls(size); }
std::string SameNamedDefines(std::size_t size) { return expshapes::SameNamedDefines(size); }
std::string GridMacro(std::size_t size) { return expshapes::GridMacro(static_cast<int>(size / 31)); }
std::string MemberLists(std::size_t size) { return expshapes::MemberLists(size); }

// The scan alone of a text of column-macro calls (about 90 bytes a call of 14),
// where the loads' node blocks weigh little: each call costs its own length, not
// that of the text after it. From about 2 MB the load's budget refuses the text
// part way ("refused" is 1), and at 16 MB the first call would pass the text's
// limit.
void ScanColumnMacro(benchmark::State& state) {
  const std::string text = expshapes::ColumnMacro(static_cast<std::size_t>(state.range(0)));
  TWyxDiag diag;
  bool refused = false;
  for (auto _ : state) {
    QYFRE* m = NewQYFRE("SETTS", "");
    int err;
    SetTextFRE(m, text, err);
    refused = !ScanWyx(m);
    DoneQYFRE(m);
    diag.lines.clear();
  }
  state.counters["refused"] = refused ? 1 : 0;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

// A chain of menu includes as the menu generator makes it: each level binds
// the parameter X to «(X,X)» expanded with the level above, so the value
// doubles per level until the module's budget (from a text of 46 bytes a
// level) stops it.
void IncludeChain(benchmark::State& state) {
  const auto levels = static_cast<int>(state.range(0));
  TWyxDiag diag;
  for (auto _ : state) {
    QYFRE* m = NewQYFRE("MENU", "");
    m->exb = ExpandBudget(46 * levels);
    TQYMacro* outer = nullptr;
    for (int k = 0; k < levels; ++k) {
      auto* own = new TQYMacro(m);
      QYVEL* twice = NewVEL(m);
      twice->typ = tyvCPC;
      AppVELNam(AppVELNam(SubVELNam(twice, "X"), ","), "X");
      own->RegMacro(BslStr(m, "X"))->vel = twice;
      const bool ok = !outer || outer->RunQYVEL(twice);
      delete outer;
      outer = own;
      if (!ok) break;
    }
    QYVEL* leaf = NewVELNam(m, "c");
    SubVELNam(leaf, "X");
    outer->RunQYVEL(leaf);
    delete outer;
    DoneQYFRE(m);
    diag.lines.clear();
  }
  state.SetComplexityN(levels);
}

// The controls of a record that fans out (fanout.h), on the budget of a load of
// the shape's text.
void FanOutRecords(benchmark::State& state) {
  const auto levels = static_cast<int>(state.range(0));
  TWyxDiag diag;
  std::int64_t controls = 0;
  for (auto _ : state) {
    QYFRE* m = NewQYFRE("MAIN", "");
    m->exb = ExpandBudget(static_cast<std::int64_t>(fanout::FanOutText(levels, 3).size()));
    QYOPR* top = fanout::FanOutIn(m, levels, 3, [](QYDEC* d) { NewDEI(d); });
    QYCTB* table = NewRec<QYCTB>(m);
    auto* form = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
    form->nam = BslStr(m, "Form");
    NitRec(m, form, table, top, "", "", true);
    controls = 0;
    for (const QYSYC* s = table->ctf; s; s = s->nxt) ++controls;
    DoneQYFRE(m);
    diag.lines.clear();
  }
  state.counters["controls"] = static_cast<double>(controls);
}

// The settings merge of n controls that have no settings; listed and parented
// by shape, and listed again before each run.
void ParentOrder(benchmark::State& state, bool chain) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("SETTS", "");
  int err;
  SetTextFRE(m, kHead + kEnd, err);
  QYUSM ctx{};
  if (ScanWyx(m)) ParsWyx(m, &ctx);
  auto* table = NewRec<QYCTB>(m);
  table->ctn = m->nmp ? m->nmp->GetName("F") : nullptr;
  if (!table->ctn) state.SkipWithError("no settings type");
  const auto descriptor = [&](const std::string& name) {
    TVFIN* d = NewTVFIN(m, table->cdf, table->cdl, TVFINTEdit, NewDEI(NewDEC(m)), sizeof(TVFIN));
    d->nam = BslStr(m, name);
    return d;
  };
  TVFIN* elsewhere = descriptor("ELSEWHERE");
  std::vector<QYSYC*> list;
  for (std::int32_t k = 0; k < n; ++k) list.push_back(AddQYSYC(m, table->ctf, table->ctl, descriptor("C" + std::to_string(k))));
  for (std::int32_t k = 0; k + 1 < n; ++k)  // chain: k + 1 inside k; tree: the last holds the second half
    list[k]->vin->pax = chain ? list[k + 1]->vin : k < n / 2 ? elsewhere : list[n - 1]->vin;
  for (auto _ : state) {
    state.PauseTiming();
    table->ctf = table->ctl = nullptr;
    for (QYSYC* s : list) {
      s->prv = table->ctl;
      s->nxt = nullptr;
      (table->ctl ? table->ctl->nxt : table->ctf) = s;
      table->ctl = s;
    }
    state.ResumeTiming();
    AxfQYSYL(m, table);
    diag.lines.clear();
  }
  std::unordered_set<const TVFIN*> seen;  // "ordered" is 1 when every parent came first
  bool ordered = true;
  for (const QYSYC* s = table->ctf; s; s = s->nxt) {
    ordered = ordered && (!s->vin->pax || s->vin->pax == elsewhere || seen.count(s->vin->pax));
    seen.insert(s->vin);
  }
  state.counters["ordered"] = ordered ? 1 : 0;
  DoneQYFRE(m);
  state.SetComplexityN(n);
}

}  // namespace


#define SHAPE(name)                                                                                                \
  BENCHMARK_CAPTURE(Load, name, name)->RangeMultiplier(4)->Range(1 << 20, 16 << 20)->Unit(benchmark::kMillisecond) \
      ->Complexity(benchmark::oN)

#define EXPANSION_SHAPE(name)                                                                                  \
  BENCHMARK_CAPTURE(Load, name, name)->RangeMultiplier(4)->Range(1 << 10, 16 << 20)->Unit(benchmark::kMillisecond) \
      ->Complexity(benchmark::oN)

SHAPE(EmptyStatements);
SHAPE(SameNamedBlocks);
SHAPE(GridColumns);
SHAPE(FoldedColumns);
SHAPE(Defines);
SHAPE(HeaderOfManyNames);
SHAPE(NestedBracedLists);
SHAPE(QuoteThenCRs);
SHAPE(AssignmentThenLineBreaks);
SHAPE(BracketCalls);
SHAPE(ClosesOnOneLine);
SHAPE(AssignmentsInARecord);
SHAPE(DataLoops);
EXPANSION_SHAPE(DefineOnEveryLine);
EXPANSION_SHAPE(ChainedDefines);
EXPANSION_SHAPE(ChainedMacros);
EXPANSION_SHAPE(ColumnMacro);
EXPANSION_SHAPE(WideColumnMacro);
EXPANSION_SHAPE(TinyStatements);
EXPANSION_SHAPE(ProcedureMacro);
EXPANSION_SHAPE(HintDefine);
EXPANSION_SHAPE(ManyParameters);
EXPANSION_SHAPE(ManyMacros);
EXPANSION_SHAPE(LastParameter);
EXPANSION_SHAPE(EmptyCalls);
EXPANSION_SHAPE(SameNamedDefines);
EXPANSION_SHAPE(GridMacro);
EXPANSION_SHAPE(MemberLists);
// The size the map names: 2 MB of column-macro calls load whole.
BENCHMARK_CAPTURE(Load, ColumnMacroAt2MB, ColumnMacro)->Arg(2 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanColumnMacro)->RangeMultiplier(4)->Range(64 << 10, 16 << 20)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(IncludeChain)->DenseRange(4, 28, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParentOrder, ParentChain, true)->RangeMultiplier(2)->Range(1 << 10, 64 << 10)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ParentOrder, WideTree, false)->RangeMultiplier(2)->Range(1 << 10, 64 << 10)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(FanOutRecords)->DenseRange(3, 16, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
