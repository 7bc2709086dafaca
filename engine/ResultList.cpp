#include "engine/ResultList.h"

#include <algorithm>
#include <vector>

uint64_t TotalSize(const TFileList& list) {
    uint64_t total = 0;
    for (const TFileItem& i : list) total += i.rec.size;
    return total;
}

std::size_t FilesInBlocks(const TFileList& list) {
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const TFileItem& i) { return i.rec.blockNumber >= 0; }));
}

void BuildResultList(TFileList& list, TResultList& results) {
    results.reserve(results.size() + FilesInBlocks(list));
    // Members of each block in list order, as sorted (block, position) pairs:
    // a vector per list item would cost more than the results in lists of millions.
    std::vector<std::pair<std::size_t, std::size_t>> members;
    for (std::size_t k = 0; k < list.size(); ++k) {
        int32_t b = list[k].rec.blockNumber;
        if (b >= 0 && static_cast<std::size_t>(b) != k && static_cast<std::size_t>(b) < list.size())
            members.emplace_back(static_cast<std::size_t>(b), k);
    }
    std::sort(members.begin(), members.end());
    auto next = members.begin();
    std::size_t colour = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].rec.blockNumber != static_cast<int32_t>(i)) continue;
        const auto row = static_cast<int32_t>(results.size());
        // The list's own block numbers stay as they are: a later row that now
        // read as its own block's first would start a block of an emptied item.
        auto move = [&](std::size_t k, uint8_t first) {
            TFileItem& moved = results.emplace_back(std::move(list[k]));
            moved.rec.firstOfBlock = first;
            moved.rec.blockColour = BlockColours[colour];
            moved.rec.blockNumber = row;
        };
        move(i, 1);
        while (next != members.end() && next->first < i) ++next; // members of no block's first
        for (; next != members.end() && next->first == i; ++next) move(next->second, 0);
        colour = (colour + 1) % 6;
    }
    list.clear();
    list.shrink_to_fit();
}
