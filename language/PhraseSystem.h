#pragma once
// The phrase system. Program texts are written in German; a text is translated
// by finding the phrase group whose German phrase equals it and taking that
// group's phrase in the current language. A few long texts are fetched by the
// numeric ID of their group instead.
//
// Phrase data is loaded once on the main thread; lookups may come from the
// search thread too, so the phrase system guards its state with a lock.
#include "language/LanguageCodes.h"
#include "language/WideStringList.h"
// Declared apart but needed by most users of the phrase system.
#include "language/LanguageChoice.h"
#include "language/PhraseFile.h"
#include "language/PhraseTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TLanguageInfo {
    std::string code;
    std::string parentCode;
    const TRootLanguage* root = nullptr; // row of the parent code, if built in
};

class TPhraseSystem;

struct TPhraseGroup {
    int32_t id = 0;
    std::vector<std::u16string> phrases;          // by language index; may be shorter
    std::unique_ptr<TWideStringList> sourceLines; // whole trimmed source lines, only when kept
    std::u16string comment;                       // last comment line of the block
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
    std::u16string TranslateHint(std::u16string_view hint, std::string_view from, std::string_view to) const;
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
    // Replaces all groups and languages; each group becomes owned by this system.
    void Replace(std::vector<TLanguageInfo> languages, std::vector<std::unique_ptr<TPhraseGroup>> groups);

private:
    int IndexOfLanguageLocked(std::string_view code) const;
    const std::u16string& PhraseLocked(const TPhraseGroup& group, std::string_view code) const;
    std::u16string TranslateLocked(std::u16string_view text, std::string_view from, std::string_view to) const;

    mutable std::shared_mutex mutex_;
    std::string baseCode_ = "DE";
    std::string currentCode_ = "DE";
    std::string secondCode_ = "EN";
    std::vector<TLanguageInfo> languages_;
    std::vector<std::unique_ptr<TPhraseGroup>> groups_;
};

// The program's one phrase system.
TPhraseSystem* PhraseSystem();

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
