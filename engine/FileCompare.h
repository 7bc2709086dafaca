#pragma once
// Byte comparison of file contents: the quick checksum over the start of a file,
// the chunked identical-contents test, the size similarity, and the block
// similarity of TFileBlockReader that finds slices of the smaller file inside
// the larger one.
//
// Every file is opened read-only, never follows a symbolic link, and is read
// only when it is a regular file.
#include "platform/FileHandle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace filecompare {

inline constexpr std::size_t CompareBufferSize = 524288;
inline constexpr std::size_t QuickChecksumBytes = 30720;
inline constexpr uint64_t FirstChunkThreshold = 204800;
inline constexpr int64_t MaxBlockLoad = 1073741824;

// The two compare buffers of a run, shared by the checksum and the identical test.
class TCompareBuffers {
public:
    // False on out of memory (nothing is kept then).
    bool Obtain();
    void Release();
    bool Obtained() const { return a_ != nullptr; }
    char* A() const { return a_.get(); }
    char* B() const { return b_.get(); }

private:
    std::unique_ptr<char[]> a_, b_;
};

// Opens a regular file read-only (no FIFOs, devices or links); an empty handle on failure.
platform::TFileHandle OpenRegularFile(const std::string& path, uint64_t* size = nullptr);

// Where a file is opened: a name inside an open folder, or a whole path with AT_FDCWD.
struct TFilePlace {
    int folder;
    const char* name;
};

// A file's size and modification time: what tells that it was written to.
struct TFileState {
    uint64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const TFileState&) const = default;
};

// A regular file opened for the identical test, with its state at the opening.
// It may stay open for several tests (the exact loop keeps its pivot open);
// each test reads it from the start.
class TComparedFile {
public:
    // False when it is no regular file or cannot be opened.
    bool Open(TFilePlace place);
    void Close() { file_.Reset(); }
    bool IsOpen() const { return file_.IsOpen(); }
    int Get() const { return file_.Get(); }
    const TFileState& Opened() const { return opened_; }

private:
    platform::TFileHandle file_;
    TFileState opened_;
};

// -1 on any failure, else the sum of the first 30720 bytes as little-endian
// 32-bit words, a short last word padded with zeros (never 0 or -1).
int32_t QuickChecksum(TCompareBuffers& buffers, const std::string& path);
int32_t QuickChecksum(TCompareBuffers& buffers, TFilePlace place);

// Checksums of given files made ahead on a helper thread, so that the loop
// that needs them finds most of them ready. Each file is still opened at most
// twice: Take hands over a finished checksum, waits for one being made, or
// lets the caller read a file the helper has not reached (it is then left to
// the caller). Nothing is read after the object is gone.
//
// The files come in groups (of one size); within a group, files that may be
// identical get their QuickChecksum, so equal files always get equal values.
// A file whose first StartBytes no other file of its group shares gets the sum
// of those bytes instead: it matches none of them whatever its value, and a
// cold disk is spared the rest of the read.
class TChecksumAhead {
public:
    static constexpr std::size_t StartBytes = 4096;
    // The files are named by index: file i is base + names[i]. The helper reads
    // those in `order`, in that order, and no others. groupEnds: where each
    // group ends in order (ascending); none means one group.
    TChecksumAhead(std::string base, const std::vector<std::string_view>& names, std::vector<uint32_t> order,
                   std::vector<uint32_t> groupEnds = {});
    // The same with whole paths.
    TChecksumAhead(const std::vector<std::string>& paths, std::vector<uint32_t> order,
                   std::vector<uint32_t> groupEnds = {});
    ~TChecksumAhead();
    TChecksumAhead(const TChecksumAhead&) = delete;
    TChecksumAhead& operator=(const TChecksumAhead&) = delete;
    // The checksum of file i, or nullopt when the caller is to read it itself.
    std::optional<int32_t> Take(std::size_t i);
    // Where file i is opened: in its folder where the helper keeps that open.
    // buffer holds the name.
    TFilePlace Place(std::size_t i, std::string& buffer) const;

private:
    enum State : uint8_t { Free, Reading, Ready, Caller };
    void Work();
    void Publish(std::size_t i, int32_t value);
    std::string_view FolderName(std::size_t f) const {
        const std::size_t begin = f == 0 ? 0 : folderEnds_[f - 1];
        return std::string_view(folders_).substr(begin, folderEnds_[f] - begin);
    }
    std::string_view Folder(std::size_t i) const { return FolderName(folderOf_[i]); }
    std::string_view Leaf(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : leafEnds_[i - 1];
        return std::string_view(leaves_).substr(begin, leafEnds_[i] - begin);
    }
    // The word sum of file i's first `limit` bytes (see SumOfStart); name is
    // a buffer kept from file to file.
    int32_t SumOf(std::size_t i, std::size_t limit, uint64_t& size, TCompareBuffers& buffers, std::string& name) const;

    // The names in buffers, a folder once for all its files that follow one
    // another: a string per file would cost three times as much.
    std::string base_;
    std::string folders_, leaves_;
    std::vector<uint32_t> folderEnds_; // 32 bits: half the memory, and checked to suffice
    std::vector<uint32_t> folderOf_, leafEnds_;
    std::vector<uint32_t> order_, groupEnds_; // read by the helper only once it runs
    // Folders kept open, as many as the handles that may be spared, each with
    // at least FolderHandleFiles files to read. Opened before the helper starts
    // and unchanged after, so the loop may open files in them as well.
    static constexpr uint32_t FolderHandleFiles = 16;
    std::vector<platform::TFileHandle> folderHandles_;
    std::unique_ptr<std::atomic<uint8_t>[]> state_;
    std::vector<int32_t> value_;
    std::atomic<bool> stop_{false};
    std::thread helper_;
};

// Called between chunks; returning true cancels the comparison (result false).
using TCancelCheck = std::function<bool()>;

// True when both are regular files of equal size and bytes, and neither changed
// size or modification time while they were compared.
bool IdenticalContents(TCompareBuffers& buffers, const std::string& path1, const std::string& path2,
                       const TCancelCheck& cancelled = {});
// The same for open files, read from their start; neither may have changed
// since it was opened.
bool IdenticalContents(TCompareBuffers& buffers, const TComparedFile& file1, const TComparedFile& file2,
                       const TCancelCheck& cancelled = {});
// Compares size bytes of two open files in chunks, from their start.
bool SameBytes(TCompareBuffers& buffers, int fd1, int fd2, uint64_t size, const TCancelCheck& cancelled = {});

int SizeSimilarity(uint64_t size1, uint64_t size2);

// First offset of the pattern inside the region, or -1.
int64_t PatternSearch(const unsigned char* pattern, int64_t patternLength, const unsigned char* region,
                      int64_t regionLength);

enum class LoadStatus : int { Done = 0, TooLarge = 1, ReadError = 2, NotOpen = 3 };
enum class ErrorSide : int { None = 0, This = 1, Other = 2 };

class TFileBlockReader {
public:
    TFileBlockReader() = default;
    TFileBlockReader(const TFileBlockReader&) = delete;
    TFileBlockReader& operator=(const TFileBlockReader&) = delete;
    ~TFileBlockReader() { Close(); }

    bool Open(const std::string& path);
    LoadStatus Load(int64_t size, int64_t position);
    LoadStatus LoadAll() { return Load(static_cast<int64_t>(fileSize_), 0); }
    const unsigned char* Block(int64_t size, int64_t position, LoadStatus& status);
    void FreeBuffer();
    void Close();

    // Percent of the larger file covered by slices of the smaller, or -1.
    int BlockSimilarity(TFileBlockReader& other, ErrorSide& errorSide);
    // Similarity of two MP3 files ignoring their first and last 50 KiB: a percent, 0 or -1.
    int Mp3Similarity(TFileBlockReader& other, int minimum, ErrorSide& errorSide);

    const std::string& FileName() const { return fileName_; }
    uint64_t FileSize() const { return fileSize_; }
    bool Opened() const { return opened_; }

private:
    std::string fileName_;
    platform::TFileHandle file_;
    bool opened_ = false;
    std::unique_ptr<unsigned char[]> buffer_;
    uint64_t bufferSize_ = 0;
    uint64_t bufferPos_ = 0;
    bool bufferLoaded_ = false;
    uint64_t fileSize_ = 0;
};

} // namespace filecompare
