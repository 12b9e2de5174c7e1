// bench-deps: foundation
// One save of a 1 KiB file (ReplaceFileText) into a folder that holds nothing
// else and into one of 20,000 other files, on the disk's file system (the
// temporary folder) and in memory (/dev/shm, tmpfs). A save looks up its few
// temporary names one by one; only the first save in a folder in a process
// lists it (for what saves of the build before left), so its CPU time is the
// same in both folders; the flush to the disk is waiting, not CPU.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/replacefile.h"

namespace {

namespace fs = std::filesystem;

// A folder of `others` files of a few bytes under base, made anew.
fs::path FolderOf(const fs::path& base, std::int64_t others) {
  const fs::path dir = base / ("save_bench_" + std::to_string(getpid()) + "_" + std::to_string(others));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (std::int64_t i = 0; i < others; ++i) std::ofstream(dir / ("other" + std::to_string(i) + ".dbf")) << "x";
  return dir;
}

void Save(benchmark::State& state, const fs::path& base) {
  std::error_code ec;
  if (!fs::is_directory(base, ec)) return state.SkipWithError("no such folder");
  const fs::path dir = FolderOf(base, state.range(0));
  const std::string dest = (dir / "export.dbf").string(), text(1024, 'x');
  std::uint32_t err = 0;
  for (auto _ : state)
    if (!ReplaceFileText(dest, text, err)) return state.SkipWithError("the save failed");
  fs::remove_all(dir);
}

void BM_SaveOnDisk(benchmark::State& state) { Save(state, fs::temp_directory_path()); }
void BM_SaveInMemory(benchmark::State& state) { Save(state, "/dev/shm"); }

BENCHMARK(BM_SaveOnDisk)->ArgName("others")->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveInMemory)->ArgName("others")->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
