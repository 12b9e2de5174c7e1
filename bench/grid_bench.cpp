// The data grid's painting: milliseconds per page of 40 visible rows, moved
// one page down and rendered, over a 1,000,000-row cursor of turvsqld
// (loopback) and over a local block table of the same rows; against Qt's own
// table view over a model of the same rows, rendered alike in the same run.
// The resident memory before and after a scroll from the top to the bottom is
// reported as counters (MB).
//
// Qt appears here only as the peer of the comparison.
// bench-deps: toolkit_data server Qt6::Widgets
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "bench/goodsrows.h"
#include "dbclient/serverrs.h"
#include "foundation/heaps.h"
#include "foundation/pipes.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "localdata/nyrflat.h"
#include "localdata/ubina.h"
#include "server/catalog.h"
#include "server/server.h"
#include "server/users.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wgrid.h"

// The service's start and connect (dbclient/zuv.h), named by hand: that header's
// table kinds would meet the record layer's here.
extern std::atomic<bool> ZuvNoProtocol;
extern std::string ZuvRegistryBlock;
bool ZuvCreate(std::string_view name, TServErrs* errs, bool chDir);
void ZuvFree();
std::int32_t ZuvConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                         std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err);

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
  std::string dir;
  TTurvServer srv;
  TServErrs errs;
  FISA fisa;
  BDSK cur, blk;
  TWForm* curForm = nullptr;
  TWForm* blkForm = nullptr;
  TWGrid* curGrid = nullptr;
  TWGrid* blkGrid = nullptr;

  Rig() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/grid_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    TServerOptions o;
    o.dataFile = dir + "/data.db";
    o.name = "GBENCH" + std::to_string(getpid());
    std::int32_t err = 0;
    {
      TSqlStore store;
      store.Open(o.dataFile, err);
      TUserStore(store, 1000).AddUser("IVANOV", "secret", err);
      CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE", err);
      LoadGoodsRows(store, kRows, err);
    }
    if (!srv.Start(o, err)) return;
    new TApplication();
    InitHeapJes();
    InitHeapData();
    InitHeapHDL();
    ZuvNoProtocol = true;
    ZuvRegistryBlock = "GridBench" + std::to_string(getpid());
    if (!ZuvCreate("GBENCH_cli", &errs, false)) return;
    std::int32_t kod = 0;
    const std::int32_t h = ZuvConnToDB("SUPPLY", o.name, "127.0.0.1:" + std::to_string(srv.Port()), nepTcpIP,
                                       "IVANOV", "secret", kod, err);
    SetNyrFlat(&ZuvFlat());
    InstallRecordAccess();
    SetGridProtOut([](const std::string&) {});
    curForm = new TWForm(nullptr);
    if (h && curForm->SelectNyr(h, kSelect, cur, 0)) curGrid = MakeGrid(*curForm, cur);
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
  TheRig();
  GoodsModel model;
  QTableView view;
  view.setModel(&model);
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
