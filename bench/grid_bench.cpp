// The data grid's painting: milliseconds per page of 40 visible rows, moved
// one page down and rendered, over a 1,000,000-row cursor of turvsqld
// (loopback) and over a local block table of the same rows; against Qt's own
// table view over a model of the same rows, rendered alike in the same run.
// The resident memory before and after a scroll from the top to the bottom is
// reported as counters (MB).
//
// Qt appears here for the peer and to render both windows alike (a grab of the
// window), the one benchmark outside platform/vcl/ that sees Qt.
// bench-deps: toolkit_data server Qt6::Widgets
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <stdlib.h>
#include <unistd.h>

#include "bench/goodsrows.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wgrid.h"

namespace {

constexpr int kRows = 1000000, kVisible = 40, kWidth = 420;
const char kSelect[] = "select ID, NAME, PRICE from GOODS order by ID";

double RssMB() {
  long pages = 0, rss = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

struct Rig {
  GoodsService svc;
  BDSK cur, blk;
  TWForm* curForm = nullptr;
  TWForm* blkForm = nullptr;
  TWGrid* curGrid = nullptr;
  TWGrid* blkGrid = nullptr;

  Rig() : svc((setenv("QT_QPA_PLATFORM", "offscreen", 1), "GBENCH"), kRows) {
    if (!svc.h) return;
    new TApplication();
    InitHeapData();
    InitHeapHDL();
    SetGridProtOut([](const std::string&) {});
    curForm = new TWForm(nullptr);
    if (curForm->SelectNyr(svc.h, kSelect, cur, 0)) curGrid = MakeGrid(*curForm, cur);
    // The same rows in a local block table, in the cursor's record layout.
    if (const FISA* f = cur.jes ? cur.jes->fids : nullptr; f && OpenFisaBlk("", f, blk, 0, 64)) {
      if (BegScanUbn(cur, 999)) {
        while (const std::uint8_t* rec = NextScanUbn(cur)) AddBlk(blk, rec);
        EndScanUbn(cur);
      }
      blkForm = new TWForm(nullptr);
      blkGrid = MakeGrid(*blkForm, blk);
    }
  }
  TWGrid* MakeGrid(TWForm& form, BDSK& dat) {
    TWGrid* g = TWGrid::CreateX("GrdGoods", &form, &form, "", "");
    g->FColumnsFromSrc = true;
    g->SetBounds(0, 0, kWidth, g->FftlS.FStrHeight + 3 + kVisible * (g->FfbgS.FStrHeight + 1));
    form.SetClientWidth(kWidth + 30);
    form.SetClientHeight(g->Height() + 10);
    g->FSrcO = true;
    g->SetSource(&dat);
    g->SetSelect(kSelect);
    form.Show();
    return g;
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

// One page down (one frame request on a cursor), from the top again after the
// last page, and the window rendered.
void PageAndRender(TWGrid& g, QWidget* window) {
  const FRUHA* h = HeadFrameUbn(*g.FSource);
  if (h && h->ron + h->qnt - 1 >= g.FSource->rq) g.GoEdge(true);
  else g.MoveRows(kVisible, frcuPGU);
  benchmark::DoNotOptimize(window->grab());
}

// The grid's window alone on the screen, paged and rendered; then the memory
// while scrolling from the top to the bottom, one page at a time.
void GridPages(benchmark::State& state, TWGrid* g, TWForm* form, TWForm* other) {
  if (!g) return state.SkipWithError("no grid");
  if (other) other->SetVisible(false);
  form->ShowRaw();
  QApplication::processEvents();
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) window = w;
  if (!window) return state.SkipWithError("no window");
  for (auto _ : state) PageAndRender(*g, window);
  g->GoEdge(true);
  const double before = RssMB();
  // A page forward moves by the rows less one, as a page key does.
  for (const FRUHA* h = HeadFrameUbn(*g->FSource); h && h->ron + h->qnt - 1 < g->FSource->rq;
       h = HeadFrameUbn(*g->FSource))
    g->MoveRows(kVisible, frcuPGU);
  state.counters["rss_top_MB"] = before;
  state.counters["rss_bottom_MB"] = RssMB();
  std::int32_t last = 0;
  if (g->GetcoRecord()) std::memcpy(&last, g->GetcoRecord(), 4);
  state.counters["last_id"] = last;
  form->SetVisible(false);
}

void BM_GridPageTurvsqld(benchmark::State& state) { GridPages(state, TheRig().curGrid, TheRig().curForm, TheRig().blkForm); }
BENCHMARK(BM_GridPageTurvsqld)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_GridPageBlockTable(benchmark::State& state) { GridPages(state, TheRig().blkGrid, TheRig().blkForm, TheRig().curForm); }
BENCHMARK(BM_GridPageBlockTable)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

// Qt's table view over a model of the same rows, texts made as the grid's are.
class GoodsModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex&) const override { return kRows; }
  int columnCount(const QModelIndex&) const override { return 3; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const int id = i.row() + 1;
    switch (i.column()) {
      case 0: return QString::number(id);
      case 1: return QStringLiteral("goods item %1").arg(id % 5000);
      default: return QString::number(id * 0.25, 'f', 2);
    }
  }
};

void BM_QtTableViewPage(benchmark::State& state) {
  const TWGrid* g = TheRig().curGrid;
  if (!g) return state.SkipWithError("no grid");
  GoodsModel model;
  QTableView view;
  view.setModel(&model);
  // The grid's data columns, so that both draw the same cells.
  for (int c = 0; c < 3; ++c) view.setColumnWidth(c, g->ColWidths(c + 1));
  view.verticalHeader()->hide();
  view.verticalHeader()->setDefaultSectionSize(17);
  const int rowH = view.verticalHeader()->defaultSectionSize();
  view.resize(kWidth + 30, 24 + kVisible * rowH + 10);
  view.show();
  QApplication::processEvents();
  QScrollBar* bar = view.verticalScrollBar();
  for (auto _ : state) {
    int v = bar->value() + kVisible;
    if (v > bar->maximum()) v = 0;
    bar->setValue(v);
    benchmark::DoNotOptimize(view.grab());
  }
  bar->setValue(0);
  const double before = RssMB();
  while (bar->value() < bar->maximum()) bar->setValue(bar->value() + kVisible);
  state.counters["rss_top_MB"] = before;
  state.counters["rss_bottom_MB"] = RssMB();
}
BENCHMARK(BM_QtTableViewPage)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
