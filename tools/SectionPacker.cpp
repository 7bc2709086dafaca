// Appends named sections to a built executable: the beginning mark, then each
// section as marker, 32-bit little-endian length and content. Data appended
// after an ELF image is ignored by the loader, so the program runs unchanged.
//
//   quillon-pack-sections EXECUTABLE [--text NAME FILE] [--raw NAME FILE] ...
//   quillon-pack-sections --only-sections OUT [--text NAME FILE] [--raw NAME FILE] ...
//
// --text reads UTF-8 (mark optional) and stores UTF-16LE with a mark and CR LF
// line ends; --raw stores the file's bytes. Packing again replaces what an
// earlier run appended. The file is replaced atomically. With --only-sections
// the same bytes go to OUT alone, for the build to put them into a section of
// the ELF file, which stripping keeps (appended data it would drop).
#include "language/SectionFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TSection {
    std::string name;
    std::string content;
};

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Strict UTF-8 to UTF-16LE with a byte-order mark and CR LF line ends.
bool Utf8ToUtf16LE(const std::string& in, std::string& out, std::string& error) {
    std::size_t i = 0;
    if (in.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    out = "\xFF\xFE";
    int line = 1;
    auto put = [&](uint32_t unit) {
        out += char(unit & 0xFF);
        out += char((unit >> 8) & 0xFF);
    };
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
        else {
            error = "invalid UTF-8 in line " + std::to_string(line);
            return false;
        }
        if (extra > 0 && i + std::size_t(extra) >= in.size()) {
            error = "truncated UTF-8 in line " + std::to_string(line);
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            auto b = static_cast<unsigned char>(in[i + std::size_t(k)]);
            if ((b & 0xC0) != 0x80) {
                error = "invalid UTF-8 in line " + std::to_string(line);
                return false;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            error = "invalid UTF-8 in line " + std::to_string(line);
            return false;
        }
        i += std::size_t(extra) + 1;
        if (cp == '\r' || cp == '\n') {
            // Any of CR, LF, CR LF ends a line; stored as CR LF.
            if (cp == '\r' && i < in.size() && in[i] == '\n') ++i;
            put('\r');
            put('\n');
            ++line;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return true;
}

std::string Marker(std::string_view name) {
    return sections::SectionMarker(name, sections::kDelimiter, sections::kKey);
}

// True when the bytes from `at` are a chain of sections that ends exactly at
// the end of the file: what an earlier packing run appended.
bool IsSectionChain(std::string_view bytes, std::size_t at) {
    const sections::TChainWalk walk = sections::WalkChain(bytes.substr(at));
    return walk.whole && walk.end == bytes.size() - at;
}

// Looks a section up the way the program does, to prove the packed file reads back.
bool LookUp(const std::string& file, std::string_view name, std::string& content) {
    std::size_t begin = file.find(Marker(sections::kBeginningMark));
    if (begin == std::string::npos) return false;
    std::string marker = Marker(name);
    std::size_t at = file.find(marker, begin);
    if (at == std::string::npos || file.size() - (at + marker.size()) <= 3) return false;
    std::size_t start = at + marker.size() + 4;
    uint32_t length = sections::ReadLengthField(file, at + marker.size());
    content = file.substr(start, length);
    return true;
}

int Fail(const std::string& message) {
    std::cerr << "quillon-pack-sections: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::cout << "usage: quillon-pack-sections EXECUTABLE [--text NAME FILE] [--raw NAME FILE] ...\n"
                     "       quillon-pack-sections --only-sections OUT [--text NAME FILE] [--raw NAME FILE] ...\n";
        return argc < 2 ? 2 : 0;
    }
    const bool onlySections = std::strcmp(argv[1], "--only-sections") == 0;
    const int first = onlySections ? 3 : 2;
    if (onlySections && argc < 3) return Fail("bad arguments");
    const std::string exe = argv[first - 1];
    std::vector<TSection> sectionsToAdd;
    for (int a = first; a < argc; a += 3) {
        std::string kind = argv[a];
        if ((kind != "--text" && kind != "--raw") || a + 2 >= argc) return Fail("bad arguments");
        TSection s{argv[a + 1], {}};
        if (s.name.empty() || s.name.size() > sections::kMaxNameLength) return Fail("bad section name");
        std::string bytes;
        if (!ReadFile(argv[a + 2], bytes)) return Fail(std::string("cannot read ") + argv[a + 2]);
        if (kind == "--text") {
            std::string error;
            if (!Utf8ToUtf16LE(bytes, s.content, error)) return Fail(std::string(argv[a + 2]) + ": " + error);
        } else {
            s.content = std::move(bytes);
        }
        if (s.content.size() > 0xFFFFFFFFu) return Fail("section too large");
        sectionsToAdd.push_back(std::move(s));
    }

    std::string file;
    if (!onlySections && (!ReadFile(exe, file) || file.empty())) return Fail("cannot read " + exe);
    std::size_t begin = file.find(Marker(sections::kBeginningMark));
    if (begin != std::string::npos) {
        if (!IsSectionChain(file, begin))
            return Fail("the beginning mark occurs inside the program; change the section constants");
        file.resize(begin);
    }
    const std::size_t programSize = file.size();
    file += Marker(sections::kBeginningMark) + sections::LengthField(0);
    for (const TSection& s : sectionsToAdd)
        file += Marker(s.name) + sections::LengthField(uint32_t(s.content.size())) + s.content;

    if (file.find(Marker(sections::kBeginningMark)) != programSize)
        return Fail("the beginning mark is not found where it was written");
    for (const TSection& s : sectionsToAdd) {
        std::string back;
        if (!LookUp(file, s.name, back) || back != s.content) return Fail("section " + s.name + " does not read back");
    }

    struct stat st {};
    st.st_mode = 0644;
    if (!onlySections && ::stat(exe.c_str(), &st) != 0) return Fail("cannot stat " + exe);
    std::string temp = exe + ".packing" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return Fail("cannot write " + temp);
        }
    }
    if (::chmod(temp.c_str(), st.st_mode & 07777) != 0 || std::rename(temp.c_str(), exe.c_str()) != 0) {
        int e = errno;
        std::remove(temp.c_str());
        return Fail("cannot replace " + exe + ": " + std::strerror(e));
    }
    return 0;
}
