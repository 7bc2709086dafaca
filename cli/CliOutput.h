#pragma once
// The result list on standard output in the formats of quillon-cli.
#include "cli/CliOptions.h"
#include "engine/SearchTypes.h"

#include <string>

std::string FormatResults(const TResultList& results, const std::string& relBase, OutputFormat format);
std::string JsonString(std::string_view text);
