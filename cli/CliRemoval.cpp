/*
 * Applies the --select rules to the found rows, then removes the marked files and reports each one
 * as it is handled. ApplyCliSelection marks rows by folder or by properties. RemoveAndReport
 * refuses when some block would have no file left, otherwise it hands the options to
 * RemoveMarkedFiles with a TReportHost. For each event, FileDone builds a TRecord and writes it in
 * the chosen format. Finish must follow the removal so that the JSON array is closed, and the exit
 * status reflects a refusal, a failed write or files that were kept.
 */
#include "cli/CliRemoval.h"

#include "engine/FileRemoval.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace {

// One file's record: what happened, to which path, and the new place or why it stayed.
struct TRecord {
    // Words such as "deleted", "would move", "kept" or "vanished".
    std::string outcome;
    std::string path;
    // Set only for moves, taken from the event.
    std::string target;
    std::string link; // "hard link made", "shortcut failed", …
    // Why the file stayed, or why its link failed.
    std::string reason;
};

// Only a refused trash and the default case append the system's error text in parentheses.
std::string KeptReason(const TRemovalEvent& e) {
    auto withError = [&e](std::string text) { return e.error.empty() ? text : text + " (" + e.error + ")"; };
    switch (e.outcome) {
    case RemovalOutcome::Changed:
        return "it changed since the search";
    case RemovalOutcome::NoKeeper:
        return "no kept file of its block is still there as found";
    case RemovalOutcome::SameAsKept:
        return "it is another name of a kept file";
    case RemovalOutcome::KeptOnDecision:
        return withError("the trash did not take it");
    case RemovalOutcome::TargetExists:
        return "the target exists already" + (e.target.empty() ? std::string() : ": " + e.target);
    case RemovalOutcome::CrossDevice:
        return "the hard link would cross file systems";
    // Covers every outcome not named above.
    default:
        return withError("the system refused");
    }
}

TRecord RecordOf(const TRemovalEvent& e, const TRemovalOptions& options) {
    TRecord r;
    r.path = e.path;
    if (e.outcome == RemovalOutcome::Vanished) {
        r.outcome = "vanished";
    } else if (e.outcome != RemovalOutcome::Removed) {
        r.outcome = "kept";
        r.reason = KeptReason(e);
    } else {
        // A dry run changes only the wording: the event still reports Removed.
        const bool dry = options.dryRun;
        switch (e.how) {
        case RemovalMode::Trash:
            r.outcome = dry ? "would trash" : "trashed";
            break;
        case RemovalMode::Direct:
            r.outcome = dry ? "would delete" : "deleted";
            break;
        case RemovalMode::MoveToQuilloned:
            r.outcome = dry ? "would move" : "moved";
            r.target = e.target;
            break;
        }
        // The link's name comes from the options, not the event; any kind other than Hard is
        // called a shortcut.
        const char* link = options.link == LinkKind::Hard ? "hard link" : "shortcut";
        if (e.link == LinkOutcome::Made) {
            r.link = std::string(link) + " made";
        } else if (e.link == LinkOutcome::Failed) {
            r.link = std::string(link) + " failed";
            // The outcome stays the removal's, so a text line reads like "deleted a.txt, hard link
            // failed: …".
            r.reason = e.error.empty() ? "the link could not be made" : e.error;
        }
    }
    return r;
}

// JSON gives one object with no separator or newline; TReportHost adds the array punctuation.
std::string Formatted(const TRecord& r, OutputFormat format, NameDisplay display, bool dryRun) {
    if (format == OutputFormat::Json) {
        std::string out = "{" + JsonPathMember("path", r.path) + ", \"outcome\": " + JsonString(r.outcome);
        if (!r.target.empty()) out += ", " + JsonPathMember("target", r.target);
        if (!r.link.empty()) out += ", \"link\": " + JsonString(r.link);
        if (!r.reason.empty()) out += ", \"reason\": " + JsonString(r.reason);
        if (dryRun) out += ", \"dry_run\": true";
        return out + "}";
    }
    if (format == OutputFormat::NullSeparated) {
        // Three fields, each ending in NUL: outcome (with the link), path, new place or reason.
        const std::string& detail = r.target.empty() ? r.reason : r.target;
        return r.outcome + (r.link.empty() ? "" : ", " + r.link) + '\0' + r.path + '\0' + detail + '\0';
    }
    // Only the text form escapes. The reason is escaped too, since it can carry a path or system
    // text.
    auto shown = [display](const std::string& s) {
        return display == NameDisplay::Escaped ? EscapedForTerminal(s) : s;
    };
    std::string line = r.outcome + " " + shown(r.path);
    if (!r.target.empty()) line += " to " + shown(r.target);
    if (!r.link.empty()) line += ", " + r.link;
    if (!r.reason.empty()) line += ": " + shown(r.reason);
    return line + "\n";
}

std::string Plural(uint64_t n, const char* one, const char* many) {
    // Plural(1, "file", "files") gives "1 file", and 0 gives "0 files".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// For example, "quillon-cli: removed 2 files (4096 bytes), 1 file kept after a failure". Each
// later clause appears only when its count is above zero.
std::string Summary(const TRemovalStatus& s) {
    std::string text = "quillon-cli: ";
    text += s.dryRun ? "dry run, would remove " : "removed ";
    text += Plural(s.removed, "file", "files") + " (" + Plural(s.removedBytes, "byte", "bytes") + ")";
    if (s.failed > 0) text += ", " + Plural(s.failed, "file", "files") + " kept after a failure";
    if (s.vanished > 0) text += ", " + Plural(s.vanished, "file was", "files were") + " already gone";
    if (s.linksMade > 0) text += ", " + Plural(s.linksMade, "link", "links") + " made";
    if (s.linkFailures > 0) text += ", " + Plural(s.linkFailures, "link", "links") + " could not be made";
    return text;
}

std::string Refusal(const std::string& firstFile) {
    return "quillon-cli: nothing was removed: every file of the block of " + EscapedForTerminal(firstFile) +
           " is marked for removal, none would be left";
}

// Holds references to the options and to write, so both must outlive the host; RemoveAndReport
// keeps them as locals.
class TReportHost : public IRemovalHost {
public:
    TReportHost(const TRemovalOptions& options, OutputFormat format, NameDisplay display,
                const std::function<bool(std::string_view)>& write)
        : options_(options), format_(format), display_(display), write_(write) {}

    void FileDone(const TRemovalEvent& event) override {
        std::string text = Formatted(RecordOf(event, options_), format_, display_, options_.dryRun);
        // The JSON array opens before the first record and a comma goes before each later one.
        if (format_ == OutputFormat::Json) text = (first_ ? "[\n  " : ",\n  ") + text;
        first_ = false;
        // Once the output is gone the files are still handled alike; the run ends as failed.
        if (writeOk_) writeOk_ = write_(text);
    }

    bool Finish() {
        // A JSON run with no records writes "[]\n".
        if (format_ == OutputFormat::Json && writeOk_) writeOk_ = write_(first_ ? "[]\n" : "\n]\n");
        return writeOk_;
    }

private:
    const TRemovalOptions& options_;
    OutputFormat format_;
    NameDisplay display_;
    const std::function<bool(std::string_view)>& write_;
    bool first_ = true;
    bool writeOk_ = true;
};

} // namespace

TFolderSets FolderSetsFor(const TResultList& rows, const std::string& relBase,
                          const std::vector<std::string>& deleteFolders, const std::vector<std::string>& keepFolders) {
    // Length of the longest given folder that is a prefix of folder, or -1 when none is. Keys end
    // in "/", so "a/b/" does not match "a/bc/".
    auto deepest = [](const std::string& folder, const std::vector<std::string>& given) {
        std::ptrdiff_t length = -1;
        for (const std::string& g : given)
            if (folder.compare(0, g.size(), g) == 0) length = std::max(length, static_cast<std::ptrdiff_t>(g.size()));
        return length;
    };
    TFolderSets sets;
    std::set<std::string> seen;
    for (const TFileItem& row : rows) {
        const std::string folder = FolderKeyOf(relBase + row.name);
        // Each folder is decided once, however many of its files were found.
        if (!seen.insert(folder).second) continue;
        const std::ptrdiff_t toDelete = deepest(folder, deleteFolders), toKeep = deepest(folder, keepFolders);
        // With delete "a/" and keep "a/b/", folder "a/b/c/" gets 2 against 4 and is kept, while
        // "a/x/" gets 2 against -1 and is deleted. Equal lengths mean the same folder is in both
        // lists, and keeping wins. A folder under neither list joins neither set.
        if (toKeep >= 0 && toKeep >= toDelete) sets.keepFolders.insert(folder);
        else if (toDelete >= 0) sets.deleteFolders.insert(folder);
    }
    return sets;
}

void ApplyCliSelection(TResultList& rows, const std::string& relBase, const TCliOptions& options) {
    if (options.select == SelectionKind::Folders)
        ApplyFolderSelection(rows, relBase, FolderSetsFor(rows, relBase, options.deleteFolders, options.keepFolders));
    else if (options.select == SelectionKind::Properties) ApplyPropertySelection(rows, options.criteria);
}

int RemoveAndReport(TResultList& rows, const std::string& relBase, const TCliOptions& options, NameDisplay display,
                    const std::function<bool(std::string_view)>& write, std::string& message) {
    message.clear();
    // Checked before any file is touched.
    if (const auto block = FindBlockWithoutKeeper(rows)) {
        message = Refusal(relBase + rows[*block].name);
        return 1;
    }
    TRemovalOptions removal;
    // Falls back to Trash when no mode is set.
    removal.mode = options.remove.value_or(RemovalMode::Trash);
    removal.link = options.link;
    removal.dryRun = options.dryRun;
    removal.homeFolder = platform::HomeFolder();
    TReportHost host(removal, options.format, display, write);
    const TRemovalStatus status = RemoveMarkedFiles(rows, relBase, removal, host);
    const bool written = host.Finish();
    // The engine can report such a block during the run as well; the records already written stay.
    if (status.blockWithoutKeeper) {
        message = Refusal(relBase + rows[*status.blockWithoutKeeper].name);
        return 1;
    }
    // The summary is kept even when writing failed, so the message then carries both lines.
    if (!options.quiet) message = Summary(status);
    if (!written) {
        if (!message.empty()) message += "\n";
        message += "quillon-cli: the list of removed files could not be written to standard output";
        return 1;
    }
    // Vanished files do not count against the run; only failures and failed links lead to
    // ExitSomeKept.
    return status.failed > 0 || status.linkFailures > 0 ? ExitSomeKept : 0;
}
