/*
 * Builds the sheet in stream_ as records, each a 16-bit id and a 16-bit body length followed by
 * the body. The constructor calls Start, which writes the opening records. Each cell writer writes
 * a header, then the cursor's zero-based row and column, then three attribute bytes taken from the
 * current settings, then the value, and it advances the cursor in the set direction. Close appends
 * the closing record, and any record written after that restarts the sheet and clears the stream.
 * SaveToFile closes an open sheet and passes the whole stream to ReplaceFileWhole.
 */
#include "export/NativeXls.h"

#include "export/FileReplace.h"

#include <cstring>

namespace {

constexpr uint16_t IdInteger = 0x0002, IdNumber = 0x0003, IdLabel = 0x0004, IdColWidth = 0x0024, IdEof = 0x000A,
                   IdCodePage = 0x0042;

} // namespace

TNativeXLS::TNativeXLS() { Start(); }

// Low byte first, so 0x0209 is written as 09 02.
void TNativeXLS::Put16(uint16_t value) {
    Put8(static_cast<uint8_t>(value));
    Put8(static_cast<uint8_t>(value >> 8));
}

// The length counts only the body after these 4 bytes: an integer cell is 2 + 2 + 3 + 2 = 9.
void TNativeXLS::WriteHeader(uint16_t id, uint16_t length) {
    // A record after the sheet was closed begins a new sheet.
    if (state_ == XlsState::Closed) Start();
    Put16(id);
    Put16(length);
}

void TNativeXLS::Start() {
    // The state is set to Open before the headers below are written, so WriteHeader does not call
    // Start again.
    state_ = XlsState::Open;
    stream_.clear();
    static constexpr uint16_t BofIds[4] = {0x0009, 0x0209, 0x0409, 0x0809};
    // The id is chosen by formatVersion_, which SetFormatVersion keeps in 0..3. The body is 4
    // bytes for version 0 and 6 bytes for the other versions, which add the trailing zero.
    WriteHeader(BofIds[formatVersion_], formatVersion_ == 0 ? 4 : 6);
    Put16(0x0200);
    Put16(0x0010); // a worksheet
    if (formatVersion_ != 0) Put16(0);
    // The whole sheet is declared, not the range in use.
    WriteHeader(formatVersion_ == 0 ? 0x0000 : 0x0200, formatVersion_ == 0 ? 8 : 10);
    // Four 16-bit values, plus a fifth zero after version 0, which gives the declared length of 8
    // or 10.
    Put16(firstRow_);
    Put16(0xFFFF);
    Put16(firstColumn_);
    Put16(0x0100);
    if (formatVersion_ != 0) Put16(0);
}

void TNativeXLS::Close() {
    WriteHeader(IdEof, 0);
    state_ = XlsState::Closed;
}

void TNativeXLS::NewRow() {
    // On the last row, NewRow only resets the column.
    if (row_ < XlsMaxRow) ++row_;
    column_ = 1;
}

void TNativeXLS::MoveTo(uint16_t row, uint16_t column) {
    // Only the lower bound of the row needs clamping, because a uint16_t row can never exceed
    // XlsMaxRow (65535).
    row_ = row < 1 ? 1 : row;
    column_ = column < 1 ? 1 : (column > XlsMaxColumn ? XlsMaxColumn : column);
}

void TNativeXLS::MoveCursor() {
    // At an edge the cursor wraps: Right from column 256 of row 3 goes to column 1 of row 4. At
    // the sheet's far corner it stays where it is.
    switch (direction_) {
    case XlsDirection::Right:
        if (column_ < XlsMaxColumn) ++column_;
        else if (row_ < XlsMaxRow) column_ = 1, ++row_;
        break;
    case XlsDirection::Left:
        if (column_ > 1) --column_;
        else if (row_ > 1) column_ = XlsMaxColumn, --row_;
        break;
    case XlsDirection::Down:
        if (row_ < XlsMaxRow) ++row_;
        else if (column_ < XlsMaxColumn) row_ = 1, ++column_;
        break;
    case XlsDirection::Up:
        if (row_ > 1) --row_;
        else if (column_ >= 2) row_ = XlsMaxRow, --column_;
        break;
    }
}

void TNativeXLS::WriteCellStart(uint16_t id, uint16_t length) {
    WriteHeader(id, length);
    // The position written is the one before MoveCursor runs.
    Put16(static_cast<uint16_t>(row_ - 1));
    Put16(static_cast<uint16_t>(column_ - 1));
    MoveCursor();
    Put8(static_cast<uint8_t>((locked_ ? 0x40 : 0) | (formulaHidden_ ? 0x80 : 0)));
    // SetFontIndex limits the index to 0..3, so it fits in bits 6 and 7.
    Put8(static_cast<uint8_t>(fontIndex_ << 6));
    static constexpr uint8_t AlignmentCodes[6] = {0, 1, 3, 2, 4, 7};
    // The table is indexed by the enum's order: Right gives 3 and Centred gives 2.
    uint8_t third = AlignmentCodes[static_cast<uint8_t>(alignment_)];
    if (borders_ & XlsBorderTop) third |= 0x20;
    if (borders_ & XlsBorderBottom) third |= 0x40;
    if (borders_ & XlsBorderLeft) third |= 0x08;
    if (borders_ & XlsBorderRight) third |= 0x10;
    if (shaded_) third |= 0x80;
    Put8(third);
}

void TNativeXLS::WriteInteger(int64_t value) {
    WriteCellStart(IdInteger, 9);
    // 70000 is stored as 4464.
    Put16(static_cast<uint16_t>(value));
}

void TNativeXLS::WriteNumber(double value) {
    WriteCellStart(IdNumber, 15);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) Put8(static_cast<uint8_t>(bits >> (8 * i)));
}

void TNativeXLS::WriteLabel(std::string_view text) {
    // The length is one byte, so 300 bytes are cut to 255, which gives a record length of 263.
    text = text.substr(0, text.find('\0'));
    const std::size_t n = text.size() > 255 ? 255 : text.size();
    WriteCellStart(IdLabel, static_cast<uint16_t>(8 + n));
    Put8(static_cast<uint8_t>(n));
    stream_.append(text.data(), n);
}

void TNativeXLS::WriteCodePage(uint16_t codePage) {
    WriteHeader(IdCodePage, 2);
    Put16(codePage);
}

void TNativeXLS::SetColWidth(int firstColumn, int lastColumn, int width) {
    WriteHeader(IdColWidth, 4);
    Put8(static_cast<uint8_t>(firstColumn - 1));
    Put8(static_cast<uint8_t>(lastColumn - 1));
    // 0-based single-byte columns; the width is in 1/256 of a character, so 40 becomes 10240.
    Put16(static_cast<uint16_t>(width * 256));
}

bool TNativeXLS::SaveToFile(const std::string& fileName) {
    // The name is remembered, so a later call with an empty name reuses it.
    if (!fileName.empty()) fileName_ = fileName;
    if (fileName_.empty()) return false;
    if (state_ == XlsState::Open) Close();
    if (state_ != XlsState::Closed) return false;
    return ReplaceFileWhole(fileName_, stream_);
}
