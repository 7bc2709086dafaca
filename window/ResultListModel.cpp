/*
 * Turns result rows into what two list views show. Free helpers render paths, find a block's row
 * span, change single marks and format sizes. The model holds the rows, the base folder prefixed
 * to each name, and the display settings; it repaints only rows whose marks it changed. The bulk
 * selection methods take a snapshot of all marks, run the engine rule on the rows, then compare
 * against the snapshot to send one repaint span. Both delegates read rows straight from the model
 * of the index and share one helper for background, separator and selection frame before painting
 * their own columns.
 */
#include "window/ResultListModel.h"

#include "engine/ResultText.h"
#include "platform/PathUtil.h"
#include "window/MarkPictures.h"

#include <QLocale>
#include <QPainter>

// Valid UTF-8 is converted whole. Otherwise the path is walked piece by piece, so only the bytes
// that break the encoding are escaped, for example the bytes a, 0xFF, b give "a\xffb" with
// lowercase hex.
QString DisplayPath(std::string_view path) {
    if (platform::IsValidUtf8(path)) return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    // Show each byte of a broken sequence, so that two different names never look alike.
    QString out;
    const std::string_view all(path);
    for (std::size_t i = 0; i < all.size();) {
        std::size_t len = 0;
        // The loop stops at the first length that is valid, so the shortest valid sequence is
        // taken. A byte that starts no valid sequence of up to four bytes falls to the escape
        // branch and advances by one.
        for (std::size_t n = 1; n <= 4 && i + n <= all.size() && len == 0; ++n)
            if (platform::IsValidUtf8(all.substr(i, n))) len = n;
        if (len > 0) {
            out += QString::fromUtf8(all.data() + i, static_cast<qsizetype>(len));
            i += len;
        } else {
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(all[i]), 2, 16, QLatin1Char('0'));
            ++i;
        }
    }
    return out;
}

// Walks outward from the row in both directions while the block number matches, so it relies on a
// block's rows being adjacent. A row out of range gives found false and all fields -1. Example:
// block numbers 3,5,5,5,7 and row 2 give block 5, first 1, last 3.
TBlockBounds BlockBounds(const TResultList& rows, int row) {
    TBlockBounds b;
    if (row < 0 || row >= static_cast<int>(rows.size())) return b;
    b.block = rows[static_cast<std::size_t>(row)].rec.blockNumber;
    b.first = b.last = row;
    while (b.first > 0 && rows[static_cast<std::size_t>(b.first - 1)].rec.blockNumber == b.block) --b.first;
    while (b.last + 1 < static_cast<int>(rows.size()) &&
           rows[static_cast<std::size_t>(b.last + 1)].rec.blockNumber == b.block)
        ++b.last;
    b.found = true;
    return b;
}

bool CycleMark(TFileInfoRec& rec) {
    switch (rec.mark) {
    case Mark::Keep:
        rec.mark = Mark::Delete;
        return true;
    case Mark::Delete:
        rec.mark = Mark::KeepProtected;
        return true;
    case Mark::KeepProtected:
        rec.mark = Mark::Keep;
        return true;
    default:
        return false;
    }
}

bool MarkForDeletion(TFileInfoRec& rec) {
    // A row already marked Delete returns false, so callers repaint nothing and report no change.
    if (rec.mark == Mark::Virtual || rec.mark == Mark::Deleted || rec.mark == Mark::Delete) return false;
    rec.mark = Mark::Delete;
    return true;
}

QString KbText(uint64_t size) {
    // Rounds half up: 1535 bytes is 1 rem 511, giving 1; 1536 is 1 rem 512, giving 2. Any size
    // below 512 rounds to 0 and is then shown as 1.
    uint64_t kb = size / 1024 + (size % 1024 >= 512 ? 1 : 0);
    if (kb == 0) kb = 1;
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    QString digits = QString::number(kb);
    // The locale only supplies the separator; a comma is used when it has none. Grouping is done
    // by hand from the right: "1234567" gets a separator at index 4, then at 1, giving
    // "1,234,567". Stopping at i > 0 avoids a leading separator.
    const QString group = locale.groupSeparator().isEmpty() ? QStringLiteral(",") : locale.groupSeparator();
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, group);
    return digits;
}

TResultListModel::TResultListModel(QObject* parent) : QAbstractListModel(parent) {}

void TResultListModel::SetResults(TResultList rows, std::string relBase, bool showSimilarity, int widestName) {
    // All fields change inside the reset, so views query row count, data and size hints again only
    // after the new rows and width are in place.
    beginResetModel();
    rows_ = std::move(rows);
    relBase_ = std::move(relBase);
    showSimilarity_ = showSimilarity;
    widestName_ = widestName;
    endResetModel();
}

void TResultListModel::Clear() { SetResults({}, {}, false, 0); }

int TResultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Display and tooltip show the full path, base plus name, while the main delegate paints only
    // the stored name.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return DisplayPath(FullPath(index.row()));
    return {};
}

void TResultListModel::RowChanged(int row) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

bool TResultListModel::Cycle(int row) {
    // The range check runs before the row is indexed, and the row is repainted only when the mark
    // really changed.
    if (row < 0 || row >= rowCount() || !CycleMark(rows_[static_cast<std::size_t>(row)].rec)) return false;
    RowChanged(row);
    return true;
}

bool TResultListModel::MarkDelete(int row) {
    if (row < 0 || row >= rowCount() || !MarkForDeletion(rows_[static_cast<std::size_t>(row)].rec)) return false;
    RowChanged(row);
    return true;
}

std::vector<Mark> TResultListModel::Marks() const {
    std::vector<Mark> marks;
    marks.reserve(rows_.size());
    for (const TFileItem& item : rows_) marks.push_back(item.rec.mark);
    return marks;
}

// Compares only the rows both lists have. One signal covers first to last changed row, so
// unchanged rows between them are repainted too; with no change no signal is sent.
void TResultListModel::MarksChanged(const std::vector<Mark>& before) {
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < rows_.size() && i < before.size(); ++i) {
        if (rows_[i].rec.mark == before[i]) continue;
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    if (first >= 0) emit dataChanged(index(first), index(last));
}

bool TResultListModel::KeepOnlyThisFile(int row) {
    if (row < 0 || row >= rowCount()) return false;
    // The snapshot must be taken before the engine rule changes the rows, or no difference would
    // be found.
    const std::vector<Mark> before = Marks();
    // The leading :: calls the free engine function; without it the call would resolve to this
    // member and recurse.
    const bool changed = ::KeepOnlyThisFile(rows_, static_cast<std::size_t>(row));
    MarksChanged(before);
    return changed;
}

bool TResultListModel::ClearDeleteMarksFrom(int row) {
    if (row < 0 || row >= rowCount()) return false;
    const std::vector<Mark> before = Marks();
    const bool changed = ::ClearDeleteMarksFrom(rows_, static_cast<std::size_t>(row));
    MarksChanged(before);
    return changed;
}

bool TResultListModel::SelectByFolders(const TFolderSets& sets) {
    const std::vector<Mark> before = Marks();
    // The base folder is passed because row names are stored relative to it, while the folder sets
    // are built from full paths.
    const bool changed = ApplyFolderSelection(rows_, relBase_, sets);
    MarksChanged(before);
    return changed;
}

bool TResultListModel::SelectByProperties(const TPropertyCriteria& criteria) {
    const std::vector<Mark> before = Marks();
    const bool changed = ApplyPropertySelection(rows_, criteria);
    MarksChanged(before);
    return changed;
}

namespace {

const TResultListModel* ModelOf(const QModelIndex& index) {
    // For any other model the cast yields null and the delegates paint nothing.
    return qobject_cast<const TResultListModel*>(index.model());
}

// Background, separator and text colour shared by both boxes.
void PaintRowFrame(QPainter* p, const QStyleOptionViewItem& option, const TResultListModel& model, int row,
                   int separatorLeft) {
    const TFileInfoRec& rec = model.Row(row).rec;
    const QColor tint(0xC0, 0xE6, 0xEE);
    // Every block colour other than white gets the same tint; the colour value itself is not
    // otherwise used.
    p->fillRect(option.rect, rec.blockColour == 0xFFFFFF ? QColor(Qt::white) : tint);
    // The separator is drawn at the bottom of a row whose next row starts a block, so none is
    // drawn under the last row.
    if (row + 1 < model.rowCount() && model.Row(row + 1).rec.firstOfBlock) {
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawLine(separatorLeft, option.rect.bottom(), option.rect.right(), option.rect.bottom());
    }
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        // A light frame makes the selected row easy to find besides its blue text.
        p->setPen(QColor(0x60, 0x90, 0xE0));
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    // The pen is left set for the text the calling delegate draws next.
    p->setPen(selected ? QColor(0, 0, 255) : option.palette.color(QPalette::Text));
}

} // namespace

void TMainBoxDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TResultListModel* model = ModelOf(index);
    if (!model) return;
    const int row = index.row();
    const TFileItem& item = model->Row(row);
    // The painter is saved because the frame helper and this method change its font and pen.
    p->save();
    p->setFont(option.font);
    PaintRowFrame(p, option, *model, row, option.rect.left());
    const QRect r = option.rect;
    const QPixmap& picture = MarkPicture(item.rec.mark);
    if (!picture.isNull()) p->drawPixmap(r.left() + 4, r.top() + 3, picture);
    int textLeft = 24;
    if (model->ShowSimilarity()) {
        // The first row of a block shows ">" instead of its similarity percentage.
        const QString sim = item.rec.firstOfBlock ? QStringLiteral(">") : QString::number(item.rec.similarity) + u'%';
        p->drawText(QRect(r.left() + 22, r.top() + 1, 40, r.height() - 1), Qt::AlignRight | Qt::AlignTop, sim);
        // The similarity column spans 22 to 62, right-aligned, so the path moves from 24, just
        // past the mark picture, to 74.
        textLeft = 74;
    }
    p->drawText(QRect(r.left() + textLeft, r.top() + 1, r.width() - textLeft, r.height() - 1),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, DisplayPath(item.name));
    p->restore();
}

QSize TMainBoxDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const TResultListModel* model = ModelOf(index);
    const int extra = model && model->ShowSimilarity() ? 74 : 24;
    // Uses the same 24 or 74 offset as paint, so the hint is exactly wide enough for the widest
    // name and the view can scroll to its end.
    return {(model ? model->WidestName() : 0) + extra, ResultRowHeight};
}

void TSideBoxDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TResultListModel* model = ModelOf(index);
    if (!model) return;
    const int row = index.row();
    const TFileInfoRec& rec = model->Row(row).rec;
    p->save();
    p->setFont(option.font);
    PaintRowFrame(p, option, *model, row, option.rect.left());
    const QRect r = option.rect.adjusted(0, 1, 0, 0);
    // Virtual rows have no file, so they show the model's word instead of a date and "- " instead
    // of a size.
    if (model->dateMode != DateMode::Off) {
        const QString date =
            rec.mark == Mark::Virtual
                ? model->virtualWord
                : QString::fromStdString(DateText(rec.lastWrite, model->dateMode == DateMode::DateTime));
        p->drawText(r.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, date);
    }
    const QString size =
        rec.mark == Mark::Virtual ? QStringLiteral("- ") : u' ' + KbText(rec.size) + QStringLiteral(" KB ");
    p->drawText(r, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, size);
    p->restore();
}

QSize TSideBoxDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The width of 10 keeps the hint from widening the box; the shared row height keeps the side
    // rows level with the main box rows.
    return {10, ResultRowHeight};
}
