#include "language/PhraseSystem.h"

#include "language/StringBasics.h"
#include "language/SectionFormat.h"
#include "language/AppendedSections.h"
#include "language/TextFiles.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <mutex>

namespace {

QString View(std::u16string_view s) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

std::u16string ToU16(const QString& s) { return s.toStdU16String(); }

std::u16string UpperLocale(std::u16string_view s) { return ToU16(QLocale().toUpper(View(s))); }

void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::u16string::npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
}

const std::u16string& EmptyText() {
    static const std::u16string empty;
    return empty;
}

bool IsLetterCode(std::u16string_view key) {
    if (key.size() < 2 || key.size() > 3) return false;
    return std::all_of(key.begin(), key.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
}

std::string AsciiCode(std::u16string_view key) {
    std::string code;
    for (char16_t c : key) code += char(c);
    return code;
}

} // namespace

// --- Language codes and the built-in language list ---

std::string LangCode(std::string_view code) { return std::string(code.substr(0, 3)); }

std::string ParentCode(std::string_view code) {
    std::string c = LangCode(code);
    return c == "US" ? std::string("EN") : c;
}

const std::vector<TRootLanguage>& RootLanguages() {
    static const std::vector<TRootLanguage> rows = {
        {"DE", u"Deutsch", u"German"},
        {"EN", u"English", u"English"},
        {"ES", u"Español", u"Spanish"},
        {"EO", u"Esperanto", u"Esperanto"},
        {"FR", u"Français", u"French"},
        {"IT", u"Italiano", u"Italian"},
        {"NL", u"Nederlands", u"Dutch"},
        {"BR", u"Português brasileiro", u"Portuguese"},
        {"AF", u"Afrikaans", u"Afrikaans"},
        {"SV", u"Svenska", u"Swedish"},
        {"HU", u"Magyar", u"Hungarian"},
        {"PL", u"Polski", u"Polish"},
        {"CS", u"\u010Cesky", u"Czech"},
        {"TR", u"Türkçe", u"Turkish"},
        {"EL", u"Greek", u"Greek"},
        {"SQ", u"Shqip", u"Albanian"},
        {"ZH", u"中文", u"Chinese"},
        {"RU", u"Русский", u"Russian"},
    };
    return rows;
}

const TRootLanguage* FindRootLanguage(std::string_view code) {
    for (const auto& row : RootLanguages())
        if (row.code == code) return &row;
    return nullptr;
}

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

std::u16string TPhraseSystem::Translate(std::u16string_view text, std::string_view from,
                                    std::string_view to) const {
    std::shared_lock lock(mutex_);
    return TranslateLocked(text, from, to);
}

namespace {

// What a lookup compares: the text without accelerator, leading blanks and
// trailing blanks, dots and colons (the first character always stays).
struct TLookupKey {
    std::u16string leading, core, trailing;
};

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
    if (f < 0 || t < 0 || f == t) return std::u16string(text);

    TLookupKey key = SplitForLookup(text);
    if (TrimU(key.core).empty()) return key.leading + key.core + key.trailing;

    int parent = IndexOfLanguageLocked(languages_[std::size_t(t)].parentCode);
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

    for (const auto& g : groups_) {
        if (source(*g) != key.core) continue;
        const std::u16string& phrase = target(*g);
        if (!phrase.empty()) return key.leading + phrase + key.trailing;
    }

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

std::u16string TPhraseSystem::TranslateHint(std::u16string_view hint, std::string_view from,
                                        std::string_view to) const {
    std::size_t bar = hint.find(u'|');
    if (bar == std::u16string_view::npos) return Translate(hint, from, to);
    if (bar == 0) return std::u16string(hint);
    return Translate(hint.substr(0, bar), from, to) + std::u16string(hint.substr(bar));
}

std::u16string TPhraseSystem::TranslateFromBase(std::string_view text) const {
    std::shared_lock lock(mutex_);
    return TranslateLocked(ToWide(text, CP_ACP), baseCode_, currentCode_);
}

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

std::vector<TLanguageMenuEntry> TPhraseSystem::BuildLanguageMenu(bool includeBase) const {
    std::vector<TLanguageMenuEntry> entries;
    {
        std::shared_lock lock(mutex_);
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            const TLanguageInfo& language = languages_[i];
            if (!includeBase && language.code == baseCode_) continue;
            if (language.code != language.parentCode) continue;
            std::u16string caption = language.root ? language.root->displayName : std::u16string();
            if (caption.empty())
                caption = std::u16string(language.code.begin(), language.code.end());
            if (language.root && !language.root->englishName.empty() &&
                language.root->englishName != caption)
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

int TPhraseSystem::AddLanguageLocked(std::string_view code) {
    TLanguageInfo info;
    info.code = LangCode(code);
    info.parentCode = ParentCode(info.code);
    info.root = FindRootLanguage(info.parentCode);
    languages_.push_back(std::move(info));
    return int(languages_.size()) - 1;
}

namespace {

bool IsBlank(std::u16string_view line) { return TrimU(line).empty(); }

// The "ID=n" item of a comment, looked for after its first three characters.
int32_t IdFromComment(std::u16string_view comment) {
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

void TPhraseSystem::ParsePhraseLines(const TWideStringList& lines, bool keepLines) {
    std::unique_lock lock(mutex_);
    groups_.clear();
    languages_.clear();
    const int count = lines.Count();
    int p = 0;
    while (p < count) {
        auto group = std::make_unique<TPhraseGroup>();
        group->owner = this;
        while (p < count && IsBlank(lines.Items()[std::size_t(p)].text)) ++p;
        if (p >= count) break;
        if (keepLines) group->sourceLines = std::make_unique<TWideStringList>();
        int phraseCount = 0;
        for (; p < count; ++p) {
            std::u16string line = TrimU(lines.Items()[std::size_t(p)].text);
            if (line.empty()) {
                ++p;
                break;
            }
            std::u16string_view rawKey, value;
            if (line.front() == u'/') {
                rawKey = std::u16string_view(line).substr(0, 2);
            } else {
                std::size_t eq = line.find(u'=');
                if (eq == std::u16string::npos) continue;
                rawKey = std::u16string_view(line).substr(0, eq);
                value = std::u16string_view(line).substr(eq + 1);
            }
            std::u16string key = ToU16(View(TrimU(rawKey)).toUpper()).substr(0, 15);
            if (key == u"//") {
                group->comment = line;
                if (int32_t id = IdFromComment(line)) group->id = id;
                continue;
            }
            auto bad = std::find_if(key.begin(), key.end(), [](char16_t c) { return c < u'A' || c > u'Z'; });
            if (bad != key.end()) {
                std::size_t at = std::size_t(bad - key.begin());
                int number = StrToIntDefMinus1(std::u16string_view(key).substr(at));
                group->id = number;
                key.resize(at);
                if (number < 1) continue;
            }
            if (!IsLetterCode(key)) continue;
            std::string code = AsciiCode(key);
            int index = IndexOfLanguageLocked(code);
            if (index < 0) index = AddLanguageLocked(code);
            if (group->phrases.size() <= std::size_t(index)) group->phrases.resize(std::size_t(index) + 1);
            group->phrases[std::size_t(index)] = TrimU(value);
            if (group->sourceLines) {
                while (group->sourceLines->Count() <= index) group->sourceLines->Add(u"");
                group->sourceLines->Put(index, line);
            }
            ++phraseCount;
        }
        if (phraseCount > 0) groups_.push_back(std::move(group));
    }
}

TPhraseSystem* PhraseSystem() {
    static TPhraseSystem system;
    return &system;
}

// --- Phrase tables ---

namespace {

std::mutex& TablesMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::unique_ptr<TPhraseTable>>& PhraseTables() {
    static std::vector<std::unique_ptr<TPhraseTable>> tables;
    return tables;
}

} // namespace

TPhraseTable::TPhraseTable() {
    SetSorted(true);
    SetDuplicates(DuplicatePolicy::dupIgnore);
    SetCaseSensitive(false);
}

void TPhraseTable::Add(std::u16string_view text, int number) {
    AddObject(text, reinterpret_cast<void*>(static_cast<intptr_t>(number)));
}

void TPhraseTable::Add255Obj(std::string_view text, int number) {
    Add(ToWide(text.substr(0, 255), CP_1252), number);
}

int TPhraseTable::Number(int index) const {
    return static_cast<int>(reinterpret_cast<intptr_t>(GetObject(index)));
}

std::u16string TPhraseTable::Phrase(int number) const {
    for (int i = 0; i < Count(); ++i) {
        if (Number(i) != number) continue;
        std::u16string result = TranslateText(Items()[std::size_t(i)].text);
        ReplaceAll(result, u"#13#", u"\r");
        return result;
    }
    return {};
}

std::u16string TPhraseTable::PhraseWith(int number, std::u16string_view argument) const {
    std::u16string result = Phrase(number);
    ReplaceAll(result, u"%1", argument);
    return result;
}

TPhraseTable* NewPhraseTable() {
    std::lock_guard lock(TablesMutex());
    PhraseTables().push_back(std::make_unique<TPhraseTable>());
    return PhraseTables().back().get();
}

std::vector<const TPhraseTable*> RegisteredPhraseTables() {
    std::lock_guard lock(TablesMutex());
    std::vector<const TPhraseTable*> tables;
    for (const auto& t : PhraseTables()) tables.push_back(t.get());
    return tables;
}

// --- Global lookups ---

std::u16string TranslateText(std::u16string_view text) {
    TPhraseSystem* system = PhraseSystem();
    return system->Translate(text, system->BaseCode(), system->CurrentCode());
}

std::u16string PhraseById(int32_t id) {
    std::u16string text = PhraseSystem()->GetById(id);
    ReplaceAll(text, u"#13#", u"\r");
    return text;
}

std::u16string RemoveAccelerator(std::u16string_view text) {
    std::u16string result(text);
    std::size_t amp = result.find(u'&');
    if (amp != std::u16string::npos && amp + 1 < result.size() && result[amp + 1] > 32)
        result.erase(amp, 1);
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

bool SwitchLanguage(std::string_view from, std::string_view to, std::string_view second) {
    TPhraseSystem* system = PhraseSystem();
    if (system->GroupCount() == 0 || system->IndexOfLanguage(to) < 0) return false;
    if (!second.empty()) system->SetSecondCode(second);
    if (FormTranslator()) FormTranslator()(std::string(from), std::string(to));
    system->SetCurrentCode(to);
    return true;
}

namespace {
uint16_t& SystemLanguageStore() {
    static uint16_t id = WindowsLanguageId(QLocale::system());
    return id;
}
} // namespace

uint16_t SystemDefaultLanguage() { return SystemLanguageStore(); }
void SetSystemDefaultLanguage(uint16_t languageId) { SystemLanguageStore() = languageId; }

uint16_t WindowsLanguageId(const QLocale& locale) {
    struct Row {
        QLocale::Language language;
        uint16_t primary;
    };
    static const Row rows[] = {
        {QLocale::Arabic, 1},      {QLocale::Bulgarian, 2},   {QLocale::Catalan, 3},
        {QLocale::Chinese, 4},     {QLocale::Czech, 5},       {QLocale::Danish, 6},
        {QLocale::German, 7},      {QLocale::Greek, 8},       {QLocale::English, 9},
        {QLocale::Spanish, 10},    {QLocale::Finnish, 11},    {QLocale::French, 12},
        {QLocale::Hebrew, 13},     {QLocale::Hungarian, 14},  {QLocale::Icelandic, 15},
        {QLocale::Italian, 16},    {QLocale::Japanese, 17},   {QLocale::Korean, 18},
        {QLocale::Dutch, 19},      {QLocale::NorwegianBokmal, 20}, {QLocale::NorwegianNynorsk, 20},
        {QLocale::Polish, 21},     {QLocale::Portuguese, 22}, {QLocale::Romanian, 24},
        {QLocale::Russian, 25},    {QLocale::Croatian, 26},   {QLocale::Serbian, 26},
        {QLocale::Bosnian, 26},    {QLocale::Slovak, 27},     {QLocale::Albanian, 28},
        {QLocale::Swedish, 29},    {QLocale::Thai, 30},       {QLocale::Turkish, 31},
        {QLocale::Urdu, 32},       {QLocale::Indonesian, 33}, {QLocale::Ukrainian, 34},
        {QLocale::Belarusian, 35}, {QLocale::Slovenian, 36},  {QLocale::Estonian, 37},
        {QLocale::Latvian, 38},    {QLocale::Lithuanian, 39}, {QLocale::Persian, 41},
        {QLocale::Vietnamese, 42}, {QLocale::Armenian, 43},   {QLocale::Basque, 45},
        {QLocale::Macedonian, 47}, {QLocale::Afrikaans, 54},  {QLocale::Georgian, 55},
        {QLocale::Hindi, 57},      {QLocale::Malay, 62},      {QLocale::Kazakh, 63},
        {QLocale::Swahili, 65},    {QLocale::Galician, 86},   {QLocale::Esperanto, 143},
    };
    // The POSIX locale behaves like American English.
    if (locale.language() == QLocale::C) return uint16_t(9 | (1 << 10));
    uint16_t primary = 0;
    for (const Row& row : rows)
        if (row.language == locale.language()) primary = row.primary;
    uint16_t sub = 1;
    if (primary == 9) {
        switch (locale.territory()) {
        case QLocale::UnitedKingdom: sub = 2; break;
        case QLocale::Australia: sub = 3; break;
        case QLocale::Canada: sub = 4; break;
        case QLocale::NewZealand: sub = 5; break;
        case QLocale::Ireland: sub = 6; break;
        case QLocale::SouthAfrica: sub = 7; break;
        default: sub = 1; break;
        }
    }
    return uint16_t(primary | (sub << 10));
}

std::string StartLanguageCandidate(int primaryLanguageId) {
    switch (primaryLanguageId) {
    case 4: return "ZH";
    case 5: return "CS";
    case 7: return "";
    case 8: return "EL";
    case 10: return "ES";
    case 12: return "FR";
    case 14: return "HU";
    case 16: return "IT";
    case 19: return "NL";
    case 21: return "PL";
    case 22: return "BR";
    // Russian phrases ship with the data; without them English is the better fallback.
    case 25: return PhraseSystem()->IndexOfLanguage("RU") >= 0 ? "RU" : "EN";
    case 28: return "SQ";
    case 29: return "SV";
    case 31: return "TR";
    case 54: return "AF";
    default: return "EN";
    }
}

std::string ChooseStartLanguage(std::string_view languageSetting) {
    if (languageSetting.size() == 2) return std::string(languageSetting);
    return StartLanguageCandidate(SystemDefaultLanguage() & 0x3FF);
}

std::string ProgramLanguageFor(std::string_view requested) {
    uint16_t id = SystemDefaultLanguage();
    int primary = id & 0x3FF, sub = id >> 10;
    if (requested == "EN" && primary == 9 && (sub == 1 || sub == 4) &&
        PhraseSystem()->IndexOfLanguage("US") >= 0)
        return "US";
    return LangCode(requested);
}

bool SetProgramLanguage(std::string_view requested) {
    std::string target = ProgramLanguageFor(requested);
    std::string second = target == "HU" ? "DE" : "EN";
    return SwitchLanguage(PhraseSystem()->CurrentCode(), target, second);
}

std::string LanguageMenuClick(std::u16string_view caption) {
    std::string code = PhraseSystem()->FindLanguageByName(RemoveAccelerator(caption));
    if (code.empty()) return {};
    SetProgramLanguage(code);
    return ParentCode(PhraseSystem()->CurrentCode());
}

// --- Loading and saving ---

bool LoadLanguageDataFrom(const std::string& programPath, TSectionReader& reader, bool keepLines,
                          TPhraseSystem& system) {
    reader.Init(programPath);
    std::string bytes;
    TWideStringList lines;
    if (reader.GetSection(sections::kPhraseSection, bytes) && !bytes.empty()) {
        lines.SetTextFromUnicode(BytesToText(bytes));
    } else {
        if (programPath.empty()) return false;
        std::string_view ext = platform::ExtensionPart(programPath);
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
    TWideStringList lines = system.CollectPhraseLines(onlyMissing ? current : std::string());
    TWideStringList kept;
    for (const auto& item : lines.Items()) {
        const std::u16string& line = item.text;
        if (line.size() >= 3 && line[2] == u'=') {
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
