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
#include "bench/rawsession.h"

namespace {

GoodsServer& TheServer() {
  static GoodsServer server{"turvsql_writers", "BENCH", 0, false};
  return server;
}

std::atomic<std::int64_t> gSlowestUs{0};

// One transaction of one insert; false when any step failed.
bool Insert(RawSession& w, std::int32_t n) {
  return w.Exec("insert into GOODS (NAME, PRICE) values ('w', " + std::to_string(n) + ")");
}

void BM_WritersAtOnce(benchmark::State& state) {
  GoodsServer& server = TheServer();
  if (server.failed) return state.SkipWithError(server.failed);
  RawSession w;
  if (!w.Join(server.srv.Port())) return state.SkipWithError("sign-in");
  std::int64_t failures = 0, n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!Insert(w, static_cast<std::int32_t>(++n))) ++failures;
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
