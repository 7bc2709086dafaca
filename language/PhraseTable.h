#pragma once
// A phrase table: the numbered German texts one part of the program shows,
// kept sorted with duplicates (equal apart from case) ignored, and fetched by
// number in the current language.
#include "language/WideStringList.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class TPhraseTable {
public:
    TPhraseTable();
    // Adds an entry; a text equal to an existing one (ignoring case) is not added.
    void Add(std::u16string_view text, int number);
    // The text is Windows-1252, at most 255 characters.
    void Add255Obj(std::string_view text, int number);

    int Count() const { return texts_.Count(); }
    // Entries in sorted order; an index out of range gives "" and 0.
    std::u16string Get(int index) const { return texts_.Get(index); }
    int Number(int index) const;

    // The number's text in the current language, "#13#" turned into a carriage return;
    // empty for a number not in the table.
    std::u16string Phrase(int number) const;
    // Phrase with each "%1" replaced by the argument (inserted text is not scanned again).
    std::u16string PhraseWith(int number, std::u16string_view argument) const;

private:
    TWideStringList texts_;      // the sorted texts
    std::vector<int> numbers_;   // numbers_[i] belongs to texts_ entry i
    std::map<int, int> firstOf_; // number -> its first entry in sorted order
};

// Creates a table that lives as long as the program and registers it.
TPhraseTable* NewPhraseTable();
// Every table created so far, in creation order.
std::vector<const TPhraseTable*> RegisteredPhraseTables();
