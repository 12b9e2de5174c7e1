// The cost of the record layer over a server cursor: rows per second of a full
// scan of a 1,000,000-row cursor on turvsqld (loopback) through a data handle
// (BegScanUbn / NextScanUbn), against the same frame-by-frame read made with
// the access service's frame routines alone.
// bench-deps: localdata dbclient server
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/goodsrows.h"
#include "foundation/lebytes.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"

namespace {

constexpr int kRows = 1000000;
const char kSelect[] = "select ID, NAME, PRICE from GOODS order by ID";

// One server with a 1,000,000-row table, the service connected to it and a
// data handle on a cursor over the table.
struct Rig {
  GoodsService svc{"RBENCH", kRows};
  BDSK dat;

  Rig() {
    if (svc.h) SelectUbnNyr(svc.h, kSelect, dat, 0);
  }
  ~Rig() { CloseUbnNyr(dat); }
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
