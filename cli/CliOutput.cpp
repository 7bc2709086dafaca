/*
 * Turns a result list into the text, CSV, NUL-separated or JSON output of the command-line
 * program, and escapes names for a terminal or for JSON. FormatResults picks the form. For text
 * and CSV in escaped display it first rewrites every name and the base through EscapedForTerminal,
 * then calls itself again with exact display, so names are escaped only once. JSON paths go
 * through JsonPathMember, and each row's firstOfBlock flag tells where a block of duplicates
 * starts.
 */
#include "cli/CliOutput.h"

#include "engine/ResultText.h"
#include "platform/FileSystem.h"
#include "platform/PathUtil.h"

#include <cstdio>
#include <ctime>

namespace {

// "" when the time is unknown; the JSON shows that as null.
std::string IsoTime(uint64_t fileTime) {
    std::tm t{};
    if (!CalendarTime(fileTime, false, t)) return {};
    char buf[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the trailing Z marks the time
    // as UTC.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// Each byte becomes two lowercase digits, high nibble first, so byte 0xC3 gives "c3".
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Length of the valid UTF-8 sequence at the start of text, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text) {
    // The text must not be empty. Continuation bytes, 0xC0, 0xC1 and 0xF5 to 0xFF never start a
    // sequence and give 0, as does a sequence cut short at the end of the text.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || length > text.size() || !platform::IsValidUtf8(text.substr(0, length))) return 0;
    return length;
}

TResultList EscapedNames(const TResultList& results) {
    TResultList escaped = results;
    for (TFileItem& row : escaped) row.name = EscapedForTerminal(row.name);
    return escaped;
}

} // namespace

std::string EscapedForTerminal(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Walks the text one UTF-8 sequence at a time. A byte that starts no valid sequence is written
    // as \x with two hex digits, and only that byte is skipped, so decoding picks up again at the
    // next byte. For example, 0xFF followed by "a" gives "\xff" and then "a".
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        const auto b = static_cast<unsigned char>(text[0]);
        if (length == 0) {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
            text.remove_prefix(1);
            continue;
        }
        const auto second = length == 2 ? static_cast<unsigned char>(text[1]) : 0;
        if (length == 2 && b == 0xC2 && second < 0xA0) {
            // U+0080..U+009F: C1 controls, which some terminals obey (U+009B starts a sequence).
            out += "\\u00";
            out += digits[second >> 4];
            out += digits[second & 15];
        } else if (b == '\\') {
            // Doubled so that a name that really holds "\x41" cannot be mistaken for an escaped
            // byte.
            out += "\\\\";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            // Printable ASCII and valid multibyte sequences are copied unchanged.
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    // Bytes at or above 0x80 pass through as they are, so the result is valid JSON only for UTF-8
    // input; JsonPathMember checks that before calling.
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (b < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", b);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonPathMember(std::string_view key, std::string_view path) {
    std::string out = JsonString(key) + ": ";
    if (platform::IsValidUtf8(path)) return out + JsonString(path);
    // JSON text cannot carry the raw bytes; the hex form keeps them exact.
    std::string shown;
    // Bytes above 0x7F become '?' for a readable form. For example, the path "a", 0xFF, "b" gives
    // "path": "a?b", "path_hex": "61ff62".
    for (char c : path) shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out + JsonString(shown) + ", " + JsonString(std::string(key) + "_hex") + ": \"" + Hex(path) + "\"";
}

std::string FormatResults(const TResultList& results, const std::string& relBase, OutputFormat format,
                          NameDisplay display, bool showMarks) {
    if (display == NameDisplay::Escaped && (format == OutputFormat::Text || format == OutputFormat::Csv))
        return FormatResults(EscapedNames(results), EscapedForTerminal(relBase), format, NameDisplay::Exact, showMarks);
    std::string out;
    if (format == OutputFormat::Csv) return CsvText(results, relBase, false);
    if (format == OutputFormat::Text || format == OutputFormat::NullSeparated) {
        // A blank line between blocks; with -0 every path ends in NUL and one more NUL
        // parts the blocks, since no name can hold a NUL.
        const char end = format == OutputFormat::Text ? '\n' : '\0';
        for (std::size_t i = 0; i < results.size(); ++i) {
            // With blocks A B | C D, text gives "A\nB\n\nC\nD\n" and -0 gives "A\0B\0\0C\0D\0".
            if (results[i].rec.firstOfBlock && i > 0) out += end;
            // "keep   " is padded to the width of "delete " so the paths line up; every mark other
            // than Delete shows as keep.
            if (showMarks) out += results[i].rec.mark == Mark::Delete ? "delete " : "keep   ";
            out += relBase + results[i].name;
            out += end;
        }
        return out;
    }
    // JSON is an array of blocks, each an array of file objects. The loop relies on the first row
    // starting a block.
    out = "[";
    bool firstBlock = true;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const TFileItem& row = results[i];
        if (row.rec.firstOfBlock) {
            // A new block closes the previous block's array before opening its own.
            out += firstBlock ? "\n  [" : "\n  ],\n  [";
            firstBlock = false;
        } else {
            out += ",";
        }
        out += "\n    {" + JsonPathMember("path", relBase + row.name);
        const std::string mtime = IsoTime(row.rec.lastWrite);
        out += ", \"size\": " + std::to_string(row.rec.size) +
               ", \"mtime\": " + (mtime.empty() ? std::string("null") : "\"" + mtime + "\"") +
               ", \"similarity\": " + std::to_string(row.rec.similarity);
        // Virtual rows are flagged whatever showMarks says and never get a mark field.
        if (row.rec.mark == Mark::Virtual) out += ", \"virtual\": true";
        else if (showMarks) out += row.rec.mark == Mark::Delete ? ", \"mark\": \"delete\"" : ", \"mark\": \"keep\"";
        out += "}";
    }
    // An empty list gives "[]\n".
    out += firstBlock ? "]\n" : "\n  ]\n]\n";
    return out;
}
