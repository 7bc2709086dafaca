#pragma once
// The result list as a worksheet, as tab-separated text and as clipboard text.
// Worksheet and text pair every duplicate with its block's first file; the
// clipboard text lists every file block by block.
#include "engine/SearchTypes.h"

#include <cstddef>
#include <functional>
#include <string>

enum class ExportFormat { Xls, Csv };

// Called every 256 rows so that a window can repaint during a long export.
using TExportPump = std::function<void()>;

struct TExportSource {
    const TResultList& rows;
    std::string relBase;   // put before every stored name
    bool withTime = false; // dates with the time of day
    TExportPump pump;
};

// A name part without any dot gets the format's extension; any other name is kept.
std::string WithExportExtension(const std::string& fileName, ExportFormat format);

// What the worksheet could not hold: pairs beyond its last row are left out,
// and a path longer than a cell's 255 bytes is cut (counted per cell).
struct TXlsLosses {
    std::size_t droppedPairs = 0;
    std::size_t cutCells = 0;
};

// The worksheet's bytes: column widths, the header row, an empty row before
// each block, one row per duplicate; losses (when given) says what was lost.
std::string XlsBytes(const TExportSource& source, TXlsLosses* losses = nullptr);

// The tab-separated text is CsvText (engine/ResultText.h), names as they are (UTF-8 here).
// Both apply the extension rule to fileName and replace the file as a whole;
// false when it could not be written, the old file then being untouched.
bool ExportToXls(std::string& fileName, const TExportSource& source, TXlsLosses* losses = nullptr);
bool ExportToCsv(std::string& fileName, const TExportSource& source);

// "-" before each block and after the last, one full path per line, CR LF;
// empty for an empty list.
std::string ClipboardText(const TResultList& rows, const std::string& relBase);
