#include "engine/CandidateIndex.h"

#include <cmath>
#include <utility>

#include <algorithm>

namespace {

uint64_t Size(uint64_t s) { return s; }

// Merges ascending runs into out, ascending, smallest head first.
void MergeRuns(std::vector<std::span<const std::size_t>>& runs, std::vector<std::size_t>& out) {
    auto later = [](const std::span<const std::size_t>& a, const std::span<const std::size_t>& b) {
        return a.front() > b.front();
    };
    std::make_heap(runs.begin(), runs.end(), later);
    while (!runs.empty()) {
        std::pop_heap(runs.begin(), runs.end(), later);
        std::span<const std::size_t>& run = runs.back();
        out.push_back(run.front());
        run = run.subspan(1);
        if (run.empty()) runs.pop_back();
        else std::push_heap(runs.begin(), runs.end(), later);
    }
}
uint64_t Size(const std::pair<uint64_t, std::size_t>& p) { return p.first; }

} // namespace

TCandidateIndex::Kind TCandidateIndex::Choose(const TSeekOptionsRec& o, bool similarity) {
    if (!similarity) {
        if (o.compareContents) return Kind::SameSize;
        if (o.compareNames) return o.nameMin >= 100 ? Kind::SameName : (o.nameMin > 0 ? Kind::NameLength : Kind::All);
        return Kind::All;
    }
    // Pixel similarity has no size window: only the names can narrow it.
    if (!o.comparePixels) return Kind::SizeWindow;
    if (o.compareNames && o.nameMin > 0) return o.nameMin >= 100 ? Kind::SameName : Kind::NameLength;
    return Kind::All;
}

TCandidateIndex::TCandidateIndex(const TFileList& list, const std::vector<namecompare::TNameParts>& names, Kind kind,
                                 const TSeekOptionsRec& options)
    : list_(list), names_(names), kind_(kind), options_(options) {
    const std::size_t n = list.size();
    switch (kind) {
    case Kind::All:
        break;
    case Kind::SameSize: {
        // Buckets found by position, not by hashing the size once per pivot.
        TSizeGroups groups = GroupBySize(n, [&](std::size_t i) { return list[i].rec.size; });
        bySize_.resize(groups.count.size());
        for (std::size_t b = 0; b < bySize_.size(); ++b) bySize_[b].reserve(groups.count[b]);
        for (std::size_t i = 0; i < n; ++i) bySize_[groups.groupOf[i]].push_back(i);
        sizeBucket_ = std::move(groups.groupOf);
        break;
    }
    case Kind::SameName:
        for (std::size_t i = 0; i < n; ++i) byName_[NameKey(i)].push_back(i);
        break;
    case Kind::NameLength:
        for (std::size_t i = 0; i < n; ++i) byLength_[{ExtensionKey(i), names[i].stripped.size()}].push_back(i);
        break;
    case Kind::SizeWindow:
        sorted_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) sorted_.push_back({list[i].rec.size, i});
        std::sort(sorted_.begin(), sorted_.end());
        break;
    }
}

std::span<const std::size_t> TCandidateIndex::For(std::size_t pivot, std::vector<std::size_t>& out) const {
    out.clear();
    auto after = [&](const std::vector<std::size_t>& bucket) {
        return std::span<const std::size_t>(std::upper_bound(bucket.begin(), bucket.end(), pivot), bucket.end());
    };
    switch (kind_) {
    case Kind::All:
        AllAfter(pivot, out);
        return out;
    case Kind::SameSize:
        return after(bySize_[sizeBucket_[pivot]]);
    case Kind::SameName:
        return after(byName_.at(NameKey(pivot)));
    case Kind::NameLength: {
        // The edit distance is at least the length difference, and names whose
        // lengths differ by 10 or more are never similar.
        const std::size_t len = names_[pivot].stripped.size();
        const std::u16string key = ExtensionKey(pivot);
        std::vector<std::span<const std::size_t>> runs;
        for (auto it = byLength_.lower_bound({key, len >= 9 ? len - 9 : 0});
             it != byLength_.end() && it->first.first == key && it->first.second <= len + 9; ++it)
            if (namecompare::LengthsCanPass(len, it->first.second, options_.nameMin)) {
                const auto run = after(it->second);
                if (!run.empty()) runs.push_back(run);
            }
        if (runs.size() == 1) return runs.front();
        MergeRuns(runs, out);
        return out;
    }
    case Kind::SizeWindow: {
        const uint64_t s = list_[pivot].rec.size;
        const uint64_t min = options_.contentMin;
        if (min == 0) {
            AllAfter(pivot, out);
            return out;
        }
        if (s < 200) {
            // Too small for a size similarity; only an identical file can match.
            auto range = std::equal_range(sorted_.begin(), sorted_.end(), s,
                                          [](const auto& a, const auto& b) { return Size(a) < Size(b); });
            for (auto it = range.first; it != range.second; ++it)
                if (it->second > pivot) out.push_back(it->second);
            std::sort(out.begin(), out.end());
            return out;
        }
        // SizeSimilarity(s, c) >= min needs min*max <= 100*smaller (within truncation).
        const uint64_t lo = std::max<uint64_t>(200, (min * s + 99) / 100);
        const uint64_t hi = s * 100 / min;
        auto first = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<uint64_t, std::size_t>{lo, 0});
        for (auto it = first; it != sorted_.end() && it->first <= hi; ++it)
            if (it->second > pivot) out.push_back(it->second);
        std::sort(out.begin(), out.end());
        return out;
    }
    }
    return out;
}

void TCandidateIndex::AllAfter(std::size_t pivot, std::vector<std::size_t>& out) const {
    for (std::size_t i = pivot + 1; i < list_.size(); ++i) out.push_back(i);
}

// At 100 % names are similar exactly when the (cut) names are equal, and the
// extensions too unless different extensions are allowed.
std::u16string TCandidateIndex::NameKey(std::size_t i) const {
    const auto& p = names_[i];
    if (options_.diffExtsAllowed) return p.name;
    return p.name + u'\0' + p.ext;
}

// Below 100 % a name passes the extension test against the pivot's when the
// extensions are equal or share a type group: files with another key never do.
std::u16string TCandidateIndex::ExtensionKey(std::size_t i) const {
    const auto& p = names_[i];
    if (options_.diffExtsAllowed) return {};
    if (p.group != 0) return std::u16string(1, u'\x01') + char16_t(p.group);
    return p.ext;
}

TChecksumGroups::TChecksumGroups(const TFileList& list, std::size_t minGroup)
    : list_(list), place_(list.size(), NoPlace) {
    const TSizeGroups sizes = GroupBySize(list.size(), [&](std::size_t i) { return list[i].rec.size; });
    const std::size_t least = std::max<std::size_t>(minGroup, 1);
    // Places are handed out a group at a time, each group followed by its end mark.
    std::vector<uint32_t> groupOf(sizes.count.size(), NoPlace), firstFree;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const uint32_t s = sizes.groupOf[i], count = sizes.count[s];
        if (count <= least) continue;
        if (groupOf[s] == NoPlace) {
            groupOf[s] = static_cast<uint32_t>(groups_.size());
            groupOfSize_.emplace(list[i].rec.size, groupOf[s]);
            const auto begin = static_cast<uint32_t>(members_.size());
            groups_.emplace_back().begin = begin;
            groups_.back().end = begin + count;
            firstFree.push_back(begin);
            members_.resize(members_.size() + count + 1, NoPlace);
        }
        const uint32_t place = firstFree[groupOf[s]]++;
        members_[place] = static_cast<uint32_t>(i);
        place_[i] = place;
    }
    nextUnknown_.resize(members_.size());
    for (uint32_t p = 0; p < members_.size(); ++p) nextUnknown_[p] = p;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (place_[i] != NoPlace && list[i].rec.quickChecksum != 0) {
            nextUnknown_[place_[i]] = place_[i] + 1;
            if (list[i].rec.quickChecksum != Unreadable)
                groups_[groupOf[sizes.groupOf[i]]].recent.emplace_back(list[i].rec.quickChecksum, place_[i]);
        }
    for (TGroup& g : groups_) Merge(g);
}

uint32_t TChecksumGroups::NextUnknown(uint32_t place) {
    uint32_t root = place;
    while (nextUnknown_[root] != root) root = nextUnknown_[root];
    while (nextUnknown_[place] != root) place = std::exchange(nextUnknown_[place], root);
    return root;
}

void TChecksumGroups::Merge(TGroup& g) {
    if (g.recent.empty()) return;
    const std::size_t old = g.known.size();
    g.known.insert(g.known.end(), g.recent.begin(), g.recent.end());
    g.recent.clear();
    g.recentLast = 0;
    std::sort(g.known.begin() + static_cast<std::ptrdiff_t>(old), g.known.end());
    std::inplace_merge(g.known.begin(), g.known.begin() + static_cast<std::ptrdiff_t>(old), g.known.end());
}

void TChecksumGroups::Known(std::size_t i) {
    const uint32_t place = place_[i];
    if (place == NoPlace || nextUnknown_[place] != place) return;
    nextUnknown_[place] = place + 1;
    const int32_t checksum = list_[i].rec.quickChecksum;
    if (checksum == 0 || checksum == Unreadable) return;
    TGroup& g = groups_[groupOfSize_.at(list_[i].rec.size)];
    g.recent.emplace_back(checksum, place);
    g.recentLast = std::max(g.recentLast, place);
    // Merging costs the group's size; waiting for a square root's worth of new
    // files keeps both the merges and the scans of the short list cheap.
    const std::size_t limit = std::max<std::size_t>(32, static_cast<std::size_t>(std::sqrt(double(g.known.size()))));
    if (g.recent.size() > limit) Merge(g);
}

bool TChecksumGroups::Next(uint64_t size, int32_t checksum, std::size_t after, std::size_t& out) {
    // A sweep asks again right after the file it was given last: no search then.
    uint32_t from = 0;
    if (lastGroup_ != NoPlace && lastSize_ == size && members_[lastPlace_] == after) {
        from = lastPlace_ + 1;
    } else {
        const auto found = groupOfSize_.find(size);
        if (found == groupOfSize_.end()) return false;
        lastGroup_ = found->second;
        lastSize_ = size;
        const TGroup& g = groups_[lastGroup_];
        lastPlace_ = g.end; // an end mark stands for no file
        // The first place whose file lies after `after` (files are placed in list order).
        const auto first = std::upper_bound(members_.begin() + g.begin, members_.begin() + g.end, after,
                                            [](std::size_t a, uint32_t file) { return a < file; });
        from = static_cast<uint32_t>(first - members_.begin());
    }
    TGroup& g = groups_[lastGroup_];
    uint32_t best = NextUnknown(from);
    const auto known = std::lower_bound(g.known.begin(), g.known.end(), std::make_pair(checksum, from));
    if (known != g.known.end() && known->first == checksum) best = std::min(best, known->second);
    // While a pivot sweeps its size, the files it made known lie before `from`.
    if (g.recentLast >= from)
        for (const auto& [known, p] : g.recent)
            if (known == checksum && p >= from && p < best) best = p;
    if (best >= g.end) return false;
    lastPlace_ = best;
    out = members_[best];
    return true;
}
