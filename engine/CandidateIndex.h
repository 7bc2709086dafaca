#pragma once
// The candidates of a pivot that can pass the comparison loop's cheap tests,
// in list order.
//
// The plain loop tries every later file against the pivot. Each kind of index
// yields a subset of those files that still holds every file the cheap tests
// (size, name, size window) could accept, in the same ascending order, so the
// loop finds the same blocks while visiting far fewer pairs.
#include "engine/NameCompare.h"
#include "engine/SearchTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Files numbered by their size: groups of equal size, numbered in the order of
// each size's first file, and how many files each group has.
struct TSizeGroups {
    std::vector<uint32_t> groupOf; // per file
    std::vector<uint32_t> count;   // per group
};
// sizeOf(k) is the size of file k, for k below `files`.
template <typename SizeOf> TSizeGroups GroupBySize(std::size_t files, SizeOf sizeOf) {
    TSizeGroups groups;
    groups.groupOf.resize(files);
    std::unordered_map<uint64_t, uint32_t> numberOf;
    for (std::size_t k = 0; k < files; ++k) {
        const auto [it, added] = numberOf.try_emplace(sizeOf(k), static_cast<uint32_t>(groups.count.size()));
        if (added) groups.count.push_back(0);
        groups.groupOf[k] = it->second;
        ++groups.count[it->second];
    }
    return groups;
}

class TCandidateIndex {
public:
    enum class Kind {
        All,        // every later file
        SameSize,   // identical contents need identical sizes
        SameName,   // names similar at 100 %: equal (cut) names
        NameLength, // similar names: lengths close enough, extensions that may pass
        SizeWindow, // sizes within the similarity window of the pivot's
    };

    // The index the run's tests allow; All when no cheap test narrows the candidates.
    static Kind Choose(const TSeekOptionsRec& options, bool similarity);

    // names: the prepared names of the list when names are compared, else empty
    // (and then the kind must not look at names).
    TCandidateIndex(const TFileList& list, const std::vector<namecompare::TNameParts>& names, Kind kind,
                    const TSeekOptionsRec& options);

    // The candidate positions after the pivot, ascending: a part of the index
    // itself where one bucket holds them all, else gathered into scratch.
    std::span<const std::size_t> For(std::size_t pivot, std::vector<std::size_t>& scratch) const;

private:
    void AllAfter(std::size_t pivot, std::vector<std::size_t>& out) const;
    std::u16string NameKey(std::size_t i) const;
    std::u16string ExtensionKey(std::size_t i) const;

    const TFileList& list_;
    const std::vector<namecompare::TNameParts>& names_;
    Kind kind_;
    const TSeekOptionsRec& options_;
    std::vector<std::vector<std::size_t>> bySize_; // files of one size, ascending
    std::vector<uint32_t> sizeBucket_;             // per file: its bucket in bySize_
    std::unordered_map<std::u16string, std::vector<std::size_t>> byName_;
    std::map<std::pair<std::u16string, std::size_t>, std::vector<std::size_t>> byLength_; // by extension key, length
    std::vector<std::pair<uint64_t, std::size_t>> sorted_;
};

// Files of equal size grouped by quick checksum as their checksums become
// known; files whose checksum nobody has asked for yet are kept apart. Lets
// the exact search skip every candidate whose checksum already differs from
// the pivot's without visiting it.
//
// Kept compact for lists of millions: a few 32-bit numbers per grouped file.
// Unknown files are found through "next unknown" links that skip known ones
// (shortened as they are followed); known files through a sorted table per
// size of (checksum, place), with files that became known since it was last
// sorted in a short list of their own that is merged in from time to time.
class TChecksumGroups {
public:
    // Only sizes shared by more than minGroup files are grouped: in smaller
    // ones visiting every candidate costs less than keeping the groups.
    TChecksumGroups(const TFileList& list, std::size_t minGroup);
    // Whether the file's size is grouped.
    bool Tracks(std::size_t i) const { return place_[i] != NoPlace; }
    // The file's quick checksum (or its unreadable mark) is now on its record.
    void Known(std::size_t i);
    // The first file after `after` of that size whose checksum is the given
    // one or still unknown; false when there is none.
    bool Next(uint64_t size, int32_t checksum, std::size_t after, std::size_t& out);

private:
    static constexpr uint32_t NoPlace = UINT32_MAX;
    struct TGroup {
        uint32_t begin = 0, end = 0;                      // places of its files; `end` is its own end mark
        std::vector<std::pair<int32_t, uint32_t>> known;  // (checksum, place), sorted
        std::vector<std::pair<int32_t, uint32_t>> recent; // (checksum, place) known since the last merge
        uint32_t recentLast = 0;                          // the latest of them
    };
    uint32_t NextUnknown(uint32_t place);
    void Merge(TGroup& g);

    const TFileList& list_;
    std::vector<uint32_t> place_;       // per file: its place, or NoPlace when not grouped
    std::vector<uint32_t> members_;     // per place: the file (end marks: NoPlace)
    std::vector<uint32_t> nextUnknown_; // per place: itself while unknown, else a later place
    std::vector<TGroup> groups_;
    std::unordered_map<uint64_t, uint32_t> groupOfSize_;
    // Where the last answer was found, for the next question of the same sweep.
    uint32_t lastGroup_ = NoPlace, lastPlace_ = 0;
    uint64_t lastSize_ = 0;
};
