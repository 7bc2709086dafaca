#include "engine/CandidateIndex.h"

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
        std::unordered_map<uint64_t, uint32_t> bucketOfSize;
        bucketOfSize.reserve(n);
        sizeBucket_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [it, added] = bucketOfSize.try_emplace(list[i].rec.size, static_cast<uint32_t>(bySize_.size()));
            if (added) bySize_.emplace_back();
            bySize_[it->second].push_back(i);
            sizeBucket_[i] = it->second;
        }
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

std::size_t TChecksumGroups::THash::operator()(const TKey& k) const {
    return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ULL ^ static_cast<uint32_t>(k.second));
}

TChecksumGroups::TChecksumGroups(const TFileList& list, std::size_t minGroup)
    : list_(list), tracked_(list.size(), false) {
    std::unordered_map<uint64_t, std::size_t> perSize;
    for (const TFileItem& i : list) ++perSize[i.rec.size];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TFileInfoRec& r = list[i].rec;
        if (perSize[r.size] <= std::max<std::size_t>(minGroup, 1)) continue;
        tracked_[i] = true;
        if (r.quickChecksum == 0) unknown_[r.size].insert(i);
        else if (r.quickChecksum != Unreadable) groups_[{r.size, r.quickChecksum}].insert(i);
    }
}

void TChecksumGroups::Known(std::size_t i) {
    if (!tracked_[i]) return;
    const TFileInfoRec& r = list_[i].rec;
    auto u = unknown_.find(r.size);
    if (u == unknown_.end() || u->second.erase(i) == 0) return;
    if (r.quickChecksum != 0 && r.quickChecksum != Unreadable) groups_[{r.size, r.quickChecksum}].insert(i);
}

bool TChecksumGroups::Next(uint64_t size, int32_t checksum, std::size_t after, std::size_t& out) const {
    std::size_t best = SIZE_MAX;
    if (auto u = unknown_.find(size); u != unknown_.end()) {
        auto it = u->second.upper_bound(after);
        if (it != u->second.end()) best = *it;
    }
    if (auto g = groups_.find({size, checksum}); g != groups_.end()) {
        auto it = g->second.upper_bound(after);
        if (it != g->second.end()) best = std::min(best, *it);
    }
    out = best;
    return best != SIZE_MAX;
}
