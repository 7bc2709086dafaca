#pragma once
// The checks a search start runs on the start page's values, shared by the
// window and the command line: it either settles the run or says what to tell
// the user (a message and where to put the focus, or a question to ask).
// The input is rewritten the way the start page shows it afterwards
// (normalised percentages, the duplicate limit, settled folders).
#include "engine/FileFilter.h"
#include "engine/FileSearch.h"

#include <functional>
#include <string>

// The start page's values.
struct TSearchInput {
    std::string folder1; // FolderEd
    std::string folder2; // FolderEd2
    bool folderTwoChecked = false;
    bool includeSubfolders = true;
    bool includeIdentical = true; // incl100Check
    bool compareContents = true;
    bool images = false; // the filter's image flag (ImagesRadio)
    std::string percentText = "100%";
    bool compareNames = false;
    std::string namePercentText = "100%";
    bool diffExts = false;
    bool identSize = false;
    uint8_t nameLength = 0;                    // from the settings
    SearchScope scope = SearchScope::AllFiles; // from the scope radios
    bool certainFileChecked = false;
    std::string certainFileText;
    std::string maxFilesText = "1000";
};

enum class CheckFocus { None, CertainFileEd, BrowseFolder1, BrowseFolder2 };
enum class CheckQuestion { None, Folder2InsideFolder1, Folder1InsideFolder2, SystemFolders };

struct TCheckOutcome {
    enum class Kind { Run, Message, Question } kind = Kind::Message;
    TSearchRun run;      // Kind::Run
    std::u16string text; // message or question, translated, line breaks as "\r"
    CheckFocus focus = CheckFocus::None;
    CheckQuestion question = CheckQuestion::None; // answered with Yes or Cancel
};

// 60..100; unreadable text gives 100.
int ParsePercent(std::string_view text);
// The duplicate limit as the edit shows it: digits only, "" for no limit.
int32_t ParseMaxFiles(std::string& text);

// Runs the checks. systemFoldersConfirmed: the user already answered Yes to the
// system folder warning for this start.
TCheckOutcome CheckSearchInput(TSearchInput& input, bool systemFoldersConfirmed = false);
// Applies a Yes to a nested-folder question; ask CheckSearchInput again afterwards.
void ApplyNestedFolderAnswer(TSearchInput& input, CheckQuestion question);

// Settles a start the way both front ends do: checks until the run is settled or
// there is a message, putting each question to `ask` (true for Yes) and applying
// the Yes. A question not answered with Yes ends it and comes back as asked, so
// the caller can tell it from a message. `checked` runs after every check, e.g.
// to show the input the way the checks left it before the next question.
TCheckOutcome SettleSearchInput(TSearchInput& input, const std::function<bool(const std::u16string& question)>& ask,
                                const std::function<void()>& checked = {});

// The warning about system folders among the base folders, "" when none applies.
std::u16string ProtectedPathWarning(const std::string& folder1, const std::string& folder2);
