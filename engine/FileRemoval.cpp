/*
 * Carries out the removal of rows marked Delete. TRemovalRun first refuses the whole run if a
 * block has no kept file. Otherwise it re-verifies, for each Delete row in block order, a keeper
 * of its block and the file itself through CheckFile before trashing, deleting or moving it.
 * Account then updates the status and marks the row Deleted. The host receives one FileDone per
 * row, Progress calls, and TrashFailed questions, whose whole-drive answers are remembered for the
 * rest of the run.
 */
#include "engine/FileRemoval.h"

#include "platform/FileMove.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/PathUtil.h"
#include "platform/Trash.h"

#include <set>
#include <utility>

// E.g. KeptOnDecision, TargetExists and NoKeeper all count as failures; only Removed and Vanished
// do not.
bool IsFailure(RemovalOutcome outcome) {
    return outcome != RemovalOutcome::Removed && outcome != RemovalOutcome::Vanished;
}

std::optional<std::size_t> FindBlockWithoutKeeper(const TResultList& rows) {
    for (const TBlockRange& b : ListBlocks(rows)) {
        bool toDelete = false, kept = false;
        for (std::size_t i = b.first; i < b.end; ++i) {
            toDelete |= rows[i].rec.mark == Mark::Delete;
            kept |= IsKept(rows[i].rec.mark);
        }
        // A block with no Delete marks never offends, even if nothing in it is kept.
        if (toDelete && !kept) return b.first;
    }
    return std::nullopt;
}

namespace {

using TIdentity = std::pair<uint64_t, uint64_t>;

enum class FileCheck { Same, Missing, Changed };

// Whether the path still leads to the compared file. Stored paths hold no
// symbolic links (the walk never follows one), so a folder that resolves
// elsewhere now has been replaced by a link: the path no longer means what
// the user saw.
FileCheck CheckFile(const std::string& path, const TFileInfoRec& rec) {
    const std::string folder(platform::FolderPart(path));
    const std::string real = platform::CanonicalPath(folder);
    // A folder whose canonical path cannot be found counts as not the same. E.g. stored "/data/a/"
    // that now resolves to "/mnt/x/" is a different folder.
    const bool sameFolder = !real.empty() && platform::IncludeTrailingDelim(real) == folder;
    platform::TDirEntry e;
    // A missing file counts as Missing only when its folder is unchanged; otherwise it is Changed.
    if (!platform::StatPath(path, e)) return sameFolder ? FileCheck::Missing : FileCheck::Changed;
    if (!sameFolder || e.kind != platform::EntryKind::Regular) return FileCheck::Changed;
    // All four recorded values must match; a rewrite that keeps the inode still changes the size
    // or the write time.
    const bool same =
        e.device == rec.device && e.inode == rec.inode && e.size == rec.size && e.lastWrite == rec.lastWrite;
    return same ? FileCheck::Same : FileCheck::Changed;
}

class TRemovalRun {
public:
    // References the caller's objects, so they must outlive the run; RemoveMarkedFiles keeps it a
    // temporary.
    TRemovalRun(TResultList& rows, const std::string& relBase, const TRemovalOptions& options, IRemovalHost& host)
        : rows_(rows), relBase_(relBase), options_(options), host_(host) {
        // A file kept in any block must never go through another of its names.
        for (const TFileItem& r : rows_)
            if (r.rec.InBlock() && IsKept(r.rec.mark)) keptFiles_.insert({r.rec.device, r.rec.inode});
        status_.dryRun = options.dryRun;
    }

    TRemovalStatus Run() {
        status_.blockWithoutKeeper = FindBlockWithoutKeeper(rows_);
        // Refused before any file is touched.
        if (status_.blockWithoutKeeper) return status_;
        for (const TBlockRange& b : ListBlocks(rows_))
            for (std::size_t i = b.first; i < b.end; ++i)
                if (rows_[i].rec.mark == Mark::Delete) RemoveRow(b, i);
        return status_;
    }

private:
    std::string FullPath(std::size_t row) const { return relBase_ + rows_[row].name; }

    // The first kept row of the block whose file is still on disk as compared.
    std::optional<std::size_t> Keeper(TBlockRange b) const {
        for (std::size_t i = b.first; i < b.end; ++i)
            if (IsKept(rows_[i].rec.mark) && CheckFile(FullPath(i), rows_[i].rec) == FileCheck::Same) return i;
        return std::nullopt;
    }

    void RemoveRow(TBlockRange block, std::size_t row) {
        TFileInfoRec& rec = rows_[row].rec;
        TRemovalEvent ev;
        ev.row = row;
        ev.path = FullPath(row);
        ev.how = options_.mode;
        // Checked in this order: keeper, then shared identity with a kept file, then the file's
        // own state.
        const std::optional<std::size_t> keeper = Keeper(block);
        if (!keeper) {
            ev.outcome = RemovalOutcome::NoKeeper;
        } else if (keptFiles_.count({rec.device, rec.inode})) {
            ev.outcome = RemovalOutcome::SameAsKept;
        } else {
            switch (CheckFile(ev.path, rec)) {
            case FileCheck::Missing:
                ev.outcome = RemovalOutcome::Vanished;
                break;
            case FileCheck::Changed:
                ev.outcome = RemovalOutcome::Changed;
                break;
            case FileCheck::Same:
                // A dry run counts the file as Removed but makes no link and no change.
                if (options_.dryRun) ev.outcome = RemovalOutcome::Removed;
                else Remove(ev, rec, *keeper);
                break;
            }
        }
        Account(ev, rec);
        host_.FileDone(ev);
    }

    void Account(const TRemovalEvent& ev, TFileInfoRec& rec) {
        if (ev.link == LinkOutcome::Made) ++status_.linksMade;
        if (ev.link == LinkOutcome::Failed) ++status_.linkFailures;
        // Failures return before the mark changes, so those rows stay marked Delete.
        if (IsFailure(ev.outcome)) {
            ++status_.failed;
            return;
        }
        if (ev.outcome == RemovalOutcome::Vanished) {
            ++status_.vanished;
        } else {
            ++status_.removed;
            status_.removedBytes += rec.size;
            // Vanished rows are not counted here, so Progress comes at the 8th, 16th, and so on,
            // removal.
            if (status_.removed % 8 == 0) host_.Progress(ev.row, rows_.size());
        }
        if (!options_.dryRun) rec.mark = Mark::Deleted;
    }

    // The file is verified and its block has a verified keeper.
    void Remove(TRemovalEvent& ev, const TFileInfoRec& rec, std::size_t keeperRow) {
        // An absolute target keeps the symbolic link valid from the removed file's folder.
        const std::string keeperPath = platform::AbsolutePath(FullPath(keeperRow));
        const TFileInfoRec& kept = rows_[keeperRow].rec;
        std::string hardTemp;
        if (options_.link == LinkKind::Hard) {
            // Made before anything is removed, so the name can be put back at once.
            if (kept.device != rec.device) {
                ev.outcome = RemovalOutcome::CrossDevice;
                return;
            }
            // A name beside the file keeps the link in the same folder and file system, so the
            // later rename cannot cross devices.
            hardTemp = platform::TemporaryNameBeside(ev.path);
            const platform::LinkResult made = platform::MakeHardLink(keeperPath, hardTemp);
            platform::TDirEntry e;
            // The link must reach the keeper's compared device and inode.
            if (made != platform::LinkResult::Done || !platform::StatPath(hardTemp, e) || e.inode != kept.inode ||
                e.device != kept.device) {
                // Also when the kept name was swapped for another file meanwhile.
                if (made == platform::LinkResult::Done) platform::RemoveFile(hardTemp);
                ev.outcome =
                    made == platform::LinkResult::CrossDevice ? RemovalOutcome::CrossDevice : RemovalOutcome::Failed;
                return;
            }
        }

        // Move never sets it, so after a move the temporary link is handled below.
        bool replaced = false; // the hard link already took the name
        switch (options_.mode) {
        case RemovalMode::Direct:
            replaced = DeleteDirect(ev, hardTemp);
            break;
        case RemovalMode::Trash:
            replaced = Trash(ev, hardTemp);
            break;
        case RemovalMode::MoveToQuilloned:
            Move(ev);
            break;
        }

        // After a trash or move the freed name is retaken without replacing anything. If it was
        // retaken meanwhile, or the file was not removed, the temporary link is deleted.
        if (!hardTemp.empty() && !replaced) {
            if (ev.outcome == RemovalOutcome::Removed &&
                platform::MoveNoReplace(hardTemp, ev.path) == platform::MoveResult::Done)
                ev.link = LinkOutcome::Made;
            else {
                platform::RemoveFile(hardTemp);
                if (ev.outcome == RemovalOutcome::Removed) ev.link = LinkOutcome::Failed;
            }
        }
        // A file whose extension is already .lnk, in any case, gets no link.
        if (options_.link == LinkKind::Symbolic && ev.outcome == RemovalOutcome::Removed &&
            platform::UpperName(platform::ExtensionPart(ev.path)) != ".LNK") {
            // An existing name is never replaced; that is no failure either.
            const platform::LinkResult r = platform::MakeSymbolicLink(keeperPath, ev.path + ".lnk");
            if (r == platform::LinkResult::Done) ev.link = LinkOutcome::Made;
            // Any other LinkResult leaves ev.link unchanged.
            if (r == platform::LinkResult::Failed || r == platform::LinkResult::CrossDevice)
                ev.link = LinkOutcome::Failed;
        }
    }

    // Returns whether the hard link took the name (then it is in place already).
    bool DeleteDirect(TRemovalEvent& ev, const std::string& hardTemp) {
        // A trash fallback therefore reports Direct.
        ev.how = RemovalMode::Direct;
        if (!hardTemp.empty()) {
            // One atomic step: the name never goes missing.
            const bool ok = platform::RenameOver(hardTemp, ev.path);
            ev.outcome = ok ? RemovalOutcome::Removed : RemovalOutcome::Failed;
            if (ok) ev.link = LinkOutcome::Made;
            return ok;
        }
        switch (platform::RemoveFile(ev.path)) {
        case platform::RemoveResult::Done:
            ev.outcome = RemovalOutcome::Removed;
            break;
        case platform::RemoveResult::Missing:
            ev.outcome = RemovalOutcome::Vanished;
            break;
        case platform::RemoveResult::Failed:
            ev.outcome = RemovalOutcome::Failed;
            break;
        }
        return false;
    }

    bool Trash(TRemovalEvent& ev, const std::string& hardTemp) {
        const std::string drive = platform::DriveRoot(ev.path);
        // Only non-empty drives are ever stored, so a file with no known drive always reaches the
        // trash.
        if (!drive.empty() && keepDrives_.count(drive)) {
            ev.outcome = RemovalOutcome::KeptOnDecision;
            return false;
        }
        if (!drive.empty() && directDrives_.count(drive)) return DeleteDirect(ev, hardTemp);
        std::string error;
        switch (platform::MoveToTrash(ev.path, &error)) {
        case platform::TrashResult::Done:
            ev.outcome = RemovalOutcome::Removed;
            return false;
        case platform::TrashResult::Missing:
            ev.outcome = RemovalOutcome::Vanished;
            return false;
        case platform::TrashResult::Failed:
            break;
        }
        ev.error = error;
        // The default host answers Keep.
        const TTrashDecision d = host_.TrashFailed(ev.path, drive, error);
        if (d.wholeDrive && !drive.empty())
            (d.answer == TrashAnswer::DeleteDirectly ? directDrives_ : keepDrives_).insert(drive);
        if (d.answer == TrashAnswer::DeleteDirectly) {
            // The file was checked before the trash was tried; check again after the question.
            if (CheckFile(ev.path, rows_[ev.row].rec) != FileCheck::Same) {
                // Any hard temporary link is then deleted by Remove, since nothing was replaced.
                ev.outcome = RemovalOutcome::Changed;
                return false;
            }
            return DeleteDirect(ev, hardTemp);
        }
        ev.outcome = RemovalOutcome::KeptOnDecision;
        return false;
    }

    void Move(TRemovalEvent& ev) {
        const std::string target = platform::QuillonedTarget(ev.path, options_.homeFolder);
        // No target, or a target folder that cannot be made, fails before anything moves.
        if (target.empty() || !platform::MakeFolders(std::string(platform::FolderPart(target)))) {
            ev.outcome = RemovalOutcome::Failed;
            return;
        }
        switch (platform::MoveNoReplace(ev.path, target)) {
        case platform::MoveResult::Done:
            ev.outcome = RemovalOutcome::Removed;
            ev.target = target;
            break;
        case platform::MoveResult::SourceMissing:
            ev.outcome = RemovalOutcome::Vanished;
            break;
        case platform::MoveResult::TargetExists:
            ev.outcome = RemovalOutcome::TargetExists;
            break;
        case platform::MoveResult::CrossDevice:
            ev.outcome = RemovalOutcome::CrossDevice;
            break;
        case platform::MoveResult::Failed:
            ev.outcome = RemovalOutcome::Failed;
            break;
        }
    }

    TResultList& rows_;
    const std::string& relBase_;
    const TRemovalOptions& options_;
    IRemovalHost& host_;
    std::set<TIdentity> keptFiles_;
    // Decisions last for this run only; every call of RemoveMarkedFiles builds a fresh run.
    std::set<std::string> keepDrives_, directDrives_;
    TRemovalStatus status_;
};

} // namespace

TRemovalStatus RemoveMarkedFiles(TResultList& rows, const std::string& relBase, const TRemovalOptions& options,
                                 IRemovalHost& host) {
    return TRemovalRun(rows, relBase, options, host).Run();
}
