#pragma once
// Similarity of file names: compared without folder and extension, in upper
// case; below 100 % copy markers such as "Copy of" and "(2)" are removed first
// and an edit distance in percent decides. Different extensions pass when
// allowed, or for similar names when both belong to the same file-type group.
#include <string>
#include <string_view>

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

bool NamesSimilar(const TNameParts& a, const TNameParts& b, int minimum, bool diffExtsAllowed);
bool NamesSimilar(std::string_view path1, std::string_view path2, int minimum, int comparedLength,
                  bool diffExtsAllowed);

} // namespace namecompare
