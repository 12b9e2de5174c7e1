// Building a pop-up menu item by item: a form's pop-up of N items added one at
// a time and then popped up and closed, as the grid fills its list of hidden
// columns before it shows; and N items each given a name, as a script's menus
// name theirs (every name is checked against the owner's others). Time per
// item should stay flat as N grows. The menu is closed by its Escape key, as a
// user closes it.
// bench-deps: vcl
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

#include "platform/vcl/menus.h"

namespace {

struct Rig {
  Rig() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_LOGGING_RULES", "default.warning=false", 1);  // the offscreen platform's notes on grabs
    new TApplication();
    form = new TForm(nullptr);
    form->Show();
  }
  TForm* form;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_PopupOfNItems(benchmark::State& state) {
  Rig& rig = TheRig();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* pm = new TPopupMenu(rig.form);
    for (int i = 0; i < n; ++i) {
      auto* it = new TMenuItem(pm);
      it->SetCaption("Column " + std::to_string(i));
      it->Break = i > 0 && i % 30 == 0;
      pm->Items()->Add(it);
    }
    pm->Popup(10, 10);
    if (!SimulateKey(0, VK_ESCAPE)) state.SkipWithError("no menu popped up");
    delete pm;
    Application->ProcessMessages();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_PopupOfNItems)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_NamedItems(benchmark::State& state) {
  Rig& rig = TheRig();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* pm = new TPopupMenu(rig.form);
    for (int i = 0; i < n; ++i) {
      auto* it = new TMenuItem(pm);
      if (!it->SetName("Item" + std::to_string(i))) state.SkipWithError("a fresh name was refused");
    }
    delete pm;
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_NamedItems)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
