#pragma once
// Marking and removal for quillon-cli: the selection options applied to the
// found files, then the marked files removed and reported one line each.
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "engine/BlockSelection.h"
#include "engine/SearchTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Exit status when some marked files were kept (or their links not made).
inline constexpr int ExitSomeKept = 3;

// The folder sets for the selection rule, which matches folders exactly: every
// folder of the result in or below a given folder takes the state of the
// deepest given folder above it; for the same folder, keeping wins.
TFolderSets FolderSetsFor(const TResultList& rows, const std::string& relBase,
                          const std::vector<std::string>& deleteFolders, const std::vector<std::string>& keepFolders);

// Applies --select to the result list.
void ApplyCliSelection(TResultList& rows, const std::string& relBase, const TCliOptions& options);

// Removes the marked files as --remove says, writing one record per file
// through write (standard output). message receives what belongs on standard
// error: why nothing was removed, or the summary (not with --quiet). Returns
// the exit status: 0, 1 when refused or the records could not be written,
// ExitSomeKept.
int RemoveAndReport(TResultList& rows, const std::string& relBase, const TCliOptions& options, NameDisplay display,
                    const std::function<bool(std::string_view)>& write, std::string& message);
