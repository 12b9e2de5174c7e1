// bench-deps: localdata xls
// Export speed: a spreadsheet export of 1,000,000 cells against libxlsxwriter
// writing the same cells directly, the spreadsheet export's time and memory as
// its records grow from 10^4 to 10^6, and a dBASE export of 1,000,000 rows
// against a plain sequential write of the same bytes. Run each alone, to read
// its peak memory (peak_MiB is the process's high-water mark) and because a
// later benchmark in the same process finds the heap already grown:
//   build/release/bench/export_bench --benchmark_filter=XlsExport$
//   build/release/bench/export_bench --benchmark_filter=XlsExportRows/1000000
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/heaps.h"
#include "foundation/sysinfo.h"
#include "localdata/expdbf.h"
#include "localdata/expsource.h"
#include "localdata/expxls.h"

namespace {

struct Table {
  FISA fis;
  std::vector<std::uint8_t> data;  // rows of fis.siz bytes
  BDSK dat;
  Table(int rows) {
    auto add = [&](const char* name, FINBAT t, int len) {
      FIPRA f;
      f.tit = name, f.tfbs = t, f.lenf = static_cast<std::uint16_t>(len);
      f.ofset = static_cast<std::uint16_t>(fis.siz + 1);
      fis.siz = static_cast<std::uint16_t>(fis.siz + len);
      fis.paf.push_back(f);
    };
    add("ID", fbtLint, 4), add("NAME", fbtStrn, 21), add("X", fbtDoub, 8), add("B", fbtBool, 1),
        add("Q", fbtWord, 2);
    fis.qfl = static_cast<std::uint16_t>(fis.paf.size());
    data.assign(static_cast<std::size_t>(rows) * fis.siz, 0);
    for (int i = 0; i < rows; ++i) {
      std::uint8_t* r = &data[static_cast<std::size_t>(i) * fis.siz];
      std::memcpy(r, &i, 4);
      const std::string name = "name" + std::to_string(i % 1000);
      r[4] = static_cast<std::uint8_t>(name.size());
      std::memcpy(r + 5, name.data(), name.size());
      const double x = i * 0.25;
      std::memcpy(r + 25, &x, 8);
      r[33] = i & 1;
      const std::uint16_t q = static_cast<std::uint16_t>(i);
      std::memcpy(r + 34, &q, 2);
    }
    InitHeapJes();
    InitJesBDSK(dat);
    dat.jes->fids = &fis;
    dat.rq = rows;
    current = this;
    ExportReaders rd;
    rd.InpRec = [](BDSK&, std::int32_t n, std::uint8_t* buf, std::int32_t&) {
      std::memcpy(buf, &current->data[static_cast<std::size_t>(n - 1) * current->fis.siz], current->fis.siz);
      return true;
    };
    SetExportReaders(rd);
  }
  ~Table() {
    FreeJesBDSK(dat);
    DoneHeapJes();
  }
  static inline Table* current = nullptr;
};

std::string Out(const char* name) { return "/tmp/brenmoor-bench-" + std::to_string(getpid()) + name; }

// The process's resident high-water mark (VmHWM), which clear_refs can set back.
double HighWaterMiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  if (f) std::fclose(f);
  return static_cast<double>(kb) / 1024.0;
}

void PeakMiB(benchmark::State& state) { state.counters["peak_MiB"] = HighWaterMiB(); }

// User and system CPU time of the timed loop, per iteration: a write's cost lies
// mostly in the kernel, the making of rows in user time.
struct CpuSplit {
  rusage start{};
  CpuSplit() { getrusage(RUSAGE_SELF, &start); }
  static double Ms(const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_usec - a.tv_usec) / 1e3;
  }
  void Report(benchmark::State& state) const {
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    const double n = static_cast<double>(state.iterations());
    state.counters["user_ms"] = Ms(start.ru_utime, end.ru_utime) / n;
    state.counters["sys_ms"] = Ms(start.ru_stime, end.ru_stime) / n;
  }
};

constexpr int kXlsRows = 200000;  // x 5 columns = 1,000,000 cells

void BM_XlsExport(benchmark::State& state) {
  Table t(kXlsRows);
  const std::string path = Out(".xlsx");
  for (auto _ : state) {
    TEXCEL x(mopNone, "");
    if (!x.ExportToFile(&t.dat, &t.fis, true, path)) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["cells"] = kXlsRows * 5.0;
  PeakMiB(state);
}
BENCHMARK(BM_XlsExport)->Unit(benchmark::kMillisecond)->Iterations(2);

// The export of 10^4, 10^5 and 10^6 records of five fields. The high-water
// mark is set back to the memory in use before the export (the source table's
// records, table_MiB, stay in it), so peak_MiB is what this export reached;
// tmp_MiB is the most the export's work files (the row stack's and the
// workbook's) held in the temporary folder at one time.
void BM_XlsExportRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Table t(rows);
  const std::string path = Out("-rows.xlsx");
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);  // resets the high-water mark
    std::fclose(f);
  }
  PrivateTmpPeak(true);
  for (auto _ : state) {
    TEXCEL x(mopNone, "");
    if (!x.ExportToFile(&t.dat, &t.fis, true, path)) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["table_MiB"] = static_cast<double>(t.data.size()) / 1048576.0;
  state.counters["tmp_MiB"] = static_cast<double>(PrivateTmpPeak()) / 1048576.0;
  PeakMiB(state);
}
BENCHMARK(BM_XlsExportRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same cells, values and formats, written by the library alone.
void BM_XlsDirect(benchmark::State& state) {
  const std::string path = Out("-direct.xlsx");
  for (auto _ : state) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    auto fmt = [&](const char* num) {
      lxw_format* f = workbook_add_format(wb);
      format_set_num_format(f, num);
      format_set_font_size(f, 10);
      format_set_border(f, LXW_BORDER_THIN);
      return f;
    };
    lxw_format *s = fmt("@"), *n = fmt("0"), *e = fmt("0.0000");
    const char* names[] = {"ID", "NAME", "X", "B", "Q"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), names[c], s);
    for (int k = 1; k <= kXlsRows; ++k) {
      const int i = kXlsRows - k;
      const std::string name = "name" + std::to_string(i % 1000);
      worksheet_write_number(ws, static_cast<lxw_row_t>(k), 0, i, n);
      worksheet_write_string(ws, static_cast<lxw_row_t>(k), 1, name.c_str(), s);
      worksheet_write_number(ws, static_cast<lxw_row_t>(k), 2, i * 0.25, e);
      worksheet_write_string(ws, static_cast<lxw_row_t>(k), 3, (i & 1) ? "TRUE" : "FALSE", s);
      worksheet_write_number(ws, static_cast<lxw_row_t>(k), 4, static_cast<std::uint16_t>(i), n);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) state.SkipWithError("save failed");
  }
  std::remove(path.c_str());
  PeakMiB(state);
}
BENCHMARK(BM_XlsDirect)->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int kDbfRows = 1000000;

void BM_DbfExport(benchmark::State& state) {
  Table t(kDbfRows);
  const std::string path = Out(".dbf");
  const CpuSplit cpu;
  for (auto _ : state) {
    TDBF d(mopNone, "");
    if (!d.ExportToFile(&t.dat, &t.fis, path, true)) state.SkipWithError("export failed");
  }
  cpu.Report(state);
  std::remove(path.c_str());
  PeakMiB(state);
}
BENCHMARK(BM_DbfExport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bytes of the file that one export makes.
std::string ExportedBytes(benchmark::State& state) {
  std::string bytes;
  Table t(kDbfRows);
  const std::string src = Out("-src.dbf");
  TDBF d(mopNone, "");
  d.ExportToFile(&t.dat, &t.fis, src, true);
  FILE* f = std::fopen(src.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("read failed");
  std::fclose(f);
  std::remove(src.c_str());
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The same bytes written in one sequential pass over the old file (truncated in place).
void BM_DbfPlainWrite(benchmark::State& state) {
  const std::string bytes = ExportedBytes(state);
  const std::string path = Out("-plain.dbf");
  const CpuSplit cpu;
  for (auto _ : state) WriteBytes(path, bytes);
  cpu.Report(state);
  std::remove(path.c_str());
  state.counters["bytes"] = static_cast<double>(bytes.size());
  PeakMiB(state);
}
BENCHMARK(BM_DbfPlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes written the way the export replaces a file: a new file beside the
// old one, renamed over it. The old file's cached pages are freed only at the
// rename, after the new ones were filled: this, not the rows, is what the system
// time of the export adds to the plain write.
void BM_DbfPlainReplace(benchmark::State& state) {
  const std::string bytes = ExportedBytes(state);
  const std::string path = Out("-replace.dbf"), tmp = path + ".tmp";
  WriteBytes(path, bytes);
  const CpuSplit cpu;
  for (auto _ : state) {
    WriteBytes(tmp, bytes);
    std::rename(tmp.c_str(), path.c_str());
  }
  cpu.Report(state);
  std::remove(path.c_str());
  PeakMiB(state);
}
BENCHMARK(BM_DbfPlainReplace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
