// bench-deps: localdata foundation
// Appending and scanning 1,000,000 records of 100 bytes in a memory-only block
// table that spills to its temporary file, against a plain sequential write and
// read of the same bytes through the same file layer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/heaps.h"
#include "localdata/blktab.h"

namespace {
constexpr std::int32_t kRecords = 1000000;
constexpr std::uint16_t kRz = 100;

void BM_BlockTableAppendScan(benchmark::State& state) {
  static const bool heaps = (InitHeapJes(), InitHeapData(), true);
  benchmark::DoNotOptimize(heaps);
  std::vector<std::uint8_t> rec(kRz, 0x5A);
  for (auto _ : state) {
    BDSK dat;
    CreateBlkSys("/tmp/blktab_bench.blk", kRz, dat, cldBLK, true, false, 1u << opelCreateTmp, 63);
    for (std::int32_t n = 1; n <= kRecords; ++n) {
      std::memcpy(rec.data(), &n, 4);
      AddBlk(dat, rec.data());
    }
    std::int64_t sum = 0;
    for (std::int32_t n = 1; n <= kRecords; ++n) sum += *AtBlk(n, dat);
    benchmark::DoNotOptimize(sum);
    CloseBlkSys(dat, true);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BlockTableAppendScan)->Unit(benchmark::kMillisecond);

void BM_PlainWriteRead(benchmark::State& state) {
  std::vector<std::uint8_t> block(64400, 0x5A);
  const std::int32_t blocks = kRecords * kRz / 64400 + 1;
  for (auto _ : state) {
    FHANDLE h;
    std::uint32_t err = 0, done = 0;
    FCreate(h, "/tmp/blktab_bench_plain.bin", err);
    for (std::int32_t b = 0; b < blocks; ++b) FWrite(h, block.data(), 64400, done);
    FSeek64(h, 0);
    for (std::int32_t b = 0; b < blocks; ++b) FRead(h, block.data(), 64400, done);
    benchmark::DoNotOptimize(block.data());
    FClose(h);
    FDelete("/tmp/blktab_bench_plain.bin");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainWriteRead)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
