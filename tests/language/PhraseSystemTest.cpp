#include "language/PhraseSystem.h"
#include "language/TextFiles.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Languages in order of first appearance: DE, EN, FR, US, HU.
constexpr std::u16string_view kPhrases = u"// ID=1;\n"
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

void LoadFixture(TPhraseSystem& system, bool keepLines = false) {
    TWideStringList lines;
    lines.SetTextFromUnicode(kPhrases);
    system.ParsePhraseLines(lines, keepLines);
}

class PhraseSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadFixture(*PhraseSystem());
        PhraseSystem()->SetCurrentCode("DE");
        PhraseSystem()->SetSecondCode("EN");
        SetSystemDefaultLanguage(7 | (1 << 10));
        SetFormTranslator(nullptr);
    }
    void TearDown() override {
        PhraseSystem()->Clear();
        PhraseSystem()->SetCurrentCode("DE");
        SetFormTranslator(nullptr);
    }
};

} // namespace

TEST(Translate, Table) {
    TPhraseSystem system;
    LoadFixture(system);
    struct Case {
        std::u16string text;
        const char *from, *to;
        std::u16string result;
    } cases[] = {
        {u"&Nein", "DE", "FR", u"Non"},                   // accelerator dropped in a translation
        {u"&Nein", "DE", "DE", u"&Nein"},                 // kept when nothing is translated
        {u"Abgebrochen.", "DE", "FR", u"Annulé."},
        {u"  Abgebrochen :.", "DE", "FR", u"  Annulé :."},
        {u"ABGEBROCHEN", "DE", "FR", u"Annulé"},          // case-insensitive pass
        {u"Nein", "DE", "US", u"No"},                     // missing in US: its parent EN
        {u"Abgebrochen", "DE", "US", u"Canceled"},
        {u"No", "US", "DE", u"Nein"},                     // leaving US: its shown EN text is recognised
        {u"Canceled", "US", "FR", u"Annulé"},
        {u"Nur Deutsch und Englisch", "DE", "FR", u"Only German and English"}, // second language
        {u"Suche starten", "DE", "HU", u"Start search"},
        {u"Annulé", "FR", "EN", u"Cancelled"},
        {u"Nein", "DE", "XX", u"Nein"},                   // not a loaded language
        {u"&Unbekannt.", "DE", "FR", u"Unbekannt."},
        {u"...", "DE", "FR", u"..."},
        {u"   ", "DE", "FR", u"   "},
        {u": .", "DE", "FR", u": ."},
        {u"", "DE", "FR", u""},
        {u"& Nein", "DE", "FR", u"& Nein"},               // "&" before a blank is no accelerator
    };
    for (const Case& c : cases)
        EXPECT_EQ(system.Translate(c.text, c.from, c.to), c.result)
            << FromWide(c.text, CP_UTF8) << " " << c.from << "->" << c.to;
}

TEST(Translate, HasPhraseUsesTheSameNormalisation) {
    TPhraseSystem system;
    LoadFixture(system);
    EXPECT_TRUE(system.HasPhrase(u"&Nein:", "DE"));
    EXPECT_TRUE(system.HasPhrase(u"  abgebrochen.", "DE"));
    EXPECT_TRUE(system.HasPhrase(u"Annulé", "FR"));
    EXPECT_FALSE(system.HasPhrase(u"Annulé", "DE"));
    EXPECT_FALSE(system.HasPhrase(u"Nein", "XX"));
}

TEST(Translate, HintsTranslateOnlyTheShortPart) {
    TPhraseSystem system;
    LoadFixture(system);
    EXPECT_EQ(system.TranslateHint(u"Suche starten|Suche starten", "DE", "FR"), u"Lancer la recherche|Suche starten");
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
        {"XX", "XX", 3, u"Only German and English"},     // then English, then the base
        {"DE", "EN", 99, u""},
    };
    for (const Case& c : cases) {
        PhraseSystem()->SetCurrentCode(c.current);
        PhraseSystem()->SetSecondCode(c.second);
        EXPECT_EQ(PhraseSystem()->GetById(c.id), c.text) << c.current << " " << c.id;
    }
    PhraseSystem()->SetCurrentCode("EN");
    EXPECT_EQ(PhraseById(2), u"File %1 missing\rLine two");
}

TEST_F(PhraseSystemTest, PhraseTables) {
    TPhraseTable* table = NewPhraseTable();
    table->Add(u"TestUnit", 0);
    table->Add(u"Datei %1 fehlt#13#Zeile zwei", 1);
    table->Add(u"ABGEBROCHEN", 2);
    table->Add(u"Abgebrochen", 3); // equal apart from case: dropped
    table->Add255Obj("Gr\xFC\xDF" "e \x80", 4);
    table->Add255Obj(std::string(300, 'x'), 5);
    EXPECT_EQ(table->Phrase(3), u"");
    EXPECT_EQ(table->Phrase(4), u"Grüße €");
    EXPECT_EQ(table->Phrase(5).size(), 255u);
    EXPECT_EQ(table->Phrase(1), u"Datei %1 fehlt\rZeile zwei");
    EXPECT_EQ(table->PhraseWith(1, u"a.txt"), u"Datei a.txt fehlt\rZeile zwei");

    ASSERT_TRUE(SetProgramLanguage("EN"));
    EXPECT_EQ(table->Phrase(2), u"Cancelled");
    // Inserted text is not scanned again, even when it holds "%1" itself.
    EXPECT_EQ(table->PhraseWith(1, u"%1%1"), u"File %1%1 missing\rLine two");
    EXPECT_EQ(table->Phrase(77), u"");

    auto tables = RegisteredPhraseTables();
    EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end());
}

TEST_F(PhraseSystemTest, ProgramLanguageRules) {
    struct Case {
        uint16_t system;
        const char* requested;
        bool ok;
        const char *current, *second;
    } cases[] = {
        {9 | (1 << 10), "EN", true, "US", "EN"},  // American English system
        {9 | (4 << 10), "EN", true, "US", "EN"},  // Canada
        {9 | (2 << 10), "EN", true, "EN", "EN"},  // British English
        {7 | (1 << 10), "EN", true, "EN", "EN"},
        {9 | (1 << 10), "HU", true, "HU", "DE"},  // Hungarian's second language is German
        {9 | (1 << 10), "ES", false, "DE", "EN"}, // not in the data: nothing changes
    };
    for (const Case& c : cases) {
        PhraseSystem()->SetCurrentCode("DE");
        PhraseSystem()->SetSecondCode("EN");
        SetSystemDefaultLanguage(c.system);
        EXPECT_EQ(SetProgramLanguage(c.requested), c.ok) << c.requested;
        EXPECT_EQ(PhraseSystem()->CurrentCode(), c.current) << c.requested;
        EXPECT_EQ(PhraseSystem()->SecondCode(), c.second) << c.requested;
    }
}

TEST_F(PhraseSystemTest, LanguageMenu) {
    auto menu = PhraseSystem()->BuildLanguageMenu(true);
    std::vector<std::u16string> captions;
    for (const auto& e : menu) captions.push_back(e.caption);
    // One English item although both EN and US are loaded.
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Deutsch (German)", u"English", u"Français (French)",
                                                     u"Magyar (Hungarian)"}));
    EXPECT_EQ(menu[2].languageIndex, PhraseSystem()->IndexOfLanguage("FR"));
    EXPECT_EQ(PhraseSystem()->BuildLanguageMenu(false).size(), 3u);

    SetSystemDefaultLanguage(9 | (1 << 10));
    EXPECT_EQ(LanguageMenuClick(u"&English"), "EN"); // the setting keeps the parent
    EXPECT_EQ(PhraseSystem()->CurrentCode(), "US");
    EXPECT_EQ(LanguageMenuClick(u"Magyar (Hungarian)"), "HU");
    EXPECT_EQ(LanguageMenuClick(u"Klingon"), "");
    EXPECT_EQ(PhraseSystem()->CurrentCode(), "HU");
}

TEST_F(PhraseSystemTest, FindLanguageByName) {
    struct Case {
        std::u16string name;
        std::string code;
    } cases[] = {
        {u"Deutsch (German)", "DE"}, {u" english ", "EN"}, {u"FRANÇAIS", "FR"},
        {u"hu", "HU"},               {u"Hungarian", ""},   {u"FRX", ""},
        {u"Shqip", ""},               {u"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PhraseSystem()->FindLanguageByName(c.name), c.code);
}

TEST_F(PhraseSystemTest, StartLanguage) {
    struct Case {
        int primary;
        std::string code;
    } cases[] = {{4, "ZH"},  {5, "CS"},  {7, ""},   {8, "EL"},  {10, "ES"}, {12, "FR"}, {14, "HU"},
                 {16, "IT"}, {19, "NL"}, {21, "PL"}, {22, "BR"}, {28, "SQ"}, {29, "SV"}, {31, "TR"},
                 {54, "AF"}, {9, "EN"},  {17, "EN"}, {25, "EN"}};
    for (const Case& c : cases) EXPECT_EQ(StartLanguageCandidate(c.primary), c.code) << c.primary;

    SetSystemDefaultLanguage(12 | (1 << 10));
    EXPECT_EQ(ChooseStartLanguage(""), "FR");
    EXPECT_EQ(ChooseStartLanguage("HU"), "HU");
    EXPECT_EQ(ChooseStartLanguage("ENG"), "FR"); // a setting of other than two characters is ignored

    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::English, QLocale::UnitedStates)), 9 | (1 << 10));
    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::English, QLocale::Canada)), 9 | (4 << 10));
    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::Hungarian, QLocale::Hungary)) & 0x3FF, 14);
    EXPECT_EQ(WindowsLanguageId(QLocale(QLocale::Portuguese, QLocale::Brazil)) & 0x3FF, 22);
}

TEST_F(PhraseSystemTest, SwitchLanguageTranslatesFormsThenSetsCurrent) {
    std::vector<std::string> calls;
    SetFormTranslator([&](const std::string& from, const std::string& to) {
        calls.push_back(from + ">" + to + " current " + PhraseSystem()->CurrentCode());
    });
    EXPECT_FALSE(SwitchLanguage("DE", "ES", "FR"));
    EXPECT_EQ(PhraseSystem()->SecondCode(), "EN");
    EXPECT_TRUE(SwitchLanguage("DE", "FR", ""));
    EXPECT_EQ(calls, (std::vector<std::string>{"DE>FR current DE"}));
    EXPECT_EQ(PhraseSystem()->CurrentCode(), "FR");
    EXPECT_EQ(TranslateText(u"Abgebrochen."), u"Annulé.");
    PhraseSystem()->Clear();
    EXPECT_FALSE(SwitchLanguage("FR", "DE", ""));
    EXPECT_EQ(TranslateText(u"Abgebrochen."), u"Abgebrochen.");
}

TEST(SplitAtLineBreak, Table) {
    EXPECT_EQ(SplitAtLineBreak(u" Eins \r Zwei\rDrei "), std::make_pair(std::u16string(u"Eins"), std::u16string(u"Zwei\rDrei")));
    EXPECT_EQ(SplitAtLineBreak(u" nur eins "), std::make_pair(std::u16string(u"nur eins"), std::u16string()));
}

TEST_F(PhraseSystemTest, SavePhrases) {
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
    EXPECT_NE(all.find(u"// ID=1;\r\nDE=Doppelte Dateien finden\r\nEN=Find duplicate files\r\nFR=Trouver les doublons\r\n\r\n"),
              std::u16string::npos);
    EXPECT_EQ(all.find(u"US="), std::u16string::npos);
    EXPECT_EQ(all.find(u"HU="), std::u16string::npos);
    // Without kept source lines there is nothing to save.
    LoadFixture(*PhraseSystem(), false);
    EXPECT_EQ(PhraseSystem()->CollectPhraseLines("").Count(), 0);
    EXPECT_FALSE(SavePhrases(false, dir.Path("no/such/folder.txt")));
}
