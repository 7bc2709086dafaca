#pragma once
// Result lists made of real files in a temporary folder, with records taken
// from the files as the search would take them.
#include "engine/FileRemoval.h"
#include "platform/FileSystem.h"
#include "tests/platform/PrivateTrash.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TRemovalFixture {
public:
    TTempTree tree;
    TResultList rows;

    // Adds a row for an existing file; block is the row index of the block's first row.
    std::size_t AddRow(const std::string& rel, int32_t block, Mark mark) {
        TFileItem item;
        item.name = rel;
        platform::TDirEntry e;
        if (platform::StatPath(tree.Path(rel), e)) {
            item.rec.size = e.size;
            item.rec.lastWrite = e.lastWrite;
            item.rec.device = e.device;
            item.rec.inode = e.inode;
        }
        item.rec.blockNumber = block;
        item.rec.mark = mark;
        rows.push_back(item);
        return rows.size() - 1;
    }
    std::size_t Add(const std::string& rel, const std::string& content, int32_t block, Mark mark) {
        tree.Write(rel, content);
        return AddRow(rel, block, mark);
    }
    std::string Path(std::size_t row) const { return tree.Path(rows[row].name.str()); }
    std::string Home() const { return tree.Root() + "home/"; }

    TRemovalStatus Remove(RemovalMode mode, IRemovalHost& host, LinkKind link = LinkKind::None, bool dry = false) {
        TRemovalOptions o;
        o.mode = mode;
        o.link = link;
        o.dryRun = dry;
        o.homeFolder = tree.Root();
        return RemoveMarkedFiles(rows, tree.Root(), o, host);
    }
};

// A host that answers the trash question as told and records what it saw.
class TRecordingHost : public IRemovalHost {
public:
    TTrashDecision answer;
    int questions = 0;
    std::vector<TRemovalEvent> events;

    TTrashDecision TrashFailed(const std::string&, const std::string&, const std::string&) override {
        ++questions;
        return answer;
    }
    void FileDone(const TRemovalEvent& e) override { events.push_back(e); }
    int Count(RemovalOutcome o) const {
        int n = 0;
        for (const auto& e : events) n += e.outcome == o;
        return n;
    }
};
