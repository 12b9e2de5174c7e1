// The cost of the record layer over a server cursor: rows per second of a full
// scan of a 1,000,000-row cursor on turvsqld (loopback) through a data handle
// (BegScanUbn / NextScanUbn), against the same frame-by-frame read made with
// the access service's frame routines alone.
// bench-deps: localdata dbclient server
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "dbclient/lebytes.h"
#include "dbclient/serverrs.h"
#include "foundation/heaps.h"
#include "foundation/pipes.h"
#include "localdata/frames.h"
#include "localdata/nyrflat.h"
#include "localdata/ubina.h"
#include "server/catalog.h"
#include "bench/goodsrows.h"
#include "server/server.h"
#include "server/users.h"

// The service's start and connect (dbclient/zuv.h). That header brings the
// client's table kinds, which the record layer's own would meet here, so the
// few routines this program needs are named by hand.
extern std::atomic<bool> ZuvNoProtocol;
extern std::string ZuvRegistryBlock;
bool ZuvCreate(std::string_view name, TServErrs* errs, bool chDir);
void ZuvFree();
std::int32_t ZuvConnToDB(std::string_view Name, std::string_view serna, std::string_view nen, TPRONIP p,
                         std::string_view usr, std::string_view psw, std::int32_t& kod, std::int32_t& err);

namespace {

constexpr int kRows = 1000000;
const char kSelect[] = "select ID, NAME, PRICE from GOODS order by ID";

// One server with a 1,000,000-row table, the service connected to it and a
// data handle on a cursor over the table.
struct Rig {
  std::string dir;
  TTurvServer srv;
  TServErrs errs;
  BDSK dat;

  Rig() {
    char tmpl[] = "/tmp/recaccess_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    TServerOptions o;
    o.dataFile = dir + "/data.db";
    o.name = "RBENCH" + std::to_string(getpid());
    std::int32_t err = 0;
    {
      TSqlStore store;
      store.Open(o.dataFile, err);
      TUserStore(store, 1000).AddUser("IVANOV", "secret", err);
      CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(30), PRICE DOUBLE", err);
      LoadGoodsRows(store, kRows, err);
    }
    if (!srv.Start(o, err)) return;
    InitHeapJes();
    ZuvNoProtocol = true;
    ZuvRegistryBlock = "VoskoBench" + std::to_string(getpid());
    if (!ZuvCreate("RBENCH_cli", &errs, false)) return;
    std::int32_t kod = 0;
    const std::int32_t h = ZuvConnToDB("SUPPLY", o.name, "127.0.0.1:" + std::to_string(srv.Port()), nepTcpIP, "IVANOV",
                                       "secret", kod, err);
    SetNyrFlat(&ZuvFlat());
    InstallRecordAccess();
    if (h) SelectUbnNyr(h, kSelect, dat, 0);
  }
  ~Rig() {
    CloseUbnNyr(dat);
    RemoveRecordAccess();
    SetNyrFlat(nullptr);
    ZuvFree();
    DoneHeapJes();
    srv.Stop();
    std::filesystem::remove_all(dir);
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void Report(benchmark::State& state, std::int64_t rows) {
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// Every row through the data handle: frames of n + 1 rows.
void BM_DataHandleScan(benchmark::State& state) {
  Rig& r = TheRig();
  if (!r.dat.jes || r.dat.rq != kRows) return state.SkipWithError("no cursor");
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::int64_t sum = 0, seen = 0;
    if (!BegScanUbn(r.dat, n)) return state.SkipWithError("scan failed");
    while (const std::uint8_t* rec = NextScanUbn(r.dat)) {
      sum += GetI32(rec);
      ++seen;
    }
    EndScanUbn(r.dat);
    if (seen != kRows) return state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(sum);
    rows += seen;
  }
  Report(state, rows);
}
BENCHMARK(BM_DataHandleScan)->Arg(99)->Arg(999)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same read with the frame routines alone: init, fill, then page after page.
void BM_FlatFrameScan(benchmark::State& state) {
  Rig& r = TheRig();
  if (!r.dat.jes || r.dat.rq != kRows) return state.SkipWithError("no cursor");
  const std::int32_t q = static_cast<std::int32_t>(state.range(0)) + 1, h = r.dat.jes->crux;
  TNyrFlat& flat = NyrFlat();
  auto frame = [&](FCUROL k, std::int32_t qur, std::int32_t qup, std::int32_t n, FRACUC step, void*& a) {
    std::int32_t err = 0, z = 0;
    return flat.FrameCursor(h, err, k, qur, qup, a, z, n, step, false);
  };
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::int64_t sum = 0, seen = 0;
    void* a = nullptr;
    if (!frame(frmcInit, q, 1, 0, frcuNIL, a) || !frame(frmcFill, 0, 0, 1, frcuNIL, a))
      return state.SkipWithError("frame failed");
    for (std::int32_t from = 1;;) {
      void* head = nullptr;
      frame(frmcHead, 0, 1, 0, frcuNIL, head);
      const std::int32_t qnt = GetI32(static_cast<unsigned char*>(head));
      for (std::int32_t row = from; row <= qnt; ++row) {
        void* rec = nullptr;
        frame(frmcData, 0, 1, row, frcuNIL, rec);
        sum += GetI32(static_cast<unsigned char*>(rec));
        ++seen;
      }
      if (from == 1 && qnt < q) break;
      if (!frame(frmcMove, 0, 1, 1, frcuPGU, a)) break;
      frame(frmcHead, 0, 1, 0, frcuNIL, head);
      const auto* hb = static_cast<unsigned char*>(head);
      if (GetI32(hb) < GetI32(hb + 4) + 2) break;
      from = GetI32(hb + 4) + 2;
    }
    frame(frmcDone, 0, 1, 0, frcuNIL, a);
    if (seen != kRows) return state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(sum);
    rows += seen;
  }
  Report(state, rows);
}
BENCHMARK(BM_FlatFrameScan)->Arg(99)->Arg(999)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
