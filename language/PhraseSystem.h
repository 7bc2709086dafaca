#pragma once
// The phrase system. Program texts are written in German; a text is translated
// by finding the phrase group whose German phrase equals it and taking that
// group's phrase in the current language. A few long texts are fetched by the
// numeric ID of their group instead.
//
// Phrase data is loaded once on the main thread; lookups may come from the
// search thread too, so the phrase system guards its state with a lock.
#include "language/WideStringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLocale;
class TSectionReader;

// Language codes are two or three letters, compared byte for byte; longer
// input is cut to three characters.
std::string LangCode(std::string_view code);
// "EN" for the variant "US", otherwise the code itself.
std::string ParentCode(std::string_view code);

struct TRootLanguage {
    std::string code;
    std::u16string displayName;
    std::u16string englishName;
};
// The built-in language list, in its fixed order.
const std::vector<TRootLanguage>& RootLanguages();
const TRootLanguage* FindRootLanguage(std::string_view code);

struct TLanguageInfo {
    std::string code;
    std::string parentCode;
    const TRootLanguage* root = nullptr; // row of the parent code, if built in
};

class TPhraseSystem;

struct TPhraseGroup {
    int32_t id = 0;
    std::vector<std::u16string> phrases;      // by language index; may be shorter
    std::unique_ptr<TWideStringList> sourceLines; // whole trimmed source lines, only when kept
    std::u16string comment;                    // last comment line of the block
    TPhraseSystem* owner = nullptr;

    // Empty for a language the group has no phrase in.
    const std::u16string& Phrase(int languageIndex) const;
};

struct TLanguageMenuEntry {
    std::u16string caption;
    int languageIndex = -1;
};

class TPhraseSystem {
public:
    TPhraseSystem() = default;
    TPhraseSystem(const TPhraseSystem&) = delete;
    TPhraseSystem& operator=(const TPhraseSystem&) = delete;

    std::string BaseCode() const;
    std::string CurrentCode() const;
    std::string SecondCode() const;
    void SetCurrentCode(std::string_view code);
    void SetSecondCode(std::string_view code);

    int LanguageCount() const;
    std::vector<TLanguageInfo> Languages() const;
    int GroupCount() const;
    // Calls visit for every group in data order while holding the read lock.
    void ForEachGroup(const std::function<void(const TPhraseGroup&)>& visit) const;

    int IndexOfLanguage(std::string_view code) const;
    // Phrase of the first group with this ID: current, parent, second, "EN", base.
    std::u16string GetById(int32_t id) const;
    std::u16string Translate(std::u16string_view text, std::string_view from, std::string_view to) const;
    // Only the short part before the first "|" is translated.
    std::u16string TranslateHint(std::u16string_view hint, std::string_view from,
                                 std::string_view to) const;
    // From the base to the current language; the 8-bit text is in the system code page.
    std::u16string TranslateFromBase(std::string_view text) const;
    // True when a lookup of the text in that language would find a group.
    bool HasPhrase(std::u16string_view text, std::string_view code) const;
    std::string FindLanguageByName(std::u16string_view name) const;
    // Captions of the Language menu, sorted, each with its language index.
    std::vector<TLanguageMenuEntry> BuildLanguageMenu(bool includeBase) const;
    // Lines to save: all groups, or with a code only those lacking a phrase in it.
    TWideStringList CollectPhraseLines(std::string_view code) const;
    void Clear();

    // Replaces all groups and languages by those of the phrase-file lines.
    void ParsePhraseLines(const TWideStringList& lines, bool keepLines);

private:
    int IndexOfLanguageLocked(std::string_view code) const;
    const std::u16string& PhraseLocked(const TPhraseGroup& group, std::string_view code) const;
    std::u16string TranslateLocked(std::u16string_view text, std::string_view from,
                                   std::string_view to) const;
    int AddLanguageLocked(std::string_view code);

    mutable std::shared_mutex mutex_;
    std::string baseCode_ = "DE";
    std::string currentCode_ = "DE";
    std::string secondCode_ = "EN";
    std::vector<TLanguageInfo> languages_;
    std::vector<std::unique_ptr<TPhraseGroup>> groups_;
};

// The program's one phrase system.
TPhraseSystem* PhraseSystem();
inline void ParsePhraseLines(TPhraseSystem& system, const TWideStringList& lines, bool keepLines) {
    system.ParsePhraseLines(lines, keepLines);
}

// A unit's phrase table: numbered German texts, kept sorted, duplicates (equal
// apart from case) ignored, each entry's number as its object.
class TPhraseTable : public TWideStringList {
public:
    TPhraseTable();
    using TWideStringList::Add;
    // Adds an entry; a text equal to an existing one (ignoring case) is not added.
    void Add(std::u16string_view text, int number);
    // The text is Windows-1252, at most 255 characters.
    void Add255Obj(std::string_view text, int number);
    int Number(int index) const;
    // The number's text in the current language, "#13#" turned into a carriage return;
    // empty for a number not in the table.
    std::u16string Phrase(int number) const;
    // Phrase with each "%1" replaced by the argument (inserted text is not scanned again).
    std::u16string PhraseWith(int number, std::u16string_view argument) const;
};

// Creates a table that lives as long as the program and registers it.
TPhraseTable* NewPhraseTable();
// Every table created so far, in creation order.
std::vector<const TPhraseTable*> RegisteredPhraseTables();

// Translation of a German text into the current language; unchanged without phrase data.
std::u16string TranslateText(std::u16string_view text);
// GetById with every "#13#" turned into a carriage return.
std::u16string PhraseById(int32_t id);
// The caption without its first accelerator "&" (kept when a blank or control follows).
std::u16string RemoveAccelerator(std::u16string_view text);
// Trimmed text before and after the first carriage return.
std::pair<std::u16string, std::u16string> SplitAtLineBreak(std::u16string_view text);

// Re-translates the open forms on a language switch; set by the widget part.
using TFormTranslator = std::function<void(const std::string& from, const std::string& to)>;
void SetFormTranslator(TFormTranslator translator);
// Switches the current language to `to` (and the second language to `second`
// if not empty), re-translating the open forms; false if `to` is not loaded.
bool SwitchLanguage(std::string_view from, std::string_view to, std::string_view second);

// The system's default language as a Windows language ID (primary ID in the
// low 10 bits, sublanguage in the high 6), read once.
uint16_t SystemDefaultLanguage();
void SetSystemDefaultLanguage(uint16_t languageId);
uint16_t WindowsLanguageId(const QLocale& locale);
// Start language from the system language's primary ID ("" = German, the base).
std::string StartLanguageCandidate(int primaryLanguageId);
// The candidate, replaced by a saved setting of exactly two characters.
std::string ChooseStartLanguage(std::string_view languageSetting);
// "US" for "EN" on an American or Canadian English system when "US" is loaded.
std::string ProgramLanguageFor(std::string_view requested);
// Sets the program language (second language "DE" for Hungarian, else "EN").
bool SetProgramLanguage(std::string_view requested);
// Language menu pick: switches to the named language and returns the parent
// code to remember in the settings; empty when the caption names no language.
std::string LanguageMenuClick(std::u16string_view caption);

// The appended section, else the ".lng" file beside the program. False when
// nothing was loaded (the phrase data then stays as it was).
bool LoadLanguageData(bool keepLines);
bool LoadLanguageDataFrom(const std::string& programPath, TSectionReader& reader, bool keepLines,
                          TPhraseSystem& system);
// The lines CollectPhraseLines gives for the current language (only the groups
// lacking it when onlyMissing), other languages' lines dropped, written as UTF-16LE.
bool SavePhrases(bool onlyMissing, const std::string& fileName);
bool SavePhrasesOf(const TPhraseSystem& system, bool onlyMissing, const std::string& fileName);
