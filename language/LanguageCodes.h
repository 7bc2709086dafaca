#pragma once
// Language codes and the built-in list of languages the program knows by name.
#include <string>
#include <string_view>
#include <vector>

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

// True for two or three letters A..Z, the form of a language key in phrase data.
bool IsLetterCode(std::u16string_view key);
// The key's code units as bytes; meant for keys IsLetterCode accepts.
std::string AsciiCode(std::u16string_view key);
