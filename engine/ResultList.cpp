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
    // Members of each block in list order, gathered in one pass.
    std::vector<std::vector<std::size_t>> members(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        int32_t b = list[k].rec.blockNumber;
        if (b >= 0 && static_cast<std::size_t>(b) != k && static_cast<std::size_t>(b) < list.size())
            members[static_cast<std::size_t>(b)].push_back(k);
    }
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
        for (std::size_t k : members[i]) move(k, 0);
        colour = (colour + 1) % 6;
    }
    list.clear();
    list.shrink_to_fit();
}
