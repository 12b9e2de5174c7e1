// The store's log beside many lists: sixteen sessions, each with three lists
// left half-read and opened again about every second (one of them every third
// of a second), beside one writer of 2 KB rows at about 90 commits a second.
// The counters give the largest size data.db-wal reached (looked at every
// 10 ms), its size at the end, and the commits and opens made a second.
//   build/release/bench/walbound_bench --benchmark_filter=/60    (a minute; /300 five)
// bench-deps: server foundation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/goodsrows.h"
#include "bench/rawsession.h"
#include "dbclient/wire/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSessions = 16, kLists = 3, kGoods = 20000, kCommitsPerS = 90;
const char kList[] = "select ID, NAME from GOODS order by ID";
// ID longint key at 1, NAME string[30] at 5.
const char kListRows[] = "{SUPPLY,GOODS,2,35,1,[{ID,76,1,4,7,1,1}{NAME,67,5,31,9,0,2}]}";

// Opens the list and reads its first row, leaving the rest; its handle, 0 when it failed.
std::int32_t OpenList(RawSession& s) {
  const std::string text = "v1," + std::to_string(s.db) + ",?,\"" + kList + "\",0," + kListRows;
  const std::int32_t h = s.Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  std::string rec;
  if (h == 0 || !s.m.Send(RawFrame(25).I32(86, h).I32(78, fetFirst).I32(74, 35))) return 0;
  RawFrame rep;
  return s.m.Recv(rep) && s.m.RecvBytes(35, rec) ? h : 0;
}

void BM_LogBesideManyLists(benchmark::State& state) {
  GoodsServer server("turvsql_walbound", "WALBOUND", kGoods);
  if (server.failed) return state.SkipWithError(server.failed);
  const std::string wal = server.dir + "/data.db-wal";
  {
    TSqlStore store;
    std::int32_t err = 0;
    if (!store.Open(server.dir + "/data.db", err) ||
        !store.Run("create table NOTES (ID integer primary key, DATA blob)", {}, err))
      return state.SkipWithError("NOTES");
  }
  const auto seconds = std::chrono::seconds(state.range(0));
  std::atomic<bool> stop{false}, failed{false};
  std::atomic<std::int64_t> commits{0}, opens{0};
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int k = 0; k < kSessions; ++k)
      threads.emplace_back([&, k] {
        RawSession s;
        std::int32_t list[kLists] = {};
        if (!s.Join(server.srv.Port())) return failed.store(true);
        auto next = Clock::now() + std::chrono::milliseconds(1000 * k / kSessions);
        for (int i = 0; !stop; ++i) {
          std::this_thread::sleep_until(next);
          next += std::chrono::milliseconds(1000 / kLists);
          std::int32_t& h = list[i % kLists];
          if (h) s.Ask(RawFrame(22).I32(74, h));
          if (!(h = OpenList(s))) return failed.store(true);
          ++opens;
        }
      });
    threads.emplace_back([&] {
      RawSession s;
      if (!s.Join(server.srv.Port())) return failed.store(true);
      for (auto next = Clock::now(); !stop; next += std::chrono::microseconds(1000000 / kCommitsPerS)) {
        std::this_thread::sleep_until(next);
        if (!s.Exec("insert into NOTES (DATA) values (randomblob(2048))")) return failed.store(true);
        ++commits;
      }
    });
    std::uintmax_t peak = 0;
    std::error_code ec;
    for (const auto end = Clock::now() + seconds; Clock::now() < end && !failed;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::uintmax_t size = std::filesystem::file_size(wal, ec);
      if (!ec) peak = std::max(peak, size);
    }
    stop = true;
    for (std::thread& t : threads) t.join();
    if (failed) state.SkipWithError("a session failed");
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["end_MB"] = static_cast<double>(std::filesystem::file_size(wal, ec)) / 1e6;
    const double s = static_cast<double>(state.range(0));
    state.counters["commits/s"] = static_cast<double>(commits) / s;
    state.counters["opens/s"] = static_cast<double>(opens) / s;
  }
}
BENCHMARK(BM_LogBesideManyLists)->Arg(60)->Arg(300)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
