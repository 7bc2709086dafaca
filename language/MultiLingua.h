#pragma once
// Phrase tables: each unit that shows texts owns a numbered table of German
// texts and looks them up through the phrase system, which translates them
// into the current language (German when no phrase data is loaded).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TMLStringList {
public:
    // Adds an entry; a text equal to an existing one (ignoring case) is not added.
    void Add(std::u16string_view text, int number);
    // The number's text in the current language, "#13#" turned into a carriage return;
    // empty for a number not in the table.
    std::u16string Phrase(int number) const;
    // Phrase with each "%1" replaced by the argument (inserted text is not scanned again).
    std::u16string PhraseWith(int number, std::u16string_view argument) const;

private:
    std::vector<std::pair<std::u16string, int>> entries_; // kept sorted by text
};

// Creates a table that lives as long as the program and registers it.
TMLStringList* NewPhraseTable();

// Translation of a German text into the current language; unchanged without phrase data.
std::u16string TranslateText(std::u16string_view text);
