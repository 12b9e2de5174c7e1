// Speed of the wire formats: Huffman coding and decoding of frame-sized blocks
// (bytes per second of uncoded data), plain and as frame blocks whose rows come
// twice, and FisaText parsing.
// bench-deps: wire
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "dbclient/wire/huffman.h"

namespace {

// A frame of `rows` records like a cursor sends: a key, a name padded with
// blanks, a few small numbers and dates, so the byte counts are skewed.
std::vector<unsigned char> Frame(std::size_t size) {
  std::mt19937 rng(7);
  std::vector<unsigned char> f;
  f.reserve(size);
  static const char* kNames[] = {"Bolt M8", "Nut M8", "Washer 8", "Screw 4x40", "Bracket"};
  for (std::uint32_t key = 1; f.size() < size; ++key) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<unsigned char>(key >> (8 * i)));
    std::string name = kNames[rng() % 5];
    name.resize(30, ' ');
    f.push_back(static_cast<unsigned char>(name.size()));
    f.insert(f.end(), name.begin(), name.end());
    for (int i = 0; i < 12; ++i) f.push_back(static_cast<unsigned char>(rng() % 16));
  }
  f.resize(size);
  return f;
}

// The block under test: plain rows, or (twin 16) a frame block of a 16-byte
// head and the rows twice, as data and kern rows, of the same total size.
std::vector<unsigned char> Block(const benchmark::State& state, std::int32_t twin) {
  const auto size = static_cast<std::size_t>(state.range(0));
  if (twin < 0) return Frame(size);
  const auto rows = Frame((size - 16) / 2);
  std::vector<unsigned char> data(16, 0);
  data.insert(data.end(), rows.begin(), rows.end());
  data.insert(data.end(), rows.begin(), rows.end());
  return data;
}

void HuffCodeBench(benchmark::State& state, std::int32_t twin) {
  const auto data = Block(state, twin);
  for (auto _ : state) {
    unsigned char* b;
    std::int32_t bz;
    HuffCode(data.data(), static_cast<std::int32_t>(data.size()), b, 110, bz, twin);
    benchmark::DoNotOptimize(b);
    HuffFree(b, bz);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_HuffCode(benchmark::State& state) { HuffCodeBench(state, -1); }
void BM_HuffCodeFrame(benchmark::State& state) { HuffCodeBench(state, 16); }
BENCHMARK(BM_HuffCode)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_HuffCodeFrame)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

void HuffDecodeBench(benchmark::State& state, std::int32_t twin) {
  const auto data = Block(state, twin);
  unsigned char* b;
  std::int32_t bz;
  HuffCode(data.data(), static_cast<std::int32_t>(data.size()), b, 0, bz);
  std::vector<unsigned char> out(data.size());
  for (auto _ : state) {
    std::int32_t n = static_cast<std::int32_t>(out.size());
    benchmark::DoNotOptimize(HuffDecode(b, bz, out.data(), n, twin));
  }
  HuffFree(b, bz);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_HuffDecode(benchmark::State& state) { HuffDecodeBench(state, -1); }
void BM_HuffDecodeFrame(benchmark::State& state) { HuffDecodeBench(state, 16); }
BENCHMARK(BM_HuffDecode)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_HuffDecodeFrame)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// A structure of `fields` fields, every fifth with a domain of ten items.
std::string StructureText(int fields) {
  FISA x;
  x.tit = "GOODS";
  std::uint16_t at = 1;
  for (int i = 0; i < fields; ++i) {
    FIPRA f;
    f.tit = "FIELD" + std::to_string(i);
    f.typ = 'C';
    f.ofset = at;
    f.lenf = 8;
    f.tfbs = fbtInt8;
    f.ordn = static_cast<std::uint16_t>(i + 1);
    if (i % 5 == 0) {
      std::vector<std::pair<std::string, std::string>> items;
      for (int k = 0; k < 10; ++k) items.emplace_back(std::to_string(k), "value number " + std::to_string(k));
      f.doma = NewDomain("DOM" + std::to_string(i), items);
    }
    at = static_cast<std::uint16_t>(at + 8);
    x.paf.push_back(std::move(f));
  }
  x.qfl = static_cast<std::uint16_t>(fields);
  x.siz = static_cast<std::uint16_t>(at - 1);
  std::string text = "v1,";
  std::int32_t err;
  FisaToText(text, x, "BASE", err);
  FreeFisaDomains(x);
  return text;
}

void BM_FisaTextParse(benchmark::State& state) {
  const std::string text = StructureText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FISA x;
    std::string msg;
    benchmark::DoNotOptimize(FisaFromText(text, x, msg));
    FreeFisaDomains(x);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FisaTextParse)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
