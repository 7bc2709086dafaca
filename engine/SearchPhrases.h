#pragma once
// The texts the search shows, as numbered German phrase tables looked up in
// the current language.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

class TPhraseTable;

// Status phrases of the comparison loops.
enum FileSearchPhrase {
    fsSameNames = 1,     // "%1 gleiche Namen gefunden"
    fsSimilarNames = 2,  // "%1 ähnliche Namen gefunden"
    fsDuplicates = 17,   // "%1 Duplikate gefunden"
    fsSimilarFiles = 30, // "%1 ähnliche Dateien gefunden"
    fsMatch = 31,        // "Übereinstimmung"
};

// Texts of the search run shown by both front ends: progress, messages, questions.
enum SearchRunPhrase {
    srReadFolder = 1,
    srCompare,
    srComparingFiles,
    srCancelled,
    srNoDuplicates,
    srOutOfMemory,
    srNoFileName,
    srInvalidChars,
    srChooseMethod,
    srFileMissing,
    srFolderMissing,
    srChooseFolder,
    srNestedFolder,
    srAllSubfoldersAnyway,
    srWantContinue,
    srNoPixel100,
    srTwoPathsWarning,
    srTwoPathsWarning2,
    srContainsSystemFolder = 11 + 100, // numbers of the main window's table, kept apart
    srContainsProgramsFolder = 12 + 100,
    srProceed = 31 + 100,
    srSkipped = 40, // "Übersprungen (%1)", %1 being the counts below
    srSkippedFiles,
    srSkippedFolders,
    srSkippedBases,
    srSkippedLongPaths,
    srSkippedPseudoFs,
    srNotAFolder = 60, // a base folder that names a file
};

// A phrase table made once from (German text, number) pairs; entry 0 is the table's own label.
const TPhraseTable& MakePhraseTable(std::initializer_list<std::pair<std::u16string_view, int>> entries);

std::u16string FileSearchText(int number);
std::u16string FileSearchText(int number, std::u16string_view argument);
std::u16string SearchRunText(int number);
std::u16string SearchRunText(int number, std::u16string_view argument);

// Number formatting of the user's locale: thousands separators and one decimal.
std::u16string FormatCount(int64_t value);
// Size in KB as status text: "12 KB", "1.5 MB", "2.0 GB".
std::u16string SizeText(int64_t sizeKb);
