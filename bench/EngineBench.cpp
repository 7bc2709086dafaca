// Micro benchmarks of the engine's inner operations. The whole-run comparison
// against other tools is bench/compare-peers.sh.
#include "engine/FileCompare.h"
#include "engine/FileWalk.h"
#include "engine/NameCompare.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

// Searches a 200-byte pattern that matches the middle of the random region in all but one bit, so
// the search meets a 199-byte near-match and, with random bytes, almost surely scans the whole
// region without a hit.
static void BM_PatternSearchMiss(benchmark::State& state) {
    // A fixed seed gives every run the same bytes, so results compare across runs.
    std::mt19937 rng(1);
    std::string region(static_cast<std::size_t>(state.range(0)), '\0');
    for (char& c : region) c = static_cast<char>(rng());
    std::string pattern = region.substr(region.size() / 2, 200);
    // Flips the lowest bit of the last pattern byte, breaking the exact match at the middle.
    pattern[199] ^= 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filecompare::PatternSearch(reinterpret_cast<const unsigned char*>(pattern.data()), 200,
                                                            reinterpret_cast<const unsigned char*>(region.data()),
                                                            static_cast<int64_t>(region.size())));
    }
    // Throughput is iterations times region size, for example 16 MiB per iteration at the second
    // argument.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PatternSearchMiss)->Arg(1 << 20)->Arg(16 << 20);

static void BM_NamesSimilar(benchmark::State& state) {
    const auto a = namecompare::PrepareName("Holiday photo 2010 (2).jpg", 0);
    const auto b = namecompare::PrepareName("Copy of holiday photo 2011.jpeg", 0);
    for (auto _ : state) benchmark::DoNotOptimize(namecompare::NamesSimilar(a, b, 80, false));
}
BENCHMARK(BM_NamesSimilar);

// Sorts a fresh copy each iteration; sorting base in place would leave every later iteration a
// list that is already sorted.
static void BM_SortFileList(benchmark::State& state) {
    std::mt19937 rng(2);
    TFileList base;
    // Paths spread over up to 100 folders, with random numbers as file names, so the sort sees
    // many shared prefixes.
    for (int i = 0; i < state.range(0); ++i)
        base.push_back(TFileItem{"folder" + std::to_string(rng() % 100) + "/File " + std::to_string(rng()), {}});
    for (auto _ : state) {
        TFileList list = base;
        SortFileList(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortFileList)->Arg(100000);

BENCHMARK_MAIN();
