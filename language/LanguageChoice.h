#pragma once
// Which language the program starts in and switches to: the system language
// as a Windows language ID, the start language it suggests, and the rules
// that pick a variant and a second language.
#include <cstdint>
#include <string>
#include <string_view>

class QLocale;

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
