// The store's log beside many sessions, two loads:
//  - LogBesideManyLists: sixteen sessions, each with three lists left
//    half-read and opened again about every second (one of them every third
//    of a second), beside one writer of 2 KB rows at about 90 commits a second.
//  - LogBesideSlowReaders/seconds/pauseMs/fullSpeed: thirty-two sessions:
//    four page through the goods list by frames of 2,000 to 2,750 rows,
//    pausing pauseMs between pages, and read each reply slowly (8 KiB every
//    20 ms through a small receive buffer, so that the server waits on their
//    sockets); four writers commit about 100 rows of 48 KB a second between
//    them (fullSpeed 1: 2 KB rows, each writer as fast as it can), every
//    tenth commit a change to a goods row (which marks the readers' lists);
//    the other twenty-four open a list every second and leave it half-read.
// The counters give the largest size data.db-wal reached (looked at every
// 10 ms), its size at the end, the times it started over (its size fell),
// the longest time between two of them (from the start), the commits and
// opens or pages made a second, and how long the list opens took (the 99th
// percentile and the longest). Beside them stands the map's rule for the log
// (docs/design.md): it starts over within two instants of passing logBytes,
// so it holds at most logBytes and what two intervals of snapshotMs and a
// round write into it (rule_MB, from the log's own growth a second) and goes
// at most two intervals and a round without starting over (rule_gap_s).
//   build/release/bench/walbound_bench --benchmark_filter=/60    (a minute; /300 five)
//   build/release/bench/walbound_bench --benchmark_filter=SlowReaders/90/2000   (pauses of 2 s)
// bench-deps: server foundation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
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

// How long the list opens took: each open's request to its reply.
class OpenWaits {
 public:
  // Runs open, a list's open, timing it.
  std::int32_t Open(const std::function<std::int32_t()>& open) {
    const auto from = Clock::now();
    const std::int32_t h = open();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    std::lock_guard<std::mutex> lk(mu_);
    ms_.push_back(ms);
    return h;
  }
  void Report(benchmark::State& state) {
    std::lock_guard<std::mutex> lk(mu_);
    if (ms_.empty()) return;
    std::sort(ms_.begin(), ms_.end());
    state.counters["open_p99_ms"] = ms_[ms_.size() * 99 / 100];
    state.counters["open_max_ms"] = ms_.back();
  }

 private:
  std::mutex mu_;
  std::vector<double> ms_;
};

// Opens the list; its handle, 0 when it failed.
std::int32_t OpenListOnly(RawSession& s) {
  const std::string text = "v1," + std::to_string(s.db) + ",?,\"" + kList + "\",0," + kListRows;
  return s.Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
}

// Opens the list and reads its first row, leaving the rest; its handle, 0 when it failed.
std::int32_t OpenList(RawSession& s, OpenWaits& waits) {
  const std::int32_t h = waits.Open([&] { return OpenListOnly(s); });
  std::string rec;
  if (h == 0 || !s.m.Send(RawFrame(25).I32(86, h).I32(78, fetFirst).I32(74, 35))) return 0;
  RawFrame rep;
  return s.m.Recv(rep) && s.m.RecvBytes(35, rec) ? h : 0;
}

// The store's server with the table the writers fill.
struct LogServer : GoodsServer {
  explicit LogServer(const char* tag) : GoodsServer(tag, "WALBOUND", kGoods) {
    TSqlStore store;
    std::int32_t err = 0;
    if (!failed && (!store.Open(dir + "/data.db", err) ||
                    !store.Run("create table NOTES (ID integer primary key, DATA blob)", {}, err)))
      failed = "NOTES";
  }
};

// What the map allows an instant's round (its copy ahead and its close) on
// top of its two intervals.
constexpr double kRoundS = 1;

// What the log did while the load ran: data.db-wal looked at every 10 ms.
struct LogWatch {
  std::uintmax_t peak = 0, end = 0;
  double grownMB = 0;  // what was written into it: the sum of its growths
  int startsOver = 0;
  // Between two starts over, and from the last to the watch's end (from its
  // start when there is none): the instants fall where the clock puts them,
  // not at the watch's start.
  double longestGapS = 0;

  void Run(const std::string& wal, std::chrono::seconds seconds, const std::atomic<bool>& failed) {
    std::error_code ec;
    std::uintmax_t last = 0;
    const auto from = Clock::now();
    auto since = from;
    const auto gap = [&](Clock::time_point now, bool end) {
      if (end || startsOver > 1) longestGapS = std::max(longestGapS, std::chrono::duration<double>(now - since).count());
      since = now;
    };
    for (const auto stop = from + seconds; Clock::now() < stop && !failed;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::uintmax_t size = std::filesystem::file_size(wal, ec);
      if (ec) continue;
      if (size < last) ++startsOver, gap(Clock::now(), false);
      else grownMB += static_cast<double>(size - last) / 1e6;
      peak = std::max(peak, last = size);
    }
    gap(Clock::now(), true);
    end = std::filesystem::file_size(wal, ec);
  }
  void Report(benchmark::State& state) const {
    const TServerOptions o;
    const double interval = o.snapshotMs / 1000.0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["rule_MB"] = static_cast<double>(o.logBytes) / 1e6 + (2 * interval + kRoundS) * grownMB / state.range(0);
    state.counters["end_MB"] = static_cast<double>(end) / 1e6;
    state.counters["starts_over"] = startsOver;
    state.counters["longest_gap_s"] = longestGapS;
    state.counters["rule_gap_s"] = 2 * interval + kRoundS;
  }
};

// Runs body(k, stop) on n threads of sessions while the log is watched for
// the benchmark's seconds; the body returns false when its session failed.
void RunLoad(benchmark::State& state, const std::string& wal, int n, OpenWaits& waits,
             const std::function<bool(int, const std::atomic<bool>&)>& body) {
  std::atomic<bool> stop{false}, failed{false};
  LogWatch watch;
  std::vector<std::thread> threads;
  for (int k = 0; k < n; ++k)
    threads.emplace_back([&, k] {
      if (!body(k, stop)) failed = true;
    });
  watch.Run(wal, std::chrono::seconds(state.range(0)), failed);
  stop = true;
  for (std::thread& t : threads) t.join();
  if (failed) state.SkipWithError("a session failed");
  watch.Report(state);
  waits.Report(state);
}

// Commits a row of NOTES every 1/perSecond s (perSecond 0: one after
// another without a pause; every tenth, when goods is set, a change to a row
// of GOODS as well); false when a commit failed.
bool Write(RawSession& s, int perSecond, int blobBytes, bool goods, const std::atomic<bool>& stop,
           std::atomic<std::int64_t>& commits) {
  const std::string note = "insert into NOTES (DATA) values (randomblob(" + std::to_string(blobBytes) + "))";
  const auto every = std::chrono::microseconds(perSecond ? 1000000 / perSecond : 0);
  for (auto next = Clock::now(); !stop; next += every) {
    if (perSecond) std::this_thread::sleep_until(next);
    const std::int64_t i = commits++;
    const std::string sql = goods && i % 10 == 0
                                ? "update GOODS set PRICE = PRICE + 1 where ID = " + std::to_string(1 + i * 7919 % kGoods)
                                : note;
    if (!s.Exec(sql)) return false;
  }
  return true;
}

void BM_LogBesideManyLists(benchmark::State& state) {
  LogServer server("turvsql_walbound");
  if (server.failed) return state.SkipWithError(server.failed);
  std::atomic<std::int64_t> commits{0}, opens{0};
  OpenWaits waits;
  for (auto _ : state) {
    RunLoad(state, server.dir + "/data.db-wal", kSessions + 1, waits, [&](int k, const std::atomic<bool>& stop) {
      RawSession s;
      if (!s.Join(server.srv.Port())) return false;
      if (k == kSessions) return Write(s, kCommitsPerS, 2048, false, stop, commits);
      std::int32_t list[kLists] = {};
      auto next = Clock::now() + std::chrono::milliseconds(1000 * k / kSessions);
      for (int i = 0; !stop; ++i) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(1000 / kLists);
        std::int32_t& h = list[i % kLists];
        if (h) s.Ask(RawFrame(22).I32(74, h));
        if (!(h = OpenList(s, waits))) return false;
        ++opens;
      }
      return true;
    });
    const double s = static_cast<double>(state.range(0));
    state.counters["commits/s"] = static_cast<double>(commits) / s;
    state.counters["opens/s"] = static_cast<double>(opens) / s;
  }
}
BENCHMARK(BM_LogBesideManyLists)->Arg(60)->Arg(300)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

constexpr int kBusySessions = 32, kSlowReaders = 4, kWriters = 4, kBusyCommitsPerS = 100, kNoteBytes = 48000,
              kSmallNoteBytes = 2048;

RawFrame FrameAsk(std::int32_t h, std::int32_t op, std::int32_t rows, FRACUC step = frcuNIL) {
  RawFrame f = RawFrame(81).I32(86, h).I32(78, op).I32(82, rows).I64(90, 1);
  f.b[73] = step;
  return f;
}

// Asks a frame and reads its reply slowly: 8 KiB every 20 ms; false when it failed.
bool SlowFrame(RawSession& s, const RawFrame& ask) {
  RawFrame r;
  if (!s.m.Send(ask) || !s.m.Recv(r) || r.I32(98) != 0) return false;
  char piece[8 << 10];
  for (std::size_t left = static_cast<std::size_t>(std::max(r.I32(86), 0)), n; left > 0; left -= n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!s.m.Read(piece, n = std::min(left, sizeof piece))) return false;
  }
  return true;
}

// Pages through the goods list by frames of rows rows, reading each reply
// slowly and pausing pauseMs before the next page, over and over; false when
// a step failed.
bool PageSlowly(RawSession& s, std::int32_t rows, int pauseMs, const std::atomic<bool>& stop,
                std::atomic<std::int64_t>& pages) {
  s.m.ShrinkReceive();
  while (!stop) {
    const std::int32_t h = OpenListOnly(s);
    if (h == 0 || s.Ask(FrameAsk(h, frmcInit, rows)).I32(98) != 0 || !SlowFrame(s, FrameAsk(h, frmcFill, rows)))
      return false;
    for (int p = 1; p < kGoods / rows && !stop; ++p, ++pages) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      if (!SlowFrame(s, FrameAsk(h, frmcMove, rows, frcuPGU))) return false;
    }
    s.Ask(RawFrame(22).I32(74, h));
  }
  return true;
}

void BM_LogBesideSlowReaders(benchmark::State& state) {
  LogServer server("turvsql_walslow");
  if (server.failed) return state.SkipWithError(server.failed);
  std::atomic<std::int64_t> commits{0}, pages{0}, opens{0};
  OpenWaits waits;
  const int pauseMs = static_cast<int>(state.range(1));
  const bool fullSpeed = state.range(2) != 0;
  for (auto _ : state) {
    RunLoad(state, server.dir + "/data.db-wal", kBusySessions, waits, [&](int k, const std::atomic<bool>& stop) {
      RawSession s;
      if (!s.Join(server.srv.Port())) return false;
      if (k < kSlowReaders) return PageSlowly(s, 2000 + 250 * k, pauseMs, stop, pages);
      if (k < kSlowReaders + kWriters)
        return fullSpeed ? Write(s, 0, kSmallNoteBytes, true, stop, commits)
                         : Write(s, kBusyCommitsPerS / kWriters, kNoteBytes, true, stop, commits);
      std::int32_t h = 0;
      for (auto next = Clock::now() + std::chrono::milliseconds(1000 * k / kBusySessions); !stop;
           next += std::chrono::seconds(1)) {
        std::this_thread::sleep_until(next);
        if (h) s.Ask(RawFrame(22).I32(74, h));
        if (!(h = OpenList(s, waits))) return false;
        ++opens;
      }
      return true;
    });
    const double s = static_cast<double>(state.range(0));
    state.counters["commits/s"] = static_cast<double>(commits) / s;
    state.counters["pages/s"] = static_cast<double>(pages) / s;
    state.counters["opens/s"] = static_cast<double>(opens) / s;
  }
}
BENCHMARK(BM_LogBesideSlowReaders)
    ->Args({60, 0, 0})
    ->Args({120, 0, 0})
    ->Args({90, 2000, 0})
    ->Args({60, 0, 1})
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
