/*
 * Turns file times into calendar dates and a result list into the tab-separated export text.
 * CsvText pairs each duplicate row with its block's first row, found through the row-index block
 * numbers, and dates both with DateText.
 */
#include "engine/ResultText.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <ctime>

bool CalendarTime(uint64_t fileTime, bool local, std::tm& out) {
    if (fileTime == 0) return false;
    // Dividing by 10000000 gives whole seconds; FileTimeEpochOffset then shifts them to the time_t
    // epoch.
    auto seconds = static_cast<time_t>(static_cast<int64_t>(fileTime / 10000000) - platform::FileTimeEpochOffset);
    out = {};
    if (!(local ? ::localtime_r(&seconds, &out) : ::gmtime_r(&seconds, &out))) return false;
    const int year = out.tm_year + 1900;
    // Years outside 1601..30827 count as unknown, like 0.
    return year >= 1601 && year <= 30827;
}

std::string DateText(uint64_t fileTime, bool withTime) {
    std::tm t{};
    if (!CalendarTime(fileTime, true, t)) return {};
    char buf[80];
    if (withTime)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d  %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min);
    else std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

namespace {

// A name with a tab or a line break would split its line: such a field is
// quoted, its quotes doubled, as spreadsheets and CSV readers expect. Other
// names stay as they are.
std::string TextField(std::string field) {
    // Example: a"b<tab>c becomes "a""b<tab>c"; without tab, CR or LF the quotes stay undoubled.
    if (field.find_first_of("\t\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string CsvText(const TResultList& results, const std::string& relBase, bool withTime) {
    std::string out = "Match%\tFile 1\tFile 2\tSize 1\tSize 2\tDate 1\tDate 2\r\n";
    int32_t lastBlock = -1;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const TFileItem& row = results[i];
        const int32_t block = row.rec.blockNumber;
        // Block firsts appear only as File 1 of their members; rows without a block or with a
        // block outside the list are skipped.
        if (block == static_cast<int32_t>(i) || block < 0 || static_cast<std::size_t>(block) >= results.size())
            continue;
        // The blank line marks a change of block, so it separates blocks only while each block's
        // rows are contiguous.
        if (block != lastBlock) {
            lastBlock = block;
            out += "\r\n";
        }
        const TFileItem& first = results[static_cast<std::size_t>(block)];
        out += std::to_string(row.rec.similarity) + "%\t" + TextField(relBase + first.name) + "\t" +
               TextField(relBase + row.name) + "\t" + std::to_string(first.rec.size) + "\t" +
               std::to_string(row.rec.size) + "\t" + DateText(first.rec.lastWrite, withTime) + "\t" +
               DateText(row.rec.lastWrite, withTime) + "\r\n";
    }
    return out;
}
