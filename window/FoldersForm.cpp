/*
 * Lets the user set a state for each folder of a result. RunFoldersDialog builds the items from
 * the rows and sets and gives a copy to the kept dialog. The dialog's list rows match items_ by
 * index. The delegate paints each row from items_ (picture, optional colour, path), so any change
 * only needs a repaint. Clicks on the picture strip cycle a row's state, and the buttons act on
 * the selected row with its subfolders or on all rows. Afterwards the items are read back and
 * applied to the sets, and changed_ stops Escape from discarding the choices.
 */
#include "window/FoldersForm.h"

#include "ui_FoldersForm.h"

#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "window/MarkPictures.h"
#include "window/ResultListModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// Used for both the items' size hint and the delegate's, so that the rows keep one height.
constexpr int ItemHeight = 20;

QPointer<TFoldersForm> form;

// The default state and any other value show the plain keep picture.
Mark PictureOf(FolderState state) {
    switch (state) {
    case FolderState::Keep:
        return Mark::KeepProtected;
    case FolderState::Delete:
        return Mark::Delete;
    default:
        return Mark::Keep;
    }
}

// Picture click: default → delete → do not delete → default.
FolderState NextState(FolderState state) {
    switch (state) {
    case FolderState::Default:
        return FolderState::Delete;
    case FolderState::Delete:
        return FolderState::Keep;
    default:
        return FolderState::Default;
    }
}

class TFolderItemDelegate : public QStyledItemDelegate {
public:
    explicit TFolderItemDelegate(TFoldersForm* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    // Paints from the owner's items_ by row, not from the list item, so a state change shows after
    // a viewport update. A row beyond items_ is left unpainted. The picture goes 4 pixels in and
    // the text 24.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const std::vector<TFolderItem>& items = owner_->Items();
        const auto row = static_cast<std::size_t>(index.row());
        if (row >= items.size()) return;
        const TFolderItem& item = items[row];
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, owner_->ColourHierarchy() ? ColorRefToQColor(item.colour) : QColor(Qt::white));
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            p->setPen(QColor(0x60, 0x90, 0xE0));
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        p->drawPixmap(r.left() + 4, r.top() + 3, MarkPicture(PictureOf(item.state)));
        p->setPen(selected ? QColor(0, 0, 255) : QColor(Qt::black));
        p->setFont(option.font);
        p->drawText(QRect(r.left() + 24, r.top() + 1, r.width() - 24, r.height() - 1),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, DisplayPath(item.folder));
        p->restore();
    }

    // The 34 pixels on top of the text width make room for the picture and the margins.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const std::vector<TFolderItem>& items = owner_->Items();
        const auto row = static_cast<std::size_t>(index.row());
        const int text = row < items.size() ? option.fontMetrics.horizontalAdvance(DisplayPath(items[row].folder)) : 0;
        return {text + 34, ItemHeight};
    }

private:
    TFoldersForm* owner_;
};

} // namespace

TFoldersForm::TFoldersForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFoldersForm>()) {
    ui->setupUi(this);
    ui->FolderListBox->setItemDelegate(new TFolderItemDelegate(this));
    // Mouse events reach the viewport, not the list widget, so the filter is installed there.
    ui->FolderListBox->viewport()->installEventFilter(this);
    ui->SubfoldersDeleteBtn->setIcon(MarkPicture(Mark::Delete));
    ui->SubfoldersDefaultBtn->setIcon(MarkPicture(Mark::Keep));
    ui->SubfoldersNoDeleteBtn->setIcon(MarkPicture(Mark::KeepProtected));
    QFont bold = ui->PreselectLabel->font();
    bold.setBold(true);
    ui->PreselectLabel->setFont(bold);

    // Selected, not merely current: a list that takes the focus makes its first
    // row current without showing it selected, and the buttons would act on it unseen.
    connect(ui->FolderListBox, &QListWidget::itemSelectionChanged, this, [this] {
        for (QPushButton* b : {ui->SubfoldersDeleteBtn, ui->SubfoldersDefaultBtn, ui->SubfoldersNoDeleteBtn})
            b->setEnabled(SelectedRow() >= 0);
    });
    connect(ui->SubfoldersDeleteBtn, &QPushButton::clicked, this, [this] { SetSubfolderState(FolderState::Delete); });
    connect(ui->SubfoldersDefaultBtn, &QPushButton::clicked, this, [this] { SetSubfolderState(FolderState::Default); });
    connect(ui->SubfoldersNoDeleteBtn, &QPushButton::clicked, this, [this] { SetSubfolderState(FolderState::Keep); });
    connect(ui->AllDeleteBtn, &QPushButton::clicked, this,
            [this] { SetAllStates(FolderState::Default, FolderState::Delete); });
    connect(ui->NoneDeleteBtn, &QPushButton::clicked, this,
            [this] { SetAllStates(FolderState::Delete, FolderState::Default); });
    connect(ui->ColourCheck, &QCheckBox::toggled, this, [this] { ui->FolderListBox->viewport()->update(); });
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this);
}

TFoldersForm::~TFoldersForm() = default;

bool TFoldersForm::ColourHierarchy() const { return ui->ColourCheck->isChecked(); }

void TFoldersForm::SetItems(std::vector<TFolderItem> items) {
    items_ = std::move(items);
    QListWidget* list = ui->FolderListBox;
    list->clear();
    for (const TFolderItem& item : items_) {
        auto* entry = new QListWidgetItem(DisplayPath(item.folder), list);
        entry->setSizeHint(QSize(-1, ItemHeight));
    }
    // No row is current or selected, so the subfolder buttons stay off until the user selects one.
    list->setCurrentRow(-1);
    for (QPushButton* b : {ui->SubfoldersDeleteBtn, ui->SubfoldersDefaultBtn, ui->SubfoldersNoDeleteBtn})
        b->setEnabled(false);
    // Reset so that Escape closes a freshly filled dialog again.
    changed_ = false;
    list->setFocus();
}

void TFoldersForm::Changed() {
    changed_ = true;
    // items_ changed behind the list, so only a repaint makes it visible.
    ui->FolderListBox->viewport()->update();
}

void TFoldersForm::FolderListBoxClick(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return;
    TFolderItem& item = items_[static_cast<std::size_t>(row)];
    item.state = NextState(item.state);
    Changed();
}

int TFoldersForm::SelectedRow() const {
    const QList<QListWidgetItem*> selected = ui->FolderListBox->selectedItems();
    return selected.isEmpty() ? -1 : ui->FolderListBox->row(selected.first());
}

void TFoldersForm::SetSubfolderState(FolderState state) {
    const int row = SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return;
    // The selected row's index goes to the engine, which sets the state for that folder and its
    // subfolders in items_.
    SetFolderStateWithSubfolders(items_, static_cast<std::size_t>(row), state);
    Changed();
}

// Only items in state `from` change. "All delete" turns Default into Delete, and "none delete"
// turns Delete back into Default; Keep survives both.
void TFoldersForm::SetAllStates(FolderState from, FolderState to) {
    for (TFolderItem& item : items_)
        if (item.state == from) item.state = to;
    Changed();
}

bool TFoldersForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->FolderListBox->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = ui->FolderListBox->indexAt(mouse->position().toPoint());
        // Only a left-button release within 17 pixels of the viewport's left edge, on the picture
        // strip, cycles the state. The event still passes on below, so selection keeps working.
        if (mouse->button() == Qt::LeftButton && index.isValid() && mouse->position().x() <= 17)
            FolderListBoxClick(index.row());
    }
    return QDialog::eventFilter(watched, event);
}

void TFoldersForm::keyPressEvent(QKeyEvent* event) {
    // Choices made in the list are not thrown away by a stray Escape.
    if (event->key() == Qt::Key_Escape && changed_) {
        // Accepted and not passed to QDialog, whose Escape handling would reject the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFoldersForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A modal dialog minimised alone would leave a window that cannot be used.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && parentWidget())
        parentWidget()->window()->showMinimized();
}

TFoldersForm* FoldersForm() { return form; }

bool RunFoldersDialog(QWidget* parent, const TResultList& rows, const std::string& relBase, TFolderSets& sets) {
    std::vector<TFolderItem> items = FolderItems(rows, relBase, sets);
    // A single folder leaves nothing to choose: its state is taken as it is.
    if (items.size() > 1) {
        if (!form) form = new TFoldersForm(parent);
        form->SetItems(std::move(items));
        const bool ok = form->exec() == QDialog::Accepted;
        // Copied before SetItems({}) empties items_; clearing it leaves the kept dialog without
        // the old list.
        items = form->Items();
        form->SetItems({});
        // On cancel the sets are returned untouched.
        if (!ok) return false;
    }
    // With one folder or none the states from FolderItems are applied unchanged.
    ApplyFolderItems(items, sets);
    return true;
}
