/*
 * Keeps each table's texts in a sorted, case-insensitive list that ignores duplicates, with a
 * parallel vector of numbers and a map from each number to its first sorted index. Phrase goes
 * through that map and translates the stored German text at call time, so it follows the current
 * language. Tables are owned by a static registry with its own mutex.
 */
#include "language/PhraseTable.h"

#include "language/PhraseSystem.h"
#include "language/StringBasics.h"
#include "language/TextFiles.h"

#include <memory>
#include <mutex>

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
    texts_.SetSorted(true);
    texts_.SetDuplicates(DuplicatePolicy::dupIgnore);
    texts_.SetCaseSensitive(false);
}

void TPhraseTable::Add(std::u16string_view text, int number) {
    const int before = texts_.Count();
    const int at = texts_.Add(text);
    // A duplicate leaves the count unchanged and takes no number; otherwise `at` is the new
    // entry's sorted position.
    if (texts_.Count() == before) return; // a duplicate, ignored
    numbers_.insert(numbers_.begin() + at, number);
    // An insertion shifts the indexes after it; tables are small and built once.
    firstOf_.clear();
    // emplace keeps an existing key, so a number on several entries maps to its lowest sorted
    // index.
    for (int i = 0; i < int(numbers_.size()); ++i) firstOf_.emplace(numbers_[std::size_t(i)], i);
}

// Cuts to 255 bytes before converting from Windows-1252.
void TPhraseTable::Add255Obj(std::string_view text, int number) { Add(ToWide(text.substr(0, 255), CP_1252), number); }

int TPhraseTable::Number(int index) const {
    if (index < 0 || index >= int(numbers_.size())) return 0;
    return numbers_[std::size_t(index)];
}

std::u16string TPhraseTable::Phrase(int number) const {
    const auto it = firstOf_.find(number);
    if (it == firstOf_.end()) return {};
    std::u16string result = TranslateText(texts_.Get(it->second));
    ReplaceAll(result, u"#13#", u"\r");
    return result;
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
