#pragma once
// One model over the result rows, shown by the main box (marks, similarity,
// path) and the side box (date, size). Both boxes share the model and its
// selection, so the row data exists once and the boxes always agree.
#include "engine/BlockSelection.h"
#include "engine/SearchTypes.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

// Lossless text for a native path: valid UTF-8 as it is, other bytes as "\xNN".
QString DisplayPath(std::string_view path);

struct TBlockBounds {
    int block = -1;
    int first = -1;
    int last = -1;
    bool found = false;
};
// The block of a row: the run of neighbouring rows with the same block number.
TBlockBounds BlockBounds(const TResultList& rows, int row);

// Marks by hand: click or Space cycles keep → delete → kept by hand → keep;
// virtual and deleted rows do not change. Returns whether the mark changed.
bool CycleMark(TFileInfoRec& rec);
// Delete key: the row is to be deleted. Virtual and deleted rows have no file
// to delete, so they keep their mark.
bool MarkForDeletion(TFileInfoRec& rec);

// Side box size text: whole KB rounded half up, at least 1, with thousands separators.
QString KbText(uint64_t size);

enum class DateMode { Off = 0, Date = 1, DateTime = 2 };

class TResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TResultListModel(QObject* parent = nullptr);

    void SetResults(TResultList rows, std::string relBase, bool showSimilarity, int widestName);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    TResultList& Rows() { return rows_; }
    const TResultList& Rows() const { return rows_; }
    const TFileItem& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    std::string FullPath(int row) const { return relBase_ + Row(row).name; }
    const std::string& RelBase() const { return relBase_; }
    bool ShowSimilarity() const { return showSimilarity_; }
    int WidestName() const { return widestName_; }
    void SetWidestName(int width) { widestName_ = width; }

    // Changes a row's mark through the rules above; repaints only that row.
    bool Cycle(int row);
    bool MarkDelete(int row);
    void RowChanged(int row);
    // The selection rules over many rows; the rows whose marks changed are repainted.
    bool KeepOnlyThisFile(int row);
    bool ClearDeleteMarksFrom(int row);
    bool SelectByFolders(const TFolderSets& sets);
    bool SelectByProperties(const TPropertyCriteria& criteria);

    DateMode dateMode = DateMode::Date;
    QString virtualWord = QStringLiteral("virtuell");

private:
    std::vector<Mark> Marks() const;
    // Repaints the span from the first to the last row whose mark differs from before.
    void MarksChanged(const std::vector<Mark>& before);

    TResultList rows_;
    std::string relBase_;
    bool showSimilarity_ = false;
    int widestName_ = 0;
};

// Paints a main box row: background by block, separator before the next block,
// mark picture, similarity column, path.
class TMainBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Paints a side box row: the date and the size of the main box's row.
class TSideBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

inline constexpr int ResultRowHeight = 20;
