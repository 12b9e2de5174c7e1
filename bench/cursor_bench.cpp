// Speed of a cursor read through frames against turvsqld on loopback: rows per
// second of a whole 100,000-row cursor read frame by frame, and the round trip
// of one small request (the cursor's count).
// bench-deps: server dbclient
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "dbclient/wire/fisatext.h"
#include "foundation/lebytes.h"
#include "dbclient/rsvobj.h"
#include "bench/goodsrows.h"

namespace {

const char kGoods[] = "v1,{SUPPLY,GOODS,3,43,1,[{ID,76,1,4,7,1,1}{NAME,67,5,31,9,0,2}{PRICE,82,36,8,12,0,3}]}";
constexpr int kRows = 100000;

// One server with a 100,000-row table and one client connection with a cursor on it.
struct Rig {
  GoodsServer server{"turvsql_bench", "BENCH", kRows, false};
  TRsvHost host;
  std::unique_ptr<TRsvList> list;
  TRsvObj* conn = nullptr;
  EUSR usr;
  FISA goods;
  std::int32_t cursor = 0;

  Rig() {
    std::string msg;
    FisaFromText(kGoods, goods, msg);
    list = std::make_unique<TRsvList>(&host);
    ERSV* e = list->AddSrv("BENCH", server.Address(), nepTcpIP);
    conn = e ? e->obs : nullptr;
    if (!conn) return;
    std::int32_t kod = 0, err = 0;
    usr.rhnd = conn->RemoteConnToDB("SUPPLY", "IVANOV", "secret", false, 0, kod, err);
    conn->FXUsr = &usr;
    cursor = conn->RemoteOpenCursor(usr.rhnd, "SUPPLY", err, "?", "select ID, NAME, PRICE from GOODS order by ID", 0,
                                    &goods);
  }
  ~Rig() { list.reset(); }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

// One frame request; a and z are the frame block and its capacity.
bool Frame(Rig& r, FCUROL k, std::int32_t q, std::int32_t n, FRACUC step, std::vector<unsigned char>& block) {
  std::int32_t err = 0, z = static_cast<std::int32_t>(block.size()), zr = 0, zk = 0, za = 0;
  void* sa = nullptr;
  const bool ok = r.conn->RemoteFrameCursor(err, r.cursor, k, q, 1, block.empty() ? nullptr : block.data(), z, n, step,
                                            zr, zk, sa, za, false);
  if (ok && k == frmcInit) block.assign(static_cast<std::size_t>(z), 0);
  return ok;
}

void BM_FrameScan(benchmark::State& state) {
  Rig& r = TheRig();
  if (!r.cursor) return state.SkipWithError("no server");
  const std::int32_t q = static_cast<std::int32_t>(state.range(0));
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::vector<unsigned char> block;
    if (!Frame(r, frmcInit, q, 0, frcuNIL, block) || !Frame(r, frmcFill, q, 1, frcuNIL, block))
      return state.SkipWithError("frame failed");
    std::int32_t seen = GetI32(block.data());
    while (Frame(r, frmcMove, q, 0, frcuPGU, block)) {
      const std::int32_t qnt = GetI32(block.data()), dfu = GetI32(block.data() + 4);
      if (qnt < dfu + 2) break;
      seen += qnt - dfu - 1;
    }
    if (seen != kRows) return state.SkipWithError("rows lost");
    rows += seen;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameScan)->Arg(50)->Arg(500)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SmallRequestRoundTrip(benchmark::State& state) {
  Rig& r = TheRig();
  if (!r.cursor) return state.SkipWithError("no server");
  std::int32_t err = 0;
  for (auto _ : state) benchmark::DoNotOptimize(r.conn->RemoteCountCursor(err, r.cursor));
}
BENCHMARK(BM_SmallRequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
