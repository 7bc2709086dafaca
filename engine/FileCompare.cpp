#include "engine/FileCompare.h"

#include "platform/FileIo.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filecompare {

bool TCompareBuffers::Obtain() {
    if (a_) return true;
    a_.reset(new (std::nothrow) char[CompareBufferSize]);
    b_.reset(new (std::nothrow) char[CompareBufferSize]);
    if (!a_ || !b_) {
        Release();
        return false;
    }
    return true;
}

void TCompareBuffers::Release() {
    a_.reset();
    b_.reset();
}

namespace {

enum class Reading : uint8_t { Whole, Head };

// name: a path relative to the open folder, or any path with AT_FDCWD.
platform::TFileHandle OpenRegular(int folder, const char* name, struct stat& st, Reading reading = Reading::Whole) {
    platform::TFileHandle file = platform::OpenRegularForReading(folder, name, /*followLinks=*/false, st);
    if (!file) return file;
    const auto size = static_cast<uint64_t>(st.st_size);
    // Only the head is read: without this the kernel would read ahead far past
    // it from a cold disk, mostly for files that turn out to differ.
    if (reading == Reading::Head && size > QuickChecksumBytes) ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_RANDOM);
    // Reads are sequential and large; let the kernel read ahead generously. A
    // file that fits one read is asked for whole anyway, and most files do.
    if (reading == Reading::Whole && size > CompareBufferSize) ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

platform::TFileHandle OpenRegular(const std::string& path, struct stat& st, Reading reading = Reading::Whole) {
    return OpenRegular(AT_FDCWD, path.c_str(), st, reading);
}

} // namespace

platform::TFileHandle OpenRegularFile(const std::string& path, uint64_t* size) {
    struct stat st {};
    platform::TFileHandle file = OpenRegular(path, st);
    if (file && size) *size = static_cast<uint64_t>(st.st_size);
    return file;
}

namespace {

uint32_t LittleEndianWord(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    return w;
}

} // namespace

namespace {

// The sum of n bytes as little-endian words, never 0 or -1.
int32_t WordSum(const unsigned char* bytes, std::size_t n) {
    // Whole words, added in four lanes the compiler can keep in vector registers;
    // addition modulo 2^32 does not care about the order.
    uint32_t lanes[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (std::size_t l = 0; l < 4; ++l) lanes[l] += LittleEndianWord(bytes + i + 4 * l);
    uint32_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; i + 4 <= n; i += 4) sum += LittleEndianWord(bytes + i);
    // The last n mod 4 bytes count as a word padded with zeros: without them all
    // files under 4 bytes would share one checksum and every pair would be read.
    uint32_t tail = 0;
    for (std::size_t k = 0; i + k < n; ++k) tail |= uint32_t(bytes[i + k]) << (8 * k);
    sum += tail;
    auto result = static_cast<int32_t>(sum);
    return (result == 0 || result == -1) ? 1 : result;
}

// The word sum of the first `limit` bytes (or the whole shorter file), -1 when
// unreadable; size tells the file's size at the opening.
int32_t SumOfStart(TCompareBuffers& buffers, int folder, const char* name, std::size_t limit, uint64_t& size) {
    if (!buffers.Obtain()) return -1;
    struct stat st {};
    const platform::TFileHandle file = OpenRegular(folder, name, st, Reading::Head);
    if (!file) return -1;
    size = static_cast<uint64_t>(st.st_size);
    const std::size_t n = size < limit ? static_cast<std::size_t>(size) : limit;
    if (!platform::ReadAll(file.Get(), buffers.A(), n)) return -1;
    return WordSum(reinterpret_cast<const unsigned char*>(buffers.A()), n);
}

} // namespace

int32_t QuickChecksum(TCompareBuffers& buffers, const std::string& path) {
    return QuickChecksum(buffers, {AT_FDCWD, path.c_str()});
}

int32_t QuickChecksum(TCompareBuffers& buffers, TFilePlace place) {
    uint64_t size = 0;
    return SumOfStart(buffers, place.folder, place.name, QuickChecksumBytes, size);
}

TChecksumAhead::TChecksumAhead(std::string base, const std::vector<std::string_view>& names,
                               std::vector<uint32_t> order, std::vector<uint32_t> groupEnds)
    : base_(std::move(base)), state_(new std::atomic<uint8_t>[names.size()]), value_(names.size(), 0) {
    for (std::size_t i = 0; i < names.size(); ++i) state_[i].store(Caller, std::memory_order_relaxed);
    std::size_t bytes = 0;
    for (const std::string_view n : names) bytes += n.size();
    // Past 32-bit places the caller reads every file itself.
    if (bytes >= UINT32_MAX || names.size() >= UINT32_MAX) return;
    folderOf_.reserve(names.size());
    leafEnds_.reserve(names.size());
    for (const std::string_view n : names) {
        const std::size_t cut = n.rfind('/') + 1; // 0 without a folder
        const std::string_view folder = n.substr(0, cut);
        if (folderEnds_.empty() || folder != Folder(folderOf_.size() - 1)) {
            folders_ += folder;
            folderEnds_.push_back(static_cast<uint32_t>(folders_.size()));
        }
        folderOf_.push_back(static_cast<uint32_t>(folderEnds_.size() - 1));
        leaves_ += n.substr(cut);
        leafEnds_.push_back(static_cast<uint32_t>(leaves_.size()));
    }
    folders_.shrink_to_fit();
    leaves_.shrink_to_fit();
    folderEnds_.shrink_to_fit();
    order_ = std::move(order);
    // At millions of files the path lookups from the root are a large part of
    // opening them. Opening a folder costs about what it saves on one file:
    // only folders with many files to read are kept open (most folders of real
    // trees hold few).
    {
        std::vector<uint32_t> count(folderEnds_.size(), 0);
        for (const uint32_t i : order_) ++count[folderOf_[i]];
        folderHandles_.resize(folderEnds_.size());
        unsigned spare = platform::HandlesToSpare();
        std::string path;
        for (std::size_t f = 0; f < count.size() && spare > 0; ++f) {
            if (count[f] < FolderHandleFiles) continue;
            folderHandles_[f] = platform::OpenFolder(path.assign(base_).append(FolderName(f)));
            if (folderHandles_[f]) --spare;
        }
    }
    groupEnds_ = std::move(groupEnds);
    if (groupEnds_.empty() || groupEnds_.back() != order_.size()) groupEnds_.push_back(uint32_t(order_.size()));
    for (const uint32_t i : order_) state_[i].store(Free, std::memory_order_relaxed);
    try {
        helper_ = std::thread(&TChecksumAhead::Work, this);
    } catch (const std::exception&) {
        // Without a helper the caller reads every file itself.
        for (const uint32_t i : order_) state_[i].store(Caller, std::memory_order_relaxed);
    }
}

namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& paths) { return {paths.begin(), paths.end()}; }

} // namespace

TChecksumAhead::TChecksumAhead(const std::vector<std::string>& paths, std::vector<uint32_t> order,
                               std::vector<uint32_t> groupEnds)
    : TChecksumAhead(std::string(), Views(paths), std::move(order), std::move(groupEnds)) {}

TFilePlace TChecksumAhead::Place(std::size_t i, std::string& buffer) const {
    const platform::TFileHandle& folder = folderHandles_[folderOf_[i]];
    if (folder) return {folder.Get(), buffer.assign(Leaf(i)).c_str()};
    return {AT_FDCWD, buffer.assign(base_).append(Folder(i)).append(Leaf(i)).c_str()};
}

int32_t TChecksumAhead::SumOf(std::size_t i, std::size_t limit, uint64_t& size, TCompareBuffers& buffers,
                              std::string& name) const {
    const TFilePlace place = Place(i, name);
    return SumOfStart(buffers, place.folder, place.name, limit, size);
}

TChecksumAhead::~TChecksumAhead() {
    stop_.store(true, std::memory_order_relaxed);
    if (helper_.joinable()) helper_.join();
}

void TChecksumAhead::Publish(std::size_t i, int32_t value) {
    value_[i] = value;
    state_[i].store(Ready, std::memory_order_release);
}

// A group at a time: the helper claims all its files, reads their first 4 KiB,
// and reads the 30 KiB sum only of files whose start another file of the group
// shares. A file whose start no other file has cannot be identical to any of
// them; its start's sum stands for its checksum, which spares a cold disk
// most of the reading. Should the caller have claimed a file of the group
// first, its start is unknown here, so every file then gets its 30 KiB sum.
void TChecksumAhead::Work() {
    const std::vector<uint32_t>& order = order_;
    const std::vector<uint32_t>& groupEnds = groupEnds_;
    TCompareBuffers buffers;
    std::string name;
    uint64_t size = 0;
    std::vector<std::size_t> mine;
    std::vector<std::pair<int32_t, std::size_t>> starts; // start sum, file
    std::size_t begin = 0;
    for (const std::size_t end : groupEnds) {
        mine.clear();
        bool whole = true;
        for (std::size_t k = begin; k < end; ++k) {
            uint8_t expected = Free;
            if (state_[order[k]].compare_exchange_strong(expected, Reading, std::memory_order_acquire))
                mine.push_back(order[k]);
            else whole = false;
        }
        begin = end;
        if (!whole) {
            for (const std::size_t i : mine) {
                if (stop_.load(std::memory_order_relaxed)) return;
                Publish(i, SumOf(i, QuickChecksumBytes, size, buffers, name));
            }
            continue;
        }
        starts.clear();
        for (const std::size_t i : mine) {
            if (stop_.load(std::memory_order_relaxed)) return;
            const int32_t start = SumOf(i, StartBytes, size, buffers, name);
            // A file that fits the start is read whole: its start's sum is its checksum.
            if (start == -1 || size <= StartBytes) Publish(i, start);
            else starts.emplace_back(start, i);
        }
        std::sort(starts.begin(), starts.end());
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const bool shared = (k > 0 && starts[k - 1].first == starts[k].first) ||
                                (k + 1 < starts.size() && starts[k + 1].first == starts[k].first);
            if (!shared) Publish(starts[k].second, starts[k].first);
        }
        for (const auto& [start, i] : starts) {
            if (state_[i].load(std::memory_order_relaxed) == Ready) continue;
            if (stop_.load(std::memory_order_relaxed)) return;
            Publish(i, SumOf(i, QuickChecksumBytes, size, buffers, name));
        }
    }
}

std::optional<int32_t> TChecksumAhead::Take(std::size_t i) {
    uint8_t s = state_[i].load(std::memory_order_acquire);
    if (s == Free && state_[i].compare_exchange_strong(s, Caller, std::memory_order_acquire)) return std::nullopt;
    // The helper is reading it: one file's read is short, and reading it here
    // as well would read it twice.
    while (s == Reading) {
        std::this_thread::yield();
        s = state_[i].load(std::memory_order_acquire);
    }
    if (s == Ready) return value_[i];
    return std::nullopt;
}

namespace {

TFileState StateFrom(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool StateOf(int fd, TFileState& state) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    state = StateFrom(st);
    return true;
}

} // namespace

bool TComparedFile::Open(TFilePlace place) {
    struct stat st {};
    file_ = OpenRegular(place.folder, place.name, st);
    opened_ = StateFrom(st);
    return file_.IsOpen();
}

bool IdenticalContents(TCompareBuffers& buffers, const TComparedFile& file1, const TComparedFile& file2,
                       const TCancelCheck& cancelled) {
    if (!file1.IsOpen() || !file2.IsOpen() || file1.Opened().size != file2.Opened().size) return false;
    if (!buffers.Obtain()) return false;
    if (!SameBytes(buffers, file1.Get(), file2.Get(), file1.Opened().size, cancelled)) return false;
    // A file written to while it was read may match in the bytes read and still
    // differ now; such a pair is no proof of identity.
    TFileState now1, now2;
    return StateOf(file1.Get(), now1) && StateOf(file2.Get(), now2) && now1 == file1.Opened() && now2 == file2.Opened();
}

bool IdenticalContents(TCompareBuffers& buffers, const std::string& path1, const std::string& path2,
                       const TCancelCheck& cancelled) {
    TComparedFile file1, file2;
    return file1.Open({AT_FDCWD, path1.c_str()}) && file2.Open({AT_FDCWD, path2.c_str()}) &&
           IdenticalContents(buffers, file1, file2, cancelled);
}

bool SameBytes(TCompareBuffers& buffers, int fd1, int fd2, uint64_t size, const TCancelCheck& cancelled) {
    const uint64_t size1 = size;
    uint64_t offset = 0;
    bool first = true;
    while (offset < size1) {
        const uint64_t remaining = size1 - offset;
        std::size_t chunk = remaining < CompareBufferSize ? static_cast<std::size_t>(remaining) : CompareBufferSize;
        // Large files that differ early are rejected after a small first read.
        if (first && size1 > FirstChunkThreshold) chunk = QuickChecksumBytes;
        if (!first && cancelled && cancelled()) return false;
        first = false;
        if (!platform::PReadAll(fd1, buffers.A(), chunk, offset) ||
            !platform::PReadAll(fd2, buffers.B(), chunk, offset))
            return false;
        if (std::memcmp(buffers.A(), buffers.B(), chunk) != 0) return false;
        offset += chunk;
    }
    return true;
}

int SizeSimilarity(uint64_t size1, uint64_t size2) {
    if (size1 < 200 || size2 < 200) return 0;
    uint64_t smaller = size1 < size2 ? size1 : size2;
    uint64_t larger = size1 < size2 ? size2 : size1;
    // Exact integer form of Trunc(smaller / larger * 100).
    return static_cast<int>((static_cast<unsigned __int128>(smaller) * 100) / larger);
}

int64_t PatternSearch(const unsigned char* pattern, int64_t n, const unsigned char* region, int64_t regionLength) {
    if (!pattern || !region || n <= 0 || regionLength <= 0 || regionLength < n) return -1;
    if (n <= 3) {
        for (int64_t i = 0; i <= regionLength - n; ++i)
            if (std::memcmp(region + i, pattern, static_cast<std::size_t>(n)) == 0) return i;
        return -1;
    }
    // memchr finds candidate first bytes far faster than a word-by-word walk; the
    // first offset found is the same.
    const unsigned char first = pattern[0];
    const unsigned char* p = region;
    const unsigned char* last = region + (regionLength - n);
    while (p <= last) {
        p = static_cast<const unsigned char*>(std::memchr(p, first, static_cast<std::size_t>(last - p + 1)));
        if (!p) return -1;
        if (std::memcmp(p, pattern, static_cast<std::size_t>(n)) == 0) return p - region;
        ++p;
    }
    return -1;
}

bool TFileBlockReader::Open(const std::string& path) {
    if (opened_ && path == fileName_) return true;
    Close();
    uint64_t size = 0;
    platform::TFileHandle file = OpenRegularFile(path, &size);
    if (!file) return false;
    file_ = std::move(file);
    fileName_ = path;
    fileSize_ = size;
    opened_ = true;
    return true;
}

void TFileBlockReader::FreeBuffer() {
    buffer_.reset();
    bufferSize_ = 0;
    bufferPos_ = 0;
    bufferLoaded_ = false;
}

void TFileBlockReader::Close() {
    FreeBuffer();
    file_.Reset();
    opened_ = false;
    fileName_.clear();
    fileSize_ = 0;
}

LoadStatus TFileBlockReader::Load(int64_t size, int64_t position) {
    if (!opened_ || size < 0 || position < 0) return LoadStatus::NotOpen;
    if (static_cast<uint64_t>(position) + static_cast<uint64_t>(size) > fileSize_) return LoadStatus::NotOpen;
    if (size > MaxBlockLoad) return LoadStatus::TooLarge;
    auto pos = static_cast<uint64_t>(position);
    auto len = static_cast<uint64_t>(size);
    if (bufferLoaded_ && pos >= bufferPos_ && pos + len <= bufferPos_ + bufferSize_) return LoadStatus::Done;
    FreeBuffer();
    if (size == 0) return LoadStatus::Done;
    if (!file_) return LoadStatus::ReadError; // handle closed and range not in memory
    buffer_.reset(new (std::nothrow) unsigned char[len]);
    if (!buffer_) return LoadStatus::TooLarge;
    if (!platform::PReadAll(file_.Get(), buffer_.get(), static_cast<std::size_t>(len), pos)) {
        FreeBuffer();
        return LoadStatus::ReadError;
    }
    bufferSize_ = len;
    bufferPos_ = pos;
    bufferLoaded_ = true;
    if (pos == 0 && len == fileSize_) {
        // The whole file sits in memory; later loads are served from the buffer.
        file_.Reset();
    }
    return LoadStatus::Done;
}

const unsigned char* TFileBlockReader::Block(int64_t size, int64_t position, LoadStatus& status) {
    status = Load(size, position);
    if (status != LoadStatus::Done || size == 0) return nullptr;
    return buffer_.get() + (static_cast<uint64_t>(position) - bufferPos_);
}

int TFileBlockReader::BlockSimilarity(TFileBlockReader& other, ErrorSide& errorSide) {
    errorSide = ErrorSide::None;
    auto inRange = [](uint64_t s) { return s >= 400 && s <= static_cast<uint64_t>(MaxBlockLoad); };
    if (!inRange(fileSize_) || !inRange(other.fileSize_)) return -1;
    const bool thisIsLarger = fileSize_ >= other.fileSize_;
    TFileBlockReader& L = thisIsLarger ? *this : other;
    TFileBlockReader& S = thisIsLarger ? other : *this;
    const ErrorSide sideL = thisIsLarger ? ErrorSide::This : ErrorSide::Other;
    const ErrorSide sideS = thisIsLarger ? ErrorSide::Other : ErrorSide::This;
    const int64_t sizeL = static_cast<int64_t>(L.fileSize_);
    const int64_t sizeS = static_cast<int64_t>(S.fileSize_);
    const int64_t k = sizeS / 20;
    if (k < 20) return -1;
    LoadStatus st = L.LoadAll();
    if (st != LoadStatus::Done) {
        if (st == LoadStatus::ReadError) errorSide = sideL;
        return -1;
    }
    const unsigned char* bufL = L.buffer_.get();
    // When S cannot be held whole, each block below is read from the file.
    (void)S.LoadAll();
    struct TArea {
        int64_t offset, length;
    };
    std::vector<TArea> areas{{0, sizeS}};
    int found = 0;
    for (int j = 0; j < 20; ++j) {
        if (j == 10 && found <= 1) return -1;
        LoadStatus bs;
        const unsigned char* block = S.Block(k, j * k, bs);
        if (!block) {
            errorSide = sideS;
            return -1;
        }
        for (std::size_t a = 0; a < areas.size(); ++a) {
            const TArea area = areas[a];
            // The areas are measured on the smaller file; never search past the larger one's end.
            int64_t len = area.length;
            if (area.offset + len > sizeL) len = sizeL - area.offset;
            int64_t g = PatternSearch(block, k, bufL + area.offset, len);
            if (g < 0) continue;
            ++found;
            if (g == 0) {
                areas[a] = {area.offset + k, area.length - k};
            } else {
                areas[a] = {area.offset, g};
                areas.push_back({area.offset + g + k, area.length - g - k});
            }
            break;
        }
    }
    return static_cast<int>((static_cast<int64_t>(found) * k * 100) / sizeL);
}

int TFileBlockReader::Mp3Similarity(TFileBlockReader& other, int minimum, ErrorSide& errorSide) {
    errorSide = ErrorSide::None;
    auto inRange = [](uint64_t s) { return s >= 1048576 && s <= 15728640; };
    if (!inRange(fileSize_) || !inRange(other.fileSize_)) return -1;
    const bool thisIsLarger = fileSize_ >= other.fileSize_;
    TFileBlockReader& L = thisIsLarger ? *this : other;
    TFileBlockReader& S = thisIsLarger ? other : *this;
    const int64_t sizeL = static_cast<int64_t>(L.fileSize_);
    const int64_t d = static_cast<int64_t>(S.fileSize_) - 102400;
    const int result = static_cast<int>(d * 100 / sizeL);
    if (result < minimum) return result;
    LoadStatus st = L.LoadAll();
    if (st != LoadStatus::Done) {
        if (st == LoadStatus::ReadError) errorSide = thisIsLarger ? ErrorSide::This : ErrorSide::Other;
        return -1;
    }
    st = S.LoadAll();
    if (st != LoadStatus::Done) {
        if (st == LoadStatus::ReadError) errorSide = thisIsLarger ? ErrorSide::Other : ErrorSide::This;
        return -1;
    }
    int64_t at = PatternSearch(S.buffer_.get() + 51200, d, L.buffer_.get(), sizeL);
    return at < 0 ? 0 : result;
}

} // namespace filecompare
