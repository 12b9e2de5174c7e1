// Speed of fitting pasted text to 1251: a text of that many different
// characters 1251 lacks (CJK ideographs, each named once in the box), and a
// plain Russian text with a few look-alikes. Both should grow linearly.
// bench-deps: foundation
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/textfit.h"

namespace {

void BM_FitDistinctForeign(benchmark::State& state) {
  const auto n = static_cast<char32_t>(state.range(0));
  std::u32string text;
  for (char32_t c = 0x4E00; c < 0x4E00 + n; ++c) text += c;
  for (auto _ : state) benchmark::DoNotOptimize(FitText(text, [](char32_t) { return true; }, 0, 0, true));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FitDistinctForeign)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Complexity(benchmark::oN);

void BM_FitRussian(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += "Счёт № 12 «Поставка» — оплата ≈ 1000 ₽\n";
  for (auto _ : state) benchmark::DoNotOptimize(FitTo1251(text, 0, 0, true));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FitRussian)->Range(1 << 10, 1 << 20);

}  // namespace

BENCHMARK_MAIN();
