#include "export/ResultExport.h"

#include "engine/ResultText.h"
#include "export/FileReplace.h"
#include "export/NativeXls.h"
#include "language/TextFiles.h"
#include "platform/TextUtf.h"

namespace {

const char* const HeaderTexts[7] = {"Match%", "File 1", "File 2", "Size 1", "Size 2", "Date 1", "Date 2"};

// Calls visit(first, row, startsBlock) for every duplicate in list order: each
// row but the first of its block, paired with that first row.
template <class TVisit> void ForEachPair(const TExportSource& source, TVisit&& visit) {
    const TResultList& rows = source.rows;
    int32_t lastBlock = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 256 == 0 && source.pump) source.pump();
        const TFileItem& row = rows[i];
        const int32_t block = row.rec.blockNumber;
        if (block == static_cast<int32_t>(i) || block < 0 || static_cast<std::size_t>(block) >= rows.size()) continue;
        const bool startsBlock = block != lastBlock;
        lastBlock = block;
        visit(rows[static_cast<std::size_t>(block)], row, startsBlock);
    }
}

// Spreadsheet readers take the labels of this format as Windows-1252.
std::string Label(const std::string& text) { return FromWide(platform::Utf8ToU16(text), CP_1252); }

} // namespace

std::string WithExportExtension(const std::string& fileName, ExportFormat format) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (fileName.find('.', nameStart) != std::string::npos) return fileName;
    return fileName + (format == ExportFormat::Xls ? ".xls" : ".csv");
}

namespace {

void FillSheet(TNativeXLS& xls, const TExportSource& source, TXlsLosses* losses) {
    // Readers guess the labels' code page from their own locale unless the file names it.
    xls.WriteCodePage(1252);
    xls.SetColWidth(1, 8);
    xls.SetColWidth(2, 3, 40);
    xls.SetColWidth(6, 7, 16);
    for (const char* header : HeaderTexts) xls.WriteLabel(header);
    xls.NewRow();
    TXlsLosses lost;
    auto path = [&](const TFileItem& item) {
        std::string label = Label(source.relBase + item.name);
        if (label.size() > 255) ++lost.cutCells;
        return label;
    };
    ForEachPair(source, [&](const TFileItem& first, const TFileItem& row, bool startsBlock) {
        // The cursor never leaves the last row: what comes after it would overwrite it.
        if (xls.Row() >= XlsMaxRow) {
            ++lost.droppedPairs;
            return;
        }
        if (startsBlock) xls.NewRow();
        xls.WriteInteger(row.rec.similarity);
        xls.WriteLabel(path(first));
        xls.WriteLabel(path(row));
        xls.WriteNumber(static_cast<double>(first.rec.size));
        xls.WriteNumber(static_cast<double>(row.rec.size));
        xls.WriteLabel(DateText(first.rec.lastWrite, source.withTime));
        xls.WriteLabel(DateText(row.rec.lastWrite, source.withTime));
        xls.NewRow();
    });
    if (losses) *losses = lost;
}

} // namespace

std::string XlsBytes(const TExportSource& source, TXlsLosses* losses) {
    TNativeXLS xls;
    FillSheet(xls, source, losses);
    xls.Close();
    return xls.Stream();
}

bool ExportToXls(std::string& fileName, const TExportSource& source, TXlsLosses* losses) {
    fileName = WithExportExtension(fileName, ExportFormat::Xls);
    TNativeXLS xls;
    FillSheet(xls, source, losses);
    return xls.SaveToFile(fileName);
}

bool ExportToCsv(std::string& fileName, const TExportSource& source) {
    fileName = WithExportExtension(fileName, ExportFormat::Csv);
    return ReplaceFileWhole(fileName, CsvText(source.rows, source.relBase, source.withTime));
}

std::string ClipboardText(const TResultList& rows, const std::string& relBase) {
    std::string out;
    uint32_t lastColour = 0;
    bool first = true;
    for (const TFileItem& row : rows) {
        // Neighbouring blocks always differ in colour; the first block is opened
        // even when its colour happens to be 0.
        if (first || row.rec.blockColour != lastColour) out += "-\r\n";
        first = false;
        lastColour = row.rec.blockColour;
        out += relBase + row.name + "\r\n";
    }
    if (!out.empty()) out += "-\r\n";
    return out;
}
