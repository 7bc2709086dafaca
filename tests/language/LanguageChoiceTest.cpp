// The start language and the program language chosen from the system language.
#include "language/LanguageChoice.h"
#include "PhraseFixture.h"

#include <gtest/gtest.h>

#include <QLocale>

// Reuses the loaded phrase fixture, with German current and English second before each test.
class LanguageChoiceTest : public LoadedPhraseSystemTest {};

TEST_F(LanguageChoiceTest, ProgramLanguageRules) {
    // system is a language ID whose low 10 bits are the primary language and whose higher bits are
    // the sublanguage; for example, 9 | (1 << 10) = 1033.
    struct Case {
        uint16_t system;
        const char* requested;
        bool ok;
        const char *current, *second;
    } cases[] = {
        {9 | (1 << 10), "EN", true, "US", "EN"}, // American English system
        {9 | (4 << 10), "EN", true, "US", "EN"}, // Canada
        {9 | (2 << 10), "EN", true, "EN", "EN"}, // British English
        {7 | (1 << 10), "EN", true, "EN", "EN"},
        {9 | (1 << 10), "HU", true, "HU", "DE"},  // Hungarian's second language is German
        {9 | (1 << 10), "ES", false, "DE", "EN"}, // not in the data: nothing changes
    };
    for (const Case& c : cases) {
        // The codes are reset before each case, so no case depends on the one before it.
        PhraseSystem()->SetCurrentCode("DE");
        PhraseSystem()->SetSecondCode("EN");
        SetSystemDefaultLanguage(c.system);
        EXPECT_EQ(SetProgramLanguage(c.requested), c.ok) << c.requested;
        EXPECT_EQ(PhraseSystem()->CurrentCode(), c.current) << c.requested;
        EXPECT_EQ(PhraseSystem()->SecondCode(), c.second) << c.requested;
    }
}

TEST_F(LanguageChoiceTest, StartLanguage) {
    struct Case {
        int primary;
        std::string code;
    } cases[] = {{4, "ZH"},  {5, "CS"},  {7, ""},    {8, "EL"},  {10, "ES"}, {12, "FR"},
                 {14, "HU"}, {16, "IT"}, {19, "NL"}, {21, "PL"}, {22, "BR"}, {28, "SQ"},
                 {29, "SV"}, {31, "TR"}, {54, "AF"}, {9, "EN"},  {17, "EN"}, {25, "EN"}};
    // Primary 7 gives an empty candidate, while several different primaries all map to EN.
    for (const Case& c : cases) EXPECT_EQ(StartLanguageCandidate(c.primary), c.code) << c.primary;

    SetSystemDefaultLanguage(12 | (1 << 10));
    EXPECT_EQ(ChooseStartLanguage(""), "FR");
    EXPECT_EQ(ChooseStartLanguage("HU"), "HU");
    // "ENG" is not two characters, so the choice falls back to the system candidate, FR, from 12 |
    // (1 << 10).
    EXPECT_EQ(ChooseStartLanguage("ENG"), "FR"); // a setting of other than two characters is ignored

    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::English, QLocale::UnitedStates)), 9 | (1 << 10));
    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::English, QLocale::Canada)), 9 | (4 << 10));
    // The mask keeps only the primary language, so the check does not depend on which sublanguage
    // the locale maps to.
    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::Hungarian, QLocale::Hungary)) & 0x3FF, 14);
    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::Portuguese, QLocale::Brazil)) & 0x3FF, 22);
}
