#include <gtest/gtest.h>

#include "engine/FileFilter.h"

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
    EXPECT_FALSE(f.SizeAccepted(1023 / 1024));
    f.minKb = 0;
    EXPECT_TRUE(f.SizeAccepted(1023 / 1024));
    EXPECT_EQ(ParseKbEntry("0", FilterNoMaxKb), FilterNoMaxKb);
    EXPECT_EQ(ParseKbEntry(" 12 ", 0), 12);
    EXPECT_EQ(ParseKbEntry("x", 0), 0);
    EXPECT_EQ(ParseKbEntry("2097152", FilterNoMaxKb), FilterNoMaxKb);
}

TEST(FileFilter, ImagePresetIsOnlyDroppedWhenUnedited) {
    TFileFilter f;
    f.UseImagePreset();
    EXPECT_EQ(f.positiveText, ImagePreset);
    EXPECT_TRUE(f.ExtensionAccepted(".Tiff"));
    EXPECT_FALSE(f.ExtensionAccepted(".txt"));
    f.DropImagePreset();
    EXPECT_TRUE(f.positiveText.empty());
    EXPECT_TRUE(f.ExtensionAccepted(".txt"));

    f.SetTexts("jpg png", "");
    f.UseImagePreset(); // an own list is kept
    EXPECT_EQ(f.positiveText, "jpg png");
    f.DropImagePreset();
    EXPECT_EQ(f.positiveText, "jpg png");
}
