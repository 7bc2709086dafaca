/*
 * Holds a file filter's extension lists as space-padded strings, so testing an extension is a
 * substring search for that extension with a space on each side. A positive list overrides the
 * negative one: SetTexts and UseImagePreset clear the negative list while positive text is set,
 * and DropImagePreset restores it. Summary assembles a display text from translated phrases.
 */
#include "engine/FilterUnit.h"

#include "engine/SearchPhrases.h"
#include "language/MultiLingua.h"
#include "platform/PathUtil.h"
#include "platform/TextUtf.h"

#include <charconv>

namespace {

// Trims spaces only; text that is all spaces gives an empty view.
std::string_view TrimView(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Empty text stays empty, so an empty list means no list at all rather than a list matching
// nothing.
std::string MakeList(std::string_view text) {
    return text.empty() ? std::string() : " " + platform::UpperName(text) + " ";
}

enum FilterPhraseNo { phNot = 1, phAllExcept = 2, phNoFilter = 3 };

const TMLStringList& Table() {
    static const TMLStringList& table = MakePhraseTable({{u"FilterUnit", 0},
                                                         {u"NICHT", phNot},
                                                         {u"alle prüfen, AUSSER", phAllExcept},
                                                         {u"keine Filterung, d.h. alle Dateien prüfen", phNoFilter}});
    return table;
}

} // namespace

std::u16string FilterPhrase(int number) { return Table().Phrase(number); }

bool TFileFilter::ExtensionAccepted(std::string_view extension) const {
    std::string e = platform::UpperName(TrimView(extension));
    // An extension given with its dot, such as ".jpg", is looked up without the dot.
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    // A file without an extension passes unless a positive list demands one.
    if (e.empty() && positiveList.empty()) return true;
    e = " " + e + " ";
    if (!positiveList.empty() && positiveList.find(e) == std::string::npos) return false;
    return negativeList.find(e) == std::string::npos && neverList.find(e) == std::string::npos;
}

std::u16string TFileFilter::Summary() const {
    std::u16string s = platform::Utf8ToU16(positiveText);
    if (!negativeText.empty()) {
        std::u16string neg = platform::Utf8ToU16(negativeText);
        // With both texts the summary reads as the positive text, the NOT phrase, then the
        // negative text; with only negative text it reads as the all-except phrase, then that
        // text.
        if (!positiveText.empty()) s += u", " + FilterPhrase(phNot) + u" " + neg;
        else s = FilterPhrase(phAllExcept) + u" " + neg;
    }
    if (s.empty()) s = FilterPhrase(phNoFilter);
    return s;
}

void TFileFilter::SetTexts(std::string_view positive, std::string_view negative) {
    positiveText = TrimView(positive);
    positiveList = MakeList(positiveText);
    negativeText = TrimView(negative);
    // The negative list is only built when there is no positive text.
    negativeList = positiveText.empty() ? MakeList(negativeText) : std::string();
}

void TFileFilter::SetNeverText(std::string_view never) {
    // Unlike MakeList, this pads even empty text.
    neverList = " " + platform::UpperName(TrimView(never)) + " ";
}

void TFileFilter::UseImagePreset() {
    if (!positiveText.empty()) return;
    positiveText = ImagePreset;
    positiveList = MakeList(positiveText);
    // A positive list makes the negative one ineffective.
    negativeList.clear();
}

void TFileFilter::DropImagePreset() {
    // Only an untouched preset is removed: the trimmed text must equal ImagePreset after ASCII
    // lower-casing.
    if (LowerAscii(TrimView(positiveText)) != ImagePreset) return;
    positiveText.clear();
    positiveList.clear();
    negativeList = MakeList(negativeText);
}

int32_t ParseKbEntry(std::string_view text, int32_t fallback) {
    std::string_view t = TrimView(text);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Trailing characters such as "12kb" make the entry invalid, so it gives the fallback, as do
    // values outside 1..FilterNoMaxKb.
    if (ec != std::errc() || ptr != t.data() + t.size()) value = 0;
    return (value >= 1 && value <= FilterNoMaxKb) ? static_cast<int32_t>(value) : fallback;
}
