/*
 * Checks the text-file layer: finding a byte order mark, turning bytes into text or lines, the
 * UTF-16 and UTF-8 writers, 8-bit line files, code pages, character references and string helpers.
 * Most tests run a table of cases through one call each and compare the results. File tests write
 * into a TTempFolder and compare the bytes read back with ReadBytes, using Le to build the
 * expected UTF-16LE bytes. Out parameters start at a value the call has to overwrite, so a call
 * that leaves them alone fails.
 */
#include "language/TextFiles.h"
#include "TestUtil.h"
#include "language/StringBasics.h"
#include "language/WideStringList.h"

#include <gtest/gtest.h>

#include <QDir>

#include <climits>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::vector<std::u16string> Texts(const TWideStringList& list) {
    std::vector<std::u16string> texts;
    for (const auto& item : list.Items()) texts.push_back(item.text);
    return texts;
}
} // namespace

// length is the number of mark bytes, 0 when there is no mark; a partial mark, such as two of the
// three UTF-8 mark bytes, counts as none.
TEST(ByteOrderMark, Table) {
    struct Case {
        std::string bytes;
        ByteOrderMark kind;
        int length;
    } cases[] = {
        {std::string("\xFF\xFE\0\0", 4), ByteOrderMark::Utf32LE, 4},
        {std::string("\xFF\xFE\0", 3), ByteOrderMark::Utf16LE, 2}, // too short for UTF-32
        {std::string("\0\0\xFE\xFF", 4), ByteOrderMark::Utf32BE, 4},
        {"\xEF\xBB\xBF", ByteOrderMark::Utf8, 3},
        {"\xEF\xBB", ByteOrderMark::None, 0},
        {"\xFE\xFF", ByteOrderMark::Utf16BE, 2},
        {"\xFF", ByteOrderMark::None, 0},
        {"ab", ByteOrderMark::None, 0},
    };
    for (const Case& c : cases) {
        int length = -1;
        EXPECT_EQ(DetectByteOrderMark(c.bytes, length), c.kind);
        EXPECT_EQ(length, c.length);
    }
}

// Unmarked bytes are read as UTF-16LE and a trailing odd byte is dropped, so five bytes give two
// characters. A UTF-8 mark stays in the text as U+FEFF, and big-endian or UTF-32 input gives an
// empty text.
TEST(BytesToText, Table) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {Le(u"ab") + "c", u"ab"},      // no mark: UTF-16LE, odd byte dropped
        {"\xFF\xFE" + Le(u"ä"), u"ä"}, // mark skipped
        {"\xEF\xBB\xBF\xC3\xA4", u"\xFEFF"
                                 u"ä"},               // UTF-8 keeps the mark as U+FEFF
        {"\xFE\xFF\0a", u""},                         // big endian not handled
        {std::string("\xFF\xFE\0\0a\0\0\0", 8), u""}, // UTF-32
    };
    for (const Case& c : cases) EXPECT_EQ(BytesToText(c.bytes), c.text);
}

// The list is emptied even when the result is NoMark. The kind passed in decides only unmarked
// bytes; marked bytes follow their own mark. So FF FE is read although Utf8 is passed, and a UTF-8
// mark gives NotHandled.
TEST(BytesToLines, Results) {
    TWideStringList list;
    list.Add(u"old");
    EXPECT_EQ(BytesToLines(Le(u"a\r\nb"), ByteOrderMark::None, list), BytesToLinesResult::NoMark);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(BytesToLines(Le(u"a\r\nb"), ByteOrderMark::Utf16LE, list), BytesToLinesResult::Done);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(BytesToLines("\xFF\xFE" + Le(u"x"), ByteOrderMark::Utf8, list), BytesToLinesResult::Done);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"x"}));
    EXPECT_EQ(BytesToLines("\xEF\xBB\xBFx", ByteOrderMark::Utf16LE, list), BytesToLinesResult::NotHandled);
}

// A leading U+FEFF gets no second mark in UTF-16, but the UTF-8 writer still puts its own mark
// before encoding it, which gives two marks.
TEST(TextFileWriters, Bytes) {
    TTempFolder dir;
    struct Case {
        std::u16string text;
        std::string utf16, utf8Marked;
    } cases[] = {
        {u"", "", ""},
        {u"Aü", "\xFF\xFE" + Le(u"Aü"),
         "\xEF\xBB\xBF"
         "A\xC3\xBC"},
        {u"\xFEFF"
         u"A",
         Le(u"\xFEFF"
            u"A"),
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A"}, // no second UTF-16 mark
    };
    for (const Case& c : cases) {
        // The UTF-16 target is prefilled, so the expected bytes show the file is replaced and not
        // appended to. An empty text gives an empty file in both formats, with no mark.
        std::string p16 = dir.Write("a16.txt", "previous content"), p8 = dir.Path("a8.txt");
        ASSERT_TRUE(WriteUtf16File(p16, c.text));
        ASSERT_TRUE(WriteUtf8File(p8, c.text, true));
        EXPECT_EQ(ReadBytes(p16), c.utf16);
        EXPECT_EQ(ReadBytes(p8), c.utf8Marked);
    }
    ASSERT_TRUE(WriteUtf8File(dir.Path("plain.txt"), u"ü", false));
    EXPECT_EQ(ReadBytes(dir.Path("plain.txt")), "\xC3\xBC");
}

TEST(TextFileWriters, FailedWriteLeavesOldFileAndNoLeftovers) {
    TTempFolder dir;
    std::string target = dir.Write("settings.txt", "keep me");
    // The target is read-only. The failed writes must leave it untouched, and the later successful
    // write must replace it despite mode 0444.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    // A file-size limit makes the write fail part-way, as a full disk would.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 5000 characters need 10002 bytes as marked UTF-16 and 5000 bytes as UTF-8, far above the
    // 1000-byte limit. With SIGXFSZ ignored, going past the limit makes the write fail instead of
    // ending the process.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked only after the limit and the signal setting are restored,
    // so no later line runs under them.
    bool utf16 = WriteUtf16File(target, std::u16string(5000, u'x'));
    bool utf8 = WriteUtf8File(target, std::u16string(5000, u'x'), false);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(utf16);
    EXPECT_FALSE(utf8);
    EXPECT_EQ(ReadBytes(target), "keep me");
    // Only the original file is left in the folder: a failed write leaves no partly written or
    // extra file behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path(""))).entryList(QDir::Files), QStringList{"settings.txt"});
    // A read-only file is replaced when the write succeeds.
    EXPECT_TRUE(WriteUtf16File(target, u"new"));
    EXPECT_EQ(ReadBytes(target), "\xFF\xFE" + Le(u"new"));
    EXPECT_FALSE(WriteUtf8File(dir.Path("missing/x.txt"), u"x", false));
}

// The expected bytes are UTF-8 with no mark and CR LF after every line, the last one included. A
// null list counts as success.
TEST(Lines8, LoadAndSave) {
    TTempFolder dir;
    TWideStringList list;
    list.Add(u"Grüße");
    list.Add(u"");
    list.Add(u"end");
    std::string path = dir.Path("lines8.txt");
    ASSERT_TRUE(SaveLines8(&list, path));
    EXPECT_EQ(ReadBytes(path), "Gr\xC3\xBC\xC3\x9F"
                               "e\r\n\r\nend\r\n");
    EXPECT_TRUE(SaveLines8(nullptr, path));

    struct Case {
        std::string bytes;
        LoadLinesResult result;
        std::vector<std::u16string> lines;
    } cases[] = {
        {ReadBytes(path), LoadLinesResult::Done, {u"Grüße", u"", u"end"}},
        {"", LoadLinesResult::Done, {}},
        {"a\nb", LoadLinesResult::Done, {u"a", u"b"}},
        {"\xFF\xFE" + Le(u"x\r\ny"), LoadLinesResult::Done, {u"x", u"y"}},
        {"\xEF\xBB\xBFx", LoadLinesResult::Error, {}},
    };
    // Loading accepts bare LF breaks and a UTF-16LE mark, and reads an empty file as no lines. A
    // UTF-8 mark gives Error with nothing loaded.
    for (const Case& c : cases) {
        TWideStringList back;
        EXPECT_EQ(LoadLines8(dir.Write("in.txt", c.bytes), back, 100), c.result);
        EXPECT_EQ(Texts(back), c.lines);
    }
    TWideStringList back;
    EXPECT_EQ(LoadLines8(dir.Path("missing.txt"), back), LoadLinesResult::FileMissing);
    // An empty name gives the folder itself. It exists but is not a file, so the result is Error
    // and not FileMissing.
    EXPECT_EQ(LoadLines8(dir.Path(""), back), LoadLinesResult::Error); // a folder
}

// 0x81 passes through as U+0081. 中 has no CP 1252 byte and is written as '?'.
TEST(CodePages, Cp1252) {
    EXPECT_EQ(ToWide("\x80\xE4\x9F\x81", CP_1252), u"€ä\u0178\u0081");
    EXPECT_EQ(FromWide(u"€äŸ中", CP_1252), "\x80\xE4\x9F?");
    EXPECT_EQ(ToWide("\xC3\xA4", CP_ACP), u"ä");
}

// Complete decimal or hex references are decoded, with x or X. Named entities, empty or malformed
// numbers, a missing semicolon and &#99999; stay as written. 0x1E is removed and counts as a
// change. Decoded text is not scanned again, so &&#38;#38; becomes &&#38;.
TEST(CharRefs, Decode) {
    struct Case {
        std::u16string in, out;
        bool changed;
    } cases[] = {
        {u"&#228;", u"ä", true},
        {u"&#x41;&#X42;", u"AB", true},
        {u"&#99999;", u"&#99999;", false},
        {u"&amp;&nbsp;", u"&amp;&nbsp;", false},
        {u"a&#;b&#x;&#12a;", u"a&#;b&#x;&#12a;", false},
        {u"&#65", u"&#65", false},
        {u"\x1E"
         u"x",
         u"x", true},
        {u"&&#38;#38;", u"&&#38;", true}, // decoded text is not scanned again
    };
    for (const Case& c : cases) {
        bool changed = !c.changed;
        EXPECT_EQ(DecodeCharRefs(c.in, changed), c.out);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(CharRefs, Encode) {
    EXPECT_EQ(EncodeHtmlText(u"a&b ü"), "a&#38;b &#252;");
    bool changed = true;
    EXPECT_EQ(EncodeCharRefs(u"plain", u"", u"", changed), "plain");
    EXPECT_FALSE(changed);
    // Characters in the second argument become references and those in the third stay as UTF-8
    // bytes. The tab, in neither, is expected as &#9;.
    EXPECT_EQ(EncodeCharRefs(u"<ä\t>", u"<>", u"ä", changed), "&#60;\xC3\xA4&#9;&#62;");
    EXPECT_TRUE(changed);
    // What the encoder writes, the decoder reads back, including surrogate pairs.
    std::u16string text = u"Größe 100% & 😀";
    EXPECT_EQ(DecodeCharRefs(ToWide(EncodeHtmlText(text), CP_ACP), changed), text);
}

// Both helpers accept decimal, a minus sign, hex after $ or 0x, and a leading space. Empty,
// malformed or out-of-range text gives the default: 2147483648 is one past INT32_MAX, while
// -2147483648 still fits.
TEST(StringHelpers, Numbers) {
    struct Case {
        const char* text;
        int def0, defMinus1;
    } cases[] = {
        {"42", 42, 42}, {"-7", -7, -7}, {"$1F", 31, 31},       {"0x10", 16, 16},
        {"", 0, -1},    {"12a", 0, -1}, {"2147483648", 0, -1}, {"-2147483648", INT32_MIN, INT32_MIN},
        {" 5", 5, 5},   {"$", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToIntDef0(std::string_view(c.text)), c.def0) << c.text;
        EXPECT_EQ(StrToIntDefMinus1(std::string_view(c.text)), c.defMinus1) << c.text;
        std::u16string wide(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(StrToIntDef0(std::u16string_view(wide)), c.def0) << c.text;
    }
}

// Positions are 1-based: CharAt(t, 1) is 'a', and 0 or a position past the end gives a NUL
// character. Out-of-range counts are clamped, so LeftPart(t, -1) is empty and CopyFrom(t, -5) is
// the whole text.
TEST(StringHelpers, Positions) {
    std::string_view t = "abc";
    EXPECT_EQ(CharAt(t, 0), '\0');
    EXPECT_EQ(CharAt(t, 1), 'a');
    EXPECT_EQ(CharAt(t, 4), '\0');
    EXPECT_EQ(CharAt(std::u16string_view(u"ä"), 1), u'ä');
    EXPECT_EQ(FirstChar(std::string_view()), '\0');
    EXPECT_EQ(LeftPart(t, 2), "ab");
    EXPECT_EQ(LeftPart(t, 9), "abc");
    EXPECT_EQ(LeftPart(t, -1), "");
    EXPECT_EQ(RestAfter(t, 0), "abc");
    EXPECT_EQ(RestAfter(t, 1), "bc");
    EXPECT_EQ(RestAfter(t, 3), "");
    EXPECT_EQ(CopyFrom(t, -5), "abc");
    EXPECT_EQ(CopyFrom(t, 3), "c");
    EXPECT_EQ(CopyFrom(t, 4), "");
    EXPECT_EQ(DropFirstChar(std::u16string_view(u"x")), u"");
    EXPECT_EQ(DropFirstChar(std::u16string_view(u"xy")), u"y");
    // Returns the 1-based position of the first match at or after the start, and 0 when there is
    // none. From 3 in abcb the match is the b at 4.
    EXPECT_EQ(PosFrom("b", "abcb", 0), 2);
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("b", "abcb", 5), 0);
    EXPECT_EQ(PosFrom("b", "abcb", 99), 0);
}
