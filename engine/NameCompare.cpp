#include "engine/NameCompare.h"

#include "platform/PathUtil.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace namecompare {

const char* const TypeGroupTexts[5] = {
    " DOC DOT ODT SXW RTF PDF ",     " JPG JPEG JPE GIF BMP TIF TIFF PNG ",
    " MP3 WMA OGG AU AIF AIFF WAV ", " AVI MPG MPEG WMV MOV DIVX MP4 M4V ASF ",
    " ISO BIN CUE VCD IMG CCD ",
};

std::u16string UpperNameU16(std::string_view name) {
    if (platform::IsValidUtf8(name))
        return QString::fromUtf8(name.data(), qsizetype(name.size())).toUpper().toStdU16String();
    std::u16string out;
    out.reserve(name.size());
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') out += char16_t(b - 32);
        else if (b < 0x80) out += char16_t(b);
        else out += char16_t(0xDC00 + b); // a lone surrogate stands for the raw byte
    }
    return out;
}

int TypeGroup(std::u16string_view ext) {
    if (ext.empty() || ext.find(u' ') != std::u16string_view::npos) return 0;
    std::string key = " ";
    for (char16_t c : ext) {
        if (c >= 0x80) return 0;
        key += static_cast<char>(c);
    }
    key += ' ';
    for (int g = 0; g < 5; ++g)
        if (std::string_view(TypeGroupTexts[g]).find(key) != std::string_view::npos) return g + 1;
    return 0;
}

namespace {

void Trim(std::u16string& s) {
    std::size_t b = s.find_first_not_of(u' ');
    if (b == std::u16string::npos) {
        s.clear();
        return;
    }
    std::size_t e = s.find_last_not_of(u' ');
    s = s.substr(b, e - b + 1);
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

} // namespace

bool StripCopyMarkers(std::u16string& name) {
    bool removed = false;
    for (;;) {
        Trim(name);
        std::u16string_view sep;
        std::size_t p = 0;
        if (name.size() >= 9 && StartsWith(name, u"COPY ")) {
            sep = u" OF ";
            p = 5;
        } else if (name.size() >= 9 && StartsWith(name, u"KOPIE ")) {
            sep = u" VON ";
            p = 6;
        } else {
            break;
        }
        // Positions counted from 1: the prefix ends at p, a "(n)" may follow at p+1..p+3.
        std::size_t i = p;
        if (name.size() >= p + 3 && name[p] == u'(' && name[p + 1] >= u'1' && name[p + 1] <= u'9' &&
            name[p + 2] == u')')
            i = p + 4;
        // The separator starts at position i (1-based), i.e. index i - 1; it begins with the blank.
        if (name.size() < i - 1 + sep.size() || std::u16string_view(name).substr(i - 1, sep.size()) != sep) break;
        name.erase(0, i + sep.size() - 1);
        removed = true;
    }
    while (name.size() >= 4 && name.back() == u')' && name[name.size() - 2] >= u'1' && name[name.size() - 2] <= u'3' &&
           name[name.size() - 3] == u'(') {
        name.resize(name.size() - 3);
        Trim(name);
        removed = true;
    }
    return removed;
}

int DistancePercent(std::u16string_view a, std::u16string_view b) {
    if (a.empty() || b.empty()) return (a.empty() && b.empty()) ? 0 : 100;
    const std::size_t la = a.size(), lb = b.size();
    if ((la > lb ? la - lb : lb - la) >= 10) return 100;
    std::vector<int> row(lb + 1);
    for (std::size_t j = 0; j <= lb; ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= la; ++i) {
        int diag = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= lb; ++j) {
            int up = row[j];
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
            diag = up;
        }
    }
    return row[lb] * 100 / static_cast<int>(std::max(la, lb));
}

TNameParts PrepareName(std::string_view path, int comparedLength) {
    TNameParts parts;
    std::u16string upper = UpperNameU16(platform::NamePart(path));
    std::size_t dot = upper.rfind(u'.');
    if (dot == std::u16string::npos) {
        parts.name = std::move(upper);
    } else {
        parts.ext = upper.substr(dot);
        parts.name = upper.substr(0, dot);
    }
    if (comparedLength > 0 && parts.name.size() > static_cast<std::size_t>(comparedLength))
        parts.name.resize(static_cast<std::size_t>(comparedLength));
    parts.stripped = parts.name;
    StripCopyMarkers(parts.stripped);
    parts.group = parts.ext.empty() ? 0 : TypeGroup(std::u16string_view(parts.ext).substr(1));
    return parts;
}

bool NamesSimilar(const TNameParts& a, const TNameParts& b, int minimum, bool diffExtsAllowed) {
    if (a.ext != b.ext && !diffExtsAllowed) {
        if (minimum >= 100) return false;
        if (a.group == 0 || a.group != b.group) return false;
    }
    if (minimum >= 100) return a.name == b.name;
    return 100 - DistancePercent(a.stripped, b.stripped) >= minimum;
}

bool NamesSimilar(std::string_view path1, std::string_view path2, int minimum, int comparedLength,
                  bool diffExtsAllowed) {
    return NamesSimilar(PrepareName(path1, comparedLength), PrepareName(path2, comparedLength), minimum,
                        diffExtsAllowed);
}

} // namespace namecompare
