// The appended-section reader, the packer that writes the sections, and the
// phrase-file parser.
#include "language/AppendedSections.h"
#include "TestUtil.h"
#include "language/PhraseFile.h"
#include "language/PhraseSystem.h"
#include "language/SectionFormat.h"
#include "language/TextFiles.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Uses the same delimiter and key as the reader, so the bytes built here are ones the reader
// recognises.
std::string Marker(std::string_view name) {
    return sections::SectionMarker(name, sections::kDelimiter, sections::kKey);
}

// Takes the length apart from the content so that cases can declare lengths that disagree with the
// bytes actually present.
std::string Section(std::string_view name, std::string_view content, uint32_t length) {
    return Marker(name) + sections::LengthField(length) + std::string(content);
}

// The phrase parser takes a line list, so the text is split into lines first.
TWideStringList Lines(std::u16string_view text) {
    TWideStringList lines;
    lines.SetTextFromUnicode(text);
    return lines;
}

} // namespace

TEST(SectionMarker, NameIsScrambled) {
    std::string marker = Marker("Section:Quillon.lng");
    // The name "Section:Quillon.lng" has 19 characters; one byte on each side brings the marker to
    // 21.
    EXPECT_EQ(marker.size(), 21u);
    EXPECT_EQ(uint8_t(marker.front()), uint8_t(sections::kDelimiter - 1));
    EXPECT_EQ(uint8_t(marker.back()), uint8_t(sections::kDelimiter - 1));
    // Each name byte is XORed with the key, so the plain name never appears in the file; the
    // second byte is the first letter, 'S', XORed with the key.
    EXPECT_EQ(marker.find("Quillon"), std::string::npos);
    EXPECT_EQ(marker[1], char('S' ^ sections::kKey));
}

TEST(SectionReader, Table) {
    // Everything before the beginning mark counts as the program itself.
    const std::string program = "\x7F"
                                "ELF program proper";
    // The beginning mark is itself an empty section, and only sections after it are looked for.
    const std::string begin = Section(sections::kBeginningMark, "", 0);
    struct Case {
        const char* what;
        std::string file;
        bool found;
        std::string content;
    } cases[] = {
        {"plain section", program + begin + Section("Section:A", "hello", 5), true, "hello"},
        {"first of two", program + begin + Section("Section:A", "one", 3) + Section("Section:A", "two", 3), true,
         "one"},
        {"length beyond the end", program + begin + Section("Section:A", "abc", 1000), true, "abc"},
        {"shorter length", program + begin + Section("Section:A", "abcdef", 2), true, "ab"},
        {"empty content", program + begin + Section("Section:A", "", 0), true, ""},
        {"three bytes after marker", program + begin + Marker("Section:A") + "abc", false, ""},
        {"no beginning mark", program + Section("Section:A", "hello", 5), false, ""},
        {"section before the mark", program + Section("Section:A", "x", 1) + begin, false, ""},
        {"other name", program + begin + Section("Section:B", "x", 1), false, ""},
        // Sections inside the ELF file: the rest of the file follows them.
        {"followed by other data",
         program + begin + Section("Section:B", "x", 1) + Section("Section:A", "hello", 5) + std::string("\0\0\x01", 3),
         true, "hello"},
    };
    // Content starts as "stale" to show that a miss clears the output. The cases show that the
    // first of two equal names wins, that a length past the file end gives what remains, that a
    // shorter length truncates, that a marker followed by only three bytes gives no section, and
    // that a section placed before the mark is ignored.
    for (const Case& c : cases) {
        TSectionReader reader;
        ASSERT_TRUE(reader.InitFromBytes(c.file)) << c.what;
        std::string content = "stale";
        EXPECT_EQ(reader.GetSection("Section:A", content), c.found) << c.what;
        EXPECT_EQ(content, c.content) << c.what;
    }
}

TEST(SectionReader, NotReadyUntilAFileIsRead) {
    TTempFolder dir;
    TSectionReader reader;
    std::string bytes;
    // Before any Init, GetSection finds nothing.
    EXPECT_FALSE(reader.GetSection("x", bytes));
    EXPECT_FALSE(reader.Init(dir.Path("missing")));
    EXPECT_FALSE(reader.Init(dir.Write("empty", "")));
    // A missing or empty file fails Init and leaves the reader NotStarted.
    EXPECT_EQ(reader.State(), TSectionReader::TState::NotStarted);
    EXPECT_TRUE(reader.Init(dir.Write("prog", "program only")));
    EXPECT_EQ(reader.State(), TSectionReader::TState::Ready);
    EXPECT_FALSE(reader.HasAppendedData());
    // Without a beginning mark, the whole 12-byte file counts as the program.
    EXPECT_EQ(reader.ProgramSize(), 12u);
}

// The packer appends to a real executable (a copy of itself), which still runs
// afterwards, and the reader finds the sections where the packer put them.
TEST(SectionPacker, PacksRepacksAndProgramStillRuns) {
    TTempFolder dir;
    std::string exe = dir.Path("packed-tool");
    // The packer executable itself is copied and made executable, so a real program receives the
    // sections.
    std::string original = ReadBytes(QUILLON_PACKER_PATH);
    ASSERT_FALSE(original.empty());
    dir.Write("packed-tool", original);
    ASSERT_EQ(::chmod(exe.c_str(), 0755), 0);
    // The phrase file is UTF-8 with a byte order mark, mixed CRLF and LF line ends, non-ASCII
    // letters and a character outside the 16-bit range.
    std::string text = dir.Write("phrases.txt", "\xEF\xBB\xBF// ID=5;\nDE=Tipps\r\nEN=Tips\n\nDE=Gr\xC3\xBC\xC3\x9F"
                                                "e \xF0\x9F\x98\x80\n");
    std::string raw = dir.Write("raw.bin", std::string("\0\1\2\3\4", 5));

    // Returns -1 when the process did not exit normally, so a crash can never pass as exit code 0.
    auto pack = [&](QStringList args) {
        QProcess p;
        p.start(QUILLON_PACKER_PATH, QStringList{QString::fromStdString(exe)} + args);
        p.waitForFinished();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // The second round packs an already packed file; the program size still equals the original,
    // so the old sections are replaced rather than stacked.
    for (int round = 0; round < 2; ++round) { // packing twice replaces the first run's sections
        ASSERT_EQ(pack({"--text", "Section:Quillon.lng", QString::fromStdString(text), "--raw", "Section:Raw",
                        QString::fromStdString(raw)}),
                  0);
        TSectionReader reader;
        ASSERT_TRUE(reader.Init(exe));
        EXPECT_EQ(reader.ProgramSize(), original.size());
        std::string bytes;
        ASSERT_TRUE(reader.GetSection(sections::kPhraseSection, bytes));
        // The stored text drops the UTF-8 mark, begins with FF FE and ends every line, the last
        // included, with CRLF.
        EXPECT_EQ(bytes, "\xFF\xFE" + Le(u"// ID=5;\r\nDE=Tipps\r\nEN=Tips\r\n\r\nDE=Grüße 😀\r\n"));
        ASSERT_TRUE(reader.GetSection("Section:Raw", bytes));
        EXPECT_EQ(bytes, std::string("\0\1\2\3\4", 5));
    }
    // The packed program must still run and print its usage.
    QProcess run;
    run.start(QString::fromStdString(exe), {"--help"});
    ASSERT_TRUE(run.waitForFinished());
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(run.readAllStandardOutput().startsWith("usage"));

    // Sections added to the ELF file the way the build does survive stripping.
    if (std::system("objcopy --version >/dev/null 2>&1 && strip --version >/dev/null 2>&1") == 0) {
        const std::string inner = dir.Path("inner-tool"), blob = dir.Path("sections");
        dir.Write("inner-tool", original);
        ASSERT_EQ(::chmod(inner.c_str(), 0755), 0);
        QProcess p;
        p.start(QUILLON_PACKER_PATH, {"--only-sections", QString::fromStdString(blob), "--text", "Section:Quillon.lng",
                                      QString::fromStdString(text)});
        ASSERT_TRUE(p.waitForFinished());
        ASSERT_EQ(p.exitCode(), 0);
        ASSERT_EQ(std::system(("objcopy --add-section .quillon=" + blob +
                               " --set-section-flags .quillon=noload,readonly " + inner + " && strip " + inner)
                                  .c_str()),
                  0);
        TSectionReader reader;
        ASSERT_TRUE(reader.Init(inner));
        std::string bytes;
        ASSERT_TRUE(reader.GetSection(sections::kPhraseSection, bytes));
        EXPECT_EQ(bytes, "\xFF\xFE" + Le(u"// ID=5;\r\nDE=Tipps\r\nEN=Tips\r\n\r\nDE=Grüße 😀\r\n"));
        QProcess stripped;
        stripped.start(QString::fromStdString(inner), {"--help"});
        ASSERT_TRUE(stripped.waitForFinished());
        EXPECT_EQ(stripped.exitCode(), 0);
    }

    // Bad input fails the build step and leaves the program untouched.
    std::string before = ReadBytes(exe);
    // A truncated UTF-8 sequence, a missing input file and an unknown option must each give a
    // nonzero exit code and leave the program's bytes as they were.
    EXPECT_NE(pack({"--text", "Section:Quillon.lng", QString::fromStdString(dir.Write("bad.txt", "DE=\xC3"))}), 0);
    EXPECT_NE(pack({"--text", "Section:Quillon.lng", QString::fromStdString(dir.Path("missing.txt"))}), 0);
    EXPECT_NE(pack({"--bogus"}), 0);
    EXPECT_EQ(ReadBytes(exe), before);
}

// A program loads its phrases from its own section, else from the ".lng"
// file beside it; a UTF-8 file with a mark loads nothing.
TEST(LoadLanguageData, SectionThenExternalFile) {
    TTempFolder dir;
    const std::u16string phrases = u"DE=Ja\r\nEN=Yes\r\n";
    struct Case {
        const char* what;
        std::string program; // the program file
        std::string lng;     // the ".lng" file beside it ("" = none)
        bool loaded;
        std::u16string english;
    } cases[] = {
        {"section with mark",
         "prog" + Section(sections::kBeginningMark, "", 0) +
             Section(sections::kPhraseSection, "\xFF\xFE" + Le(phrases), 1000),
         "", true, u"Yes"},
        {"section without mark",
         "prog" + Section(sections::kBeginningMark, "", 0) +
             Section(sections::kPhraseSection, Le(u"DE=Ja\nEN=Yep"), 26),
         "", true, u"Yep"},
        {"empty section, lng file",
         "prog" + Section(sections::kBeginningMark, "", 0) + Section(sections::kPhraseSection, "", 0),
         "\xFF\xFE" + Le(u"DE=Ja\r\nEN=Yeah"), true, u"Yeah"},
        {"8-bit lng file", "prog", "DE=Ja\r\nEN=Yes sir", true, u"Yes sir"},
        {"UTF-8 lng file with mark", "prog",
         "\xEF\xBB\xBF"
         "DE=Ja\r\nEN=Yes",
         false, u""},
        {"nothing", "prog", "", false, u""},
    };
    for (const Case& c : cases) {
        std::string program = dir.Write("quillon", c.program);
        ::unlink(dir.Path("quillon.lng").c_str());
        if (!c.lng.empty()) dir.Write("quillon.lng", c.lng);
        TPhraseSystem system;
        TSectionReader reader;
        EXPECT_EQ(LoadLanguageDataFrom(program, reader, false, system), c.loaded) << c.what;
        // When nothing loads, Translate returns the German source unchanged.
        EXPECT_EQ(system.Translate(u"Ja", "DE", "EN"), c.loaded ? c.english : u"Ja") << c.what;
    }
}

// Groups are separated by blank lines, and a group takes its comment from the comment line before
// it. Phrase(0) and Phrase(1) are DE and EN because that is the order in which the codes first
// appear. The lines without an equals sign and the one- and four-letter keys add nothing to the
// group with ID 5.
TEST(ParsePhraseLines, BlocksCommentsAndIds) {
    TPhraseSystem system;
    system.ParsePhraseLines(Lines(u"\r\n"
                                  u"// ID=7;\r\n"
                                  u"DE=Sieben\r\n"
                                  u"EN=Seven\r\n"
                                  u"\r\n \t\r\n\r\n" // several blank lines are one separator
                                  u"//ID=8;\r\n"     // no blank after "//": no ID
                                  u"DE=Acht\r\n"
                                  u"\r\n"
                                  u"// only a comment\r\n" // yields no group
                                  u"\r\n"
                                  u"DE5=Fünf\r\n" // digit rule: ID 5
                                  u"X=one letter\r\n"
                                  u"ABCD=four letters\r\n"
                                  u"no equals sign\r\n"
                                  u"  en = Five  \r\n" // key trimmed and upper-cased
                                  u"\r\n"
                                  u"// first\r\n"
                                  u"// id=9; other=1\r\n" // last comment kept; item name ignores case
                                  u"DE=Neun\r\n"
                                  u"DE=Nine wins\r\n" // later line of a code wins
                                  u"DE0=ignored\r\n"  // digit rule below 1: line ignored, ID set
                                  u"\r\n"
                                  u"DE=Leer\r\n"),
                            false);
    struct Expected {
        int32_t id;
        std::u16string de, en, comment;
    } expected[] = {
        {7, u"Sieben", u"Seven", u"// ID=7;"},       {0, u"Acht", u"", u"//ID=8;"}, {5, u"Fünf", u"Five", u""},
        {0, u"Nine wins", u"", u"// id=9; other=1"}, {0, u"Leer", u"", u""},
    };
    std::vector<const TPhraseGroup*> groups;
    system.ForEachGroup([&](const TPhraseGroup& g) { groups.push_back(&g); });
    ASSERT_EQ(groups.size(), std::size(expected));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i]->id, expected[i].id) << i;
        EXPECT_EQ(groups[i]->Phrase(0), expected[i].de) << i;
        EXPECT_EQ(groups[i]->Phrase(1), expected[i].en) << i;
        EXPECT_EQ(groups[i]->comment, expected[i].comment) << i;
        EXPECT_EQ(groups[i]->owner, &system);
        // ParsePhraseLines was called with false, so no source lines are kept.
        EXPECT_FALSE(groups[i]->sourceLines);
    }
    EXPECT_EQ(system.GetById(7), u"Sieben");
}

TEST(ParsePhraseLines, LanguagesByFirstAppearanceAndSourceLines) {
    TPhraseSystem system;
    // Passing true keeps each group's source lines. The blank separator line is kept at the start
    // of the following group, as the empty first entry of the second group shows.
    system.ParsePhraseLines(Lines(u"EN=Yes\nDE=Ja\n\nUS=Yep\nHU=Igen\nDE=Ja\nXX=?\n"), true);
    auto languages = system.Languages();
    ASSERT_EQ(languages.size(), 5u);
    const char* codes[] = {"EN", "DE", "US", "HU", "XX"};
    const char* parents[] = {"EN", "DE", "EN", "HU", "XX"};
    for (std::size_t i = 0; i < languages.size(); ++i) {
        EXPECT_EQ(languages[i].code, codes[i]);
        // US takes EN as its parent; every other code is its own parent.
        EXPECT_EQ(languages[i].parentCode, parents[i]);
    }
    EXPECT_EQ(languages[2].root, FindRootLanguage("EN"));
    // XX has no known root language.
    EXPECT_EQ(languages[4].root, nullptr);
    EXPECT_EQ(system.IndexOfLanguage("EN"), 0);
    std::vector<std::vector<std::u16string>> sources;
    system.ForEachGroup([&](const TPhraseGroup& g) {
        ASSERT_TRUE(g.sourceLines);
        std::vector<std::u16string> s;
        for (const auto& item : g.sourceLines->Items()) s.push_back(item.text);
        sources.push_back(s);
    });
    EXPECT_EQ(sources, (std::vector<std::vector<std::u16string>>{{u"EN=Yes", u"DE=Ja"},
                                                                 {u"", u"DE=Ja", u"US=Yep", u"HU=Igen", u"XX=?"}}));
}

TEST(ParsePhraseLines, SurvivesHostileInput) {
    std::u16string longKey(100000, u'A');
    // The input holds a 100000-character key, an empty key, a lone slash, an overflowing language
    // digit, a negative digit, NUL characters and malformed IDs. None of these adds a language,
    // and the final DE group still loads.
    std::u16string hostile = longKey + u"=x\n" + u"=\n" + u"/\n" + u"/=x\n" + u"DE99999999999999999999=x\n" +
                             u"DE-5=x\n" + std::u16string(3, u'\0') + u"\n// ID=;;;ID=-3;ID=99999999999\nDE=ok\n";
    TPhraseSystem system;
    system.ParsePhraseLines(Lines(hostile), true);
    EXPECT_EQ(system.Translate(u"ok", "DE", "DE"), u"ok");
    EXPECT_EQ(system.LanguageCount(), 1);
}
