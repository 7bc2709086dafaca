#pragma once
// The result list on standard output in the formats of quillon-cli.
#include "cli/CliOptions.h"
#include "engine/SearchTypes.h"

#include <string>
#include <string_view>

// How the text and CSV formats show names: byte for byte, or with control
// characters and invalid UTF-8 escaped so that a terminal shows them instead of
// obeying them.
enum class NameDisplay { Exact, Escaped };

// showMarks: each file says whether it is marked for deletion ("delete " or
// "keep   " before the path in text, a "mark" field in JSON), so that a
// selection can be checked before anything is removed.
std::string FormatResults(const TResultList& results, const std::string& relBase, OutputFormat format,
                          NameDisplay display = NameDisplay::Exact, bool showMarks = false);
// A JSON member "key": path, with "key_hex" beside it when the path is not UTF-8.
std::string JsonPathMember(std::string_view key, std::string_view path);
std::string JsonString(std::string_view text);
// Control characters as \n, \t, \x1b …, C1 controls as \u009b, bytes that are not
// UTF-8 as \xff, and the backslash doubled so that the escapes stay unambiguous.
std::string EscapedForTerminal(std::string_view text);
