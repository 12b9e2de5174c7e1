// Many sessions reading one large list at once: each session opens the goods
// list (200,000 rows) and reads it whole through frames of 100 rows, its first
// frame filled, then a page on at a time, every session at the same moment on
// a thread of its own. The time is the slowest session's, from the first open
// to the last frame; rows/s counts every session's rows. Server and clients
// share the process, so the clients' work is in the time too.
//   build/release/bench/readers_bench      (1, 16 and 32 sessions)
// bench-deps: server foundation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/goodsrows.h"
#include "bench/rawsession.h"
#include "dbclient/wire/protocol.h"

namespace {

constexpr int kGoods = 200000, kRows = 100;
// ID longint key at 1, NAME string[30] at 5.
const char kListRows[] = "{SUPPLY,GOODS,2,35,1,[{ID,76,1,4,7,1,1}{NAME,67,5,31,9,0,2}]}";
const char kList[] = "select ID, NAME from GOODS order by ID";

// Asks one frame request and drains its block; false when it failed.
bool Frame(RawSession& s, std::int32_t h, std::int32_t op, FRACUC step, std::vector<char>& drain) {
  RawFrame ask = RawFrame(81).I32(86, h).I32(78, op).I32(82, kRows).I64(90, 1);
  ask.b[73] = static_cast<unsigned char>(step);
  RawFrame r;
  if (!s.m.Send(ask) || !s.m.Recv(r) || r.I32(98) != 0) return false;
  for (auto left = static_cast<std::size_t>(r.I32(86)), n = left; left > 0; left -= n)
    if (!s.m.Read(drain.data(), n = std::min(left, drain.size()))) return false;
  return true;
}

// Opens the list, reads it to its last frame and closes it.
bool ReadList(RawSession& s, std::vector<char>& drain) {
  const std::string text = "v1," + std::to_string(s.db) + ",?,\"" + kList + "\",0," + kListRows;
  const std::int32_t h = s.Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  if (h == 0 || !Frame(s, h, frmcInit, frcuNIL, drain) || !Frame(s, h, frmcFill, frcuNIL, drain)) return false;
  // A page on shows the last row of the one before first.
  for (int shown = kRows; shown < kGoods; shown += kRows - 1)
    if (!Frame(s, h, frmcMove, frcuPGU, drain)) return false;
  return s.Ask(RawFrame(22).I32(74, h)).I32(98) == 0;
}

void BM_ListsReadAtOnce(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  GoodsServer server("turvsql_readers", "READERS", kGoods);
  if (server.failed) return state.SkipWithError(server.failed);
  std::vector<RawSession> s(static_cast<std::size_t>(sessions));
  for (RawSession& x : s)
    if (!x.Join(server.srv.Port())) return state.SkipWithError("join");
  std::int64_t lists = 0;
  for (auto _ : state) {
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (RawSession& x : s)
      threads.emplace_back([&x, &failed] {
        std::vector<char> drain(64 << 10);
        if (!ReadList(x, drain)) failed = true;
      });
    for (std::thread& t : threads) t.join();
    if (failed) return state.SkipWithError("a list was not read");
    lists += sessions;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(lists) * kGoods, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListsReadAtOnce)->Arg(1)->Arg(16)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
