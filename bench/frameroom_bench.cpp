// The server's memory for frames asked at once: each session opens the goods
// list (20 rows) and asks one frame at the ceiling (64 MiB, all but 20 of its
// rows empty), every session asking before any client reads, then each
// client reads its reply through a small buffer. The counter gives how far
// the process's peak resident memory rose over the asking and the replies
// (VmHWM, its peak set back to the resident memory first through
// /proc/self/clear_refs), in MiB; server and clients share the process and
// the clients keep nothing of the replies.
//   build/release/bench/frameroom_bench      (1, 8 and 12 sessions)
// bench-deps: server foundation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bench/goodsrows.h"
#include "bench/rawsession.h"
#include "dbclient/wire/protocol.h"

namespace {

constexpr int kGoods = 20, kRecord = 35;
// ID longint key at 1, NAME string[30] at 5.
const char kListRows[] = "{SUPPLY,GOODS,2,35,1,[{ID,76,1,4,7,1,1}{NAME,67,5,31,9,0,2}]}";

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in KiB.
long StatusKib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// Sets the process's peak resident memory back to what it holds now.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  return static_cast<bool>(out << "5");
}

RawFrame FrameAsk(std::int32_t h, std::int32_t op, std::int32_t rows) {
  return RawFrame(81).I32(86, h).I32(78, op).I32(82, rows).I64(90, 1);
}

void BM_FramesAtTheCeilingAtOnce(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  GoodsServer server("turvsql_frameroom", "FRAMEROOM", kGoods);
  if (server.failed) return state.SkipWithError(server.failed);
  const auto rows = static_cast<std::int32_t>((server.srv.Options().maxPayload - 16) / (2 * kRecord));
  std::vector<RawSession> s(static_cast<std::size_t>(sessions));
  std::vector<std::int32_t> h;
  for (RawSession& x : s) {
    if (!x.Join(server.srv.Port())) return state.SkipWithError("join");
    const std::string text = "v1," + std::to_string(x.db) + ",?,\"select ID, NAME from GOODS\",0," + kListRows;
    h.push_back(x.Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4));
    if (h.back() == 0 || x.Ask(FrameAsk(h.back(), frmcInit, rows)).I32(98) != 0) return state.SkipWithError("init");
  }
  std::vector<char> drain(64 << 10);
  double rise = 0;
  for (auto _ : state) {
    if (!ResetPeak()) return state.SkipWithError("clear_refs");
    const long before = StatusKib("VmRSS:");
    for (std::size_t i = 0; i < s.size(); ++i)
      if (!s[i].m.Send(FrameAsk(h[i], frmcFill, rows))) return state.SkipWithError("ask");
    for (RawSession& x : s) {
      RawFrame r;
      if (!x.m.Recv(r) || r.I32(98) != 0) return state.SkipWithError("reply");
      for (auto left = static_cast<std::size_t>(r.I32(86)), n = left; left > 0; left -= n)
        if (!x.m.Read(drain.data(), n = std::min(left, drain.size()))) return state.SkipWithError("block");
    }
    rise = static_cast<double>(StatusKib("VmHWM:") - before) / 1024;
  }
  state.counters["peak_rise_MiB"] = rise;
}
BENCHMARK(BM_FramesAtTheCeilingAtOnce)->Arg(1)->Arg(8)->Arg(12)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
