// Phrase data from arbitrary bytes: byte-order marks, line splitting, the
// phrase-file parser, and lookups over whatever it produced.
#include "language/PhraseSystem.h"
#include "language/TextFiles.h"
#include "language/WideStringList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    TWideStringList lines;
    // The same bytes are split as forced UTF-16LE lines and also converted through BytesToText, so
    // that both decoders are exercised.
    BytesToLines(bytes, ByteOrderMark::Utf16LE, lines);
    std::u16string text = BytesToText(bytes);
    TWideStringList other;
    other.SetTextStr(text);
    bool changed = false;
    std::u16string decoded = DecodeCharRefs(text, changed);
    EncodeHtmlText(decoded);

    TPhraseSystem system;
    system.ParsePhraseLines(lines, true);
    for (const TLanguageInfo& language : system.Languages()) {
        system.SetCurrentCode(language.code);
        // Each language the parser produced is made current, and at most 8 lines are translated in
        // both directions.
        for (int i = 0; i < std::min(other.Count(), 8); ++i) {
            system.Translate(other.Get(i), "DE", language.code);
            system.TranslateHint(other.Get(i), language.code, "EN");
        }
    }
    // The ids run from -1 to 19, so they include a negative id.
    for (int32_t id = -1; id < 20; ++id) system.GetById(id);
    system.BuildLanguageMenu(true);
    system.CollectPhraseLines("");
    system.CollectPhraseLines(system.CurrentCode());
    // The first line is tried as a language name, but only when a first line exists.
    if (lines.Count() > 0) system.FindLanguageByName(lines.Get(0));
    return 0;
}
