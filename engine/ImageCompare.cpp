#include "engine/ImageCompare.h"

#include "platform/FileHandle.h"
#include "platform/FileIo.h"

#include "engine/ImageDecoder.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imagecompare {

namespace {

// The sum of n bytes. A fingerprint sums every byte of a photo, so this is
// where a pixel search spends what decoding leaves.
uint64_t ByteSum(const uint8_t* p, std::size_t n) {
    uint64_t sum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = zero;
        for (; i + 16 <= n; i += 16)
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
        if (i < n) {
            // The last 16 bytes, those counted already masked off.
            alignas(16) static constexpr uint8_t Masks[32] = {
                0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
            const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Masks + (n - i)));
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(last, keep), zero));
            i = n;
        }
        sum = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
              static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
    }
#endif
    for (; i < n; ++i) sum += p[i];
    return sum;
}

TFingerprint WithHeader(int32_t c, int32_t d, int32_t w, int32_t h) {
    TFingerprint f(HeaderSize + static_cast<std::size_t>(std::max(c, 0)) * static_cast<std::size_t>(std::max(d, 0)));
    platform::PutLE32(f.data(), c);
    platform::PutLE32(f.data() + 4, d);
    platform::PutLE32(f.data() + 8, w);
    platform::PutLE32(f.data() + 12, h);
    return f;
}

// Nearest integer of num / den (both >= 0, den > 0), halves to even.
int64_t NearestRatio(int64_t num, int64_t den) {
    const int64_t q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1))) return q + 1;
    return q;
}

struct THeader {
    int32_t width, height, sourceWidth, sourceHeight;
    const uint8_t* grey;
};

// A fingerprint whose header promises more grey values than it carries has no value.
bool ParseHeader(const TFingerprint& f, THeader& h) {
    if (f.size() <= HeaderSize) return false;
    h = {platform::GetLE32(f.data()), platform::GetLE32(f.data() + 4), platform::GetLE32(f.data() + 8),
         platform::GetLE32(f.data() + 12), f.data() + HeaderSize};
    if (h.width <= 0 || h.height <= 0 || h.sourceHeight <= 0) return false;
    return int64_t(h.width) * int64_t(h.height) <= static_cast<int64_t>(f.size() - HeaderSize);
}

// One pass over rows first, first + 2, ... up to last: a value of 1..100.
int PassValue(const THeader& a, const THeader& b, int32_t columns, int32_t first, int32_t last) {
    int64_t good = 0, bad = 0;
    for (int32_t y = first; y <= last; y += 2) {
        const uint8_t* r1 = a.grey + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
        const uint8_t* r2 = b.grey + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width);
        for (int32_t x = 0; x < columns; ++x) {
            const int diff = r1[x] > r2[x] ? r1[x] - r2[x] : r2[x] - r1[x];
            if (diff <= 10) good += 2;
            else if (diff <= 20) ++good, ++bad;
            else bad += 2;
        }
    }
    if (good + bad == 0) return 1;
    const int64_t v = NearestRatio(good * 100, good + bad);
    return v == 0 ? 1 : static_cast<int>(v);
}

} // namespace

double FitScale(int64_t w, int64_t h, int a, int b) {
    if (w <= 0 || h <= 0) return 1.0;
    double x = 1.0;
    if (w > a) x = double(a) / double(w);
    return double(b) > double(h) * x ? x : double(b) / double(h);
}

namespace {

// Reduces a picture as its rows arrive from the top, so that no 24-bit copy of
// a large picture is needed: each source row belongs to exactly one output row.
class TReducer : public imagedecoder::IRowSink {
public:
    TReducer(int maxWidth, int maxHeight) : maxWidth_(maxWidth), maxHeight_(maxHeight) {}

    bool Begin(int32_t w, int32_t h) override {
        w_ = w;
        h_ = h;
        const double s = FitScale(w, h, maxWidth_, maxHeight_);
        if (s >= 1.0) {
            direct_ = true;
            print_ = WithHeader(w, h, w, h);
            out_ = print_.data() + HeaderSize;
            return true;
        }
        c_ = static_cast<int32_t>(s * w);
        if (c_ + 1 == maxWidth_) c_ = maxWidth_;
        d_ = static_cast<int32_t>(s * h);
        if (d_ + 1 == maxHeight_) d_ = maxHeight_;
        if (c_ <= 0 || d_ <= 0) return true; // an empty fingerprint
        ex_ = double(w) / c_;
        ey_ = double(h) / d_;
        // Column boundaries are the same for every output row.
        colStart_.resize(static_cast<std::size_t>(c_) + 1);
        double left = 0;
        for (int32_t x = 0; x < c_; ++x) {
            colStart_[static_cast<std::size_t>(x)] = std::min(static_cast<int32_t>(left), w);
            left += ex_;
        }
        colStart_[static_cast<std::size_t>(c_)] = std::min(static_cast<int32_t>(left), w);
        columnSums_.assign(static_cast<std::size_t>(c_), 0);
        print_ = WithHeader(c_, d_, w, h);
        out_ = print_.data() + HeaderSize;
        NextOutputRow();
        return true;
    }

    void Row(const uint8_t* row) override {
        if (direct_) {
            if (sourceRow_++ >= h_) return;
            for (int32_t x = 0; x < w_; ++x, row += 3) *out_++ = static_cast<uint8_t>((row[0] + row[1] + row[2]) / 3);
            return;
        }
        if (out_ == nullptr) return;
        EmitFinishedRows();
        if (outRow_ >= d_ || sourceRow_ < y0_) {
            ++sourceRow_;
            return;
        }
        for (std::size_t x = 0; x < static_cast<std::size_t>(c_); ++x)
            columnSums_[x] += ByteSum(row + 3 * std::size_t(colStart_[x]),
                                      3 * std::size_t(std::max(colStart_[x + 1] - colStart_[x], 0)));
        ++sourceRow_;
        EmitFinishedRows();
    }

    TFingerprint Finish() {
        if (!direct_ && out_ != nullptr)
            while (outRow_ < d_) EmitRow();
        return std::move(print_);
    }

private:
    void NextOutputRow() {
        y0_ = std::min(static_cast<int32_t>(top_), h_);
        top_ += ey_;
        y1_ = std::min(static_cast<int32_t>(top_), h_);
    }
    void EmitFinishedRows() {
        while (outRow_ < d_ && sourceRow_ >= y1_) EmitRow();
    }
    // Writes the current output row from the column sums of its source rows.
    void EmitRow() {
        const uint64_t rows = static_cast<uint64_t>(std::max(y1_ - y0_, 0));
        for (int32_t x = 0; x < c_; ++x) {
            const int32_t x0 = colStart_[static_cast<std::size_t>(x)];
            const int32_t x1 = colStart_[static_cast<std::size_t>(x) + 1];
            const uint64_t sum = columnSums_[static_cast<std::size_t>(x)];
            const uint64_t count = rows * static_cast<uint64_t>(std::max(x1 - x0, 0));
            *out_++ = count == 0 ? 0 : static_cast<uint8_t>(sum / (3 * count));
        }
        std::fill(columnSums_.begin(), columnSums_.end(), 0);
        if (++outRow_ < d_) NextOutputRow();
    }

    const int maxWidth_, maxHeight_;
    int32_t w_ = 0, h_ = 0, c_ = 0, d_ = 0;
    double ex_ = 0, ey_ = 0, top_ = 0;
    bool direct_ = false;
    TFingerprint print_;
    uint8_t* out_ = nullptr;
    std::vector<int32_t> colStart_;
    // Per output row, the B + G + R sums of each output column over the row's source rows.
    std::vector<uint64_t> columnSums_;
    int32_t outRow_ = 0, sourceRow_ = 0, y0_ = 0, y1_ = 0;
};

} // namespace

TFingerprint Reduce(const TBitmap24& bmp, int maxWidth, int maxHeight) {
    TReducer reducer(maxWidth, maxHeight);
    reducer.Begin(bmp.width, bmp.height);
    for (int32_t y = 0; y < bmp.height; ++y) reducer.Row(bmp.Row(y));
    return reducer.Finish();
}

std::optional<TFingerprint> ComputeFingerprint(const std::string& path) {
    try {
        TReducer reducer(ReduceLimit, ReduceLimit);
        if (!imagedecoder::DecodeRows(path, reducer)) return std::nullopt;
        return reducer.Finish();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<TFingerprint> ComputeFingerprint(const std::string& path, TBitmap24& scratch) {
    // The picture is reduced as it is decoded; a scratch bitmap is no longer needed.
    scratch = TBitmap24();
    return ComputeFingerprint(path);
}

int PixelSimilarity(const TFingerprint& f1, const TFingerprint& f2, bool fine) {
    THeader a{}, b{};
    if (!ParseHeader(f1, a) || !ParseHeader(f2, b)) return 0;
    // Both sides in proportion: only the common columns are compared, so a
    // narrow crop of a picture would otherwise look like the whole of it.
    auto proportional = [](int32_t x, int32_t y) {
        const int64_t p = NearestRatio(int64_t(x) * 100, y);
        return p >= 95 && p <= 105;
    };
    if (!proportional(a.height, b.height) || !proportional(a.width, b.width)) return 0;
    const int32_t columns = std::min(a.width, b.width);
    const int32_t rows = std::min(a.height, b.height);
    const int32_t sourceRows = std::min(a.sourceHeight, b.sourceHeight);
    int floor = 0;
    for (;;) {
        int32_t margin = 0;
        if (!fine) {
            const int64_t band = std::clamp<int64_t>(sourceRows / 10, 28, 100);
            // The 28-row minimum would cover most of a small picture, or all of
            // it; below 100 rows it shrinks with the picture to 28 % of its rows.
            margin = static_cast<int32_t>(std::min<int64_t>(band * rows / sourceRows, int64_t(28) * rows / 100));
        }
        const int32_t last = rows - 1 - margin;
        const int p1 = PassValue(a, b, columns, margin, last);
        if (p1 < 40) return p1;
        // A picture of one row has nothing for a second pass: its one row counts for both.
        const int p2 = last > margin ? PassValue(a, b, columns, margin + 1, last) : p1;
        int v = (p1 + p2) / 2;
        if (floor > 0 && v < floor) v = floor;
        if (fine) return v;
        if (v != 100) return std::min(v, 95);
        fine = true;
        floor = 95;
    }
}

std::string StoreTimeText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d%03d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return text;
}

namespace {

// The files of the open stores, where a signal handler can find them: fixed
// buffers and atomic states only, no allocation and no lock.
struct TStoreSlot {
    enum : int { Free, Filling, Ready, Removing };
    std::atomic<int> state{Free};
    char index[PATH_MAX + 8];
    char data[PATH_MAX + 8];
    char folder[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
TStoreSlot storeSlots[8];

bool CopyPath(char* to, std::size_t size, const std::string& from) {
    if (from.size() >= size) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

// A slot naming the store's files, or -1 when all are taken (the files are then
// still deleted normally, only not by a handler).
int RegisterStore(const std::string& base, const std::string& folder) {
    for (int i = 0; i < static_cast<int>(std::size(storeSlots)); ++i) {
        TStoreSlot& slot = storeSlots[i];
        int expected = TStoreSlot::Free;
        if (!slot.state.compare_exchange_strong(expected, TStoreSlot::Filling)) continue;
        if (CopyPath(slot.index, sizeof slot.index, base + ".hbi") &&
            CopyPath(slot.data, sizeof slot.data, base + ".hbd") && CopyPath(slot.folder, sizeof slot.folder, folder)) {
            slot.state.store(TStoreSlot::Ready);
            return i;
        }
        slot.state.store(TStoreSlot::Free);
        return -1;
    }
    return -1;
}

void UnregisterStore(int slot) {
    if (slot < 0) return;
    int expected = TStoreSlot::Ready;
    storeSlots[slot].state.compare_exchange_strong(expected, TStoreSlot::Free);
}

// A new folder only this user can enter, inside parent; "" when it cannot be made.
std::string MakePrivateFolder(const std::string& parent) {
    if (parent.empty() || parent.front() != '/') return {};
    std::string pattern = platform::IncludeTrailingDelim(parent) + "quillon-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

} // namespace

void RemoveStoreFilesNow() noexcept {
    for (TStoreSlot& slot : storeSlots) {
        int expected = TStoreSlot::Ready;
        if (!slot.state.compare_exchange_strong(expected, TStoreSlot::Removing)) continue;
        ::unlink(slot.index);
        ::unlink(slot.data);
        ::rmdir(slot.folder);
        slot.state.store(TStoreSlot::Free);
    }
}

TFingerprintStore::TFingerprintStore(std::string folder) : folder_(std::move(folder)) {}

bool TFingerprintStore::EnsureOpen() {
    if (mode_ != StoreMode::Closed) return true;
    // The store goes into a folder of its own that only this user can enter:
    // the names are predictable, and the temporary folder may be shared, point
    // somewhere unusable (TMPDIR=/proc) or not exist at all.
    privateFolder_ = MakePrivateFolder(folder_.empty() ? platform::TempFolder() : folder_);
    if (!privateFolder_.empty()) {
        const std::string base = privateFolder_ + "/Quillon " + StoreTimeText();
        if (db_.Open(base)) {
            slot_ = RegisterStore(base, privateFolder_);
            mode_ = StoreMode::OnDisk;
            return true;
        }
        ::unlink((base + ".hbi").c_str());
        ::unlink((base + ".hbd").c_str());
        ::rmdir(privateFolder_.c_str());
        privateFolder_.clear();
    }
    // Without a usable folder the fingerprints are kept in memory: the search
    // still gives its results, only with more memory.
    mode_ = StoreMode::InMemory;
    return true;
}

void TFingerprintStore::CloseAndDelete() {
    UnregisterStore(slot_);
    slot_ = -1;
    db_.CloseAndDelete();
    if (!privateFolder_.empty()) ::rmdir(privateFolder_.c_str());
    privateFolder_.clear();
    memory_.clear();
    memory_.shrink_to_fit();
    mode_ = StoreMode::Closed;
}

int32_t TFingerprintStore::Add(const TFingerprint& print) {
    if (print.empty() || !EnsureOpen()) return -1;
    if (mode_ == StoreMode::InMemory) {
        if (memory_.size() >= static_cast<std::size_t>(INT32_MAX)) return -1;
        try {
            memory_.push_back(print);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return static_cast<int32_t>(memory_.size());
    }
    int32_t record = 0;
    return db_.Store(record, 0, print, 0) ? record : -1;
}

bool TFingerprintStore::Read(int32_t record, TFingerprint& print) const {
    if (mode_ != StoreMode::InMemory) return db_.Read(record, print);
    print.clear();
    if (record <= 0 || static_cast<std::size_t>(record) > memory_.size()) return false;
    print = memory_[static_cast<std::size_t>(record) - 1];
    return true;
}

int32_t StoreFingerprint(TFingerprintStore& store, const std::optional<TFingerprint>& print) {
    if (!print) return -1;
    if (!store.EnsureOpen()) return -1;
    return print->empty() ? -1 : store.Add(*print);
}

int32_t FingerprintOfFile(TFingerprintStore& store, const std::string& path) {
    return StoreFingerprint(store, ComputeFingerprint(path));
}

int PixelSimilarity(const TFingerprintStore& store, const TFingerprint& pivot, int32_t record, bool fine) {
    if (!store.IsOpen() || pivot.size() <= HeaderSize || record <= 0) return 0;
    TFingerprint candidate;
    if (!store.Read(record, candidate) || candidate.size() <= HeaderSize) return 0;
    return PixelSimilarity(pivot, candidate, fine);
}

// Prepares fingerprints of announced files on helper threads, in the announced
// order and at most a few ahead of the loop, so that memory stays bounded
// (each decode of a large photo holds its full bitmap) and little work is lost
// when the loop stops early.
class TImageCompare::TPrefetch {
public:
    explicit TPrefetch(unsigned threads) : threads_(threads), window_(2 * static_cast<std::size_t>(threads)) {}
    ~TPrefetch() { Stop(); }

    void Plan(const std::vector<std::pair<std::size_t, std::string>>& files) {
        {
            std::lock_guard lock(m_);
            ++generation_;
            plan_.clear();
            plan_.reserve(files.size());
            for (const auto& [index, path] : files) plan_.push_back({index, path, State::Open, std::nullopt});
            next_ = consumed_ = 0;
            if (workers_.empty() && !stop_)
                for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
        }
        work_.notify_all();
    }

    std::optional<TFingerprint> Take(std::size_t index, const std::string& path) {
        std::unique_lock lock(m_);
        std::size_t k = consumed_;
        while (k < plan_.size() && plan_[k].index != index) ++k;
        if (k == plan_.size()) {
            lock.unlock();
            return ComputeFingerprint(path);
        }
        // Files the loop passed over are not asked for in this sweep.
        for (std::size_t j = consumed_; j < k; ++j) plan_[j].result.reset();
        // The helpers decode; the loop only waits, so no more pictures are in
        // memory at once than there are helpers.
        consumed_ = k;
        next_ = std::max(next_, consumed_);
        work_.notify_all();
        const uint64_t generation = generation_;
        done_.wait(lock, [&] { return generation != generation_ || plan_[k].state == State::Ready; });
        const bool prepared = generation == generation_;
        std::optional<TFingerprint> result;
        if (prepared) {
            result = std::move(plan_[k].result);
            consumed_ = k + 1;
        }
        lock.unlock();
        work_.notify_all();
        return prepared ? std::move(result) : ComputeFingerprint(path);
    }

    void Stop() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
            ++generation_;
            plan_.clear();
        }
        work_.notify_all();
        done_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        std::lock_guard lock(m_);
        stop_ = false;
    }

private:
    enum class State { Open, Busy, Ready };
    struct TSlot {
        std::size_t index;
        std::string path;
        State state;
        std::optional<TFingerprint> result;
    };

    void Work() {
        std::unique_lock lock(m_);
        for (;;) {
            work_.wait(lock, [&] {
                next_ = std::max(next_, consumed_);
                return stop_ || (next_ < plan_.size() && next_ < consumed_ + window_);
            });
            if (stop_) return;
            const std::size_t k = next_++;
            const uint64_t generation = generation_;
            plan_[k].state = State::Busy;
            const std::string path = plan_[k].path;
            lock.unlock();
            std::optional<TFingerprint> result = ComputeFingerprint(path);
            lock.lock();
            if (generation == generation_) {
                plan_[k].result = std::move(result);
                plan_[k].state = State::Ready;
                done_.notify_all();
            }
        }
    }

    const unsigned threads_;
    const std::size_t window_;
    std::mutex m_;
    std::condition_variable work_, done_;
    std::vector<TSlot> plan_;
    std::size_t next_ = 0, consumed_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

unsigned TImageCompare::DefaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

TImageCompare::TImageCompare(std::string storeFolder, unsigned threads) : store_(std::move(storeFolder)) {
    if (threads > 0) prefetch_ = std::make_unique<TPrefetch>(threads);
}

TImageCompare::~TImageCompare() = default;

int32_t TImageCompare::FingerprintId(std::size_t index, const std::string& path) {
    return StoreFingerprint(store_, prefetch_ ? prefetch_->Take(index, path) : ComputeFingerprint(path));
}

int TImageCompare::Similarity(TFileList& list, std::size_t pivot, std::size_t candidate, const std::string& pivotPath,
                              const std::string& candidatePath, bool fine) {
    TFileInfoRec& p = list[pivot].rec;
    TFileInfoRec& c = list[candidate].rec;
    if (pivotList_ != &list || pivot_ != pivot) {
        pivotList_ = &list;
        pivot_ = pivot;
        pivotLoaded_ = false;
        pivotPrint_.clear();
    }
    if (p.fingerprintId == 0) p.fingerprintId = FingerprintId(pivot, pivotPath);
    if (!pivotLoaded_) {
        // Read once per pivot and kept while its candidates are compared.
        if (p.fingerprintId > 0 && !store_.Read(p.fingerprintId, pivotPrint_)) pivotPrint_.clear();
        pivotLoaded_ = true;
    }
    if (c.fingerprintId == 0) c.fingerprintId = FingerprintId(candidate, candidatePath);
    return PixelSimilarity(store_, pivotPrint_, c.fingerprintId, fine);
}

void TImageCompare::Upcoming(const std::vector<std::pair<std::size_t, std::string>>& files) {
    if (prefetch_) prefetch_->Plan(files);
}

void TImageCompare::Finish() {
    if (prefetch_) prefetch_->Stop();
    pivotList_ = nullptr;
    pivotLoaded_ = false;
    pivotPrint_.clear();
    imagedecoder::EmptyMemoryStream();
}

} // namespace imagecompare
