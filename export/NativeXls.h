#pragma once
// TNativeXLS: a single-sheet worksheet in the old binary record format, built
// cell by cell at a moving cursor in memory and written to disk in one piece.
// Three cell kinds (16-bit integer, double, byte-string label) and column
// widths; every cell carries three attribute bytes.
#include <cstdint>
#include <string>
#include <string_view>

// Where the cursor goes after a cell.
enum class XlsDirection : uint8_t { Up = 1, Down = 2, Left = 3, Right = 4 };
enum class XlsAlignment : uint8_t { General, Left, Right, Centred, Fill, Code7 };
enum class XlsState : uint8_t { New, Open, Closed };

// Border bits of SetBorders.
inline constexpr uint8_t XlsBorderTop = 1, XlsBorderBottom = 2, XlsBorderLeft = 4, XlsBorderRight = 8;

inline constexpr uint16_t XlsMaxRow = 65535;
inline constexpr uint16_t XlsMaxColumn = 256;

class TNativeXLS {
public:
    // Starts the sheet at once.
    TNativeXLS();

    // Empties the stream and writes the sheet's opening records; the cursor
    // and the attribute settings stay as they are.
    void Start();
    // Writes the closing record.
    void Close();

    // Row + 1 (not beyond the last row) and back to column 1.
    void NewRow();
    // The low 16 bits of the value.
    void WriteInteger(int64_t value);
    void WriteNumber(double value);
    // Bytes in Windows-1252, up to the first zero byte; more than 255 are cut to 255.
    void WriteLabel(std::string_view text);
    // Names the code page of the labels (1252 for Windows-1252). A file without
    // it is read in whatever code page the reader's locale suggests.
    void WriteCodePage(uint16_t codePage);
    // Columns 1-based, width in characters; the cursor stays.
    void SetColWidth(int firstColumn, int lastColumn, int width);
    void SetColWidth(int column, int width) { SetColWidth(column, column, width); }

    // Closes the sheet if it is open and writes the whole stream, replacing the
    // file atomically. An empty name uses the one of the last save. The stream
    // stays, so a failed save can be retried under another name.
    bool SaveToFile(const std::string& fileName = {});

    // 0..3: selects the opening records; takes effect at the next Start.
    void SetFormatVersion(uint8_t version) { formatVersion_ = version > 3 ? 3 : version; }
    void SetDirection(XlsDirection direction) { direction_ = direction; }
    void SetFontIndex(uint8_t index) { fontIndex_ = index & 3; }
    void SetShaded(bool shaded) { shaded_ = shaded; }
    void SetBorders(uint8_t borders) { borders_ = borders & 0x0F; }
    void SetAlignment(XlsAlignment alignment) { alignment_ = alignment; }
    void SetFormulaHidden(bool hidden) { formulaHidden_ = hidden; }
    void SetLocked(bool locked) { locked_ = locked; }
    void MoveTo(uint16_t row, uint16_t column);

    uint16_t Row() const { return row_; }
    uint16_t Column() const { return column_; }
    XlsState State() const { return state_; }
    const std::string& Stream() const { return stream_; }

private:
    void WriteHeader(uint16_t id, uint16_t length);
    void WriteCellStart(uint16_t id, uint16_t length);
    void Put16(uint16_t value);
    void Put8(uint8_t value) { stream_ += static_cast<char>(value); }
    void MoveCursor();

    std::string stream_;
    uint8_t formatVersion_ = 3;
    XlsState state_ = XlsState::New;
    uint16_t firstRow_ = 0;
    uint16_t firstColumn_ = 0;
    std::string fileName_;
    uint16_t row_ = 1;
    uint16_t column_ = 1;
    uint8_t fontIndex_ = 0;
    XlsDirection direction_ = XlsDirection::Right;
    bool shaded_ = false;
    uint8_t borders_ = 0;
    XlsAlignment alignment_ = XlsAlignment::General;
    bool formulaHidden_ = false;
    bool locked_ = true;
};
