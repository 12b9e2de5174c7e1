// Scan rate of the structural scanner on a generated 10 MB settings-like text:
// nested with-blocks of property assignments, strings, comments and section
// lines. The figure is reported as bytes and lines per second.
// bench-deps: script_core script_testkit
#include <benchmark/benchmark.h>

#include <string>

#include "script/core/scan.h"
#include "script/core/testkit/diag.h"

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

void BM_ScanWyx(benchmark::State& state) {
  std::int64_t lines = 0;
  const std::string text = Text(10u << 20, lines);
  TWyxDiag diag;
  for (auto _ : state) {
    QYFRE* m = NewQYFRE("BENCH", "");
    int err;
    SetTextFRE(m, text, err);
    if (!ScanWyx(m)) state.SkipWithError("scan failed");
    DoneQYFRE(m);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanWyx)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
