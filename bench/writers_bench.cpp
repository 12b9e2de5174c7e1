// Several suppliers writing at once against turvsqld on loopback: each thread
// is one client that commits one-row inserts (begin, insert, commit) for the
// run's time. The load check of the writers' queue: no begin may fail and the
// slowest transaction stays near the others' short ones.
//   build/release/bench/writers_bench --benchmark_min_time=60   (the minute with 16 writers)
// Counters: commits a second (all threads), failures (begins, inserts or
// commits that failed) and the slowest transaction in milliseconds.
// bench-deps: server dbclient foundation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "bench/goodsrows.h"
#include "testing/rawclient.h"

namespace {

GoodsServer& TheServer() {
  static GoodsServer server{"turvsql_writers", "BENCH", 0, false};
  return server;
}

std::atomic<std::int64_t> gSlowestUs{0};

// One registered, signed-in client of the raw wire.
struct Writer {
  RawSocket m, r;
  std::int32_t db = 0;

  RawFrame Ask(const RawFrame& f, const std::string& tail = {}) {
    RawFrame rep;
    if (!m.Send(f, tail) || !m.Recv(rep)) rep.I32(98, -1);
    return rep;
  }
  bool Join(std::uint16_t port) {
    if (!m.ConnectTcp(port)) return false;
    const std::int32_t id = Ask(RawFrame(93).Text("406.0.6.1")).I32(4);
    RawFrame ack;
    if (!r.ConnectTcp(port) || !r.Send(RawFrame(94).I32(4, id).Text("BENCH")) || !r.Recv(ack)) return false;
    const std::string text = "v1,0,0,SUPPLY,IVANOV,secret,";
    db = Ask(RawFrame(9).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    return db != 0;
  }
  // One transaction of one insert; false when any step failed.
  bool Insert(std::int32_t n) {
    const RawFrame begin = Ask(RawFrame(35).I32(4, db));
    if (begin.I32(98) != 0) return false;
    const std::int64_t t = begin.I64(90);
    const std::string sql = "insert into GOODS (NAME, PRICE) values ('w', " + std::to_string(n) + ")";
    const bool ok =
        Ask(RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(sql.size())), sql).I32(98) == 0;
    return Ask(RawFrame(ok ? 36 : 37).I32(4, db).I64(90, t)).I32(98) == 0 && ok;
  }
};

void BM_WritersAtOnce(benchmark::State& state) {
  GoodsServer& server = TheServer();
  if (server.failed) return state.SkipWithError(server.failed);
  Writer w;
  if (!w.Join(server.srv.Port())) return state.SkipWithError("sign-in");
  std::int64_t failures = 0, n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!w.Insert(static_cast<std::int32_t>(++n))) ++failures;
    const std::int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    // Kept inside the loop: every thread's is in before the loop's end lets thread 0 report.
    for (std::int64_t seen = gSlowestUs.load(); us > seen && !gSlowestUs.compare_exchange_weak(seen, us);) {
    }
  }
  state.counters["commits/s"] = benchmark::Counter(static_cast<double>(n - failures), benchmark::Counter::kIsRate);
  state.counters["failures"] = static_cast<double>(failures);
  if (state.thread_index() == 0) state.counters["slowest_ms"] = static_cast<double>(gSlowestUs.load()) / 1000;
}
BENCHMARK(BM_WritersAtOnce)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
