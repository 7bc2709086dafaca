#pragma once
// TRecordStore: a small record store on disk. Variable-length byte records,
// addressed by positive record numbers, live in a pair of files: an index of
// 20-byte entries (base name + ".hbi") and the records' bytes without framing
// (base name + ".hbd"). Space of freed records is reused; neighbouring free
// slots are merged when the store is opened. The search keeps the image
// fingerprints of one run here.
#include "platform/FileHandle.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TRecordStore {
public:
    // One index entry as it is stored (all fields little-endian).
    struct TEntry {
        int32_t number = 0; // 0 = free slot
        int16_t type = 0;
        int16_t reserved = 0;
        int32_t value = 0;
        int32_t offset = 0;
        int32_t length = 0;
        bool operator==(const TEntry&) const = default;
    };
    static constexpr std::size_t EntrySize = 20;

    TRecordStore() = default;
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;
    ~TRecordStore() { Close(); }

    // Opens (or creates) the pair of files; whatever was open is closed first.
    bool Open(const std::string& baseName);
    // With number <= 0 a new record is made and its number returned in number;
    // an existing number is replaced. Empty bytes delete the record.
    bool Store(int32_t& number, int16_t type, const uint8_t* bytes, int64_t length, int32_t value);
    bool Store(int32_t& number, int16_t type, const std::vector<uint8_t>& bytes, int32_t value) {
        return Store(number, type, bytes.data(), static_cast<int64_t>(bytes.size()), value);
    }
    bool Read(int32_t number, std::vector<uint8_t>& bytes) const;
    bool Delete(int32_t number);
    void Flush();
    void Close();
    void CloseAndDelete();

    bool IsOpen() const { return indexFile_.IsOpen(); }
    const std::string& BaseName() const { return baseName_; }
    int32_t Highest() const { return highest_; }
    const std::vector<TEntry>& Entries() const { return entries_; }

private:
    // Position of the entry with that number in entries_, or -1.
    std::ptrdiff_t Find(int32_t number) const;
    void Reindex();
    void MergeFreeSlots();

    platform::TFileHandle indexFile_;
    platform::TFileHandle dataFile_;
    std::string baseName_;
    std::vector<TEntry> entries_;
    std::unordered_map<int32_t, std::size_t> positions_;
    std::size_t indexFileEntries_ = 0; // entries the index file held after the last write
    int32_t highest_ = 0;
    bool indexChanged_ = false;
};
