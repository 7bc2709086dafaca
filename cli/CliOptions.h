#pragma once
// The command line of quillon-cli, read into the start page's values.
#include "engine/BlockSelection.h"
#include "engine/FileFilter.h"
#include "engine/FileRemoval.h"
#include "engine/SearchInputCheck.h"

#include <optional>
#include <string>
#include <vector>

// NullSeparated is the text format for scripts (-0): no name can break it.
// Xls is the worksheet of the window's export; it needs an output file.
enum class OutputFormat { Text, Csv, Json, NullSeparated, Xls };

enum class SelectionKind { None, Folders, Properties };

struct TCliOptions {
    TSearchInput input;
    TFileFilter filter;
    OutputFormat format = OutputFormat::Text;
    std::string outputFile; // --output: the results replace this file whole instead of going to standard output
    bool quiet = false;
    bool nullSeparated = false; // -0 given
    bool yes = false;
    bool help = false;

    // Marks and removal. The folders are canonical keys with a trailing "/".
    SelectionKind select = SelectionKind::None;
    std::vector<std::string> deleteFolders, keepFolders;
    TPropertyCriteria criteria;
    std::optional<RemovalMode> remove;
    LinkKind link = LinkKind::None;
    bool dryRun = false;
};

// False with a message in error when the arguments are not understood.
bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& options, std::string& error);

extern const char* const CliUsage;
