/*
 * Helpers for host paths kept as raw byte strings. They split a path at its last '/' into folder,
 * name and extension, add a trailing delimiter, and build absolute paths, either by lexical
 * joining or through realpath. They also upper-case names: UpperName asks IsValidUtf8, which is
 * built on the local DecodeUtf8, whether Qt's Unicode upper-casing may be used. The functions
 * share no state and can be called in any order.
 */
#include "platform/PathUtil.h"

#include <QString>

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace platform {

// The key is an exact copy, so names that differ only in letter case stay different keys.
std::string PathKey(std::string_view path) { return std::string(path); }

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length or 0 when invalid.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A stray continuation byte (10xxxxxx) or a byte of 0xF8 or more gives 0;
    // for example 0xC3 >> 5 is 6, so its length is 2.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text counts as invalid instead of being read past the
    // end.
    if (len == 0 || i + len > text.size()) return 0;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum table rejects overlong forms: C0 80 decodes to 0, below the two-byte minimum of
    // 0x80. Values above U+10FFFF and UTF-16 surrogate values are rejected too.
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

std::string UpperName(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Invalid bytes are kept away from Qt, because QString::fromUtf8 would turn them into U+FFFD
    // and the name would no longer match the file.
    if (!ascii && IsValidUtf8(text)) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
    }
    // ASCII, or bytes that are no text: only the ASCII letters change.
    std::string out(text);
    // For example, "ab\xFF" becomes "AB\xFF"; bytes of 0x80 and above pass through unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool IsValidUtf8(std::string_view text) {
    // i moves on by each sequence's length. Empty text has no sequence and counts as valid.
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string IncludeTrailingDelim(std::string path) {
    // An empty path becomes "/"; "a" becomes "a/", and "a/" stays as it is.
    if (path.empty() || path.back() != PathDelim) path += PathDelim;
    return path;
}

std::string_view FolderPart(std::string_view path) {
    auto pos = path.rfind(PathDelim);
    // The delimiter is kept: "/x/y.txt" gives "/x/", and "y.txt" gives "".
    return pos == std::string_view::npos ? std::string_view() : path.substr(0, pos + 1);
}

std::string_view NamePart(std::string_view path) {
    auto pos = path.rfind(PathDelim);
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view ExtensionPart(std::string_view path) {
    std::string_view name = NamePart(path);
    auto pos = name.rfind('.');
    // The dot is searched only in the name, so "/a.b/c" gives "". "x.tar.gz" gives ".gz", and
    // ".bashrc" gives ".bashrc".
    return pos == std::string_view::npos ? std::string_view() : name.substr(pos);
}

std::string AbsolutePath(std::string_view path) {
    // Empty input stays empty instead of becoming the working folder.
    if (path.empty()) return {};
    std::string full;
    if (path.front() != PathDelim) {
        std::vector<char> buf(PATH_MAX);
        // If the working folder cannot be read, the path comes back unchanged and still relative.
        if (!::getcwd(buf.data(), buf.size())) return std::string(path);
        full = IncludeTrailingDelim(buf.data());
    }
    full.append(path);
    // Resolve "." and ".." lexically; a trailing delimiter is kept.
    bool trailing = full.back() == PathDelim;
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        auto pos = rest.find(PathDelim);
        std::string_view seg = rest.substr(0, pos);
        rest = pos == std::string_view::npos ? std::string_view() : rest.substr(pos + 1);
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            // ".." at the root stays at the root: "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    std::string out;
    for (auto seg : parts) {
        out += PathDelim;
        out.append(seg);
    }
    // When every segment cancels out, the result is "/"; for example "/a/../" gives "/".
    if (out.empty() || trailing) out += PathDelim;
    return out;
}

std::string CanonicalPath(const std::string& path) {
    // Called with a null buffer, realpath allocates with malloc, and the unique_ptr frees that
    // buffer with std::free. A missing object makes realpath fail, which gives "".
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace platform
