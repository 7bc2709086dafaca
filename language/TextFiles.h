#pragma once
// Byte-order marks, file bytes to text and lines, UTF-16 and UTF-8 writers,
// 8-bit line files, code-page conversion and numeric HTML character references.
#include <cstdint>
#include <string>
#include <string_view>

class TWideStringList;

enum class ByteOrderMark : uint8_t { None, Utf32LE, Utf32BE, Utf8, Utf16LE, Utf16BE };

// Code pages understood by ToWide/FromWide. CP_ACP is the system code page,
// which is UTF-8 on this system.
inline constexpr unsigned CP_ACP = 0;
inline constexpr unsigned CP_1252 = 1252;
inline constexpr unsigned CP_UTF8 = 65001;

ByteOrderMark DetectByteOrderMark(std::string_view bytes, int& markLength);
inline ByteOrderMark DetectByteOrderMark(std::string_view bytes) {
    int length = 0;
    return DetectByteOrderMark(bytes, length);
}

// No mark: UTF-16LE (an odd last byte is dropped). UTF-8: decoded whole, the mark
// becoming a leading U+FEFF. UTF-16LE: the bytes after the mark. Others: empty.
std::u16string BytesToText(std::string_view bytes);

enum class BytesToLinesResult : int { Done = 0, NoMark = 1, NotHandled = 2 };
// Clears the list and fills it with the lines of UTF-16LE bytes; a mark decides
// the kind, else the assumed one (None = no assumption).
BytesToLinesResult BytesToLines(std::string_view bytes, ByteOrderMark assumed, TWideStringList& list);

// Replace the file atomically; a failed write leaves the old file untouched.
bool WriteUtf16File(const std::string& fileName, std::u16string_view text);
bool WriteUtf8File(const std::string& fileName, std::u16string_view text, bool withMark);
// Writes bytes to a temporary file beside the target and renames it over the
// target; a read-only target is made writable first.
bool ReplaceFileContents(const std::string& fileName, std::string_view bytes);

enum class LoadLinesResult : int { Done = 0, FileMissing = 1, Error = 2 };
LoadLinesResult LoadLines8(const std::string& fileName, TWideStringList& list, int expectedCount = 0);
bool SaveLines8(const TWideStringList* list, const std::string& fileName);

std::u16string ToWide(std::string_view text, unsigned codePage);
// Characters the code page lacks become '?'.
std::string FromWide(std::u16string_view text, unsigned codePage);

// Characters outside 32..127, or in alwaysEncode, become "&#code;" unless they
// are in neverEncode (then copied in the system code page).
std::string EncodeCharRefs(std::u16string_view text, std::u16string_view alwaysEncode, std::u16string_view neverEncode,
                           bool& changed);
std::u16string DecodeCharRefs(std::u16string_view text, bool& changed);
std::string EncodeHtmlText(std::u16string_view text);
