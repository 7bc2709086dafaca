/*
 * Decides whether two file names are alike. PrepareName splits a path once into upper-case name,
 * extension, copy-stripped name and type group. TNameMatcher then compares one prepared name
 * against many others. It first applies the extension rule, then a length prefilter, and finally
 * an edit distance bounded by the largest distance the minimum percent allows. For stripped names
 * of 1 to 64 units the matcher uses a bit-parallel distance from precomputed masks; for other
 * lengths it uses a banded table. DistancePercent computes the plain full-table percentage.
 */
#include "engine/NameCompare.h"

#include "platform/PathUtil.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace namecompare {

// Each list is padded with blanks so that a lookup of " EXT " matches whole words only. A list's
// index plus one is its group number.
const char* const TypeGroupTexts[5] = {
    " DOC DOT ODT SXW RTF PDF ",     " JPG JPEG JPE GIF BMP TIF TIFF PNG ",
    " MP3 WMA OGG AU AIF AIFF WAV ", " AVI MPG MPEG WMV MOV DIVX MP4 M4V ASF ",
    " ISO BIN CUE VCD IMG CCD ",
};

// Valid UTF-8 is upper-cased through Qt. Otherwise ASCII letters are raised byte by byte and each
// byte from 0x80 up maps to 0xDC00 plus the byte, for example 0xE9 to 0xDCE9, so distinct raw
// bytes stay distinct.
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
    // A blank inside the extension could make the key span two words of a list, so such extensions
    // are rejected. The lookup is case-sensitive and expects an upper-case extension, as
    // PrepareName provides. For example, "TIF" becomes the key " TIF ", which is found in the
    // second list and gives 2.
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

// Removes blanks (U+0020) only; other white space stays.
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

// Strips leading "COPY [(n)] OF " or "KOPIE [(n)] VON " again and again, then trailing "(1)" to
// "(3)". For example, in "COPY (2) OF X" the prefix ends at p = 5; '(', '2', ')' follow, so i = 9.
// The separator is at index 8, and erase(0, 12) leaves "X". Without a count, "COPY OF REPORT"
// gives i = 5 and erase(0, 8), leaving "REPORT".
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
    // Only a single digit from 1 to 3 in parentheses counts. "REPORT (2)" becomes "REPORT";
    // "REPORT (4)" stays as it is.
    while (name.size() >= 4 && name.back() == u')' && name[name.size() - 2] >= u'1' && name[name.size() - 2] <= u'3' &&
           name[name.size() - 3] == u'(') {
        name.resize(name.size() - 3);
        Trim(name);
        removed = true;
    }
    return removed;
}

// A Levenshtein distance kept in one row, where diag holds the previous row's left neighbour. The
// distance is given as a truncated percent of the longer length. For example, "ABCD" against
// "ABXD" has distance 1, which gives 25. A length difference of ten or more returns 100 without
// computing anything.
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

// The extension starts at the last dot and keeps the dot, so ".BASHRC" has an empty name. The name
// is cut to comparedLength UTF-16 units when that is positive, before copy markers are stripped.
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

namespace {

// The largest distance whose percent of the longer length L still passes:
// d * 100 / L <= 100 - minimum  <=>  d * 100 < (101 - minimum) * L.
int DistanceLimit(std::size_t longer, int minimum) {
    // For a minimum of 80 and a longer length of 10, the limit is (21*10-1)/100 = 2. A distance of
    // 2 gives 20 %, which passes; a distance of 3 gives 30 %, which fails.
    return static_cast<int>(((101 - static_cast<int64_t>(minimum)) * static_cast<int64_t>(longer) - 1) / 100);
}

// The edit-distance table restricted to the diagonals within limit of the main
// one (cells outside it exceed the limit anyway), stopping once a whole row does.
int BandedDistance(std::u16string_view a, std::u16string_view b, int limit) {
    const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
    // Every value is capped at over, so a cell outside the band acts as "too far" without ever
    // being computed.
    const int over = limit + 1;
    std::vector<int> row(static_cast<std::size_t>(lb) + 1, over);
    for (int j = 0; j <= std::min(lb, limit); ++j) row[static_cast<std::size_t>(j)] = j;
    for (int i = 1; i <= la; ++i) {
        const int from = std::max(1, i - limit), to = std::min(lb, i + limit);
        int diag = from - 1 >= 0 ? row[static_cast<std::size_t>(from - 1)] : over;
        // Column 0 holds i only while it lies inside the band; past that it is over.
        row[static_cast<std::size_t>(from - 1)] = i <= limit && from == 1 ? i : over;
        int best = row[static_cast<std::size_t>(from - 1)];
        for (int j = from; j <= to; ++j) {
            const int up = row[static_cast<std::size_t>(j)];
            const int cost = a[static_cast<std::size_t>(i - 1)] == b[static_cast<std::size_t>(j - 1)] ? 0 : 1;
            const int v = std::min({up + 1, row[static_cast<std::size_t>(j - 1)] + 1, diag + cost, over});
            row[static_cast<std::size_t>(j)] = v;
            best = std::min(best, v);
            diag = up;
        }
        // Resets the cell just right of the band so that the next row reads over from above rather
        // than a stale value.
        if (to < lb) row[static_cast<std::size_t>(to + 1)] = over;
        // Values never fall from one row to the next, so once a whole row exceeds the limit the
        // result cannot come back under it.
        if (best > limit) return over;
    }
    return std::min(row[static_cast<std::size_t>(lb)], over);
}

} // namespace

// The distance is at least the length difference, so comparing that difference with the limit
// rejects pairs early. A difference of ten or more never passes a positive minimum, matching
// DistancePercent, which returns 100 for such pairs.
bool LengthsCanPass(std::size_t la, std::size_t lb, int minimum) {
    if (minimum <= 0) return true;
    const std::size_t diff = la > lb ? la - lb : lb - la;
    if (diff == 0) return true;
    if (diff >= 10) return minimum <= 0;
    return static_cast<int>(diff) <= DistanceLimit(std::max(la, lb), minimum);
}

int BoundedDistance(std::u16string_view a, std::u16string_view b, int limit) {
    if (limit < 0) return limit + 1;
    const std::size_t diff = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (diff > static_cast<std::size_t>(limit)) return limit + 1;
    // Against an empty string the distance is the other's length.
    if (a.empty() || b.empty()) return static_cast<int>(diff);
    return BandedDistance(a, b, limit);
}

TNameMatcher::TNameMatcher(const TNameParts& parts, int minimum, bool diffExtsAllowed)
    : parts_(parts), minimum_(minimum), diffExtsAllowed_(diffExtsAllowed) {
    const std::u16string& s = parts.stripped;
    // Bit i of a character's mask marks each position where the character occurs in the stripped
    // name. Only names that fit a 64-bit word, and only minimums below 100, build masks.
    if (minimum >= 100 || s.empty() || s.size() > 64) return;
    bitParallel_ = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const uint64_t bit = uint64_t{1} << i;
        if (s[i] < 128) {
            ascii_[s[i]] |= bit;
            continue;
        }
        auto it = std::find_if(other_.begin(), other_.end(), [&](const auto& e) { return e.first == s[i]; });
        if (it == other_.end()) other_.emplace_back(s[i], bit);
        else it->second |= bit;
    }
}

uint64_t TNameMatcher::MaskOf(char16_t c) const {
    // Characters beyond ASCII are few per name, so a linear search of other_ replaces a table.
    if (c < 128) return ascii_[c];
    for (const auto& e : other_)
        if (e.first == c) return e.second;
    return 0;
}

// Myers' bit-parallel edit distance (in Hyyrö's form for whole strings): one
// column of the table per text character as bit vectors of the vertical
// differences. The last row's value can fall by at most one per remaining
// column, so the work stops once the limit is out of reach.
int TNameMatcher::Distance(std::u16string_view text, int limit) const {
    const std::size_t m = parts_.stripped.size();
    // The score starts at m, the distance from the name to an empty text. The bit of the last row
    // tracks it column by column.
    if (!bitParallel_ || text.empty()) return BoundedDistance(parts_.stripped, text, limit);
    const uint64_t last = uint64_t{1} << (m - 1);
    uint64_t pv = ~uint64_t{0}, mv = 0;
    int score = static_cast<int>(m);
    const int n = static_cast<int>(text.size());
    for (int j = 0; j < n; ++j) {
        const uint64_t eq = MaskOf(text[static_cast<std::size_t>(j)]);
        const uint64_t xv = eq | mv;
        const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        uint64_t ph = mv | ~(xh | pv);
        uint64_t mh = pv & xh;
        if (ph & last) ++score;
        else if (mh & last) --score;
        // After column j, n-1-j columns remain, and each can lower the score by at most one. If
        // the score cannot then reach the limit, the loop stops.
        if (score - (n - 1 - j) > limit) return limit + 1;
        ph = (ph << 1) | 1;
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return score;
}

bool TNameMatcher::Similar(const TNameParts& b) const {
    const TNameParts& a = parts_;
    // With different extensions not allowed, different extensions pass only below 100 %, and only
    // when both share a nonzero type group.
    if (a.ext != b.ext && !diffExtsAllowed_) {
        if (minimum_ >= 100) return false;
        if (a.group == 0 || a.group != b.group) return false;
    }
    // At 100 % the names before stripping must be equal, so copy markers count.
    if (minimum_ >= 100) return a.name == b.name;
    const std::size_t la = a.stripped.size(), lb = b.stripped.size();
    // An empty stripped name matches only another empty one, unless the minimum is 0 or less.
    if (la == 0 || lb == 0) return (la == 0 && lb == 0) || minimum_ <= 0;
    if (!LengthsCanPass(la, lb, minimum_)) return false;
    if (minimum_ <= 0) return true;
    // For example, with a minimum of 80 and stripped lengths 10 and 9, the limit is 2 and the
    // distance is computed only up to 3.
    const int limit = DistanceLimit(std::max(la, lb), minimum_);
    return Distance(b.stripped, limit) <= limit;
}

// Builds a matcher for a single comparison; TNameMatcher directly saves the setup when one name
// meets many.
bool NamesSimilar(const TNameParts& a, const TNameParts& b, int minimum, bool diffExtsAllowed) {
    return TNameMatcher(a, minimum, diffExtsAllowed).Similar(b);
}

bool NamesSimilar(std::string_view path1, std::string_view path2, int minimum, int comparedLength,
                  bool diffExtsAllowed) {
    return NamesSimilar(PrepareName(path1, comparedLength), PrepareName(path2, comparedLength), minimum,
                        diffExtsAllowed);
}

} // namespace namecompare
