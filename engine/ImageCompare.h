#pragma once
// Image fingerprints and pixel similarity.
//
// A fingerprint is the picture reduced to at most 200 x 200 grey values (area
// averages of B + G + R straight from the 24-bit rows) behind a 16-byte header
// (reduced width and height, source width and height; little-endian int32).
// Each file's fingerprint is computed once per run and kept in the run's
// fingerprint store; the record number goes into the file's fingerprint id.
//
// Two fingerprints whose reduced widths and heights are both in proportion
// (within 5 %) are compared row by row: pass 1 over every other row
// decides quickly when pictures are clearly different (below 40), pass 2 over
// the remaining rows completes the value. Coarse mode ignores a band at the top
// and bottom and never reports more than 95 unless a fine re-check of the whole
// picture agrees; a value of 0 means "no value", and the pair is then compared
// by its bytes.
#include "engine/Bitmap24.h"
#include "engine/FileSearch.h"
#include "engine/RecordStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace imagecompare {

using TFingerprint = std::vector<uint8_t>;

inline constexpr int ReduceLimit = 200;
inline constexpr std::size_t HeaderSize = 16;

// The scale that makes a w x h picture fit a x b (1 when it already fits).
double FitScale(int64_t w, int64_t h, int a, int b);

// The fingerprint of a bitmap; empty when the reduced picture would have no pixels.
TFingerprint Reduce(const TBitmap24& bitmap, int maxWidth = ReduceLimit, int maxHeight = ReduceLimit);

// Loads and reduces a file: none when it cannot be loaded as a picture. Thread-safe.
std::optional<TFingerprint> ComputeFingerprint(const std::string& path);
// The same for callers that keep a scratch bitmap: the picture is reduced as it
// is decoded, so the scratch is only emptied.
std::optional<TFingerprint> ComputeFingerprint(const std::string& path, TBitmap24& scratch);

// Similarity of two fingerprints in percent, 0 when there is no value
// (a fingerprint without pixels, or widths or heights too different).
int PixelSimilarity(const TFingerprint& f1, const TFingerprint& f2, bool fine);

// The date-and-time part of a store name: at most 15 characters.
std::string StoreTimeText();

// Where a fingerprint store keeps its records.
enum class StoreMode {
    Closed,   // nothing stored yet in this run
    OnDisk,   // in the index and data files of a private temporary folder
    InMemory, // no temporary folder was usable: kept in memory instead
};

// The fingerprint store of one run, opened on the first fingerprint and
// deleted with its files when the object goes or CloseAndDelete is called.
// Its files live in a new folder only this user can enter, made inside the
// given folder (by default the temporary folder).
class TFingerprintStore {
public:
    explicit TFingerprintStore(std::string folder = {});
    ~TFingerprintStore() { CloseAndDelete(); }
    TFingerprintStore(const TFingerprintStore&) = delete;
    TFingerprintStore& operator=(const TFingerprintStore&) = delete;

    // Opens a store under a new name if none is open; when no file store can
    // be made, fingerprints are kept in memory (Mode() says which). True
    // unless no store of either kind is possible.
    bool EnsureOpen();
    // Adds a record; its number, or -1.
    int32_t Add(const TFingerprint& print);
    bool Read(int32_t record, TFingerprint& print) const;
    bool IsOpen() const { return mode_ != StoreMode::Closed; }
    StoreMode Mode() const { return mode_; }
    // The files' path without extension; "" unless the store is on disk.
    const std::string& BaseName() const { return db_.BaseName(); }
    void CloseAndDelete();

private:
    std::string folder_;
    std::string privateFolder_;
    StoreMode mode_ = StoreMode::Closed;
    TRecordStore db_;
    std::vector<TFingerprint> memory_;
    int slot_ = -1;
};

// Deletes the files of every fingerprint store still open, at once. Uses only
// calls that are safe in a signal handler, for a program that is about to be
// ended by a signal (a second Ctrl+C); the stores must not be used afterwards.
void RemoveStoreFilesNow() noexcept;

// Fingerprint id for a computed fingerprint: the new record number, or -1.
int32_t StoreFingerprint(TFingerprintStore& store, const std::optional<TFingerprint>& print);
// Load, reduce and store: the record number, or -1.
int32_t FingerprintOfFile(TFingerprintStore& store, const std::string& path);
// Pivot fingerprint against the candidate's stored record: 0 (no value) or 1..100.
int PixelSimilarity(const TFingerprintStore& store, const TFingerprint& pivot, int32_t record, bool fine);

// The pixel comparison of the similarity search. Fingerprints of the files the
// loop announces are prepared on a few threads ahead of it; they enter the
// store only when the loop asks for them, so record numbers, fingerprint ids
// and results are those of a loop that computes each one when it needs it.
class TImageCompare : public IPixelCompare {
public:
    // threads: helpers that prepare fingerprints ahead (0 = none).
    explicit TImageCompare(std::string storeFolder = {}, unsigned threads = DefaultThreads());
    ~TImageCompare() override;

    int Similarity(TFileList& list, std::size_t pivot, std::size_t candidate, const std::string& pivotPath,
                   const std::string& candidatePath, bool fine) override;
    void Upcoming(const std::vector<std::pair<std::size_t, std::string>>& files) override;
    void Finish() override;

    const TFingerprintStore& Store() const { return store_; }
    // Where this run's fingerprints are kept: InMemory tells that no temporary folder was usable.
    StoreMode StoreStatus() const { return store_.Mode(); }
    static unsigned DefaultThreads();

private:
    class TPrefetch;
    int32_t FingerprintId(std::size_t index, const std::string& path);

    TFingerprintStore store_;
    std::unique_ptr<TPrefetch> prefetch_;
    const TFileList* pivotList_ = nullptr;
    std::size_t pivot_ = 0;
    bool pivotLoaded_ = false;
    TFingerprint pivotPrint_;
};

} // namespace imagecompare
