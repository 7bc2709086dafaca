#include "cli/CliOutput.h"

#include "engine/ResultText.h"
#include "platform/FileSystem.h"
#include "platform/PathUtil.h"

#include <cstdio>
#include <ctime>

namespace {

std::string IsoTime(uint64_t fileTime) {
    auto seconds = static_cast<time_t>(static_cast<int64_t>(fileTime / 10000000) - platform::FileTimeEpochOffset);
    struct tm t {};
    if (!::gmtime_r(&seconds, &t)) return {};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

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

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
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

std::string FormatResults(const TResultList& results, const std::string& relBase, OutputFormat format) {
    std::string out;
    if (format == OutputFormat::Csv) return CsvText(results, relBase, false);
    if (format == OutputFormat::Text) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i].rec.firstOfBlock && i > 0) out += '\n';
            out += relBase + results[i].name + '\n';
        }
        return out;
    }
    out = "[";
    bool firstBlock = true;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const TFileItem& row = results[i];
        if (row.rec.firstOfBlock) {
            out += firstBlock ? "\n  [" : "\n  ],\n  [";
            firstBlock = false;
        } else {
            out += ",";
        }
        const std::string path = relBase + row.name;
        out += "\n    {\"path\": ";
        if (platform::IsValidUtf8(path)) {
            out += JsonString(path);
        } else {
            // JSON text cannot carry the raw bytes; the hex form keeps them exact.
            std::string shown;
            for (char c : path) shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
            out += JsonString(shown) + ", \"path_hex\": \"" + Hex(path) + "\"";
        }
        out += ", \"size\": " + std::to_string(row.rec.size) + ", \"mtime\": \"" + IsoTime(row.rec.lastWrite) +
               "\", \"similarity\": " + std::to_string(row.rec.similarity);
        if (row.rec.mark == Mark::Virtual) out += ", \"virtual\": true";
        out += "}";
    }
    out += firstBlock ? "]\n" : "\n  ]\n]\n";
    return out;
}
