/*
 * Keeps numbered byte records in a data file (".hbd") described by an index file (".hbi"). Index
 * entries list slots in data order, each slot starting where the previous one ends. Number 0 marks
 * a free slot, and positions_ maps a record number to its entry. Store and Delete change the
 * entries in memory and write record bytes at once, but the index reaches its file only through
 * Flush or Close. Open must come first, and a later Open or Close flushes the earlier store.
 */
#include "engine/RecordStore.h"

#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace {

// Opens an existing store file for reading and writing, or creates it. Only a
// regular file is used, never through a symbolic link: the names are
// predictable and the temporary folder is shared with other users.
platform::TFileHandle OpenOrCreate(const std::string& path) {
    // O_NOFOLLOW fails on a symbolic link. O_NONBLOCK and O_NOCTTY keep the open from waiting on a
    // special file or taking it as a terminal, and the fstat check below then rejects such a file.
    platform::TFileHandle file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file && errno == ENOENT) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        // O_EXCL fails if something has appeared under the name since the first open. Mode 0600
        // keeps the file to its owner.
        file.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    }
    if (!file) return file;
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return file;
}

} // namespace

bool TRecordStore::Open(const std::string& baseName) {
    Close();
    highest_ = 0;
    indexFile_ = OpenOrCreate(baseName + ".hbi");
    if (!indexFile_) return false;
    struct stat st {};
    if (::fstat(indexFile_.Get(), &st) != 0) {
        Close();
        return false;
    }
    // A torn last entry (a crash while writing) is not an entry.
    const std::size_t count = static_cast<std::size_t>(st.st_size) / EntrySize;
    std::vector<uint8_t> raw(count * EntrySize);
    if (!raw.empty() && !platform::PReadAll(indexFile_.Get(), raw.data(), raw.size(), 0)) {
        Close();
        return false;
    }
    dataFile_ = OpenOrCreate(baseName + ".hbd");
    if (!dataFile_) {
        Close();
        return false;
    }
    // Each entry is decoded from little-endian fields at byte offsets 0, 4, 6, 8, 12 and 16.
    entries_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + i * EntrySize;
        entries_[i] = {platform::GetLE32(p),     platform::GetLE16(p + 4),  platform::GetLE16(p + 6),
                       platform::GetLE32(p + 8), platform::GetLE32(p + 12), platform::GetLE32(p + 16)};
    }
    indexFileEntries_ = count;
    baseName_ = baseName;
    // Merging runs before Reindex because it shifts indices, and highest_ starts above every
    // stored number so that new numbers never collide.
    MergeFreeSlots();
    for (const TEntry& e : entries_) highest_ = std::max(highest_, e.number);
    Reindex();
    return true;
}

// Walks from the back so that erasing entry i never skips a pair. Because neighbouring slots are
// contiguous, free slots of 100 and 50 bytes become one of 150.
void TRecordStore::MergeFreeSlots() {
    for (std::size_t i = entries_.size(); i-- > 1;) {
        if (entries_[i].number == 0 && entries_[i - 1].number == 0) {
            entries_[i - 1].length += entries_[i].length;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TRecordStore::Reindex() {
    // emplace keeps an existing key, so a number found twice maps to its first entry.
    positions_.clear();
    // The first entry with a number wins, as a front-to-back search would find it.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].number != 0) positions_.emplace(entries_[i].number, i);
}

std::ptrdiff_t TRecordStore::Find(int32_t number) const {
    auto it = positions_.find(number);
    return it == positions_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

// A null or empty record deletes the number and counts as success. A positive number is stored
// under that number; 0 or less gets a new one, written back. A record of the same length
// overwrites its slot in place. Otherwise the old slot is freed, not merged, and the record goes
// into the first free slot of exactly its size. Failing that, it goes into the last larger free
// slot before any exact fit, and finally at the end of the data.
bool TRecordStore::Store(int32_t& number, int16_t type, const uint8_t* bytes, int64_t length, int32_t value) {
    if (!IsOpen()) return false;
    if (bytes == nullptr || length <= 0) {
        Delete(number);
        return true;
    }
    if (length >= INT32_MAX) return false;
    const auto m = static_cast<int32_t>(length);
    TEntry entry{number, type, 0, value, 0, m};
    std::ptrdiff_t at = -1; // where the new entry goes
    if (number > 0) {
        const std::ptrdiff_t old = Find(number);
        if (old >= 0) {
            TEntry& e = entries_[static_cast<std::size_t>(old)];
            if (e.length == m) {
                entry.offset = e.offset;
                e = entry;
                indexChanged_ = true;
                // The entry already holds the new type and value even if this write fails.
                return platform::PWriteAll(dataFile_.Get(), bytes, static_cast<std::size_t>(m), e.offset);
            }
            e.number = 0;
            positions_.erase(number);
        }
        // A number chosen by the caller must not be handed out again later.
        highest_ = std::max(highest_, number);
    } else {
        number = ++highest_;
        entry.number = number;
    }
    std::ptrdiff_t larger = -1;
    for (std::size_t i = 0; i < entries_.size() && at < 0; ++i) {
        const TEntry& e = entries_[i];
        if (e.number != 0) continue;
        if (e.length == m) at = static_cast<std::ptrdiff_t>(i);
        else if (e.length > m) larger = static_cast<std::ptrdiff_t>(i);
    }
    if (at >= 0) {
        entry.offset = entries_[static_cast<std::size_t>(at)].offset;
        entries_[static_cast<std::size_t>(at)] = entry;
        positions_[number] = static_cast<std::size_t>(at);
    } else if (larger >= 0) {
        // Splits the free slot. A slot at offset 1000 of 300 bytes, given 100 bytes, becomes the
        // record at 1000 and a free slot at 1100 of 200 bytes. The insert shifts later entries, so
        // the whole map is rebuilt.
        const TEntry free = entries_[static_cast<std::size_t>(larger)];
        entry.offset = free.offset;
        entries_[static_cast<std::size_t>(larger)] = entry;
        entries_.insert(entries_.begin() + larger + 1, TEntry{0, 0, 0, 0, free.offset + m, free.length - m});
        at = larger;
        Reindex();
    } else {
        const int64_t offset = entries_.empty() ? 0 : int64_t(entries_.back().offset) + int64_t(entries_.back().length);
        // Offsets and lengths are stored as 32-bit values, so the data must end below INT32_MAX.
        if (offset < 0 || offset >= INT32_MAX || offset + m >= INT32_MAX) return false;
        entry.offset = static_cast<int32_t>(offset);
        entries_.push_back(entry);
        at = static_cast<std::ptrdiff_t>(entries_.size() - 1);
        positions_[number] = static_cast<std::size_t>(at);
    }
    indexChanged_ = true;
    if (!platform::PWriteAll(dataFile_.Get(), bytes, static_cast<std::size_t>(m), entry.offset)) {
        // The slot holds no valid bytes: give it back rather than leave a broken record.
        entries_[static_cast<std::size_t>(at)].number = 0;
        positions_.erase(number);
        return false;
    }
    return true;
}

// On any failure bytes is left empty.
bool TRecordStore::Read(int32_t number, std::vector<uint8_t>& bytes) const {
    bytes.clear();
    if (!IsOpen() || number <= 0) return false;
    const std::ptrdiff_t at = Find(number);
    if (at < 0) return false;
    const TEntry& e = entries_[static_cast<std::size_t>(at)];
    if (e.offset < 0 || e.length < 0) return false;
    bytes.resize(static_cast<std::size_t>(e.length));
    if (!platform::PReadAll(dataFile_.Get(), bytes.data(), bytes.size(), e.offset)) {
        bytes.clear();
        return false;
    }
    return true;
}

// A number of 0 or less names no record and counts as done; an unknown number fails. The slot
// becomes free for reuse, and the data file never shrinks.
bool TRecordStore::Delete(int32_t number) {
    if (!IsOpen()) return false;
    if (number <= 0) return true;
    const std::ptrdiff_t at = Find(number);
    if (at < 0) return false;
    entries_[static_cast<std::size_t>(at)].number = 0;
    positions_.erase(number);
    indexChanged_ = true;
    return true;
}

void TRecordStore::Flush() {
    // The whole index is rewritten from offset 0.
    if (!IsOpen() || !indexChanged_) return;
    std::vector<uint8_t> raw(entries_.size() * EntrySize);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        uint8_t* p = raw.data() + i * EntrySize;
        const TEntry& e = entries_[i];
        platform::PutLE32(p, e.number);
        platform::PutLE16(p + 4, e.type);
        platform::PutLE16(p + 6, e.reserved);
        platform::PutLE32(p + 8, e.value);
        platform::PutLE32(p + 12, e.offset);
        platform::PutLE32(p + 16, e.length);
    }
    // When merging has left fewer entries than the file holds, the file is cut first so that the
    // stale tail is not read back as entries. On any failure indexChanged_ stays set, so a later
    // Flush tries again.
    if (entries_.size() < indexFileEntries_ && ::ftruncate(indexFile_.Get(), static_cast<off_t>(raw.size())) != 0)
        return;
    if (!raw.empty() && !platform::PWriteAll(indexFile_.Get(), raw.data(), raw.size(), 0)) return;
    indexFileEntries_ = entries_.size();
    indexChanged_ = false;
}

// Flushes before the files are closed, so the index changes in memory reach the file.
void TRecordStore::Close() {
    if (IsOpen()) Flush();
    indexFile_.Reset();
    dataFile_.Reset();
    baseName_.clear();
    indexChanged_ = false;
    entries_.clear();
    positions_.clear();
    indexFileEntries_ = 0;
}

void TRecordStore::CloseAndDelete() {
    // The name is copied first because Close clears baseName_.
    const std::string base = baseName_;
    Close();
    // Unlinking an open file is fine here; no pause for handles to go away is needed.
    if (base.empty()) return;
    ::unlink((base + ".hbi").c_str());
    ::unlink((base + ".hbd").c_str());
}
