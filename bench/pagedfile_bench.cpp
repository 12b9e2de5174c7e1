// bench-deps: foundation
// Opening a paged object file (every item the root reaches is checked) and
// loading every object of it, for files of growing size: a tree of 16 children
// per object, each object with a number and a text. Time and memory should grow
// in proportion to the file; the reported complexity tells.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "foundation/otree.h"
#include "foundation/pagedfile.h"

namespace {

// The file of about n objects, made once per size.
const std::string& FileOf(std::int64_t n) {
  static std::map<std::int64_t, std::string> made;
  std::string& path = made[n];
  if (!path.empty()) return path;
  path = "/tmp/pagedfile_bench_" + std::to_string(n) + ".bop";
  TObjeList root("ROOT");
  std::uint32_t err = 0;
  root.SetBul(TBufsOLi::Create(&root, path, "", "", err).release());
  std::deque<TObjeList*> open{&root};
  for (std::int64_t made = 1; made < n; ++made) {
    TObjeList* o = open.front()->AddObj("O" + std::to_string(made));
    o->SetValueNN("N", static_cast<std::int32_t>(made));
    o->SetValue("T", "text of " + std::to_string(made));
    open.push_back(o);
    if (open.front()->Count() == 16) open.pop_front();
  }
  root.SaveBufsFile(err);
  return path;
}

void BM_OpenAndLoad(benchmark::State& state) {
  const std::string& path = FileOf(state.range(0));
  for (auto _ : state) {
    TObjeList root("ROOT");
    std::uint32_t err = 0;
    root.SetBul(TBufsOLi::Open(&root, path, "", "", err).release());
    benchmark::DoNotOptimize(root.OutS());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenAndLoad)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
