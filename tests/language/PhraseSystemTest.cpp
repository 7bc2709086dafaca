// Lookups and language switches of the phrase system.
#include "PhraseFixture.h"
#include "language/TextFiles.h"

#include <gtest/gtest.h>

class PhraseSystemTest : public LoadedPhraseSystemTest {};

// Uses its own phrase system, so neither the global state nor the fixture's current language
// affects these cases.
TEST(Translate, Table) {
    TPhraseSystem system;
    LoadFixture(system);
    struct Case {
        std::u16string text;
        const char *from, *to;
        std::u16string result;
    } cases[] = {
        {u"&Nein", "DE", "FR", u"Non"},   // accelerator dropped in a translation
        {u"&Nein", "DE", "DE", u"&Nein"}, // kept when nothing is translated
        {u"Abgebrochen.", "DE", "FR", u"Annulé."},
        {u"  Abgebrochen :.", "DE", "FR", u"  Annulé :."},
        {u"ABGEBROCHEN", "DE", "FR", u"Annulé"}, // case-insensitive pass
        {u"Nein", "DE", "US", u"No"},            // missing in US: its parent EN
        {u"Abgebrochen", "DE", "US", u"Canceled"},
        {u"No", "US", "DE", u"Nein"}, // leaving US: its shown EN text is recognised
        {u"Canceled", "US", "FR", u"Annulé"},
        {u"Nur Deutsch und Englisch", "DE", "FR", u"Only German and English"}, // second language
        {u"Suche starten", "DE", "HU", u"Start search"},
        {u"Annulé", "FR", "EN", u"Cancelled"},
        {u"Nein", "DE", "XX", u"Nein"}, // not a loaded language
        {u"&Unbekannt.", "DE", "FR", u"Unbekannt."},
        {u"...", "DE", "FR", u"..."},
        {u"   ", "DE", "FR", u"   "},
        {u": .", "DE", "FR", u": ."},
        {u"", "DE", "FR", u""},
        {u"& Nein", "DE", "FR", u"& Nein"}, // "&" before a blank is no accelerator
    };
    // The UTF-8 text and the language pair name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(system.Translate(c.text, c.from, c.to), c.result)
            << FromWide(c.text, CP_UTF8) << " " << c.from << "->" << c.to;
}

TEST(Translate, HasPhraseUsesTheSameNormalisation) {
    TPhraseSystem system;
    LoadFixture(system);
    // The accelerator, a trailing colon, leading blanks and letter case are all ignored, just as
    // in Translate.
    EXPECT_TRUE(system.HasPhrase(u"&Nein:", "DE"));
    EXPECT_TRUE(system.HasPhrase(u"  abgebrochen.", "DE"));
    EXPECT_TRUE(system.HasPhrase(u"Annulé", "FR"));
    // Only the named language is searched, so a French text is not found as German.
    EXPECT_FALSE(system.HasPhrase(u"Annulé", "DE"));
    EXPECT_FALSE(system.HasPhrase(u"Nein", "XX"));
}

TEST(Translate, HintsTranslateOnlyTheShortPart) {
    TPhraseSystem system;
    LoadFixture(system);
    // Only the part before '|' is translated; the long part after it is kept word for word.
    EXPECT_EQ(system.TranslateHint(u"Suche starten|Suche starten", "DE", "FR"), u"Lancer la recherche|Suche starten");
    // An empty short part stays empty rather than being filled from the long part.
    EXPECT_EQ(system.TranslateHint(u"|Suche starten", "DE", "FR"), u"|Suche starten");
    EXPECT_EQ(system.TranslateHint(u"Suche starten", "DE", "FR"), u"Lancer la recherche");
}

TEST_F(PhraseSystemTest, GetByIdFallbackOrder) {
    struct Case {
        const char *current, *second;
        int id;
        std::u16string text;
    } cases[] = {
        {"FR", "EN", 1, u"Trouver les doublons"},
        {"US", "EN", 1, u"Find duplicate files, US"},
        {"FR", "EN", 2, u"File %1 missing#13#Line two"}, // no FR: second language
        {"HU", "DE", 3, u"Nur Deutsch und Englisch"},    // Hungarian falls back to German first
        {"FR", "HU", 2, u"Hiányzik: %1#13#Második sor"},
        {"XX", "XX", 3, u"Only German and English"}, // then English, then the base
        {"DE", "EN", 99, u""},
    };
    // Each case sets both codes itself, so the order of the cases does not matter.
    for (const Case& c : cases) {
        PhraseSystem()->SetCurrentCode(c.current);
        PhraseSystem()->SetSecondCode(c.second);
        EXPECT_EQ(PhraseSystem()->GetById(c.id), c.text) << c.current << " " << c.id;
    }
    PhraseSystem()->SetCurrentCode("EN");
    // PhraseById turns "#13#" into a carriage return, which GetById leaves in place.
    EXPECT_EQ(PhraseById(2), u"File %1 missing\rLine two");
}

TEST_F(PhraseSystemTest, LanguageMenu) {
    auto menu = PhraseSystem()->BuildLanguageMenu(true);
    std::vector<std::u16string> captions;
    for (const auto& e : menu) captions.push_back(e.caption);
    // One English item although both EN and US are loaded.
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Deutsch (German)", u"English", u"Français (French)",
                                                     u"Magyar (Hungarian)"}));
    // The menu position and the language index are separate values, so the item carries its own
    // index.
    EXPECT_EQ(menu[2].languageIndex, PhraseSystem()->IndexOfLanguage("FR"));
    EXPECT_EQ(PhraseSystem()->BuildLanguageMenu(false).size(), 3u);

    SetSystemDefaultLanguage(9 | (1 << 10));
    // The accelerator is ignored; with a US-English system the shown language becomes US, while EN
    // is returned to be stored.
    EXPECT_EQ(LanguageMenuClick(u"&English"), "EN"); // the setting keeps the parent
    EXPECT_EQ(PhraseSystem()->CurrentCode(), "US");
    EXPECT_EQ(LanguageMenuClick(u"Magyar (Hungarian)"), "HU");
    // An unknown caption returns an empty code and leaves the current language on HU.
    EXPECT_EQ(LanguageMenuClick(u"Klingon"), "");
    EXPECT_EQ(PhraseSystem()->CurrentCode(), "HU");
}

TEST_F(PhraseSystemTest, FindLanguageByName) {
    struct Case {
        std::u16string name;
        std::string code;
    } cases[] = {
        {u"Deutsch (German)", "DE"}, {u" english ", "EN"}, {u"FRANÇAIS", "FR"}, {u"hu", "HU"},
        {u"Hungarian", ""},          {u"FRX", ""},         {u"Shqip", ""},      {u"", ""},
    };
    // Names match case-insensitively after trimming, by caption, native name or code; the English
    // name alone and languages not loaded give "".
    for (const Case& c : cases) EXPECT_EQ(PhraseSystem()->FindLanguageByName(c.name), c.code);
}

TEST_F(PhraseSystemTest, SwitchLanguageTranslatesFormsThenSetsCurrent) {
    std::vector<std::string> calls;
    SetFormTranslator([&](const std::string& from, const std::string& to) {
        calls.push_back(from + ">" + to + " current " + PhraseSystem()->CurrentCode());
    });
    // ES is not loaded, so the switch fails and the second language stays as it was.
    EXPECT_FALSE(SwitchLanguage("DE", "ES", "FR"));
    EXPECT_EQ(PhraseSystem()->SecondCode(), "EN");
    EXPECT_TRUE(SwitchLanguage("DE", "FR", ""));
    // The translator runs once, before the current code changes, so forms are translated from the
    // old language.
    EXPECT_EQ(calls, (std::vector<std::string>{"DE>FR current DE"}));
    EXPECT_EQ(PhraseSystem()->CurrentCode(), "FR");
    EXPECT_EQ(TranslateText(u"Abgebrochen."), u"Annulé.");
    PhraseSystem()->Clear();
    // With no data loaded the switch fails, and TranslateText returns its input unchanged.
    EXPECT_FALSE(SwitchLanguage("FR", "DE", ""));
    EXPECT_EQ(TranslateText(u"Abgebrochen."), u"Abgebrochen.");
}

TEST(SplitAtLineBreak, Table) {
    // Splits at the first '\r' and trims both parts; later breaks stay in the second part.
    EXPECT_EQ(SplitAtLineBreak(u" Eins \r Zwei\rDrei "),
              std::make_pair(std::u16string(u"Eins"), std::u16string(u"Zwei\rDrei")));
    // Without a line break, the second part is empty.
    EXPECT_EQ(SplitAtLineBreak(u" nur eins "), std::make_pair(std::u16string(u"nur eins"), std::u16string()));
}
