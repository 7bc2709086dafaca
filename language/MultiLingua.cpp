/*
 * Keeps a registry of phrase tables, each a vector of text and number pairs sorted
 * case-insensitively by text. Add inserts by binary search and drops duplicate texts. Phrase looks
 * entries up by number with a linear scan and passes the text through TranslateText, which returns
 * it unchanged. PhraseWith builds on Phrase for messages with one argument.
 */
#include "language/MultiLingua.h"

#include <QString>

#include <algorithm>
#include <memory>

namespace {

std::vector<std::unique_ptr<TMLStringList>>& PhraseTables() {
    // The tables are owned here through unique_ptr, so the pointers NewPhraseTable hands out stay
    // valid as the vector grows.
    static std::vector<std::unique_ptr<TMLStringList>> tables;
    return tables;
}

int CompareText(std::u16string_view a, std::u16string_view b) {
    // fromRawData wraps the views without copying them; both views outlive the call.
    return QString::compare(QString::fromRawData(reinterpret_cast<const QChar*>(a.data()), qsizetype(a.size())),
                            QString::fromRawData(reinterpret_cast<const QChar*>(b.data()), qsizetype(b.size())),
                            Qt::CaseInsensitive);
}

void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::u16string::npos) {
        text.replace(pos, what.size(), with);
        // Skipping past the inserted text keeps a "%1" inside the argument from being replaced
        // again.
        pos += with.size();
    }
}

} // namespace

void TMLStringList::Add(std::u16string_view text, int number) {
    // Search and insertion use the same case-insensitive order, which keeps entries_ sorted.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), text,
                               [](const auto& e, std::u16string_view t) { return CompareText(e.first, t) < 0; });
    // Numbers are not checked here: two texts may share a number, and Phrase then returns the one
    // that comes earlier in text order.
    if (it != entries_.end() && CompareText(it->first, text) == 0) return;
    entries_.insert(it, {std::u16string(text), number});
}

std::u16string TMLStringList::Phrase(int number) const {
    for (const auto& [text, n] : entries_) {
        if (n != number) continue;
        std::u16string result = TranslateText(text);
        ReplaceAll(result, u"#13#", u"\r");
        return result;
    }
    return {};
}

std::u16string TMLStringList::PhraseWith(int number, std::u16string_view argument) const {
    std::u16string result = Phrase(number);
    ReplaceAll(result, u"%1", argument);
    return result;
}

TMLStringList* NewPhraseTable() {
    PhraseTables().push_back(std::make_unique<TMLStringList>());
    return PhraseTables().back().get();
}

std::u16string TranslateText(std::u16string_view text) { return std::u16string(text); }
