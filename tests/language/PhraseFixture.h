/*
 * Holds a small phrase data set in the phrase file's line format. A "// ID=n;" line gives the
 * following group its number, each CODE=text line is one language's phrase, and a blank line ends
 * the group. Groups lack some languages on purpose, so the fallback rules can be tested.
 * LoadFixture parses the data into any phrase system. LoadedPhraseSystemTest loads it into the
 * shared program-wide one in SetUp and empties it again in TearDown, so tests do not see each
 * other's state.
 */
#pragma once
// Phrase data shared by the phrase tests, and a fixture that loads it into the
// program's phrase system.
#include "language/PhraseSystem.h"

#include <gtest/gtest.h>

// Languages in order of first appearance: DE, EN, FR, US, HU.
inline constexpr std::u16string_view kPhrases = u"// ID=1;\n"
                                                u"DE=Doppelte Dateien finden\n"
                                                u"EN=Find duplicate files\n"
                                                u"FR=Trouver les doublons\n"
                                                u"US=Find duplicate files, US\n"
                                                u"\n"
                                                u"DE=Abgebrochen\n"
                                                u"EN=Cancelled\n"
                                                u"US=Canceled\n"
                                                u"FR=Annulé\n"
                                                u"\n"
                                                u"DE=Nein\n"
                                                u"EN=No\n"
                                                u"FR=Non\n"
                                                u"HU=Nem\n"
                                                u"\n"
                                                u"// ID=2;\n"
                                                u"DE=Datei %1 fehlt#13#Zeile zwei\n"
                                                u"EN=File %1 missing#13#Line two\n"
                                                u"HU=Hiányzik: %1#13#Második sor\n"
                                                u"\n"
                                                u"// ID=3;\n"
                                                u"DE=Nur Deutsch und Englisch\n"
                                                u"EN=Only German and English\n"
                                                u"\n"
                                                u"DE=Suche starten\n"
                                                u"EN=Start search\n"
                                                u"FR=Lancer la recherche\n";

// keepLines keeps the source lines; without them, CollectPhraseLines has nothing to give back and
// nothing can be saved.
inline void LoadFixture(TPhraseSystem& system, bool keepLines = false) {
    TWideStringList lines;
    lines.SetTextFromUnicode(kPhrases);
    system.ParsePhraseLines(lines, keepLines);
}

// The program's phrase system loaded with the phrase data above, German
// current, English second; cleared again afterwards.
class LoadedPhraseSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadFixture(*PhraseSystem());
        PhraseSystem()->SetCurrentCode("DE");
        PhraseSystem()->SetSecondCode("EN");
        // A fixed system language makes the language-choice rules start from the same ID in every
        // test.
        SetSystemDefaultLanguage(7 | (1 << 10));
        // Drops any form translator, so no callback set by an earlier test runs during this one.
        SetFormTranslator(nullptr);
    }
    void TearDown() override {
        PhraseSystem()->Clear();
        PhraseSystem()->SetCurrentCode("DE");
        // A translator lambda can capture the test's locals by reference, so it must not outlive
        // the test.
        SetFormTranslator(nullptr);
    }
};
