/*
 * Keeps the filter's extension lists as blank-padded upper-case strings, so an extension is
 * checked by searching for " EXT " in them. SetTexts, SetNeverText and the image preset calls
 * rebuild those lists from the trimmed texts. Summary turns the texts back into a translated line,
 * and ParseKbEntry reads the size entries.
 */
#include "engine/FileFilter.h"

#include "engine/SearchPhrases.h"
#include "language/PhraseSystem.h"
#include "platform/PathUtil.h"
#include "platform/TextUtf.h"

#include <charconv>

namespace {

// Only spaces are trimmed, not tabs; all-blank input gives an empty view.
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

// " " + upper case + " ", so that " EXT " finds whole entries.
std::string Blanked(std::string_view text) {
    std::string list(1, ' ');
    list += platform::UpperName(text);
    list += ' ';
    return list;
}

// Empty text gives an empty list, which the other methods read as "no list".
std::string MakeList(std::string_view text) { return text.empty() ? std::string() : Blanked(text); }

enum FilterPhraseNo { phNot = 1, phAllExcept = 2, phNoFilter = 3 };

const TPhraseTable& Table() {
    // Built once, on the first call; the unit name is paired with 0, and the enum values pick the
    // other phrases.
    static const TPhraseTable& table = MakePhraseTable({{u"FilterUnit", 0},
                                                        {u"NICHT", phNot},
                                                        {u"alle prüfen, AUSSER", phAllExcept},
                                                        {u"keine Filterung, d.h. alle Dateien prüfen", phNoFilter}});
    return table;
}

} // namespace

std::u16string FilterPhrase(int number) { return Table().Phrase(number); }

bool TFileFilter::ExtensionAccepted(std::string_view extension) const {
    // E.g. " .Txt" becomes "Txt", which is looked up as " TXT ".
    std::string_view ext = TrimView(extension);
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    // No extension and no wanted list: accepted without consulting the unwanted or never lists.
    if (ext.empty() && positiveList.empty()) return true;
    const std::string e = Blanked(ext);
    if (!positiveList.empty() && positiveList.find(e) == std::string::npos) return false;
    return negativeList.find(e) == std::string::npos && neverList.find(e) == std::string::npos;
}

std::u16string TFileFilter::Summary() const {
    std::u16string s = platform::Utf8ToU16(positiveText);
    if (!negativeText.empty()) {
        std::u16string neg = platform::Utf8ToU16(negativeText);
        // E.g. wanted "jpg png" and unwanted "gif" give "jpg png, NICHT gif"; with no wanted text
        // the result is "alle prüfen, AUSSER gif".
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
    // With wanted text typed, the unwanted list stays empty, so exclusions only apply on their
    // own. negativeText is still kept for Summary and for DropImagePreset.
    negativeList = positiveText.empty() ? MakeList(negativeText) : std::string();
}

void TFileFilter::SetNeverText(std::string_view never) { neverList = Blanked(TrimView(never)); }

void TFileFilter::UseImagePreset() {
    // A wanted list the user typed is never replaced.
    if (!positiveText.empty()) return;
    positiveText = ImagePreset;
    positiveList = MakeList(positiveText);
    // Unlike a typed positive list, the preset keeps the exclusions in force:
    // "pictures, but not GIFs" is a sensible request.
}

void TFileFilter::DropImagePreset() {
    // Only the exact preset, compared case-insensitively after trimming, is dropped. Rebuilding
    // negativeList brings back exclusions that SetTexts set aside.
    if (LowerAscii(TrimView(positiveText)) != ImagePreset) return;
    positiveText.clear();
    positiveList.clear();
    negativeList = MakeList(negativeText);
}

int64_t ParseKbEntry(std::string_view text, int64_t fallback) {
    std::string_view t = TrimView(text);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Trailing text such as "12k", empty input and overflow all read as 0, which then gives the
    // fallback.
    if (ec != std::errc() || ptr != t.data() + t.size()) value = 0;
    // Zero and negative values give the fallback as well.
    return (value >= 1 && value <= FilterLargestKb) ? value : fallback;
}
