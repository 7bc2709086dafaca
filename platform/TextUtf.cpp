/*
 * Converts between UTF-8 and UTF-16 text, each direction through a single QString conversion.
 */
#include "platform/TextUtf.h"

#include <QString>

namespace platform {

std::u16string Utf8ToU16(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

std::string U16ToUtf8(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

} // namespace platform
