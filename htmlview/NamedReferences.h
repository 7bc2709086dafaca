#pragma once
// Named character references of HTML text ("&nbsp;", "&euro;", ...): the
// classic HTML set plus "apos". Names are case-sensitive; an unknown name
// leaves the text as it is.
#include <string>
#include <string_view>

int NamedReferenceCount();
// The code point of the name (without "&" and ";"), 0 when unknown.
char32_t NamedReferenceCode(std::u16string_view name);
// Replaces every "&name;" whose name starts with an ASCII letter and is known.
std::u16string DecodeNamedReferences(std::u16string_view text);
