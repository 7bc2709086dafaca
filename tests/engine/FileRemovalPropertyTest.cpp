// Random blocks, marks, modes and faults on disk between the search and the
// removal: whatever happens, no block loses its last intact copy, whatever
// was moved or trashed can be found again byte for byte, and the counts
// match the outcomes.
#include "engine/FileRemoval.h"

#include "platform/FileMove.h"
#include "platform/PathUtil.h"
#include "tests/engine/RemovalFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <linux/fs.h>
#include <map>
#include <random>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Count also serves as "no fault" in CheckExpectedOutcomes. HardTwin is made only in Build and
// TrashUnavailable only at the end of InjectFaults.
enum class Fault { Vanish, Replace, FolderLink, ReadOnlyFolder, TargetExists, HardTwin, TrashUnavailable, Count };
// Indexed by the Fault value, so the order must follow the enum.
const char* const FaultNames[] = {"file removed",     "file replaced",       "folder replaced by a link",
                                  "read-only folder", "target in quilloned", "hard-linked twin",
                                  "trash unavailable"};

// Root ignores permission bits; the immutable flag stops it too.
bool SetImmutable(const std::string& folder, bool on) {
    // False when the folder cannot be opened or its flags cannot be read or set; InjectFaults then
    // counts a skip instead of a fault.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// lstat gives a link's own inode; 0 stands for "no such path", which differs from any real inode.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Summed over all seeds and printed by the test at the end.
struct TTally {
    int cases = 0, refused = 0, dryRuns = 0, removed = 0, failures = 0, readOnlySkipped = 0;
    std::map<Fault, int> faults;
};

// One random scenario per seed. Run builds blocks and marks, picks mode, link kind and dry run,
// damages the disk, takes a snapshot, removes, then checks the snapshot against the disk and the
// reported events.
class TPropertyCase {
public:
    TPropertyCase(uint32_t seed, TTally& tally) : rng_(seed), seed_(seed), tally_(tally) {}
    // Runs before f_ is destroyed, so its folders are no longer immutable by then. Clearing the
    // trash keeps this case's entries out of the next case's EntriesFor count.
    ~TPropertyCase() {
        for (const std::string& folder : immutable_) SetImmutable(folder, false);
        TPrivateTrash::Get().Clear();
    }

    void Run() {
        Build();
        MarkRows();
        // Three modes, values 0 to 2.
        const RemovalMode mode = static_cast<RemovalMode>(Pick(3));
        // Half the time no link kind, otherwise kind 1 or 2.
        const LinkKind link = Pick(2) ? LinkKind::None : static_cast<LinkKind>(1 + Pick(2));
        const bool dry = Pick(10) == 0;
        InjectFaults(mode);
        // Taken after the faults, so "before" means the disk as the removal finds it.
        Snapshot();

        TRecordingHost host;
        host.answer = {Pick(2) ? TrashAnswer::Keep : TrashAnswer::DeleteDirectly, Pick(2) == 0};
        TRemovalStatus status;
        {
            // The trash stays blocked only for the Remove call; the checks afterwards read it
            // again.
            std::optional<TPrivateTrash::TBlocked> blocked;
            if (trashBlocked_) blocked.emplace();
            status = f_.Remove(mode, host, link, dry);
        }
        ++tally_.cases;
        tally_.dryRuns += dry;
        SCOPED_TRACE("seed " + std::to_string(seed_));
        if (status.blockWithoutKeeper) ++tally_.refused;
        CheckEveryBlockKeepsACopy();
        CheckUntouchedRowsStay(host, dry);
        CheckEvents(host, status, mode, dry);
        // A refused run reports no events, so there are no outcomes to check.
        if (!status.blockWithoutKeeper) CheckExpectedOutcomes(host, mode, dry, host.answer.answer);
    }

private:
    uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

    // 1 to 4 blocks of 2 to 4 files each. All files in a block share content of 1 to 300 bytes,
    // seeded with seed * 16 + block so blocks differ. Files spread over x/, y/, the nested y/z/
    // and w/, so a link on y/ also covers y/z/.
    void Build() {
        const std::size_t blocks = 1 + Pick(4);
        const char* const folders[] = {"x/", "y/", "y/z/", "w/"};
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::string content = Bytes(1 + Pick(300), seed_ * 16 + static_cast<uint32_t>(b));
            const auto first = static_cast<int32_t>(f_.rows.size());
            const std::size_t files = 2 + Pick(3);
            for (std::size_t j = 0; j < files; ++j) {
                const std::string rel = "b" + std::to_string(b) + "/" + folders[Pick(4)] + "n" + std::to_string(j);
                const std::size_t row = f_.rows.size();
                // The hard-linked twin exists at search time: its record shares the identity.
                if (j > 0 && Pick(12) == 0) {
                    const std::size_t other = static_cast<std::size_t>(first) + Pick(static_cast<uint32_t>(j));
                    fs::create_directories(fs::path(f_.tree.Path(rel)).parent_path());
                    fs::create_hard_link(f_.Path(other), f_.tree.Path(rel));
                    f_.AddRow(rel, first, Mark::Keep);
                    ++tally_.faults[Fault::HardTwin];
                } else {
                    f_.Add(rel, content, first, Mark::Keep);
                }
                content_[row] = content;
            }
            // A row outside any block, marked Delete and never on disk; CheckUntouchedRowsStay
            // demands its mark stays Delete.
            f_.rows.push_back({"loose" + std::to_string(b), {}}); // a row in no block
            f_.rows.back().rec.blockNumber = -1;
            f_.rows.back().rec.mark = Mark::Delete;
            content_[f_.rows.size() - 1] = "";
        }
    }

    // Per row 30% Keep, 10% KeepProtected, 60% Delete.
    void MarkRows() {
        for (const TBlockRange& b : ListBlocks(f_.rows)) {
            bool kept = false;
            for (std::size_t i = b.first; i < b.end; ++i) {
                const uint32_t r = Pick(10);
                f_.rows[i].rec.mark = r < 3 ? Mark::Keep : r < 4 ? Mark::KeepProtected : Mark::Delete;
                kept |= IsKept(f_.rows[i].rec.mark);
            }
            // Now and then a block without a keeper, which must stop the whole run.
            if (!kept && Pick(6) != 0) f_.rows[b.first + Pick(static_cast<uint32_t>(b.Size()))].rec.mark = Mark::Keep;
        }
    }

    // Up to three tries, each drawn from the first six faults; HardTwin lands in default and is
    // skipped. Only a fault that really took effect is tallied and stored for its row.
    void InjectFaults(RemovalMode mode) {
        const std::size_t n = Pick(4);
        for (std::size_t k = 0; k < n; ++k) {
            const auto fault = static_cast<Fault>(Pick(6));
            const std::size_t row = Pick(static_cast<uint32_t>(f_.rows.size()));
            if (!f_.rows[row].rec.InBlock()) continue;
            const std::string path = f_.Path(row);
            const std::string folder(platform::FolderPart(path));
            switch (fault) {
            case Fault::Vanish: {
                std::error_code ec;
                // Fails when an earlier Vanish already removed the file.
                if (!fs::remove(path, ec)) continue;
                break;
            }
            // The rename leaves a new inode with other bytes at the same path. An immutable folder
            // would refuse the rename.
            case Fault::Replace: {
                if (immutable_.count(folder)) continue;
                const std::string tmp = path + ".new";
                std::ofstream(tmp) << "replaced " << seed_;
                std::error_code ec;
                fs::rename(tmp, path, ec);
                if (ec) continue;
                break;
            }
            case Fault::FolderLink: {
                // Folders end in '/', so the last character is dropped. The folder is moved aside
                // and its old name becomes a link to it, so the old path still reaches the same
                // bytes.
                const std::string dir = folder.substr(0, folder.size() - 1);
                if (fs::is_symlink(dir) || immutable_.count(folder) || !fs::is_directory(dir)) continue;
                std::error_code ec;
                fs::rename(dir, dir + ".moved", ec);
                if (ec) continue;
                fs::create_symlink(dir + ".moved", dir, ec);
                linkedFolders_.insert(folder);
                break;
            }
            case Fault::ReadOnlyFolder:
                // A linked folder's name is the link itself, so only real folders are frozen.
                if (immutable_.count(folder) || linkedFolders_.count(folder)) continue;
                if (!SetImmutable(folder, true)) {
                    ++tally_.readOnlySkipped;
                    continue;
                }
                immutable_.insert(folder);
                break;
            case Fault::TargetExists: {
                // Puts "blocker" where a move to quilloned would go; CheckEveryBlockKeepsACopy
                // demands it is never overwritten.
                const std::string target = platform::QuillonedTarget(path, f_.tree.Root());
                if (target.empty() || fs::exists(target)) continue;
                f_.tree.Write(target.substr(f_.tree.Root().size()), "blocker");
                blockers_.push_back(target);
                break;
            }
            default:
                continue;
            }
            ++tally_.faults[fault];
            rowFaults_[row].insert(fault);
        }
        // Only in Trash mode, about one case in four.
        if (mode == RemovalMode::Trash && Pick(4) == 0) {
            trashBlocked_ = true;
            ++tally_.faults[Fault::TrashUnavailable];
        }
    }

    // symlink_status rejects a link at the file's own name but not a linked folder above it.
    bool Intact(std::size_t row) const {
        const std::string path = f_.Path(row);
        return fs::is_regular_file(fs::symlink_status(path)) && ReadFile(path) == content_.at(row);
    }

    void Snapshot() {
        for (std::size_t i = 0; i < f_.rows.size(); ++i) {
            intactBefore_.push_back(f_.rows[i].rec.InBlock() && Intact(i));
            inodeBefore_.push_back(Inode(f_.Path(i)));
            markBefore_.push_back(f_.rows[i].rec.mark);
        }
    }

    // A block that had an intact copy before must still have one afterwards.
    void CheckEveryBlockKeepsACopy() const {
        for (const TBlockRange& b : ListBlocks(f_.rows)) {
            bool before = false, after = false;
            for (std::size_t i = b.first; i < b.end; ++i) {
                before |= intactBefore_[i];
                after |= Intact(i);
            }
            EXPECT_TRUE(!before || after) << "block at row " << b.first << " lost its last copy";
        }
        for (const std::string& blocker : blockers_) EXPECT_EQ(ReadFile(blocker), "blocker");
    }

    // Rows not reported removed, and every row in a dry run, keep their bytes and their inode when
    // they were intact before.
    void CheckUntouchedRowsStay(const TRecordingHost& host, bool dry) const {
        std::set<std::size_t> reported;
        for (const auto& e : host.events)
            if (e.outcome == RemovalOutcome::Removed && !dry) reported.insert(e.row);
        for (std::size_t i = 0; i < f_.rows.size(); ++i) {
            if (reported.count(i) || !intactBefore_[i]) continue;
            EXPECT_TRUE(Intact(i)) << "row " << i << " changed without a removal";
            EXPECT_EQ(Inode(f_.Path(i)), inodeBefore_[i]) << "row " << i;
        }
        for (std::size_t i = 0; i < f_.rows.size(); ++i)
            if (!f_.rows[i].rec.InBlock()) {
                EXPECT_EQ(f_.rows[i].rec.mark, Mark::Delete);
            }
    }

    // Every event must concern a row marked Delete before. Failures leave the mark Delete; any
    // other outcome sets Deleted, except in a dry run. Outcomes other than failures and Vanished
    // count as removed, with their recorded size. The status counts must match these tallies, and
    // there is one event per Delete row in a block unless the run was refused.
    void CheckEvents(const TRecordingHost& host, const TRemovalStatus& s, RemovalMode mode, bool dry) {
        uint64_t removed = 0, failed = 0, vanished = 0, bytes = 0;
        for (const TRemovalEvent& e : host.events) {
            const Mark mark = f_.rows[e.row].rec.mark;
            EXPECT_EQ(markBefore_[e.row], Mark::Delete);
            if (IsFailure(e.outcome)) {
                ++failed;
                EXPECT_EQ(mark, Mark::Delete);
                continue;
            }
            EXPECT_EQ(mark, dry ? Mark::Delete : Mark::Deleted);
            if (e.outcome == RemovalOutcome::Vanished) {
                ++vanished;
                continue;
            }
            ++removed;
            bytes += f_.rows[e.row].rec.size;
            if (dry) continue;
            const std::string& original = content_.at(e.row);
            EXPECT_NE(Inode(e.path), inodeBefore_[e.row]) << e.path << " is still there";
            // In Trash mode the host's answer may choose another way, so e.how is only checked for
            // the other modes.
            if (mode != RemovalMode::Trash) {
                EXPECT_EQ(e.how, mode);
            }
            if (mode == RemovalMode::MoveToQuilloned) {
                EXPECT_EQ(e.target, platform::QuillonedTarget(e.path, f_.tree.Root()));
                EXPECT_EQ(ReadFile(e.target), original) << e.target;
            }
            if (e.how == RemovalMode::Trash) {
                const auto entries = TPrivateTrash::Get().EntriesFor(e.path);
                EXPECT_EQ(entries.size(), 1u) << e.path;
                for (const auto& t : entries) EXPECT_EQ(ReadFile(t.file), original);
            }
        }
        EXPECT_EQ(s.removed, removed);
        EXPECT_EQ(s.failed, failed);
        EXPECT_EQ(s.vanished, vanished);
        EXPECT_EQ(s.removedBytes, bytes);
        tally_.removed += static_cast<int>(removed);
        tally_.failures += static_cast<int>(failed);
        std::size_t marked = 0;
        for (const TBlockRange& b : ListBlocks(f_.rows))
            for (std::size_t i = b.first; i < b.end; ++i) marked += markBefore_[i] == Mark::Delete;
        EXPECT_EQ(host.events.size(), s.blockWithoutKeeper ? 0 : marked);
    }

    // Also a folder below a linked one is reached through the link.
    bool InLinkedFolder(std::size_t row) const {
        const std::string folder(platform::FolderPart(f_.Path(row)));
        return std::any_of(linkedFolders_.begin(), linkedFolders_.end(),
                           [&](const std::string& l) { return folder.compare(0, l.size(), l) == 0; });
    }
    // An exact folder: only entries directly in the frozen folder are affected.
    bool InImmutableFolder(std::size_t row) const {
        return immutable_.count(std::string(platform::FolderPart(f_.Path(row)))) > 0;
    }

    // Exact outcomes where the row met at most one fault.
    void CheckExpectedOutcomes(const TRecordingHost& host, RemovalMode mode, bool dry, TrashAnswer answer) {
        for (const TRemovalEvent& e : host.events) {
            const std::size_t row = e.row;
            const TBlockRange b = BlockOfRow(f_.rows, row);
            bool keeper = false;
            for (std::size_t i = b.first; i < b.end; ++i)
                if (IsKept(markBefore_[i]) && intactBefore_[i] && !InLinkedFolder(i)) keeper = true;
            std::set<Fault> faults = rowFaults_.count(row) ? rowFaults_.at(row) : std::set<Fault>{};
            if (InLinkedFolder(row)) faults.insert(Fault::FolderLink);
            if (InImmutableFolder(row)) faults.insert(Fault::ReadOnlyFolder);
            // Another name of a file kept anywhere, by the records.
            bool twinOfKept = false;
            for (std::size_t i = 0; i < f_.rows.size(); ++i)
                twinOfKept |= i != row && f_.rows[i].rec.InBlock() && IsKept(markBefore_[i]) &&
                              f_.rows[i].rec.device == f_.rows[row].rec.device &&
                              f_.rows[i].rec.inode == f_.rows[row].rec.inode;
            if (faults.size() > 1 || !keeper) {
                if (!keeper) {
                    EXPECT_TRUE(IsFailure(e.outcome) || e.outcome == RemovalOutcome::Vanished) << row;
                }
                continue;
            }
            SCOPED_TRACE("row " + std::to_string(row));
            // A second name of a kept file, by recorded device and inode, must be reported as such
            // whatever else happened.
            if (twinOfKept) {
                EXPECT_EQ(e.outcome, RemovalOutcome::SameAsKept);
                continue;
            }
            const Fault fault = faults.empty() ? Fault::Count : *faults.begin();
            switch (fault) {
            case Fault::Vanish:
                EXPECT_EQ(e.outcome, RemovalOutcome::Vanished);
                break;
            case Fault::Replace:
            case Fault::FolderLink:
                EXPECT_EQ(e.outcome, RemovalOutcome::Changed);
                break;
            case Fault::ReadOnlyFolder:
                if (!dry) {
                    EXPECT_TRUE(IsFailure(e.outcome));
                }
                break;
            // An existing target matters only when a real run moves to quilloned.
            case Fault::TargetExists:
                EXPECT_EQ(e.outcome, mode == RemovalMode::MoveToQuilloned && !dry ? RemovalOutcome::TargetExists
                                                                                  : RemovalOutcome::Removed);
                break;
            // No fault at all, or a twin of a file that is not kept.
            default:
                if (trashBlocked_ && !dry && answer == TrashAnswer::Keep)
                    EXPECT_EQ(e.outcome, RemovalOutcome::KeptOnDecision);
                else EXPECT_EQ(e.outcome, RemovalOutcome::Removed);
            }
        }
    }

    // Seeded from seed_, so the seed printed by SCOPED_TRACE reruns the same case.
    std::mt19937 rng_;
    uint32_t seed_;
    TTally& tally_;
    TRemovalFixture f_;
    std::map<std::size_t, std::string> content_;
    // Holds only faults aimed at that row; folder faults reach other rows through linkedFolders_
    // and immutable_.
    std::map<std::size_t, std::set<Fault>> rowFaults_;
    std::set<std::string> linkedFolders_, immutable_;
    std::vector<std::string> blockers_;
    bool trashBlocked_ = false;
    std::vector<bool> intactBefore_;
    std::vector<ino_t> inodeBefore_;
    std::vector<Mark> markBefore_;
};

// Stops at the first failing seed, and then the final count of 400 cases fails as well.
TEST(FileRemovalProperty, NoBlockLosesItsLastCopyWhateverHappensOnDisk) {
    TTally tally;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        TPropertyCase(seed, tally).Run();
        if (::testing::Test::HasFailure()) break;
    }
    int faults = 0;
    std::cout << "[ property ] " << tally.cases << " cases (" << tally.refused << " refused, " << tally.dryRuns
              << " dry runs), " << tally.removed << " files removed, " << tally.failures << " kept as failures\n";
    for (const auto& [fault, n] : tally.faults) {
        std::cout << "[ property ] fault " << FaultNames[static_cast<int>(fault)] << ": " << n << "\n";
        faults += n;
    }
    if (tally.readOnlySkipped) std::cout << "[ property ] read-only folder skipped " << tally.readOnlySkipped << "x\n";
    ::testing::Test::RecordProperty("cases", tally.cases);
    ::testing::Test::RecordProperty("faults", faults);
    EXPECT_EQ(tally.cases, 400);
}

} // namespace
