// Phrase lines saved for translators.
#include "language/PhraseFile.h"
#include "PhraseFixture.h"
#include "TestUtil.h"
#include "language/TextFiles.h"

#include <gtest/gtest.h>

class PhraseFileTest : public LoadedPhraseSystemTest {};

TEST_F(PhraseFileTest, SavePhrases) {
    LoadFixture(*PhraseSystem(), true);
    PhraseSystem()->SetCurrentCode("FR");
    TTempFolder dir;
    auto saved = [&](bool onlyMissing) {
        std::string path = dir.Path(onlyMissing ? "missing.txt" : "all.txt");
        EXPECT_TRUE(SavePhrases(onlyMissing, path));
        std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        return BytesToText(bytes);
    };
    // Only DE, EN, the current language and comments stay; each group ends in a blank line.
    EXPECT_EQ(saved(true), u"// ID=2;\r\nDE=Datei %1 fehlt#13#Zeile zwei\r\nEN=File %1 missing#13#Line two\r\n\r\n"
                           u"// ID=3;\r\nDE=Nur Deutsch und Englisch\r\nEN=Only German and English\r\n\r\n");
    std::u16string all = saved(false);
    EXPECT_NE(
        all.find(
            u"// ID=1;\r\nDE=Doppelte Dateien finden\r\nEN=Find duplicate files\r\nFR=Trouver les doublons\r\n\r\n"),
        std::u16string::npos);
    EXPECT_EQ(all.find(u"US="), std::u16string::npos);
    EXPECT_EQ(all.find(u"HU="), std::u16string::npos);
    // Without kept source lines there is nothing to save.
    LoadFixture(*PhraseSystem(), false);
    EXPECT_EQ(PhraseSystem()->CollectPhraseLines("").Count(), 0);
    EXPECT_FALSE(SavePhrases(false, dir.Path("no/such/folder.txt")));
}
