// Benchmarks of the picture path: fingerprints of large photos (decode and
// reduce), the reduction alone, and the comparison of two fingerprints. The
// photos come from bench/make-photos.sh (folder in $QUILLON_PHOTOS, default
// /tmp/quillon-photos). The whole search against findimagedupes is
// bench/compare-images.sh.
#include "engine/ImageCompare.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Lists the regular files of the photo folder, sorted because directory order is unspecified. The
// error_code overload makes a missing folder yield an empty list rather than an exception.
std::vector<std::string> Photos() {
    const char* env = std::getenv("QUILLON_PHOTOS");
    const std::string folder = env ? env : "/tmp/quillon-photos";
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Fingerprints per second on one thread.
static void BM_FingerprintPhotos(benchmark::State& state) {
    const std::vector<std::string> files = Photos();
    // Without photos the benchmark is reported as an error instead of timing nothing.
    if (files.empty()) {
        state.SkipWithError("no photos: run bench/make-photos.sh /tmp/quillon-photos");
        return;
    }
    // One scratch bitmap is passed to every call on this thread.
    TBitmap24 scratch;
    std::size_t i = 0;
    // The index wraps with the modulo, so the iteration count may exceed the number of photos.
    for (auto _ : state) benchmark::DoNotOptimize(imagecompare::ComputeFingerprint(files[i++ % files.size()], scratch));
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, since the decoding cost is what the search waits for.
BENCHMARK(BM_FingerprintPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fingerprints per second with the search's helper threads: all photos per iteration.
static void BM_FingerprintPhotosThreads(benchmark::State& state) {
    const std::vector<std::string> files = Photos();
    if (files.empty()) {
        state.SkipWithError("no photos");
        return;
    }
    // The same thread count the search itself uses.
    const unsigned threads = imagecompare::TImageCompare::DefaultThreads();
    for (auto _ : state) {
        // A fresh counter per iteration: each worker claims the next index by atomic increment, so
        // within one iteration each photo is fingerprinted once and workers stop when the index
        // reaches the photo count.
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                // Each worker has its own scratch bitmap; sharing one across threads would let
                // them write the same buffer.
                TBitmap24 scratch;
                for (std::size_t k; (k = next++) < files.size();)
                    benchmark::DoNotOptimize(imagecompare::ComputeFingerprint(files[k], scratch));
            });
        // All workers are joined inside the iteration, so its time covers every photo.
        for (std::thread& t : pool) t.join();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
    state.counters["threads"] = threads;
}
// Two fixed iterations, because each one fingerprints the whole folder.
BENCHMARK(BM_FingerprintPhotosThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

static void BM_Reduce24Megapixels(benchmark::State& state) {
    // 6000 by 4000 pixels is the 24 megapixels of the name; the bytes get a scrambled pattern from
    // their index so the input is not uniform.
    TBitmap24 bmp(6000, 4000);
    for (std::size_t k = 0; k < bmp.bytes.size(); ++k) bmp.bytes[k] = static_cast<uint8_t>(k * 2654435761u >> 13);
    for (auto _ : state) benchmark::DoNotOptimize(imagecompare::Reduce(bmp));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bmp.bytes.size()));
}
BENCHMARK(BM_Reduce24Megapixels)->Unit(benchmark::kMillisecond);

static void BM_PixelSimilarity(benchmark::State& state) {
    TBitmap24 a(1200, 900), b(1200, 900);
    // Within each run of three bytes the value is the same; b adds 12 at every seventh byte, so
    // the two fingerprints are close but not equal.
    for (std::size_t k = 0; k < a.bytes.size(); ++k) {
        a.bytes[k] = static_cast<uint8_t>(k / 3 % 251);
        b.bytes[k] = static_cast<uint8_t>(k / 3 % 251 + (k % 7 == 0 ? 12 : 0));
    }
    const imagecompare::TFingerprint fa = imagecompare::Reduce(a), fb = imagecompare::Reduce(b);
    // Argument 1 times the fine comparison, 0 the other.
    const bool fine = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(imagecompare::PixelSimilarity(fa, fb, fine));
}
BENCHMARK(BM_PixelSimilarity)->Arg(1)->Arg(0);
BENCHMARK_MAIN();
