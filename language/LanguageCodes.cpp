/*
 * Language-code helpers for the phrase parser and the language choice: cutting codes and mapping
 * them to a parent, the fixed list of root languages with their native and English names, and
 * checks for language keys in phrase data.
 */
#include "language/LanguageCodes.h"

#include <algorithm>

// "ENGX" becomes "ENG"; codes of three characters or fewer pass unchanged.
std::string LangCode(std::string_view code) { return std::string(code.substr(0, 3)); }

std::string ParentCode(std::string_view code) {
    std::string c = LangCode(code);
    return c == "US" ? std::string("EN") : c;
}

const std::vector<TRootLanguage>& RootLanguages() {
    // Built on the first call and kept for the program's life, so pointers returned by
    // FindRootLanguage stay valid.
    static const std::vector<TRootLanguage> rows = {
        {"DE", u"Deutsch", u"German"},      {"EN", u"English", u"English"},
        {"ES", u"Español", u"Spanish"},     {"EO", u"Esperanto", u"Esperanto"},
        {"FR", u"Français", u"French"},     {"IT", u"Italiano", u"Italian"},
        {"NL", u"Nederlands", u"Dutch"},    {"BR", u"Português brasileiro", u"Portuguese"},
        {"AF", u"Afrikaans", u"Afrikaans"}, {"SV", u"Svenska", u"Swedish"},
        {"HU", u"Magyar", u"Hungarian"},    {"PL", u"Polski", u"Polish"},
        {"CS", u"\u010Cesky", u"Czech"},    {"TR", u"Türkçe", u"Turkish"},
        {"EL", u"Greek", u"Greek"},         {"SQ", u"Shqip", u"Albanian"},
        {"ZH", u"中文", u"Chinese"},        {"RU", u"Русский", u"Russian"},
    };
    return rows;
}

const TRootLanguage* FindRootLanguage(std::string_view code) {
    for (const auto& row : RootLanguages())
        if (row.code == code) return &row;
    return nullptr;
}

bool IsLetterCode(std::u16string_view key) {
    if (key.size() < 2 || key.size() > 3) return false;
    // Only upper-case ASCII passes: "de" and "D1" are refused.
    return std::all_of(key.begin(), key.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
}

std::string AsciiCode(std::u16string_view key) {
    std::string code;
    // Each UTF-16 unit is narrowed to a char, which leaves A..Z unchanged.
    for (char16_t c : key) code += char(c);
    return code;
}
