#pragma once
// Similarity of file names: compared without folder and extension, in upper
// case; below 100 % copy markers such as "Copy of" and "(2)" are removed first
// and an edit distance in percent decides. Different extensions pass when
// allowed, or for similar names when both belong to the same file-type group.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace namecompare {

// Upper case of a native file name as UTF-16. Bytes that are not UTF-8 map to
// distinct code units, so two different names never become equal here.
std::u16string UpperNameU16(std::string_view name);

// 0 = no group, 1 documents, 2 images, 3 audio, 4 video, 5 disc images.
int TypeGroup(std::u16string_view extensionWithoutDot);
// The group texts; their lower-case forms are the filter's presets.
extern const char* const TypeGroupTexts[5];

bool StripCopyMarkers(std::u16string& name);
int DistancePercent(std::u16string_view a, std::u16string_view b);

// The parts of a path that the name comparison looks at, computed once per file.
struct TNameParts {
    std::u16string name;     // upper case, without extension, cut to the compared length
    std::u16string ext;      // upper case, dot included
    std::u16string stripped; // name without copy markers
    int group = 0;           // type group of the extension
};

TNameParts PrepareName(std::string_view path, int comparedLength);

// Whether names of these lengths can be similar at the minimum at all: the
// edit distance is never below the length difference.
bool LengthsCanPass(std::size_t lengthA, std::size_t lengthB, int minimum);

// The edit distance of a and b when it is at most limit, else some value above
// limit (the work stops as soon as the limit cannot be met).
int BoundedDistance(std::u16string_view a, std::u16string_view b, int limit);

// The name comparison of one file against many: what depends on that file alone
// (the bit masks of its characters for the edit distance) is computed once.
// Decides exactly as DistancePercent would.
class TNameMatcher {
public:
    TNameMatcher(const TNameParts& parts, int minimum, bool diffExtsAllowed);
    bool Similar(const TNameParts& other) const;

private:
    int Distance(std::u16string_view text, int limit) const;
    uint64_t MaskOf(char16_t c) const;

    const TNameParts& parts_;
    int minimum_;
    bool diffExtsAllowed_;
    bool bitParallel_ = false; // the stripped name fits one 64-bit word
    uint64_t ascii_[128] = {};
    std::vector<std::pair<char16_t, uint64_t>> other_; // masks of the characters beyond ASCII
};

bool NamesSimilar(const TNameParts& a, const TNameParts& b, int minimum, bool diffExtsAllowed);
bool NamesSimilar(std::string_view path1, std::string_view path2, int minimum, int comparedLength,
                  bool diffExtsAllowed);

} // namespace namecompare
