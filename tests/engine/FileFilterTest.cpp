/*
 * Tests TFileFilter: which extensions pass under a positive and a negative word list, the text
 * summary it builds, size bounds in whole KB, parsing of typed KB values, and the image preset.
 * Each case sets the lists through SetTexts or the public fields and checks only the answers of
 * ExtensionAccepted, SizeAccepted or ParseKbEntry, so any case can be read on its own.
 */
#include <gtest/gtest.h>

#include "engine/FileFilter.h"

// With both lists empty everything passes except .EXE and .lnk. Matching ignores case, as ".JPG"
// against "jpg" shows, and a positive list turns away a file with no extension.
TEST(FileFilter, ExtensionAcceptance) {
    struct TCase {
        const char *positive, *negative, *ext;
        bool expected;
    } cases[] = {
        {"", "", ".txt", true},        {"", "", "", true},
        {"", "", ".EXE", false},       {"", "", ".lnk", false},
        {"jpg png", "", ".JPG", true}, {"jpg png", "", ".jpeg", false},
        {"jpg png", "", "", false},    {"jpg", "png", ".png", false},
        {"jpg", "png", ".jpg", true},  {"", "tmp bak", ".tmp", false},
        {"", "tmp bak", ".txt", true}, {"", "", ". txt ", true},
    };
    for (const TCase& c : cases) {
        TFileFilter f;
        f.SetTexts(c.positive, c.negative);
        EXPECT_EQ(f.ExtensionAccepted(c.ext), c.expected) << c.positive << "|" << c.negative << "|" << c.ext;
    }
}

TEST(FileFilter, SummaryAndSizes) {
    TFileFilter f;
    EXPECT_EQ(f.Summary(), u"keine Filterung, d.h. alle Dateien prüfen");
    f.SetTexts("jpg", "png");
    EXPECT_EQ(f.Summary(), u"jpg, NICHT png");
    EXPECT_TRUE(f.negativeList.empty()); // stored and shown, but without effect
    f.SetTexts("", "tmp bak");
    EXPECT_EQ(f.Summary(), u"alle prüfen, AUSSER tmp bak");

    // 1,023 bytes count as 0 KB.
    f.minKb = 1;
    // Callers pass whole KB, so 1023 / 1024 is 0 and fails a minimum of 1 KB.
    EXPECT_FALSE(f.SizeAccepted(1023 / 1024));
    f.minKb = 0;
    EXPECT_TRUE(f.SizeAccepted(1023 / 1024));
    // A typed "0" gives back the fallback, here "no maximum"; text that is not a number does too.
    EXPECT_EQ(ParseKbEntry("0", FilterNoMaxKb), FilterNoMaxKb);
    EXPECT_EQ(ParseKbEntry(" 12 ", 0), 12);
    EXPECT_EQ(ParseKbEntry("x", 0), 0);
    EXPECT_EQ(ParseKbEntry("2097152", FilterNoMaxKb), 2097152);
    // 9007199254740992 KB times 1024 is 2^63 bytes, one past the largest int64, so the fallback is
    // returned.
    EXPECT_EQ(ParseKbEntry("9007199254740992", FilterNoMaxKb), FilterNoMaxKb); // bytes beyond 64 bits
}

// Sizes and bounds are 64-bit, and the "no limit" maximum is no bound at all.
TEST(FileFilter, LargeSizesAndBounds) {
    struct TCase {
        int64_t minKb, maxKb, sizeKb;
        bool accepted;
    } cases[] = {
        {0, FilterNoMaxKb, 2097152, true},          // 2 GiB
        {0, FilterNoMaxKb, 8LL << 20, true},        // 8 GiB
        {0, FilterNoMaxKb, int64_t(1) << 50, true}, // 1 EiB
        {0, 3000000, 2097152, true},                // a bound above 2 GiB is a real bound
        {0, 3000000, 3000001, false},
        {3000000, FilterNoMaxKb, 2999999, false},
        {3000000, FilterNoMaxKb, 8LL << 20, true},
        {0, 100, 101, false},
    };
    for (const TCase& c : cases) {
        TFileFilter f;
        f.minKb = c.minKb;
        f.maxKb = c.maxKb;
        EXPECT_EQ(f.SizeAccepted(c.sizeKb), c.accepted) << c.minKb << ".." << c.maxKb << " " << c.sizeKb;
    }
    EXPECT_EQ(ParseKbEntry("3000000", 0), 3000000);
    EXPECT_EQ(ParseKbEntry("8589934592", 0), 8589934592LL);
}

// The preset replaces only an empty positive list and keeps the negative list; DropImagePreset
// clears only the preset text itself.
TEST(FileFilter, ImagePresetIsOnlyDroppedWhenUnedited) {
    TFileFilter f;
    f.UseImagePreset();
    EXPECT_EQ(f.positiveText, ImagePreset);
    EXPECT_TRUE(f.ExtensionAccepted(".Tiff"));
    EXPECT_FALSE(f.ExtensionAccepted(".txt"));
    f.DropImagePreset();
    EXPECT_TRUE(f.positiveText.empty());
    EXPECT_TRUE(f.ExtensionAccepted(".txt"));

    // The preset keeps the exclusions: pictures, but not GIFs.
    f.SetTexts("", "gif");
    f.UseImagePreset();
    EXPECT_FALSE(f.ExtensionAccepted(".GIF"));
    EXPECT_TRUE(f.ExtensionAccepted(".png"));
    f.DropImagePreset();
    EXPECT_FALSE(f.ExtensionAccepted(".gif"));
    EXPECT_TRUE(f.ExtensionAccepted(".txt"));

    f.SetTexts("jpg png", "");
    f.UseImagePreset(); // an own list is kept
    EXPECT_EQ(f.positiveText, "jpg png");
    f.DropImagePreset();
    EXPECT_EQ(f.positiveText, "jpg png");
}
