// The appended-section reader over arbitrary program files.
#include "language/AppendedSections.h"
#include "language/SectionFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string file(reinterpret_cast<const char*>(data), size);
    // Half the inputs get a beginning mark in front so the fuzzer reaches the
    // section lookup without having to discover the marker itself.
    if (size > 0 && (data[0] & 1))
        file = "ELF" + sections::SectionMarker(sections::kBeginningMark, sections::kDelimiter, sections::kKey) +
               file.substr(1);
    TSectionReader reader;
    if (!reader.InitFromBytes(file)) return 0;
    std::string content;
    if (reader.GetSection(sections::kPhraseSection, content) && content.size() > file.size()) __builtin_trap();
    std::string name = size > 2 ? file.substr(1, std::min<std::size_t>(size - 1, 40)) : "x";
    reader.GetSection(name, content);
    return 0;
}
