// Checks the phrase data as it travels inside the built command-line program:
// every language in every group, placeholders, line breaks and HTML tags kept,
// and a group for every German text the code looks up.
#include "engine/FileFilter.h"
#include "engine/SearchPhrases.h"
#include "language/AppendedSections.h"
#include "language/PhraseSystem.h"
#include "language/PhraseTable.h"
#include "language/SectionFormat.h"
#include "language/TextFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

const char* const kLanguages[] = {"DE", "EN", "HU", "ES", "TR", "NL", "EO", "EL", "ZH",
                                  "IT", "SQ", "BR", "PL", "CS", "FR", "AF", "SV", "RU"};

bool SourceExists() { return std::ifstream(QUILLON_PHRASE_SOURCE).good(); }

// Each part that shows texts builds its phrase table on first use; asking it for a text
// makes its table. A new part with a phrase table is added here.
void BuildAllPhraseTables() {
    FileSearchText(0);
    SearchRunText(0);
    FilterPhrase(0);
}

std::string Utf8(std::u16string_view s) { return FromWide(s, CP_UTF8); }

int Count(std::u16string_view text, std::u16string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// HTML tag names in order of appearance ("b", "/b", "a", ...): attributes such
// as link targets may differ between languages.
std::vector<QString> Tags(std::u16string_view text) {
    // Only element names count: "<Laufwerk>" in a message is a word to translate, not markup.
    static const QRegularExpression tag(
        QStringLiteral(
            "<\\s*(/?(?:a|b|i|u|p|br|hr|div|span|font|img|table|tr|td|th|ul|ol|li|h[1-6]|em|strong|small|big|"
            "center|sub|sup|pre|tt|body|html|head|title|style))\\b[^<>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<QString> tags;
    auto it = tag.globalMatch(QString::fromStdU16String(std::u16string(text)));
    while (it.hasNext()) tags.push_back(it.next().captured(1).toLower());
    return tags;
}

class LanguageData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SourceExists()) GTEST_SKIP() << "data/Quillon.lng.txt does not exist yet; nothing is packed";
        if (std::string_view(QUILLON_CLI_PATH).empty()) GTEST_SKIP() << "this build has no quillon-cli";
        TSectionReader reader;
        ASSERT_TRUE(reader.Init(QUILLON_CLI_PATH)) << "cannot read " << QUILLON_CLI_PATH;
        std::string bytes;
        ASSERT_TRUE(reader.GetSection(sections::kPhraseSection, bytes))
            << QUILLON_CLI_PATH << " carries no phrase section";
        TWideStringList lines;
        lines.SetTextFromUnicode(BytesToText(bytes));
        system.ParsePhraseLines(lines, false);
        ASSERT_GT(system.GroupCount(), 0);
    }
    TPhraseSystem system;
};

} // namespace

TEST_F(LanguageData, LanguagesInOrderOfFirstAppearance) {
    auto languages = system.Languages();
    std::vector<std::string> codes;
    for (const auto& l : languages)
        if (l.code != "US") codes.push_back(l.code);
    EXPECT_EQ(codes, std::vector<std::string>(std::begin(kLanguages), std::end(kLanguages)));
    for (const auto& l : languages) EXPECT_NE(l.root, nullptr) << l.code;
}

TEST_F(LanguageData, EveryGroupCompleteWithPlaceholdersKept) {
    // One report per group, naming every language that lacks the phrase or
    // changes its "%1", "#13#" or HTML tags.
    int groupNumber = 0;
    system.ForEachGroup([&](const TPhraseGroup& g) {
        ++groupNumber;
        const std::u16string& german = g.Phrase(system.IndexOfLanguage("DE"));
        std::string missing, damaged;
        for (const char* code : kLanguages) {
            const std::u16string& phrase = g.Phrase(system.IndexOfLanguage(code));
            if (phrase.empty()) {
                missing += std::string(" ") + code;
            } else if (Count(phrase, u"%1") != Count(german, u"%1") ||
                       Count(phrase, u"#13#") != Count(german, u"#13#") || Tags(phrase) != Tags(german)) {
                damaged += std::string(" ") + code;
            }
        }
        if (!missing.empty() || !damaged.empty())
            ADD_FAILURE() << "group " << groupNumber << " \"" << Utf8(german.substr(0, 60)) << "\""
                          << (missing.empty() ? "" : " lacks" + missing)
                          << (damaged.empty() ? "" : "; placeholders, line breaks or tags differ in" + damaged);
    });
}

TEST_F(LanguageData, GermanTextsHaveUniqueGroupsAndIdsExist) {
    std::map<std::u16string, int> seen;
    system.ForEachGroup([&](const TPhraseGroup& g) { ++seen[g.Phrase(system.IndexOfLanguage("DE"))]; });
    for (const auto& [german, count] : seen) EXPECT_EQ(count, 1) << "German phrase twice: " << Utf8(german);
    for (int id : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) // 20: translators' credits
        EXPECT_FALSE(system.GetById(id).empty()) << "no group with ID " << id;
    for (std::u16string_view text : {u"Warnung", u"Fehler", u"Informationen", u"Ja", u"Nein", u"OK", u"Abbrechen"})
        EXPECT_TRUE(system.HasPhrase(text, "DE")) << Utf8(text);
}

TEST_F(LanguageData, EveryTextInThePhraseTablesHasAGroup) {
    BuildAllPhraseTables();
    ASSERT_FALSE(RegisteredPhraseTables().empty());
    for (const TPhraseTable* table : RegisteredPhraseTables()) {
        for (int i = 0; i < table->Count(); ++i) {
            if (table->Number(i) == 0) continue; // a table's own label is never shown
            std::u16string text = table->Get(i);
            EXPECT_TRUE(system.HasPhrase(text, "DE")) << "no group for: " << Utf8(text);
        }
    }
}

TEST_F(LanguageData, FolderTextsSpeakOfThisSystem) {
    // Texts about system folders, the programs folder, the file manager and the
    // quilloned folder name what they are here, in every language.
    for (std::u16string_view german :
         {u"Pfad #%1 enthält einen Systemordner", u"Pfad #%1 enthält den Ordner für installierte Programme",
          u"Ordner im Dateimanager anzeigen",
          u"Dateien in den Ordner quilloned verschieben (im Persönlichen Ordner oder oben im Dateisystem)"}) {
        ASSERT_TRUE(system.HasPhrase(german, "DE")) << Utf8(german);
        for (const char* code : kLanguages) {
            const std::u16string phrase = system.Translate(german, "DE", code);
            for (std::u16string_view word : {u"Windows", u"Explorer", u"Program Files", u"\\"})
                EXPECT_EQ(phrase.find(word), std::u16string::npos) << code << ": " << Utf8(phrase);
        }
    }
}
