// Scan rate of the structural scanner on a generated 10 MB settings-like text:
// nested with-blocks of property assignments, strings, comments and section
// lines. The figure is reported as bytes and lines per second. A second figure is
// one window's settings load up to the compiler: a 200-line settings text
// loaded into a fresh module, scanned, parsed and its settings type found. A
// third is the whole load of a window's settings: the same up to the compiler,
// then the classes registered, the settings compiled into value sets and the
// stream of a control the window lacks written.
// bench-deps: script_compiler parser script_core script_testkit
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiler/fos.h"
#include "script/compiler/fosfix.h"
#include "script/compiler/propwrite.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/parser/lookup.h"
#include "script/parser/parse.h"

namespace {

std::string Text(std::size_t size, std::int64_t& lines) {
  std::string t = "\x92#Form<TWForm> ! *\\;\r\n";
  lines = 1;
  for (int i = 0; t.size() < size; ++i) {
    t += "+ Edit" + std::to_string(i) + "<TWEdit>;\r\n";
    t += "  Left=" + std::to_string(i % 800) + ";\r\n  Color=00B8B8B0H;\r\n";
    t += "  Caption=\"Text; with {braces} and \\ \"; {a comment}\r\n";
    t += "  + Font<TWFont>;\r\n    Style=[fsBold,fsItalic]; Size=12;\r\n  \\;\r\n";
    t += "  Grid.{Left := 1, Top := 2}; // end\r\nSECTION.\r\n\\;\r\n";
    lines += 10;
  }
  return t;
}

// Each pass hands the module a freshly made text, as a window's settings load
// hands it the text read from its store: the module takes it over, uncopied.
void BM_ScanWyx(benchmark::State& state) {
  std::int64_t lines = 0;
  std::size_t size = 0;
  TWyxDiag diag;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = Text(10u << 20, lines);
    size = text.size();
    state.ResumeTiming();
    QYFRE* m = NewQYFRE("BENCH", "");
    int err;
    TakeTextFRE(m, std::move(text), err);
    if (!ScanWyx(m)) state.SkipWithError("scan failed");
    DoneQYFRE(m);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanWyx)->Unit(benchmark::kMillisecond);
// One scan in a fresh process, where every node block is new memory: what a
// program's first settings load costs (bench/luacompare.sh runs it alone).
BENCHMARK(BM_ScanWyx)->Name("BM_ScanWyxCold")->Iterations(1)->Unit(benchmark::kMillisecond);

// A window type and one transaction of 200 lines as the toolkit writes them:
// the type and transaction lines, head (the window's own values; `lines`
// counts them with the two before), the grid's three lines, 9-line columns up
// to line 150, then 4-line controls up to line 196.
template <class Column, class Control>
std::string Window200(std::string head, int lines, const std::string& grid, Column column, Control control) {
  std::string t = "\x92#ORDERS<TWForm> ! *\\;\r\n\x92#TRANSACTION<ORDERS> ! *14.12.2026 17:05:00;\r\n" + head + grid;
  lines += 3;
  for (int c = 0; lines < 150; ++c) {
    t += column(c) + "      + Font<TWFont>;\r\n        Size=-12;\r\n        Style=[fsBold];\r\n      \\;\r\n    \\;\r\n";
    lines += 9;
  }
  t += "  \\;\r\n";
  for (int e = 0; lines < 196; ++e) {
    t += control(e);
    lines += 4;
  }
  return t + "\\;\r\n";
}

// A grid with columns and fonts, edits and a tool bar.
std::string Window() {
  return Window200(
      "  Left=395;\r\n  Top=120;\r\n  Width=800;\r\n  Height=600;\r\n", 6,
      "  + GRID<TWGrid>;\r\n    Color=00B8B8B0H;\r\n    Options=[dgTitles,dgIndicator];\r\n",
      [](int c) {
        return "    + COL" + std::to_string(c) + "<TWColumn>;\r\n      Title=\"Column " + std::to_string(c) +
               "\";\r\n      Width=" + std::to_string(40 + c) + ";\r\n      Visible=T;\r\n";
      },
      [](int e) {
        return "  + EDIT" + std::to_string(e) + "<TWEdit>;\r\n    Left=" + std::to_string(e * 10) +
               ";\r\n    Hint=\"a;b\";\r\n  \\;\r\n";
      });
}

// One window's settings load up to the compiler: text into module m, scanned,
// parsed (with ctx) and the window type ORDERS found; null when a step failed.
QYNME* LoadOrders(QYFRE* m, const std::string& text, QYUSM& ctx) {
  int err;
  SetTextFRE(m, text, err);
  bool top;
  return ScanWyx(m) && ParsWyx(m, &ctx) ? wyxFindU(m, "ORDERS", nullptr, top, true, true) : nullptr;
}

void BM_WindowSettings(benchmark::State& state) {
  const std::string text = Window();
  TWyxDiag diag;
  for (auto _ : state) {
    QYFRE* m = NewQYFRE("ORDERS", "");
    QYUSM ctx{};
    if (!LoadOrders(m, text, ctx)) state.SkipWithError("settings load failed");
    DoneQYFRE(m);
  }
}
BENCHMARK(BM_WindowSettings)->Unit(benchmark::kMicrosecond);

// The same in the classes of the registry fixture: the window's own values, a
// grid with columns and fonts, panels.
std::string CompiledWindow() {
  return Window200(
      "  Left=395;\r\n  Top=120;\r\n  ClientWidth=800;\r\n  ClientHeight=600;\r\n  Color=00B8B8B0H;\r\n"
      "  + Font<TWFont>;\r\n    Name=\"Courier New\";\r\n    Size=12;\r\n  \\;\r\n",
      11, "  + GRID<TWGrid>;\r\n    Left=5;\r\n    Options=[dgTitles,dgIndicator];\r\n",
      [](int c) {
        return "    + Columns<TColumn>;\r\n      Name=\"COL" + std::to_string(c) + "\";\r\n      Title=\"Column " +
               std::to_string(c) + "\";\r\n      Width=" + std::to_string(40 + c) + ";\r\n";
      },
      [](int e) {
        return "  + PANEL" + std::to_string(e) + "<TWPanel>;\r\n    Left=" + std::to_string(e * 10) +
               ";\r\n    Caption=\"a;b\";\r\n  \\;\r\n";
      });
}

void BM_WindowSettingsCompile(benchmark::State& state) {
  const std::string text = CompiledWindow();
  TWyxDiag diag;
  std::vector<std::uint8_t> stream;
  for (auto _ : state) {
    QYFRE* m = NewQYFRE("ORDERS", "");
    QYUSM ctx{};
    QYNME* e = LoadOrders(m, text, ctx);
    if (!e) {
      state.SkipWithError("settings load failed");
      break;
    }
    RegisterFixture(m);
    auto* type = static_cast<QYTYP*>(static_cast<QYOPR*>(e->adx));
    CompileFosTYP(type);
    QYNME* grid = As<QYTYP>(static_cast<QYFOS*>(type->ctr)->ftf->typ)->nms->GetName("GRID");
    stream.clear();
    WritePropStream(ValueSetOf(&static_cast<QYWOS*>(grid->adx)->vis), stream);
    DoneQYFRE(m);
  }
  if (!diag.lines.empty()) state.SkipWithError(diag.lines.front().c_str());
  state.counters["stream bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(BM_WindowSettingsCompile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
