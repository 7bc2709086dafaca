#pragma once
// Removing the files marked Mark::Delete: to the desktop's trash, directly,
// or by moving them below a folder "quilloned" on their own file system,
// optionally leaving a symbolic link (".lnk" appended to the name) or a hard
// link to the block's kept file where the file was.
//
// What the removal promises, whatever happened on disk since the search:
// - A run where some block has files marked Delete and none kept does not
//   start (FindBlockWithoutKeeper; RemoveMarkedFiles checks it itself).
// - A file is removed only while its path still leads, through the same
//   folders, to the very file that was compared: same device, inode, size and
//   last write time. Otherwise it is kept and counted as a failure.
// - A file is removed only while a kept file of its block is still on disk as
//   it was compared, and only when it is not itself a kept file of any block
//   (another name of the same file).
// - Nothing is ever overwritten: not a file in "quilloned", not an existing
//   ".lnk" name; moves and hard links never leave the file system.
// - A file the trash cannot take is never deleted without a decision: the
//   host is asked, and may answer for the whole drive.
//
// The window drives it from its delete button: FindBlockWithoutKeeper to
// show the offending block, its mode dialog to fill TRemovalOptions, then
// RemoveMarkedFiles with a host whose TrashFailed shows the problem dialog and
// whose Progress keeps the window alive; the status goes to the status lines.
// The command line uses the default host: it never asks and keeps (and counts
// as a failure) a file the trash cannot take; FileDone lets it print each file.
#include "engine/BlockSelection.h"
#include "engine/SearchTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class RemovalMode : uint8_t {
    Trash,           // the desktop's trash, restorable from the file manager
    Direct,          // deleted
    MoveToQuilloned, // moved to <root>quilloned/<rest> (platform::QuillonedTarget)
};

enum class LinkKind : uint8_t {
    None,
    Symbolic, // "<removed name>.lnk" pointing to the kept file's absolute path
    Hard,     // the removed name becomes a hard link to the kept file
};

struct TRemovalOptions {
    RemovalMode mode = RemovalMode::Trash;
    LinkKind link = LinkKind::None;
    // Checks everything and reports what would be removed, touching nothing.
    bool dryRun = false;
    // Home folder for the quilloned root rule; "" = the mount point always.
    std::string homeFolder;
};

enum class TrashAnswer : uint8_t { Keep, DeleteDirectly };

struct TTrashDecision {
    TrashAnswer answer = TrashAnswer::Keep;
    // Answer every later file of the same drive alike, for the rest of this run.
    bool wholeDrive = false;
};

enum class RemovalOutcome : uint8_t {
    Removed,        // trashed, deleted or moved (or would be, in a dry run)
    Vanished,       // already gone: nothing removed; the row is marked Deleted
    Changed,        // no longer the compared file (or reached through a symbolic link): kept
    NoKeeper,       // no kept file of the block is still on disk as compared: kept
    SameAsKept,     // another name of a kept file: removing it would free nothing: kept
    KeptOnDecision, // the trash failed and the answer was to keep it
    TargetExists,   // the quilloned target exists already: kept
    CrossDevice,    // the hard link would cross file systems: kept
    Failed,         // the system refused: kept
};

// True for the outcomes that count as failures (the file stays marked Delete).
bool IsFailure(RemovalOutcome outcome);

enum class LinkOutcome : uint8_t { None, Made, Failed };

struct TRemovalEvent {
    std::size_t row = 0;
    std::string path;
    RemovalOutcome outcome = RemovalOutcome::Failed;
    // How a removed file left: the run's mode, or Direct after a trash failure.
    RemovalMode how = RemovalMode::Trash;
    std::string target; // MoveToQuilloned: the file's new place
    LinkOutcome link = LinkOutcome::None;
    std::string error; // the system's explanation, when it gave one
};

struct TRemovalStatus {
    // Set when the run was refused: the first row of a block that would lose all its files.
    std::optional<std::size_t> blockWithoutKeeper;
    uint64_t removed = 0;      // Removed outcomes
    uint64_t removedBytes = 0; // their recorded sizes
    uint64_t failed = 0;       // failure outcomes
    uint64_t vanished = 0;     // Vanished outcomes: counted apart, neither removed nor failed
    uint64_t linksMade = 0;
    uint64_t linkFailures = 0; // removed, but the link could not be made
    bool dryRun = false;
};

class IRemovalHost {
public:
    virtual ~IRemovalHost() = default;
    // The trash could not take the file. driveRoot is the mount point of its
    // file system ("" when unknown, then wholeDrive is ignored). The default
    // keeps the file.
    virtual TTrashDecision TrashFailed(const std::string& /*path*/, const std::string& /*driveRoot*/,
                                       const std::string& /*error*/) {
        return {};
    }
    // After every file marked Delete, whatever became of it.
    virtual void FileDone(const TRemovalEvent& /*event*/) {}
    // Every 8 removed files: a point where a window can stay alive.
    virtual void Progress(std::size_t /*row*/, std::size_t /*rowCount*/) {}
};

// The first row of the first block that has files marked Delete and none
// kept, or nothing when every block keeps a file.
std::optional<std::size_t> FindBlockWithoutKeeper(const TResultList& rows);

// Removes the files marked Delete (relBase + row name is the full path) in
// list order. Removed and vanished rows become Mark::Deleted (not in a dry
// run); failures stay marked Delete, so a later run tries them again. Rows in
// no block are never touched.
TRemovalStatus RemoveMarkedFiles(TResultList& rows, const std::string& relBase, const TRemovalOptions& options,
                                 IRemovalHost& host);
