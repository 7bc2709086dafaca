/*
 * Maps the system locale to a Windows language ID and uses that ID to choose the program's start
 * language, its "US" variant and its second language. The system ID is computed from
 * QLocale::system on first use and can be overridden, and the later choices read it through
 * SystemDefaultLanguage. Switching goes through PhraseSystem: ProgramLanguageFor narrows the
 * requested code, then SwitchLanguage gets the current code, the target and a second language.
 */
#include "language/LanguageChoice.h"

#include "language/LanguageCodes.h"
#include "language/PhraseSystem.h"

#include <QLocale>

namespace {
uint16_t& SystemLanguageStore() {
    // A function-local static, so the locale is read once, on the first call from either accessor;
    // SetSystemDefaultLanguage then replaces the value in place.
    static uint16_t id = WindowsLanguageId(QLocale::system());
    return id;
}
} // namespace

uint16_t SystemDefaultLanguage() { return SystemLanguageStore(); }
void SetSystemDefaultLanguage(uint16_t languageId) { SystemLanguageStore() = languageId; }

uint16_t WindowsLanguageId(const QLocale& locale) {
    struct TRow {
        QLocale::Language language;
        uint16_t primary;
    };
    // Primary IDs only; the sublanguage is chosen below, and only for English. A language missing
    // from this table gets primary 0.
    static const TRow rows[] = {
        {QLocale::Arabic, 1},
        {QLocale::Bulgarian, 2},
        {QLocale::Catalan, 3},
        {QLocale::Chinese, 4},
        {QLocale::Czech, 5},
        {QLocale::Danish, 6},
        {QLocale::German, 7},
        {QLocale::Greek, 8},
        {QLocale::English, 9},
        {QLocale::Spanish, 10},
        {QLocale::Finnish, 11},
        {QLocale::French, 12},
        {QLocale::Hebrew, 13},
        {QLocale::Hungarian, 14},
        {QLocale::Icelandic, 15},
        {QLocale::Italian, 16},
        {QLocale::Japanese, 17},
        {QLocale::Korean, 18},
        {QLocale::Dutch, 19},
        {QLocale::NorwegianBokmal, 20},
        {QLocale::NorwegianNynorsk, 20},
        {QLocale::Polish, 21},
        {QLocale::Portuguese, 22},
        {QLocale::Romanian, 24},
        {QLocale::Russian, 25},
        {QLocale::Croatian, 26},
        {QLocale::Serbian, 26},
        {QLocale::Bosnian, 26},
        {QLocale::Slovak, 27},
        {QLocale::Albanian, 28},
        {QLocale::Swedish, 29},
        {QLocale::Thai, 30},
        {QLocale::Turkish, 31},
        {QLocale::Urdu, 32},
        {QLocale::Indonesian, 33},
        {QLocale::Ukrainian, 34},
        {QLocale::Belarusian, 35},
        {QLocale::Slovenian, 36},
        {QLocale::Estonian, 37},
        {QLocale::Latvian, 38},
        {QLocale::Lithuanian, 39},
        {QLocale::Persian, 41},
        {QLocale::Vietnamese, 42},
        {QLocale::Armenian, 43},
        {QLocale::Basque, 45},
        {QLocale::Macedonian, 47},
        {QLocale::Afrikaans, 54},
        {QLocale::Georgian, 55},
        {QLocale::Hindi, 57},
        {QLocale::Malay, 62},
        {QLocale::Kazakh, 63},
        {QLocale::Swahili, 65},
        {QLocale::Galician, 86},
        {QLocale::Esperanto, 143},
    };
    // The POSIX locale behaves like American English.
    if (locale.language() == QLocale::C) return uint16_t(9 | (1 << 10));
    uint16_t primary = 0;
    for (const TRow& row : rows)
        if (row.language == locale.language()) primary = row.primary;
    // Sublanguage 1 is the default for every language; only English (primary 9) picks another one
    // by territory.
    uint16_t sub = 1;
    if (primary == 9) {
        switch (locale.territory()) {
        case QLocale::UnitedKingdom:
            sub = 2;
            break;
        case QLocale::Australia:
            sub = 3;
            break;
        case QLocale::Canada:
            sub = 4;
            break;
        case QLocale::NewZealand:
            sub = 5;
            break;
        case QLocale::Ireland:
            sub = 6;
            break;
        case QLocale::SouthAfrica:
            sub = 7;
            break;
        default:
            sub = 1;
            break;
        }
    }
    // Primary in the low 10 bits, sublanguage above: English in the United Kingdom gives 9 | (2 <<
    // 10) = 2057, and an unlisted language gives 0 | (1 << 10) = 1024.
    return uint16_t(primary | (sub << 10));
}

std::string StartLanguageCandidate(int primaryLanguageId) {
    // Portuguese (22) starts in "BR"; primary IDs without a case, including 0 for an unlisted
    // language, start in English.
    switch (primaryLanguageId) {
    case 4:
        return "ZH";
    case 5:
        return "CS";
    case 7:
        // The empty string selects German, the base language of the phrase tables.
        return "";
    case 8:
        return "EL";
    case 10:
        return "ES";
    case 12:
        return "FR";
    case 14:
        return "HU";
    case 16:
        return "IT";
    case 19:
        return "NL";
    case 21:
        return "PL";
    case 22:
        return "BR";
    // Russian phrases ship with the data; without them English is the better fallback.
    case 25:
        return PhraseSystem()->IndexOfLanguage("RU") >= 0 ? "RU" : "EN";
    case 28:
        return "SQ";
    case 29:
        return "SV";
    case 31:
        return "TR";
    case 54:
        return "AF";
    default:
        return "EN";
    }
}

std::string ChooseStartLanguage(std::string_view languageSetting) {
    // A two-character setting is taken as it is, with no check that it names a loaded language;
    // any other length, empty included, falls back to the system's primary ID (the low 10 bits).
    if (languageSetting.size() == 2) return std::string(languageSetting);
    return StartLanguageCandidate(SystemDefaultLanguage() & 0x3FF);
}

std::string ProgramLanguageFor(std::string_view requested) {
    uint16_t id = SystemDefaultLanguage();
    // Sublanguages 1 and 4 are the United States and Canada as set by WindowsLanguageId.
    int primary = id & 0x3FF, sub = id >> 10;
    if (requested == "EN" && primary == 9 && (sub == 1 || sub == 4) && PhraseSystem()->IndexOfLanguage("US") >= 0)
        return "US";
    // Otherwise the request is only cut to three characters.
    return LangCode(requested);
}

bool SetProgramLanguage(std::string_view requested) {
    std::string target = ProgramLanguageFor(requested);
    // Hungarian falls back to German, and every other language falls back to English.
    std::string second = target == "HU" ? "DE" : "EN";
    return SwitchLanguage(PhraseSystem()->CurrentCode(), target, second);
}

std::string LanguageMenuClick(std::u16string_view caption) {
    // The accelerator mark is removed from the menu caption before it is matched against language
    // names.
    std::string code = PhraseSystem()->FindLanguageByName(RemoveAccelerator(caption));
    if (code.empty()) return {};
    SetProgramLanguage(code);
    // ParentCode turns a "US" result back into "EN", so the saved setting names the root language.
    return ParentCode(PhraseSystem()->CurrentCode());
}
