#pragma once
// The file filter: which files a walk collects, by size in whole KB and by
// extension (wanted, unwanted and never-checked lists), plus the flag that
// turns a content comparison into a pixel comparison. The dialog that edits it
// belongs to the window; this is the model both front ends share.
#include <cstdint>
#include <string>
#include <string_view>

// The maximum that means "no upper bound", whatever the file's size.
inline constexpr int64_t FilterNoMaxKb = 2097151;
// The largest size entry taken: its bytes still fit a signed 64-bit value.
inline constexpr int64_t FilterLargestKb = INT64_MAX / 1024;
inline constexpr std::string_view ImagePreset = "jpg jpeg jpe gif bmp tif tiff png";
inline constexpr std::string_view DefaultNeverList = " EXE DLL COM DRV VXD 386 OCX SYS INF INI LNK ";

class TFileFilter {
public:
    bool images = false;
    // Texts as typed (UTF-8, trimmed) and the lists built from them.
    std::string positiveText;
    std::string positiveList;
    std::string negativeText;
    std::string negativeList;
    std::string neverList{DefaultNeverList};
    int64_t minKb = 0;
    int64_t maxKb = FilterNoMaxKb;

    bool SizeAccepted(int64_t sizeKb) const { return minKb <= sizeKb && (maxKb == FilterNoMaxKb || sizeKb <= maxKb); }
    // extension as found in a name, e.g. ".Txt" (or empty).
    bool ExtensionAccepted(std::string_view extension) const;
    std::u16string Summary() const;

    // Sets both texts and rebuilds the lists as the dialog's OK does.
    void SetTexts(std::string_view positive, std::string_view negative);
    void SetNeverText(std::string_view never);
    void UseImagePreset();
    void DropImagePreset();
};

// A size entry of the dialog: 1..FilterLargestKb is taken, anything else gives the default.
int64_t ParseKbEntry(std::string_view text, int64_t fallback);

// Translated texts of the filter.
std::u16string FilterPhrase(int number);
