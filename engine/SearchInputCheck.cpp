/*
 * Validates and normalises the start page's values into a settled run, a message with a focus
 * target, or a question. CheckSearchInput works in a fixed order: duplicate limit, certain file,
 * percentages and methods, base folders, system-folder warning, scope. It rewrites the input as it
 * goes, so an early message still leaves the earlier fields normalised. Questions are not applied
 * by the check itself: SettleSearchInput asks them, keeps a Yes to the system warning as a flag or
 * applies a nested-folder Yes through ApplyNestedFolderAnswer, and checks again.
 */
#include "engine/SearchInputCheck.h"

#include "engine/SearchPhrases.h"
#include "language/FileHelpers.h"
#include "platform/FileSystem.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"
#include "platform/TextUtf.h"

#include <cctype>
#include <charconv>

namespace {

std::string Trim(std::string_view s) {
    // Every byte up to the space counts as blank, control characters included; bytes of UTF-8
    // sequences exceed 127 as unsigned and are never trimmed.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The text comes from the phrase alone; FolderMessage replaces it afterwards to add its arguments.
TCheckOutcome Message(int phrase, CheckFocus focus = CheckFocus::None) {
    TCheckOutcome o;
    o.kind = TCheckOutcome::Kind::Message;
    o.text = SearchRunText(phrase);
    o.focus = focus;
    return o;
}

TCheckOutcome Question(std::u16string text, CheckQuestion q) {
    TCheckOutcome o;
    o.kind = TCheckOutcome::Kind::Question;
    o.text = std::move(text);
    o.question = q;
    return o;
}

// Three phrase lines joined by "\r": the first takes the inner folder's number and is followed by
// " #", the outer number and a full stop; the second takes the outer number.
std::u16string NestingQuestion(std::u16string_view inner, std::u16string_view outer) {
    return SearchRunText(srNestedFolder, inner) + u" #" + std::u16string(outer) + u"." + u"\r" +
           SearchRunText(srAllSubfoldersAnyway, outer) + u"\r" + SearchRunText(srWantContinue);
}

// The text as typed when something of that name exists, else trimmed: a name may
// really begin or end in a blank, and only then are the blanks part of it.
std::string AsGivenOrTrimmed(const std::string& text) {
    platform::TDirEntry e;
    if (!text.empty() && platform::StatPath(text, e)) return text;
    return Trim(text);
}

// A relative path joined to the working folder, nothing resolved: what the user
// named, for messages.
std::string FromWorkingFolder(const std::string& path) {
    if (path.empty() || path.front() == platform::PathDelim) return path;
    const std::string cwd = platform::CanonicalPath(".");
    return cwd.empty() ? path : platform::IncludeTrailingDelim(cwd) + path;
}

enum class FolderState { Folder, Missing, NotAFolder };

// The folder resolved by the file system ("link/.." is the parent of the link's
// target, not the folder holding the link), canonical, with a trailing delimiter.
FolderState SettleFolder(const std::string& text, std::string& folder) {
    folder.clear();
    std::string canonical = platform::CanonicalPath(text);
    if (canonical.empty()) {
        // "file/" cannot be resolved at all; without the delimiter it is a file.
        std::string bare = text;
        while (bare.size() > 1 && bare.back() == platform::PathDelim) bare.pop_back();
        // Nothing was stripped (no trailing delimiter, or only the root, which size > 1 keeps), so
        // the path is missing. Otherwise "notes.txt/" failed, but if "notes.txt" resolves it is
        // NotAFolder.
        if (bare.size() == text.size()) return FolderState::Missing;
        canonical = platform::CanonicalPath(bare);
        return canonical.empty() ? FolderState::Missing : FolderState::NotAFolder;
    }
    platform::TDirEntry e;
    if (!platform::StatPath(canonical, e)) return FolderState::Missing;
    if (e.kind != platform::EntryKind::Directory) return FolderState::NotAFolder;
    folder = platform::IncludeTrailingDelim(canonical);
    return FolderState::Folder;
}

TCheckOutcome FolderMessage(FolderState state, const char16_t* number, CheckFocus focus, const std::string& text) {
    // The base phrase only sets kind and focus; the text is rebuilt with the folder number and the
    // path as named, joined to the working folder when relative.
    TCheckOutcome m = Message(srFolderMissing, focus);
    m.text = SearchRunText(state == FolderState::NotAFolder ? srNotAFolder : srFolderMissing, number) + u"\r" +
             platform::Utf8ToU16(FromWorkingFolder(text));
    return m;
}

bool SameDirectory(const std::string& a, const std::string& b) {
    // Equal path keys decide at once; otherwise the same device and inode mean one directory
    // reached by two different paths.
    if (platform::PathKey(a) == platform::PathKey(b)) return true;
    platform::TDirEntry ea, eb;
    return platform::StatPath(a, ea) && platform::StatPath(b, eb) && ea.device == eb.device && ea.inode == eb.inode;
}

} // namespace

int ParsePercent(std::string_view text) {
    std::string t = Trim(text);
    while (!t.empty() && !IsDigit(t.back())) t.pop_back();
    std::size_t first = 0;
    while (first < t.size() && !IsDigit(t[first])) ++first;
    t.erase(0, first);
    int value = -1;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) value = -1;
    if (value < 0) return 100;
    // "30" gives 60, "150" gives 100.
    if (value < 60) return 60;
    if (value > 100) return 100;
    return value;
}

int32_t ParseMaxFiles(std::string& text) {
    std::string digits;
    // Digits are collected from anywhere, so "1,000 files" gives 1000.
    for (char c : Trim(text))
        if (IsDigit(c)) digits += c;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc()) value = 0;
    // Zero or an overflowing number means no limit: the text becomes empty and 0 is returned.
    text = value < 1 ? std::string() : std::to_string(value);
    return value < 1 ? 0 : value;
}

std::u16string ProtectedPathWarning(const std::string& folder1, const std::string& folder2) {
    std::u16string text;
    const std::string folders[2] = {platform::PathKey(folder1), platform::PathKey(folder2)};
    // A base folder that contains a system folder, or lies inside one.
    for (int i = 0; i < 2; ++i) {
        // An empty key would be a prefix of every root, so it is skipped.
        if (folders[i].empty()) continue;
        for (const std::string& root : platform::SystemRoots()) {
            const std::string r = platform::PathKey(root);
            // Both directions count: a root inside the base folder or the base folder inside a
            // root; the break reports each base folder once.
            if (StartsWith(r, folders[i]) || StartsWith(folders[i], r)) {
                text += SearchRunText(srContainsSystemFolder, platform::Utf8ToU16(std::to_string(i + 1))) + u"\r";
                break;
            }
        }
    }
    const std::string programs = platform::PathKey(platform::ProgramsFolder());
    for (int i = 0; i < 2; ++i) {
        // Only one direction here: the programs folder lying inside a base folder.
        if (!folders[i].empty() && StartsWith(programs, folders[i]))
            text += SearchRunText(srContainsProgramsFolder, platform::Utf8ToU16(std::to_string(i + 1))) + u"\r";
    }
    return text;
}

void ApplyNestedFolderAnswer(TSearchInput& input, CheckQuestion question) {
    // Either way the outer folder stays as folder 1 and folder 2 is switched off; the questions
    // arise only with subfolders included, so it still covers the inner one.
    if (question == CheckQuestion::Folder1InsideFolder2) input.folder1 = input.folder2;
    if (question == CheckQuestion::Folder2InsideFolder1 || question == CheckQuestion::Folder1InsideFolder2) {
        input.folder2.clear();
        input.folderTwoChecked = false;
    }
}

TCheckOutcome CheckSearchInput(TSearchInput& in, bool systemFoldersConfirmed) {
    TSeekOptionsRec o;
    // Parsed first, so maxFilesText is normalised even when a later check returns a message.
    o.maxDuplicates = ParseMaxFiles(in.maxFilesText);

    std::string certain;
    if (in.certainFileChecked) {
        certain = AsGivenOrTrimmed(in.certainFileText);
        if (certain.empty()) return Message(srNoFileName, CheckFocus::CertainFileEd);
        // "photo.*" becomes "photo" with different extensions allowed, only when contents are not
        // compared.
        if (certain.size() > 2 && certain.ends_with(".*") && !in.compareContents) {
            certain.resize(certain.size() - 2);
            in.diffExts = true;
        }
        // Every byte but NUL may be part of a name here ("?", "*", "|" too); the
        // folder delimiter is allowed as well, since a certain file may be a path.
        if (certain.find('\0') != std::string::npos) return Message(srInvalidChars, CheckFocus::CertainFileEd);
        if (platform::ExtensionPart(certain).empty()) in.diffExts = true;
        in.certainFileText = certain;
    }

    o.compareContents = in.compareContents;
    o.comparePixels = in.compareContents && in.images;
    o.contentMin = static_cast<uint8_t>(ParsePercent(in.percentText));
    o.compareNames = in.compareNames;
    o.nameMin = static_cast<uint8_t>(ParsePercent(in.namePercentText));
    o.diffExtsAllowed = in.diffExts;
    o.identSizeRequired = in.identSize;
    o.nameLength = in.nameLength;
    in.percentText = std::to_string(o.contentMin) + "%";
    in.namePercentText = std::to_string(o.nameMin) + "%";
    // Set after the texts are rewritten, so the percent edit keeps the user's value while only
    // names are compared.
    if (!o.compareContents) o.contentMin = 100;

    if (!o.compareNames && !o.compareContents) return Message(srChooseMethod);

    if (!certain.empty() && o.compareContents) {
        platform::TDirEntry e;
        // Comparing contents needs a path with a delimiter naming an existing regular file; a bare
        // name is rejected.
        if (certain.find(platform::PathDelim) == std::string::npos || !platform::StatPath(certain, e) ||
            e.kind != platform::EntryKind::Regular)
            return Message(srFileMissing, CheckFocus::CertainFileEd);
    }
    if (certain.find(platform::PathDelim) != std::string::npos) {
        // The walk stores canonical paths; the certain file must compare equal to its entry.
        // Resolved by the file system, so that "link/../x" is the file the system opens.
        std::string folder = platform::CanonicalPath(std::string(platform::FolderPart(certain)));
        // If the folder part cannot be resolved, the certain path stays as typed.
        if (!folder.empty())
            certain = platform::IncludeTrailingDelim(folder) + std::string(platform::NamePart(certain));
    }
    o.certainFile = certain;

    std::string f1, f2;
    // Repeats only after folder 2 is moved into an empty folder 1; every other path returns or
    // breaks.
    for (;;) {
        f1.clear();
        const std::string t1 = AsGivenOrTrimmed(in.folder1);
        FolderState state = t1.empty() ? FolderState::Missing : SettleFolder(t1, f1);
        if (!t1.empty() && state != FolderState::Folder)
            return FolderMessage(state, u"1", CheckFocus::BrowseFolder1, t1);
        const std::string t2 = in.folderTwoChecked ? AsGivenOrTrimmed(in.folder2) : std::string();
        f2.clear();
        state = t2.empty() ? FolderState::Missing : SettleFolder(t2, f2);
        if (!t2.empty() && state != FolderState::Folder)
            return FolderMessage(state, u"2", CheckFocus::BrowseFolder2, t2);
        if (f1.empty() && !f2.empty()) {
            in.folder1 = in.folder2;
            in.folder2.clear();
            in.folderTwoChecked = false;
            continue;
        }
        if (f1.empty() && f2.empty()) return Message(srChooseFolder, CheckFocus::BrowseFolder1);
        // The same directory twice becomes one base folder rather than a message.
        if (!f2.empty() && SameDirectory(f1, f2)) f2.clear();
        in.folder1 = f1;
        in.folder2 = f2;
        if (f2.empty()) in.folderTwoChecked = false;
        // Identical folders were dropped above, so a prefix match here is one folder strictly
        // inside the other.
        if (in.includeSubfolders && !f2.empty()) {
            if (StartsWith(platform::PathKey(f2), platform::PathKey(f1)))
                return Question(NestingQuestion(u"2", u"1"), CheckQuestion::Folder2InsideFolder1);
            if (StartsWith(platform::PathKey(f1), platform::PathKey(f2)))
                return Question(NestingQuestion(u"1", u"2"), CheckQuestion::Folder1InsideFolder2);
        }
        break;
    }

    // Once confirmed, the warning is not raised again for this start.
    if (!systemFoldersConfirmed) {
        std::u16string warning = ProtectedPathWarning(f1, f2);
        if (!warning.empty()) return Question(warning + u"\r" + SearchRunText(srProceed), CheckQuestion::SystemFolders);
    }

    // Scope 2 needs two base folders; once the second is gone (dropped as the same
    // folder or as a nested one) it means files from different folders, as the
    // start page shows when the second folder is switched off.
    if (f2.empty() && in.scope == SearchScope::DifferentBaseFolders) in.scope = SearchScope::DifferentFolders;
    // A certain file is searched against all files, whatever scope the radios show.
    o.scope = in.certainFileChecked ? SearchScope::AllFiles : in.scope;
    // Unreadable percent text yields 100 and is rejected here too when pixels are compared.
    if (o.comparePixels && o.contentMin > 99) return Message(srNoPixel100);

    TCheckOutcome run;
    run.kind = TCheckOutcome::Kind::Run;
    run.run.options = o;
    run.run.base1 = f1;
    run.run.base2 = f2;
    // Set only with a single base folder and no certain file; otherwise empty.
    run.run.relBase = (f2.empty() && certain.empty()) ? f1 : std::string();
    run.run.includeSubfolders = in.includeSubfolders;
    run.run.includeIdentical = in.includeIdentical;
    return run;
}

TCheckOutcome SettleSearchInput(TSearchInput& input, const std::function<bool(const std::u16string& question)>& ask,
                                const std::function<void()>& checked) {
    // Stays true across the loop, so the system warning is asked at most once per start.
    bool systemConfirmed = false;
    for (;;) {
        TCheckOutcome outcome = CheckSearchInput(input, systemConfirmed);
        if (checked) checked();
        if (outcome.kind != TCheckOutcome::Kind::Question) return outcome;
        if (!ask(outcome.text)) return outcome;
        // A nested Yes changes the input; the next check sees only the outer folder.
        if (outcome.question == CheckQuestion::SystemFolders) systemConfirmed = true;
        else ApplyNestedFolderAnswer(input, outcome.question);
    }
}
