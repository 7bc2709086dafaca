#pragma once
// Plain-text forms of a result list shared by the exports and the command line:
// the date text of a file and the tab-separated pair lines.
#include "engine/SearchTypes.h"

#include <string>

// "yyyy-mm-dd", or "yyyy-mm-dd  hh:nn" with the time, in local time.
std::string DateText(uint64_t fileTime, bool withTime);

// The tab-separated export: a header line, an empty line before each block,
// and one line per duplicate pairing it with its block's first file. Lines end
// in CR LF. relBase is prepended to the stored names.
std::string CsvText(const TResultList& results, const std::string& relBase, bool withTime);
