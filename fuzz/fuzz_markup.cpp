// The markup parser and the CSS value parsers on arbitrary bytes, read as UTF-16.
#include "htmlview/CssValues.h"
#include "htmlview/NamedReferences.h"
#include "htmlview/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The budget is passed by reference and shared by the whole tree, so all the visits together stop
// at 100000 however deep or wide the tree is.
void Walk(TXmlNode* node, int& budget) {
    if (--budget < 0) return;
    (void)node->GetAttribute(u"style");
    (void)node->TagName();
    (void)DecodeNamedReferences(node->Text());
    for (int i = 0; i < node->ChildCount(); ++i) Walk(node->Child(i), budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    // Byte pairs are read little-endian, and an odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
    // Mostly ASCII markup: also read the bytes one per character.
    std::u16string bytes(data, data + size);
    for (const std::u16string* input : {&text, &bytes}) {
        TXmlDocument doc;
        // The parity of the size picks the mode, so inputs reach both HTML and non-HTML parsing.
        doc.SetHtmlMode(size % 2 == 0);
        doc.LoadFromText(*input);
        int budget = 100000;
        Walk(doc.Root(), budget);
        // The second half of the input is parsed again into the first top element, so reparsing
        // runs on an already built tree.
        if (TXmlNode* first = doc.FindTopElement()) first->Parse(*input, input->size() / 2, u"div a=b");

        for (const auto& [property, value] : SplitDeclarations(*input)) {
            if (auto length = ParseLength(value)) {
                TLengthContext context;
                // A nonzero base gives percentage lengths something to resolve against.
                context.percentBase = 400;
                (void)LengthToPixels(*length, context);
                (void)FontSizeFromLength(*length, context);
            }
            (void)ParseColor(value);
        }
        (void)ParseLength(*input);
    }
    return 0;
}
