/*
 * Reads phrase data into the phrase system, from the program's phrase section or else from a .lng
 * file beside the program, and writes phrases back out. The text is split into groups at blank
 * lines; each line is either a language key with its phrase or a comment that may carry the
 * group's id. Languages are numbered in order of first appearance across the whole file, and each
 * group stores its phrases at those indices. Everything is parsed into local vectors and handed to
 * the system by one Replace call at the end.
 */
#include "language/PhraseFile.h"

#include "language/AppendedSections.h"
#include "language/LanguageCodes.h"
#include "language/PhraseSystem.h"
#include "language/SectionFormat.h"
#include "language/StringBasics.h"
#include "language/TextFiles.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"

#include <QLocale>
#include <QString>

#include <algorithm>

namespace {

QString View(std::u16string_view s) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

std::u16string ToU16(const QString& s) { return s.toStdU16String(); }

std::u16string UpperLocale(std::u16string_view s) { return ToU16(QLocale().toUpper(View(s))); }

bool IsBlank(std::u16string_view line) { return TrimU(line).empty(); }

int IndexOfLanguage(const std::vector<TLanguageInfo>& languages, std::string_view code) {
    // Linear search over the codes; -1 when the code is absent.
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i].code == code) return int(i);
    return -1;
}

int AddLanguage(std::vector<TLanguageInfo>& languages, std::string_view code) {
    TLanguageInfo info;
    info.code = LangCode(code);
    // Links the new language to its parent code and to the built-in root entry, which is null when
    // the parent is not in the built-in list.
    info.parentCode = ParentCode(info.code);
    info.root = FindRootLanguage(info.parentCode);
    languages.push_back(std::move(info));
    return int(languages.size()) - 1;
}

// The "ID=n" item of a comment, looked for after its first three characters.
int32_t IdFromComment(std::u16string_view comment) {
    // Items are separated by semicolons and matched case-insensitively, and a later positive ID
    // wins. For "// ID=42;X=1" the rest "ID=42;X=1" gives 42; a value that is zero, negative or
    // not a number leaves the id as it was.
    if (comment.size() <= 3) return 0;
    std::u16string rest(comment.substr(3));
    int32_t id = 0;
    while (!rest.empty()) {
        std::u16string item, tail;
        SplitOffAtSemicolon(rest, item, tail);
        if (item.size() > 3 && UpperLocale(item.substr(0, 3)) == u"ID=") {
            int value = 0;
            if (TryStrToInt(std::u16string_view(item).substr(3), value) && value > 0) id = value;
        }
        rest = std::move(tail);
    }
    return id;
}

} // namespace

void ParsePhraseLines(TPhraseSystem& system, const TWideStringList& lines, bool keepLines) {
    std::vector<TLanguageInfo> languages;
    std::vector<std::unique_ptr<TPhraseGroup>> groups;
    const int count = lines.Count();
    int p = 0;
    while (p < count) {
        auto group = std::make_unique<TPhraseGroup>();
        while (p < count && IsBlank(lines.Items()[std::size_t(p)].text)) ++p;
        if (p >= count) break;
        if (keepLines) group->sourceLines = std::make_unique<TWideStringList>();
        int phraseCount = 0;
        for (; p < count; ++p) {
            std::u16string line = TrimU(lines.Items()[std::size_t(p)].text);
            if (line.empty()) {
                // The blank line that closes a group is consumed here, so the next group starts
                // after it.
                ++p;
                break;
            }
            std::u16string_view rawKey, value;
            if (line.front() == u'/') {
                // A comment's key is its first two characters; "//" marks a group comment, and any
                // other start is filtered out by the letter check below.
                rawKey = std::u16string_view(line).substr(0, 2);
            } else {
                std::size_t eq = line.find(u'=');
                // Lines without '=' are ignored.
                if (eq == std::u16string::npos) continue;
                rawKey = std::u16string_view(line).substr(0, eq);
                value = std::u16string_view(line).substr(eq + 1);
            }
            // Keys are trimmed, upper-cased and cut to 15 characters, so "de = Haus" gives the key
            // "DE" and the value " Haus", which is trimmed later.
            std::u16string key = ToU16(View(TrimU(rawKey)).toUpper()).substr(0, 15);
            if (key == u"//") {
                group->comment = line;
                if (int32_t id = IdFromComment(line)) group->id = id;
                continue;
            }
            // Digits after the letters give the group id: "DE12" splits at position 2 into the
            // code "DE" and the id 12; a number below 1 drops the line.
            auto bad = std::find_if(key.begin(), key.end(), [](char16_t c) { return c < u'A' || c > u'Z'; });
            if (bad != key.end()) {
                std::size_t at = std::size_t(bad - key.begin());
                int number = StrToIntDefMinus1(std::u16string_view(key).substr(at));
                group->id = number;
                key.resize(at);
                if (number < 1) continue;
            }
            // Keys that are not 2 or 3 letters are skipped, after any id they carried has been
            // taken.
            if (!IsLetterCode(key)) continue;
            std::string code = AsciiCode(key);
            int index = IndexOfLanguage(languages, code);
            if (index < 0) index = AddLanguage(languages, code);
            // A group may lack phrases for some languages; their slots stay empty strings.
            if (group->phrases.size() <= std::size_t(index)) group->phrases.resize(std::size_t(index) + 1);
            group->phrases[std::size_t(index)] = TrimU(value);
            if (group->sourceLines) {
                while (group->sourceLines->Count() <= index) group->sourceLines->Add(u"");
                group->sourceLines->Put(index, line);
            }
            ++phraseCount;
        }
        // A group holding only a comment or unusable lines is dropped.
        if (phraseCount > 0) groups.push_back(std::move(group));
    }
    system.Replace(std::move(languages), std::move(groups));
}

bool LoadLanguageDataFrom(const std::string& programPath, TSectionReader& reader, bool keepLines,
                          TPhraseSystem& system) {
    // A failed Init leaves the reader not ready, so GetSection returns false and the .lng file is
    // tried instead.
    reader.Init(programPath);
    std::string bytes;
    TWideStringList lines;
    if (reader.GetSection(sections::kPhraseSection, bytes) && !bytes.empty()) {
        lines.SetTextFromUnicode(BytesToText(bytes));
    } else {
        if (programPath.empty()) return false;
        std::string_view ext = platform::ExtensionPart(programPath);
        // The extension part of the program path is replaced by ".lng".
        std::string lngPath = programPath.substr(0, programPath.size() - ext.size()) + ".lng";
        if (!lines.LoadFromFile(lngPath)) return false;
    }
    system.ParsePhraseLines(lines, keepLines);
    return true;
}

bool LoadLanguageData(bool keepLines) {
    return LoadLanguageDataFrom(platform::ProgramPath(), ProgramSections(), keepLines, *PhraseSystem());
}

bool SavePhrasesOf(const TPhraseSystem& system, bool onlyMissing, const std::string& fileName) {
    std::string current = system.CurrentCode();
    // With onlyMissing the current language code is passed to CollectPhraseLines; otherwise an
    // empty code is passed.
    TWideStringList lines = system.CollectPhraseLines(onlyMissing ? current : std::string());
    TWideStringList kept;
    for (const auto& item : lines.Items()) {
        const std::u16string& line = item.text;
        // Only two-letter keys ("XX=") are filtered: German, English and the current language are
        // kept, while three-letter keys, comments and other lines pass through.
        if (line.size() >= 3 && line[2] == u'=') {
            // Non-ASCII units become '?', so narrowing them cannot produce a code that would be
            // kept.
            std::string head{char(line[0] < 128 ? line[0] : '?'), char(line[1] < 128 ? line[1] : '?')};
            if (head != "DE" && head != "EN" && head != current && head != "//") continue;
        }
        kept.Add(line);
    }
    return kept.SaveToFile(fileName, true);
}

bool SavePhrases(bool onlyMissing, const std::string& fileName) {
    return SavePhrasesOf(*PhraseSystem(), onlyMissing, fileName);
}
