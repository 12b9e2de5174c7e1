// A tool bar filled with N named items from its design stream, as a window
// of such a bar is built and shown: every record finds its item by name, so
// the figure per item stays flat when filling grows linearly with the items
// (before, each name was looked for along every item already made).
//
// BM_ToolBarNamedItems/N: one bar of N items ("B0" .. "B<N-1>").
// bench-deps: toolkit_core
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/msgbox.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wtoolbar.h"

namespace {

// Records 47 of the bar's design stream, each holding an item's name alone.
std::vector<std::uint8_t> NamedItems(int items) {
  std::vector<std::uint8_t> s;
  for (int i = 0; i < items; ++i) {
    const std::string name = "B" + std::to_string(i);
    s.push_back(47);
    s.push_back(1);
    s.push_back(static_cast<std::uint8_t>(name.size()));
    s.insert(s.end(), name.begin(), name.end());
    s.push_back(255);
  }
  s.push_back(255);
  return s;
}

void BM_ToolBarNamedItems(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new TApplication();
  SetMesBoxProvider(std::make_shared<RecordingBoxes>());
  const int items = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> stream = NamedItems(items);
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = new TWForm(nullptr);
    auto* bar = new TWToolBar(f);
    bar->SetName("TOOLS");
    bar->SetParent(f);
    state.ResumeTiming();
    bar->LoadProps(stream.data(), static_cast<std::int32_t>(stream.size()) - 1);
    state.PauseTiming();
    if (bar->ItemCount() != items) state.SkipWithError("items not made");
    delete f;
    state.ResumeTiming();
  }
  // The time per item, flat when filling is linear.
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  delete Application;
}
BENCHMARK(BM_ToolBarNamedItems)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
