/*
 * Converts file bytes to UTF-16 text and lines, writes text files, and converts between UTF-16 and
 * 8-bit code pages and numeric character references. Readers first call DetectByteOrderMark, then
 * decode either UTF-16LE through Utf16LEBytes or UTF-8 through Qt's decoder. Each writer builds
 * its complete byte string before calling ReplaceFileContents. That function writes a temporary
 * file beside the target and renames it over the target; when no temporary file can be created, it
 * falls back to WriteInPlace. ToWide and FromWide send the system page to UTF-8 and map code page
 * 1252 through kCp1252High; other code pages go byte for byte.
 */
#include "language/TextFiles.h"

#include "language/WideStringList.h"
#include "platform/FileHandle.h"
#include "platform/FileIo.h"

#include <QString>
#include <QStringDecoder>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map
// to the C1 controls of the same value, as the system conversion does.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Exact conversions: a leading U+FEFF is data here, never silently dropped.
std::u16string Utf8Decode(std::string_view bytes) {
    // ConvertInitialBom is the flag that keeps the mark, so the UTF-8 case of BytesToText yields
    // text starting with U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return text.toStdU16String();
}

std::string Utf8Encode(std::u16string_view text) {
    // char16_t and QChar both hold one UTF-16 code unit, so the buffer is reinterpreted rather
    // than converted unit by unit.
    QByteArray bytes = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())).toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// CP_ACP is the system code page, treated as UTF-8 here, so both values take the UTF-8 path in
// ToWide and FromWide; any other value is handled one byte per code unit.
bool IsSystemUtf8(unsigned codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

} // namespace

namespace {

// Loops because write may store fewer bytes than asked. EINTR is retried; any other error, or a
// write of zero bytes, returns false instead of spinning. Empty input returns true without a call.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes.remove_prefix(std::size_t(w));
    }
    return true;
}

// Writes in place; used only when the folder does not let us create a
// temporary file. A failed write removes the half-written file.
bool WriteInPlace(const std::string& fileName, std::string_view bytes) {
    // O_TRUNC drops the old contents before anything is written, so a failure here loses them; the
    // 0666 mode is further reduced by the process umask.
    platform::TFileHandle file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return false;
    bool ok = WriteAll(file.Get(), bytes);
    ok = file.Close() && ok;
    // After any write or close failure it waits 100 ms, then unlinks the file, so no partial file
    // is left behind.
    if (!ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::unlink(fileName.c_str());
    }
    return ok;
}

} // namespace

// The four-byte UTF-32LE mark is tested before the UTF-16LE mark, which shares its first two
// bytes. As a result, UTF-16LE text whose first character is U+0000 is reported as UTF-32LE.
// Inputs of 0 or 1 byte give None, and markLength is 0 for None, so callers can always skip
// markLength bytes.
ByteOrderMark DetectByteOrderMark(std::string_view bytes, int& markLength) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    markLength = 0;
    if (bytes.size() < 2) return ByteOrderMark::None;
    if (bytes.size() >= 4) {
        if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) {
            markLength = 4;
            return ByteOrderMark::Utf32LE;
        }
        if (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF) {
            markLength = 4;
            return ByteOrderMark::Utf32BE;
        }
    }
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        markLength = 3;
        return ByteOrderMark::Utf8;
    }
    if (b(0) == 0xFF && b(1) == 0xFE) {
        markLength = 2;
        return ByteOrderMark::Utf16LE;
    }
    if (b(0) == 0xFE && b(1) == 0xFF) {
        markLength = 2;
        return ByteOrderMark::Utf16BE;
    }
    return ByteOrderMark::None;
}

namespace {
// Bytes are paired little-endian: 41 00 gives u'A', and 00 4E gives U+4E00. size/2 rounds down, so
// 3 bytes yield one unit and the odd byte is ignored.
std::u16string Utf16LEBytes(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] =
            char16_t(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}
} // namespace

std::u16string BytesToText(std::string_view bytes) {
    int markLength = 0;
    // Only the UTF-16LE case skips markLength bytes; the UTF-8 case hands the mark bytes to
    // Utf8Decode, which keeps them as U+FEFF.
    switch (DetectByteOrderMark(bytes, markLength)) {
    case ByteOrderMark::None:
        return Utf16LEBytes(bytes);
    case ByteOrderMark::Utf8:
        return Utf8Decode(bytes);
    case ByteOrderMark::Utf16LE:
        return Utf16LEBytes(bytes.substr(std::size_t(markLength)));
    // UTF-32 and UTF-16BE are not decoded and give an empty string, the same result as empty
    // input.
    default:
        return {};
    }
}

// Example: FF FE 61 00 with assumed None gives one line, "a". 61 00 with assumed Utf16LE gives the
// same line, since markLength stays 0. A UTF-8 mark gives NotHandled. The list is cleared first,
// so it is empty for NoMark and NotHandled.
BytesToLinesResult BytesToLines(std::string_view bytes, ByteOrderMark assumed, TWideStringList& list) {
    list.Clear();
    int markLength = 0;
    ByteOrderMark kind = DetectByteOrderMark(bytes, markLength);
    if (kind == ByteOrderMark::None) {
        if (assumed == ByteOrderMark::None) return BytesToLinesResult::NoMark;
        kind = assumed;
    }
    if (kind != ByteOrderMark::Utf16LE) return BytesToLinesResult::NotHandled;
    std::vector<std::u16string> lines;
    SplitLinesUnicode(Utf16LEBytes(bytes.substr(std::size_t(markLength))), lines);
    list.AddStrings(lines);
    return BytesToLinesResult::Done;
}

bool ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
    if (fileName.empty()) return false;
    // Replace what a symbolic link points to, not the link itself.
    std::string target = fileName;
    struct stat lst {};
    // lstat sees the link itself, and realpath resolves the whole chain. When realpath fails, as
    // for a dangling link, the link's own name stays the target, and the rename then puts a
    // regular file in its place.
    if (::lstat(fileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    // Directories, devices and other non-regular files are refused; a missing target is allowed
    // and gets created.
    if (exists && !S_ISREG(st.st_mode)) return false;

    // The per-process counter plus the pid gives names such as "a.txt.tmp4242_0" that differ
    // between concurrent calls and between processes.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    platform::TFileHandle file;
    // O_EXCL never opens an existing file. On EEXIST the counter moves on, for up to 100 names.
    // Any other error, such as no permission to create files in the folder, stops at once and
    // leads to the in-place write.
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        file.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST) break;
    }
    if (!file) return WriteInPlace(target, bytes);
    // Keep the old file's permissions, made writable for the owner (the old
    // read-only mark never blocks a replacement).
    if (exists) ::fchmod(file.Get(), (st.st_mode & 07777) | S_IWUSR);
    // fsync comes before the rename so that the data is on disk before it becomes visible under
    // the target name.
    bool ok = WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    // The temporary file sits in the target's folder, so the rename swaps names in one step:
    // readers see either the whole old file or the whole new one. On any failure the temporary
    // file is removed.
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Empty text writes an empty file with no mark. Otherwise FF FE is prefixed unless the text
// already begins with U+FEFF, which encodes to those same bytes. Example: u"A" becomes FF FE 41
// 00.
bool WriteUtf16File(const std::string& fileName, std::u16string_view text) {
    std::string bytes;
    if (!text.empty()) {
        bytes.reserve(text.size() * 2 + 2);
        if (text.front() != u'\xFEFF') bytes += "\xFF\xFE";
        for (char16_t c : text) {
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
    }
    return ReplaceFileContents(fileName, bytes);
}

// Empty text gives an empty file even when withMark is set.
bool WriteUtf8File(const std::string& fileName, std::u16string_view text, bool withMark) {
    std::string bytes;
    if (!text.empty()) {
        if (withMark) bytes += "\xEF\xBB\xBF";
        bytes += Utf8Encode(text);
    }
    return ReplaceFileContents(fileName, bytes);
}

LoadLinesResult LoadLines8(const std::string& fileName, TWideStringList& list, int expectedCount) {
    std::string bytes;
    const platform::ReadFileResult read = platform::ReadFileContents(fileName, {.followLinks = true}, bytes);
    // The list is cleared after reading but before the result is checked, so it is empty on
    // FileMissing and Error too.
    list.Clear();
    if (read != platform::ReadFileResult::Done)
        return read == platform::ReadFileResult::Missing ? LoadLinesResult::FileMissing : LoadLinesResult::Error;
    // Extra room beyond the expected count: 100 reserves 120, while 20 or less leaves the capacity
    // alone.
    if (expectedCount > 20) list.SetCapacity(expectedCount + 20);
    if (bytes.empty()) return LoadLinesResult::Done;
    // Only the first four bytes are examined. Any mark goes to BytesToLines, which handles only
    // UTF-16LE, so UTF-8-marked files and files starting FF FE 00 00 both return Error.
    if (DetectByteOrderMark(std::string_view(bytes).substr(0, 4)) != ByteOrderMark::None) {
        return BytesToLines(bytes, ByteOrderMark::None, list) == BytesToLinesResult::Done ? LoadLinesResult::Done
                                                                                          : LoadLinesResult::Error;
    }
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // Without a mark, CR, LF or CR LF each end a line, and each line is decoded as UTF-8. LF CR
    // counts as two breaks, so "a\n\rb" gives "a", "" and "b". A trailing break adds no empty
    // line.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(ToWide(std::string_view(bytes).substr(start, i - start), CP_ACP));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back(ToWide(std::string_view(bytes).substr(start), CP_ACP));
    list.AddStrings(lines);
    return LoadLinesResult::Done;
}

// A null list counts as success and writes nothing. Every line, the last included, gets CR LF, so
// an empty list writes an empty file. One retry follows after 200 ms.
bool SaveLines8(const TWideStringList* list, const std::string& fileName) {
    if (!list) return true;
    std::string bytes;
    for (const auto& item : list->Items()) {
        bytes += FromWide(item.text, CP_ACP);
        bytes += "\r\n";
    }
    if (ReplaceFileContents(fileName, bytes)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ReplaceFileContents(fileName, bytes);
}

// For 8-bit pages each byte becomes one code unit of the same value, so 0xE9 gives U+00E9; with
// CP_1252, bytes 0x80..0x9F instead take kCp1252High[b - 0x80]. The output has exactly as many
// units as there are input bytes.
std::u16string ToWide(std::string_view text, unsigned codePage) {
    if (IsSystemUtf8(codePage)) return Utf8Decode(text);
    std::u16string result(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        result[i] = (codePage == CP_1252 && b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return result;
}

std::string FromWide(std::u16string_view text, unsigned codePage) {
    if (IsSystemUtf8(codePage)) return Utf8Encode(text);
    std::string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        // A unit is copied as a byte when the page holds that value: ASCII and 0xA0..0xFF for
        // 1252, and all of 0x00..0xFF for other pages. For 1252, the remaining units are looked up
        // in the table, reversing ToWide. Units with no entry, including each half of a surrogate
        // pair, become '?'.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100) || (codePage != CP_1252 && c < 0x100)) {
            result += char(c);
            continue;
        }
        char out = '?';
        if (codePage == CP_1252) {
            for (std::size_t k = 0; k < kCp1252High.size(); ++k)
                if (kCp1252High[k] == c) out = char(0x80 + k);
        }
        result += out;
    }
    return result;
}

// Example: U+00E9 becomes "&#233;", and U+1F600 becomes "&#55357;&#56832;", one reference per
// surrogate. DEL (127) counts as printable here. A character listed in both sets is copied,
// because neverEncode is checked before the reference is written. changed turns true only when a
// reference is written.
std::string EncodeCharRefs(std::u16string_view text, std::u16string_view alwaysEncode, std::u16string_view neverEncode,
                           bool& changed) {
    changed = false;
    std::string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        bool always = alwaysEncode.find(c) != std::u16string_view::npos;
        if (c >= 32 && c <= 127 && !always) {
            result += char(c);
        } else if (neverEncode.find(c) != std::u16string_view::npos) {
            result += FromWide(std::u16string_view(&c, 1), CP_ACP);
        } else {
            result += "&#" + std::to_string(unsigned(c)) + ";";
            changed = true;
        }
    }
    return result;
}

std::u16string DecodeCharRefs(std::u16string_view text, bool& changed) {
    changed = false;
    // A leading unit 30 is stripped and counts as a change.
    if (!text.empty() && text.front() == char16_t(30)) {
        text.remove_prefix(1);
        changed = true;
    }
    std::u16string result;
    result.reserve(text.size());
    std::size_t semicolon = 0; // position of the next ';' at or after the search point
    bool semicolonKnown = false;
    std::size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c != u'&' || i + 1 >= text.size() || text[i + 1] != u'#') {
            result += c;
            ++i;
            continue;
        }
        std::size_t from = i + 2;
        // The ';' position is searched once and reused while it still lies at or after the digits.
        // npos means no later ';' exists, so no new search is made, which keeps text with many
        // "&#" runs linear.
        if (!semicolonKnown || (semicolon != std::u16string_view::npos && semicolon < from)) {
            semicolon = text.find(u';', from);
            semicolonKnown = true;
        }
        bool decoded = false;
        if (semicolon != std::u16string_view::npos) {
            std::u16string_view number = text.substr(from, semicolon - from);
            unsigned base = 10;
            if (!number.empty() && (number.front() == u'x' || number.front() == u'X')) {
                base = 16;
                number.remove_prefix(1);
            }
            unsigned long value = 0;
            // "&#;" and "&#x;" are invalid. Each digit is checked against 65536, so the value
            // cannot overflow and "&#65536;" stays as text. "&#x41;" and "&#65;" both give 'A',
            // and "&#0;" gives U+0000.
            bool valid = !number.empty();
            for (char16_t d : number) {
                unsigned digit;
                if (d >= u'0' && d <= u'9') digit = unsigned(d - u'0');
                else if (base == 16 && d >= u'a' && d <= u'f') digit = unsigned(d - u'a' + 10);
                else if (base == 16 && d >= u'A' && d <= u'F') digit = unsigned(d - u'A' + 10);
                else {
                    valid = false;
                    break;
                }
                value = value * base + digit;
                if (value >= 65536) {
                    valid = false;
                    break;
                }
            }
            if (valid) {
                result += char16_t(value);
                changed = true;
                i = semicolon + 1;
                decoded = true;
            }
        }
        // Only the '&' is emitted and scanning resumes at the '#', so "&#12a;" passes through
        // unchanged.
        if (!decoded) {
            result += u'&';
            ++i;
        }
    }
    return result;
}

// Example: "a&b" becomes "a&#38;b"; other printable ASCII is kept, and everything else becomes
// numeric references.
std::string EncodeHtmlText(std::u16string_view text) {
    bool changed = false;
    return EncodeCharRefs(text, u"&", u"", changed);
}
