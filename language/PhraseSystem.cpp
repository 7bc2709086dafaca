/*
 * Keeps the loaded languages and phrase groups behind one reader-writer lock and answers lookups
 * on them: by group ID, or by matching a text in one language and returning the same group's
 * phrase in another. Public readers take the shared lock, while setters, Clear and Replace take
 * the exclusive one; the Locked helpers expect the caller to hold it already. The free functions
 * all go through the one static system, and SwitchLanguage runs the installed form translator
 * before it moves the current code.
 */
#include "language/PhraseSystem.h"

#include "language/LanguageCodes.h"
#include "language/PhraseFile.h"
#include "language/StringBasics.h"
#include "language/TextFiles.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <mutex>

namespace {

// Wraps the UTF-16 data without copying, so the view must outlive the QString; each caller here
// uses the result only inside one expression.
QString View(std::u16string_view s) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

std::u16string ToU16(const QString& s) { return s.toStdU16String(); }

std::u16string UpperLocale(std::u16string_view s) { return ToU16(QLocale().toUpper(View(s))); }

// A static empty string lets Phrase return a reference even when there is no phrase.
const std::u16string& EmptyText() {
    static const std::u16string empty;
    return empty;
}

} // namespace

// Index -1, which IndexOfLanguageLocked gives for a code that is not loaded, and indexes past a
// short phrases vector both give the empty text.
const std::u16string& TPhraseGroup::Phrase(int languageIndex) const {
    if (languageIndex < 0 || std::size_t(languageIndex) >= phrases.size()) return EmptyText();
    return phrases[std::size_t(languageIndex)];
}

// --- TPhraseSystem ---

std::string TPhraseSystem::BaseCode() const {
    std::shared_lock lock(mutex_);
    return baseCode_;
}

std::string TPhraseSystem::CurrentCode() const {
    std::shared_lock lock(mutex_);
    return currentCode_;
}

std::string TPhraseSystem::SecondCode() const {
    std::shared_lock lock(mutex_);
    return secondCode_;
}

void TPhraseSystem::SetCurrentCode(std::string_view code) {
    std::unique_lock lock(mutex_);
    currentCode_ = LangCode(code);
}

void TPhraseSystem::SetSecondCode(std::string_view code) {
    std::unique_lock lock(mutex_);
    secondCode_ = LangCode(code);
}

int TPhraseSystem::LanguageCount() const {
    std::shared_lock lock(mutex_);
    return int(languages_.size());
}

std::vector<TLanguageInfo> TPhraseSystem::Languages() const {
    std::shared_lock lock(mutex_);
    return languages_;
}

int TPhraseSystem::GroupCount() const {
    std::shared_lock lock(mutex_);
    return int(groups_.size());
}

void TPhraseSystem::ForEachGroup(const std::function<void(const TPhraseGroup&)>& visit) const {
    std::shared_lock lock(mutex_);
    for (const auto& group : groups_) visit(*group);
}

int TPhraseSystem::IndexOfLanguage(std::string_view code) const {
    std::shared_lock lock(mutex_);
    return IndexOfLanguageLocked(code);
}

int TPhraseSystem::IndexOfLanguageLocked(std::string_view code) const {
    for (std::size_t i = 0; i < languages_.size(); ++i)
        if (languages_[i].code == code) return int(i);
    return -1;
}

const std::u16string& TPhraseSystem::PhraseLocked(const TPhraseGroup& group, std::string_view code) const {
    return group.Phrase(IndexOfLanguageLocked(code));
}

// Only the first group with the ID counts. The order is the current code, its parent when
// different, the second code unless it is that parent, "EN" unless it is that parent, then the
// base code; a code may appear twice, which only repeats a lookup.
std::u16string TPhraseSystem::GetById(int32_t id) const {
    std::shared_lock lock(mutex_);
    auto it = std::find_if(groups_.begin(), groups_.end(), [id](const auto& g) { return g->id == id; });
    if (it == groups_.end()) return {};
    const TPhraseGroup& group = **it;
    const std::string& c = currentCode_;
    std::string p = ParentCode(c);
    std::vector<std::string_view> order{c};
    if (p != c) order.push_back(p);
    if (secondCode_ != p) order.push_back(secondCode_);
    if (p != "EN") order.push_back("EN");
    order.push_back(baseCode_);
    for (std::string_view code : order) {
        const std::u16string& phrase = PhraseLocked(group, code);
        if (!phrase.empty()) return phrase;
    }
    return {};
}

std::u16string TPhraseSystem::Translate(std::u16string_view text, std::string_view from, std::string_view to) const {
    std::shared_lock lock(mutex_);
    return TranslateLocked(text, from, to);
}

namespace {

// What a lookup compares: the text without accelerator, leading blanks and
// trailing blanks, dots and colons (the first character always stays).
struct TLookupKey {
    std::u16string leading, core, trailing;
};

// The first accelerator is dropped before splitting, so translations come back without it.
// Example: "  &Save as... " gives leading "  ", core "Save as" and trailing "... ". The e > b + 1
// bound keeps one character, so "..." gives core "." and trailing "..".
TLookupKey SplitForLookup(std::u16string_view text) {
    std::u16string t = RemoveAccelerator(text);
    std::size_t b = 0;
    while (b < t.size() && t[b] == u' ') ++b;
    std::size_t e = t.size();
    while (e > b + 1 && (t[e - 1] == u' ' || t[e - 1] == u'.' || t[e - 1] == u':')) --e;
    return {t.substr(0, b), t.substr(b, e - b), t.substr(e)};
}

} // namespace

std::u16string TPhraseSystem::TranslateLocked(std::u16string_view text, std::string_view from,
                                              std::string_view to) const {
    if (text.empty()) return {};
    int f = IndexOfLanguageLocked(from);
    int t = IndexOfLanguageLocked(to);
    // An unloaded language, as with no phrase data at all, leaves the text untouched, accelerator
    // included.
    if (f < 0 || t < 0 || f == t) return std::u16string(text);

    TLookupKey key = SplitForLookup(text);
    // A blank core names no phrase; the text comes back rejoined, without its accelerator.
    if (TrimU(key.core).empty()) return key.leading + key.core + key.trailing;

    int parent = IndexOfLanguageLocked(languages_[std::size_t(t)].parentCode);
    // A language that is its own parent, or whose parent is not loaded, gets no parent fallback.
    if (parent == t) parent = -1;
    auto target = [&](const TPhraseGroup& g) -> const std::u16string& {
        const std::u16string& phrase = g.Phrase(t);
        if (phrase.empty() && parent >= 0) return g.Phrase(parent);
        return phrase;
    };

    // A variant such as "US" shows its parent's phrase where it has none of its
    // own, so that is the text to recognise when switching away from it.
    int fromParent = IndexOfLanguageLocked(languages_[std::size_t(f)].parentCode);
    if (fromParent == f) fromParent = -1;
    auto source = [&](const TPhraseGroup& g) -> const std::u16string& {
        const std::u16string& phrase = g.Phrase(f);
        if (phrase.empty() && fromParent >= 0) return g.Phrase(fromParent);
        return phrase;
    };

    // Exact match on the core. A matching group without a target phrase is passed over, so a later
    // group with the same source may still answer.
    for (const auto& g : groups_) {
        if (source(*g) != key.core) continue;
        const std::u16string& phrase = target(*g);
        if (!phrase.empty()) return key.leading + phrase + key.trailing;
    }

    // Case-insensitive pass by locale uppercase, where the target may also fall back to the second
    // and then the base language. An exact match skipped above for lacking a target phrase is met
    // again here and can use these fallbacks.
    int second = IndexOfLanguageLocked(secondCode_);
    int base = IndexOfLanguageLocked(baseCode_);
    std::u16string upper = UpperLocale(key.core);
    for (const auto& g : groups_) {
        const std::u16string& from = source(*g);
        if (from.empty() || UpperLocale(from) != upper) continue;
        const std::u16string* phrase = &target(*g);
        if (phrase->empty()) phrase = &g->Phrase(second);
        if (phrase->empty()) phrase = &g->Phrase(base);
        if (!phrase->empty()) return key.leading + *phrase + key.trailing;
    }
    return key.leading + key.core + key.trailing;
}

// Example: "Save|Saves the file" gives the translation of "Save" followed by "|Saves the file"
// unchanged; a hint starting with "|" is returned whole.
std::u16string TPhraseSystem::TranslateHint(std::u16string_view hint, std::string_view from,
                                            std::string_view to) const {
    std::size_t bar = hint.find(u'|');
    if (bar == std::u16string_view::npos) return Translate(hint, from, to);
    if (bar == 0) return std::u16string(hint);
    return Translate(hint.substr(0, bar), from, to) + std::u16string(hint.substr(bar));
}

std::u16string TPhraseSystem::TranslateFromBase(std::string_view text) const {
    std::shared_lock lock(mutex_);
    // Both codes are read under the same lock as the lookup, after the text is widened from the
    // system ANSI code page.
    return TranslateLocked(ToWide(text, CP_ACP), baseCode_, currentCode_);
}

// Matches like the case-insensitive pass of TranslateLocked, but with no parent fallback on the
// source side, and regardless of whether any other language has a phrase.
bool TPhraseSystem::HasPhrase(std::u16string_view text, std::string_view code) const {
    std::shared_lock lock(mutex_);
    int f = IndexOfLanguageLocked(code);
    if (f < 0) return false;
    TLookupKey key = SplitForLookup(text);
    std::u16string upper = UpperLocale(key.core);
    return std::any_of(groups_.begin(), groups_.end(), [&](const auto& g) {
        const std::u16string& source = g->Phrase(f);
        return !source.empty() && (source == key.core || UpperLocale(source) == upper);
    });
}

// The name is uppercased, trimmed and cut at the first "(", so a menu caption with its English
// name in parentheses still matches. The first language whose root display name matches gives its
// code; a second match gives that language's parent code instead. Failing that, the first up to
// three characters are tried as a loaded code when IsLetterCode accepts them.
std::string TPhraseSystem::FindLanguageByName(std::u16string_view name) const {
    std::u16string n = UpperLocale(TrimU(name));
    std::size_t paren = n.find(u'(');
    if (paren != std::u16string::npos) n = TrimU(std::u16string_view(n).substr(0, paren));
    std::shared_lock lock(mutex_);
    std::string result;
    bool matched = false;
    for (const auto& language : languages_) {
        if (!language.root) continue;
        if (UpperLocale(language.root->displayName) != n) continue;
        if (!matched) {
            result = language.code;
            matched = true;
        } else {
            result = language.parentCode;
            break;
        }
    }
    if (matched) return result;
    std::u16string prefix = n.substr(0, std::min<std::size_t>(3, n.size()));
    if (IsLetterCode(prefix)) {
        std::string code = AsciiCode(prefix);
        if (IndexOfLanguageLocked(code) >= 0) return code;
    }
    return {};
}

// Only languages that are their own parent are listed. The caption is the display name, else the
// code, plus the English name in parentheses when it differs. Sorting runs after the lock is
// released; stable_sort keeps data order among captions the collator finds equal.
std::vector<TLanguageMenuEntry> TPhraseSystem::BuildLanguageMenu(bool includeBase) const {
    std::vector<TLanguageMenuEntry> entries;
    {
        std::shared_lock lock(mutex_);
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            const TLanguageInfo& language = languages_[i];
            if (!includeBase && language.code == baseCode_) continue;
            if (language.code != language.parentCode) continue;
            std::u16string caption = language.root ? language.root->displayName : std::u16string();
            if (caption.empty()) caption = std::u16string(language.code.begin(), language.code.end());
            if (language.root && !language.root->englishName.empty() && language.root->englishName != caption)
                caption += u" (" + language.root->englishName + u")";
            entries.push_back({caption, int(i)});
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        return collator.compare(View(a.caption), View(b.caption)) < 0;
    });
    return entries;
}

// Only groups whose source lines were kept at load are used. With a code that is not loaded, index
// -1 gives empty phrases, so no group is skipped. Each language with a phrase contributes the
// trimmed source line at its index, preceded once by the group comment, and each contributing
// group ends with an empty line.
TWideStringList TPhraseSystem::CollectPhraseLines(std::string_view code) const {
    TWideStringList lines;
    std::shared_lock lock(mutex_);
    int codeIndex = code.empty() ? -1 : IndexOfLanguageLocked(code);
    for (const auto& g : groups_) {
        if (!g->sourceLines) continue;
        if (!code.empty() && !g->Phrase(codeIndex).empty()) continue;
        bool contributed = false;
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            if (g->Phrase(int(i)).empty()) continue;
            std::u16string source = TrimU(g->sourceLines->Get(int(i)));
            if (source.empty()) continue;
            if (!contributed && !g->comment.empty()) lines.Add(g->comment);
            lines.Add(source);
            contributed = true;
        }
        if (contributed) lines.Add(u"");
    }
    return lines;
}

void TPhraseSystem::Clear() {
    std::unique_lock lock(mutex_);
    groups_.clear();
    languages_.clear();
}

void TPhraseSystem::Replace(std::vector<TLanguageInfo> languages, std::vector<std::unique_ptr<TPhraseGroup>> groups) {
    // Ownership is set before locking, as these groups are not yet reachable from other threads.
    for (auto& group : groups) group->owner = this;
    std::unique_lock lock(mutex_);
    languages_ = std::move(languages);
    groups_ = std::move(groups);
}

void TPhraseSystem::ParsePhraseLines(const TWideStringList& lines, bool keepLines) {
    ::ParsePhraseLines(*this, lines, keepLines);
}

TPhraseSystem* PhraseSystem() {
    static TPhraseSystem system;
    return &system;
}

// --- Global lookups ---

std::u16string TranslateText(std::u16string_view text) {
    TPhraseSystem* system = PhraseSystem();
    return system->Translate(text, system->BaseCode(), system->CurrentCode());
}

std::u16string PhraseById(int32_t id) {
    std::u16string text = PhraseSystem()->GetById(id);
    // Stored phrases mark line breaks as "#13#".
    ReplaceAll(text, u"#13#", u"\r");
    return text;
}

// Example: "&Open" gives "Open", "&&" gives "&", while "Save &" and "& x" stay as they are.
std::u16string RemoveAccelerator(std::u16string_view text) {
    std::u16string result(text);
    std::size_t amp = result.find(u'&');
    if (amp != std::u16string::npos && amp + 1 < result.size() && result[amp + 1] > 32) result.erase(amp, 1);
    return result;
}

std::pair<std::u16string, std::u16string> SplitAtLineBreak(std::u16string_view text) {
    std::size_t cr = text.find(u'\r');
    if (cr == std::u16string_view::npos) return {TrimU(text), {}};
    return {TrimU(text.substr(0, cr)), TrimU(text.substr(cr + 1))};
}

// --- Switching languages ---

namespace {
TFormTranslator& FormTranslator() {
    static TFormTranslator translator;
    return translator;
}
} // namespace

void SetFormTranslator(TFormTranslator translator) { FormTranslator() = std::move(translator); }

// Returns false, changing nothing, when no groups or no `to` language are loaded. The second code
// is set before the form translator runs, while the current code is still the old one; only
// afterwards does `to` become current.
bool SwitchLanguage(std::string_view from, std::string_view to, std::string_view second) {
    TPhraseSystem* system = PhraseSystem();
    if (system->GroupCount() == 0 || system->IndexOfLanguage(to) < 0) return false;
    if (!second.empty()) system->SetSecondCode(second);
    if (FormTranslator()) FormTranslator()(std::string(from), std::string(to));
    system->SetCurrentCode(to);
    return true;
}
