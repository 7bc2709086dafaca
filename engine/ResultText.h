#pragma once
// Plain-text forms of a result list shared by the exports and the command line:
// the date text of a file and the tab-separated pair lines.
#include "engine/SearchTypes.h"

#include <ctime>
#include <string>

// The calendar time of a file time, local or UTC. False when the time is unknown:
// 0 (the file system gave a time before 1601, or none) or a year after 30827,
// which the file time of other systems cannot hold either.
bool CalendarTime(uint64_t fileTime, bool local, std::tm& out);

// "yyyy-mm-dd", or "yyyy-mm-dd  hh:nn" with the time, in local time; "" when unknown.
std::string DateText(uint64_t fileTime, bool withTime);

// The tab-separated export: a header line, an empty line before each block,
// and one line per duplicate pairing it with its block's first file. Lines end
// in CR LF. relBase is prepended to the stored names; a name with a tab or a
// line break is quoted.
std::string CsvText(const TResultList& results, const std::string& relBase, bool withTime);
