// One window's settings load as a show does it: the window's snapshots, then
// a stored text of 200 CR LF lines (the window's own values and font, 31 status
// bars with changed values and a panel each) loaded into a fresh module,
// scanned, parsed, the toolkit's classes registered, compiled and applied to
// the window's controls, the module released. The text comes from a store in
// memory, so the figure holds no disk.
//
// BM_SettingsMakeControls/N: a text of N blocks, each declaring a panel the
// window lacks, applied to a fresh window: every block is looked up among the
// window's controls and then made, so the figure per block stays flat when
// applying grows linearly with the text (1,000 to 30,000 blocks, the last
// near the 1 MiB a settings file may hold).
//
// BM_SettingsHostile/shape/N/step: hostile texts of N blocks (see below).
// The save of a window whose text made N controls compares and writes each
// control's every row, its TabOrder among them, once: the figure per control
// stays flat (before, asking each its TabOrder walked its parent's list).
// bench-deps: toolkit_core
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/msgbox.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/core/wusers.h"

namespace {

struct Text : TCUserForms {
  bool GetSettingsForm(const std::string&, std::string& out, std::uint32_t& err) override {
    out = text;
    err = 0;
    return true;
  }
  std::string text;
};

constexpr int kBars = 31;

// Every benchmark reports the same counters, as the CSV format wants its
// header's columns in every row: the text's bytes and lines, and the boxes
// its loads raised.
void Count(benchmark::State& state, const std::string& text, const RecordingBoxes& boxes) {
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  state.counters["boxes"] = static_cast<double>(boxes.Boxes().size());
}

std::string Settings() {
  std::string t = "\x92#ORDERS<TWForm> ! *\\;\r\n\x92#TRANSACTION<ORDERS> ! * 4.12.2026-17:05:09.000;\r\n";
  t += "    Left=395;\r\n    Top=120;\r\n    ClientWidth=800;\r\n    ClientHeight=600;\r\n    Color=00B8B8B0H;\r\n";
  t += "    BorderStyle=bsDialog;\r\n    FormStyle=fsNormal;\r\n";
  t += "    + Font<TWFont>;\r\n      Name=\"Courier New\";\r\n      Size=12;\r\n      \\;\r\n";
  for (int b = 0; b < kBars; ++b) {
    t += "  + SB" + std::to_string(b) + "<TWStatusBar>;\r\n    AlignWithMargins=T;\r\n";
    t += "    + Panel<TWStatusPanel>;\r\n      Alignment=taCenter;\r\n      \\;\r\n    \\;\r\n";
  }
  return t + "  \\;\r\n";
}

void BM_WindowSettingsLoad(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new TApplication();
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  Text store;
  store.text = Settings();
  UserSettingsStore = &store;
  auto* f = new TWForm(nullptr);
  f->FSettsName = "ORDERS";
  for (int b = 0; b < kBars; ++b) TWStatusBar::CreateX("SB" + std::to_string(b), f, f)->PanelByName("TEXT");
  for (auto _ : state) {
    f->FSettsFixed = false;  // every load takes the snapshots, as a first show does
    f->LoadSettsForm();
  }
  if (f->Left() != 395 || !dynamic_cast<TWStatusBar*>(f->FindControl("SB30"))->AlignWithMargins)
    state.SkipWithError("settings not applied");
  Count(state, store.text, *boxes);
  delete f;
  UserSettingsStore = nullptr;
  delete Application;
}
BENCHMARK(BM_WindowSettingsLoad)->Unit(benchmark::kMicrosecond);

std::string ManyPanels(int blocks) {
  std::string t = "\x92#ORDERS<TWForm> ! *\\;\r\n\x92#TRANSACTION<ORDERS> ! * 4.12.2026-17:05:09.000;\r\n";
  for (int b = 0; b < blocks; ++b)
    t += "  + P" + std::to_string(b) + "<TWPanel>;\r\n    Left=" + std::to_string(b % 500) + ";\r\n    \\;\r\n";
  return t + "  \\;\r\n";
}

void BM_SettingsMakeControls(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new TApplication();
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  const int blocks = static_cast<int>(state.range(0));
  Text store;
  store.text = ManyPanels(blocks);
  UserSettingsStore = &store;
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = new TWForm(nullptr);
    f->FSettsName = "ORDERS";
    state.ResumeTiming();
    f->LoadSettsForm();
    state.PauseTiming();
    if (!f->FindControl("P" + std::to_string(blocks - 1))) state.SkipWithError("controls not made");
    delete f;
    state.ResumeTiming();
  }
  Count(state, store.text, *boxes);
  UserSettingsStore = nullptr;
  delete Application;
}
BENCHMARK(BM_SettingsMakeControls)
    ->Arg(1000)->Arg(4000)->Arg(12000)->Arg(30000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// A text of N blocks, each a panel placed inside the one before it.
std::string NestedPanels(int blocks) {
  std::string t = "\x92#ORDERS<TWForm> ! *\\;\r\n\x92#TRANSACTION<ORDERS> ! * 4.12.2026-17:05:09.000;\r\n";
  for (int b = 0; b < blocks; ++b)
    t += "  + E" + std::to_string(b) + "<TWPanel>;\r\n    IncludeIn=\"E" + std::to_string(b - 1) + "\";\r\n    \\;\r\n";
  return t + "  \\;\r\n";
}

// A text of N blocks of a class no text may make.
std::string UnmadeBlocks(int blocks) {
  std::string t = "\x92#ORDERS<TWForm> ! *\\;\r\n\x92#TRANSACTION<ORDERS> ! * 4.12.2026-17:05:09.000;\r\n";
  for (int b = 0; b < blocks; ++b) t += "  + S" + std::to_string(b) + "<TWStatusBar>;\r\n    AlignWithMargins=T;\r\n    \\;\r\n";
  return t + "  \\;\r\n";
}

// What the load of a hostile text costs, and the close of the window it
// filled, or its save: made controls each inside the one before (their
// nesting is bounded), made controls side by side, and blocks of a class that
// cannot be made (one box per load, whatever their number). boxes: the boxes
// raised.
enum Hostile : std::int64_t { kNested, kFlat, kUnmade };
enum Step : std::int64_t { kLoadClose, kClose, kSave };
void BM_SettingsHostile(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new TApplication();
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  const auto shape = static_cast<Hostile>(state.range(0));
  const int blocks = static_cast<int>(state.range(1));
  const auto step = static_cast<Step>(state.range(2));
  Text store;
  store.text = shape == kNested ? NestedPanels(blocks) : shape == kFlat ? ManyPanels(blocks) : UnmadeBlocks(blocks);
  UserSettingsStore = &store;
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = new TWForm(nullptr);
    f->FSettsName = "ORDERS";
    if (step == kLoadClose) state.ResumeTiming();
    f->LoadSettsForm();
    Application->ProcessMessages();  // what the load posted is delivered before the close, as on a screen
    if (step != kLoadClose) state.ResumeTiming();
    if (step == kSave) {
      f->SaveSettsForm();
      state.PauseTiming();
    }
    delete f;
    if (step == kSave) state.ResumeTiming();
  }
  Count(state, store.text, *boxes);
  UserSettingsStore = nullptr;
  delete Application;
}
// {shape, blocks, step}
BENCHMARK(BM_SettingsHostile)
    ->ArgsProduct({{kNested}, {1000, 4000, 20000}, {kLoadClose}})
    ->ArgsProduct({{kFlat}, {2000, 8000}, {kClose}})
    ->ArgsProduct({{kFlat}, {2000, 8000, 20000}, {kSave}})
    ->ArgsProduct({{kUnmade}, {300, 30000}, {kLoadClose}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
