/*
 * Checks the bytes that TNativeXLS builds in memory for a worksheet. It covers the opening records
 * of each format version, cell records with their row, column and attribute bytes, and where the
 * cursor goes after each cell. Cells are written at the cursor, which then steps in the set
 * direction and wraps at the sheet edges; Stream() shows the bytes at any time. Saving writes the
 * stream with its closing record to a file and remembers the name for a later save. The next cell
 * written after a save starts a new sheet.
 */
#include "export/NativeXls.h"

#include "XlsRecords.h"
#include "tests/support/TempTree.h"

#include "platform/FileIo.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// The three records of an empty default sheet are 10, 14 and 4 bytes long, so a sheet's first cell
// starts at offset 24.
const std::string Bof = "\x09\x08\x06\x00\x00\x02\x10\x00\x00\x00"s;
const std::string Dimensions = "\x00\x02\x0A\x00\x00\x00\xFF\xFF\x00\x00\x00\x01\x00\x00"s;
const std::string Eof = "\x0A\x00\x00\x00"s;

// Shows bytes as spaced two-digit hex so a failed comparison points at the differing byte; buf
// holds two digits, the blank and the terminating NUL.
std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// The result of ReadFileContents is not checked, so a failed read shows up as a content mismatch.
std::string ReadBack(const std::string& path) {
    std::string bytes;
    platform::ReadFileContents(path, {}, bytes);
    return bytes;
}

} // namespace

// 10 + 14 + 4 = 28 bytes: a sheet with no cells is just the opening records plus the closing one.
TEST(NativeXls, EmptySheetIsTwentyEightBytes) {
    TTempTree tmp;
    TNativeXLS xls;
    ASSERT_TRUE(xls.SaveToFile(tmp.Path("empty.xls")));
    EXPECT_EQ(Hex(ReadBack(tmp.Path("empty.xls"))), Hex(Bof + Dimensions + Eof));
}

// Version 3 opens with the same records as a default sheet. Version 0 uses 8- and 12-byte opening
// records instead of 10 and 14.
TEST(NativeXls, OpeningRecordsOfEachFormatVersion) {
    const struct {
        uint8_t version;
        std::string opening;
    } cases[] = {
        {0, "\x09\x00\x04\x00\x00\x02\x10\x00"s + "\x00\x00\x08\x00\x00\x00\xFF\xFF\x00\x00\x00\x01"s},
        {1, "\x09\x02\x06\x00\x00\x02\x10\x00\x00\x00"s + Dimensions},
        {2, "\x09\x04\x06\x00\x00\x02\x10\x00\x00\x00"s + Dimensions},
        {3, Bof + Dimensions},
    };
    for (const auto& c : cases) {
        TNativeXLS xls;
        xls.SetFormatVersion(c.version);
        // Start writes the opening records alone, so the stream holds no closing record yet.
        xls.Start();
        EXPECT_EQ(Hex(xls.Stream()), Hex(c.opening)) << int(c.version);
    }
}

TEST(NativeXls, CellRecords) {
    TNativeXLS xls;
    const std::size_t start = xls.Stream().size();
    // On a fresh sheet the label goes to row 1, column 1, and the cursor steps right. Its record
    // has 12 bytes before the text, and bytes 2-3 give 8 + 6 = 14 for "Match%".
    xls.WriteLabel("Match%");
    EXPECT_EQ(Hex(xls.Stream().substr(start)), Hex("\x04\x00\x0E\x00\x00\x00\x00\x00\x40\x00\x00\x06"s + "Match%"));
    EXPECT_EQ(xls.Row(), 1);
    EXPECT_EQ(xls.Column(), 2);

    std::size_t at = xls.Stream().size();
    xls.SetColWidth(2, 3, 40);
    EXPECT_EQ(Hex(xls.Stream().substr(at)), Hex("\x24\x00\x04\x00\x01\x02\x00\x28"s));
    EXPECT_EQ(xls.Column(), 2) << "a column width does not move the cursor";

    at = xls.Stream().size();
    // 65636 keeps only its low 16 bits, 65636 - 65536 = 100, in the record's last two bytes.
    xls.WriteInteger(65536 + 100); // only 16 bits are kept
    EXPECT_EQ(Hex(xls.Stream().substr(at)), Hex("\x02\x00\x09\x00\x00\x00\x01\x00\x40\x00\x00\x64\x00"s));

    at = xls.Stream().size();
    // The last eight bytes hold 1.5 as a little-endian IEEE 754 double.
    xls.WriteNumber(1.5);
    EXPECT_EQ(Hex(xls.Stream().substr(at)),
              Hex("\x03\x00\x0F\x00\x00\x00\x02\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\xF8\x3F"s));
}

TEST(NativeXls, LabelsAreCutAt255BytesAndAtAZeroByte) {
    const struct {
        std::string text;
        std::size_t stored;
    } cases[] = {{std::string(300, 'x'), 255}, {std::string(255, 'y'), 255}, {"", 0}, {"ab\0cd"s, 2}};
    // A 300-byte text is cut to 255, a text of exactly 255 is kept whole, and "ab\0cd" stops at
    // the zero byte with 2 stored. In each case the length field in bytes 2-3 is 8 more than the
    // count in byte 11.
    for (const auto& c : cases) {
        TNativeXLS xls;
        const std::size_t start = xls.Stream().size();
        xls.WriteLabel(c.text);
        const std::string record = xls.Stream().substr(start);
        ASSERT_EQ(record.size(), 12 + c.stored) << c.text.size();
        EXPECT_EQ(uint8_t(record[2]) | uint8_t(record[3]) << 8, 8 + c.stored);
        EXPECT_EQ(uint8_t(record[11]), c.stored);
        EXPECT_EQ(record.substr(12), c.text.substr(0, c.stored));
    }
}

TEST(NativeXls, CursorStaysInsideTheSheet) {
    const struct {
        XlsDirection direction;
        uint16_t row, column;         // before the cell
        uint16_t nextRow, nextColumn; // after it
    } cases[] = {
        {XlsDirection::Right, 5, 3, 5, 4},
        {XlsDirection::Right, 5, 256, 6, 1},
        {XlsDirection::Right, 65535, 256, 65535, 256},
        {XlsDirection::Left, 5, 3, 5, 2},
        {XlsDirection::Left, 5, 1, 4, 256},
        {XlsDirection::Left, 1, 1, 1, 1},
        {XlsDirection::Down, 5, 3, 6, 3},
        {XlsDirection::Down, 65535, 3, 1, 4},
        {XlsDirection::Down, 65535, 256, 65535, 256},
        {XlsDirection::Up, 5, 3, 4, 3},
        {XlsDirection::Up, 1, 3, 65535, 2},
        {XlsDirection::Up, 1, 1, 1, 1},
    };
    // Cursor positions are 1-based, while the record's row and column at offsets 4-7 are 0-based.
    // Moving past an edge wraps to the neighbouring row or column: Right from column 256 goes to
    // column 1 of the next row, and Down from row 65535 goes to row 1 of the next column. At the
    // sheet's last corner in that direction the cursor stays put.
    for (const auto& c : cases) {
        TNativeXLS xls;
        xls.SetDirection(c.direction);
        xls.MoveTo(c.row, c.column);
        const std::size_t start = xls.Stream().size();
        xls.WriteInteger(1);
        // The cell lands where the cursor was, whatever the move after it.
        EXPECT_EQ(uint8_t(xls.Stream()[start + 4]) | uint8_t(xls.Stream()[start + 5]) << 8, c.row - 1);
        EXPECT_EQ(uint8_t(xls.Stream()[start + 6]) | uint8_t(xls.Stream()[start + 7]) << 8, c.column - 1);
        EXPECT_EQ(xls.Row(), c.nextRow) << int(c.direction) << " " << c.row << "/" << c.column;
        EXPECT_EQ(xls.Column(), c.nextColumn) << int(c.direction) << " " << c.row << "/" << c.column;
    }
    TNativeXLS xls;
    // NewRow on the last row keeps the row and only returns to column 1.
    xls.MoveTo(65535, 7);
    xls.NewRow();
    EXPECT_EQ(xls.Row(), 65535);
    EXPECT_EQ(xls.Column(), 1);
}

TEST(NativeXls, AttributeBytes) {
    TNativeXLS xls;
    xls.SetLocked(false);
    xls.SetFormulaHidden(true);
    xls.SetFontIndex(3);
    xls.SetAlignment(XlsAlignment::Right);
    xls.SetBorders(XlsBorderTop | XlsBorderRight);
    xls.SetShaded(true);
    const std::size_t start = xls.Stream().size();
    xls.WriteInteger(0);
    // The three attribute bytes sit at offsets 8-10 of the cell record, after the 0-based row and
    // column.
    EXPECT_EQ(Hex(xls.Stream().substr(start + 8, 3)), Hex("\x80\xC0\xB3"s));

    const struct {
        XlsAlignment alignment;
        uint8_t code;
    } alignments[] = {{XlsAlignment::General, 0}, {XlsAlignment::Left, 1}, {XlsAlignment::Right, 3},
                      {XlsAlignment::Centred, 2}, {XlsAlignment::Fill, 4}, {XlsAlignment::Code7, 7}};
    // Byte 10 carries the alignment code ORed with 0x08 | 0x40 for the left and bottom borders.
    for (const auto& a : alignments) {
        TNativeXLS plain;
        plain.SetAlignment(a.alignment);
        plain.SetBorders(XlsBorderLeft | XlsBorderBottom);
        const std::size_t at = plain.Stream().size();
        plain.WriteInteger(0);
        EXPECT_EQ(uint8_t(plain.Stream()[at + 10]), a.code | 0x08 | 0x40) << int(a.code);
    }
}

TEST(NativeXls, SavingTwiceAndWritingAfterSaving) {
    TTempTree tmp;
    TNativeXLS xls;
    xls.WriteLabel("a");
    ASSERT_TRUE(xls.SaveToFile(tmp.Path("one.xls")));
    // With no argument, SaveToFile reuses the last name, and the second save must not append a
    // second closing record. The file still equals the stream: the "a" label at offset 24, then
    // one closing record.
    ASSERT_TRUE(xls.SaveToFile()); // the remembered name
    const std::string saved = ReadBack(tmp.Path("one.xls"));
    EXPECT_EQ(saved, xls.Stream());
    EXPECT_EQ(Hex(saved.substr(24)), Hex("\x04\x00\x09\x00\x00\x00\x00\x00\x40\x00\x00\x01"s + "a" + Eof))
        << "one closing record only";

    // A cell after saving starts an empty sheet again; the cursor stays.
    xls.WriteLabel("b");
    // The new stream opens with the default records again. The label's 0-based column bytes show
    // the cursor went on from column 2.
    EXPECT_EQ(Hex(xls.Stream()), Hex(Bof + Dimensions + "\x04\x00\x09\x00\x00\x00\x01\x00\x40\x00\x00\x01"s + "b"));
    EXPECT_EQ(xls.State(), XlsState::Open);
}

TEST(NativeXls, FailedSaveKeepsTheStreamForAnotherName) {
    TTempTree tmp;
    TNativeXLS fresh;
    EXPECT_FALSE(fresh.SaveToFile()) << "no name given yet";
    TNativeXLS xls;
    xls.WriteLabel("kept");
    // Saving into a folder that does not exist fails, but the stream is kept, so a save under
    // another name writes the same bytes.
    EXPECT_FALSE(xls.SaveToFile(tmp.Path("missing/folder.xls")));
    const std::string stream = xls.Stream();
    ASSERT_TRUE(xls.SaveToFile(tmp.Path("other.xls")));
    EXPECT_EQ(ReadBack(tmp.Path("other.xls")), stream);
    std::map<std::pair<int, int>, TXlsCell> cells;
    // ReadXlsCells keys cells by 0-based row and column, so the first label is at {0, 0}.
    ASSERT_TRUE(ReadXlsCells(stream, cells));
    EXPECT_EQ((cells[{0, 0}].text), "kept");
}
