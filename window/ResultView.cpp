/*
 * Builds the result page's two list boxes over one model and keeps them moving together. SetUp
 * creates the boxes, the context menu and every connection. SetResults hands a finished search's
 * rows to the model with an estimated name width. The shared scroll bar, each box's own vertical
 * bar and the sync timer all carry the same top row, which is a row index, to the others. The
 * event filter watches the boxes, their viewports and the main box's horizontal bar, and routes
 * wheel, mouse and key input to scrolling, row picking and the model's Cycle and MarkDelete. The
 * marking entries are enabled only while the list page is shown with at least one row.
 */
#include "window/ResultView.h"

#include "language/PhraseSystem.h"
#include "language/ui/DesktopOpen.h"
#include "language/ui/Gradient.h"
#include "ui_MainWindow.h"
#include "window/BusyImage.h"
#include "window/PreviewForm.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

// A result box: owner-drawn rows of fixed height and no vertical scroll bar of
// its own; both boxes follow the shared scroll bar.
QListView* MakeResultBox(QWidget* parent, const char* name, QAbstractItemDelegate* delegate) {
    auto* box = new QListView(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Uniform sizes let RefineVisibleWidths change every row's width at once with one relayout.
    box->setUniformItemSizes(true);
    box->setItemDelegate(delegate);
    // With per-item scrolling the vertical bar's value is a row index, which ScrollBarScroll,
    // UpdateScrollPage and the row arithmetic in RefineVisibleWidths rely on.
    box->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The shared ScrollBar in the form stands in for both boxes' own bars.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The requested signal is connected in SetUp to pop up the one shared menu.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    box->setFrameShape(QFrame::NoFrame);
    box->setMouseTracking(false);
    return box;
}

constexpr uint32_t StatusPanelColour = 14737632;
// Room after the widest name, so its end is not flush with the edge.
constexpr int NameRoom = 20;

} // namespace

// selection_ is declared after model_, so the model it keeps a reference to is already
// constructed.
TResultView::TResultView(Ui::TMainWindow& form, QWidget* window)
    : ui_(form), window_(window), selection_(form, window, model_) {}

void TResultView::SetUp() {
    Ui::TMainWindow& u = ui_;
    PaintVerticalGradient(u.StatusPanel, 0xFFFFFF, StatusPanelColour);
    busy_ = new TBusyImage(u.BusyPage);
    u.BusyPage->layout()->addWidget(busy_);
    mainBox_ = MakeResultBox(u.SelBoxPanelB, "MainBox", new TMainBoxDelegate(window_));
    sideBox_ = MakeResultBox(u.SideBoxPanel, "SideBox", new TSideBoxDelegate(window_));
    u.SelBoxPanelB->layout()->addWidget(mainBox_);
    u.SideBoxPanel->layout()->addWidget(sideBox_);
    mainBox_->setModel(&model_);
    sideBox_->setModel(&model_);
    // Sharing the selection model means a row picked in either box is selected in both, and
    // SelectedRow can read the main box alone.
    sideBox_->setSelectionModel(mainBox_->selectionModel()); // one selection for both boxes
    // Only the main box scrolls sideways; MatchSideBoxHeight makes up for the height its
    // horizontal bar takes.
    sideBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    u.SideBoxPanel->setMinimumWidth(90);
    // The main box takes all stretch, so resizing the window keeps the side box at the width
    // DateViewClick gave it.
    u.SelSplitter->setStretchFactor(0, 1);
    u.SelSplitter->setStretchFactor(1, 0);
    u.SelSplitter->setSizes({600, 194});
    // It stays hidden until SetScrollRange finds rows.
    u.ScrollBar->setVisible(false);

    connect(u.ScrollBar, &QScrollBar::valueChanged, this, &TResultView::ScrollBarScroll);
    // A box moved by keys or by selection reports its new top, and BoxTopChanged carries it to the
    // shared bar and the other box.
    for (QListView* box : {mainBox_, sideBox_})
        connect(box->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, box] { BoxTopChanged(box); });
    // Show, hide and resize of this bar reach eventFilter, which calls MatchSideBoxHeight.
    mainBox_->horizontalScrollBar()->installEventFilter(this);
    connect(&boxSyncTimer_, &QTimer::timeout, this, &TResultView::BoxSyncTimerTimer);

    auto* popup = new QMenu(window_);
    popup->setObjectName(QStringLiteral("ResultPopup"));
    // Each action is added to both boxes with a widget-and-children shortcut context, so Ctrl+C
    // and the other keys fire only while focus is in a result box.
    auto add = [&](const char* name, const QString& text, const QKeySequence& key = {}) {
        QAction* a = popup->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        mainBox_->addAction(a);
        sideBox_->addAction(a);
        return a;
    };
    connect(add("OpenFile1", QStringLiteral("Datei öffnen/starten"), QKeySequence(QStringLiteral("Ctrl+O"))),
            &QAction::triggered, this, &TResultView::OpenFile1Click);
    connect(add("ExploreFolder1", QStringLiteral("Ordner im Dateimanager anzeigen"),
                QKeySequence(QStringLiteral("Ctrl+G"))),
            &QAction::triggered, this, &TResultView::ExploreFolder1Click);
    connect(add("CopyFilename1", QStringLiteral("Dateiname kopieren"), QKeySequence(QStringLiteral("Ctrl+C"))),
            &QAction::triggered, this, &TResultView::CopyFilename1Click);
    popup->addSeparator();
    // The four marking entries are stored in this order, and the connections below pick them by
    // index 0 to 3.
    markingEntries_ = {add("keepOnlyThisFile1", QStringLiteral("nur diese Datei behalten (in diesem Block)")),
                       add("DelSelFromHere1", QStringLiteral("Lösch-Auswahl ab hier entfernen (Rest der Liste)"))};
    popup->addSeparator();
    markingEntries_ << add("ThisFolderToDelete1", QStringLiteral("Dateien in diesem Ordner zum Löschen markieren"))
                    << add("ThisFolderNoDelete1", QStringLiteral("Dateien in diesem Ordner nicht löschen"));
    TResultSelection* sel = &selection_;
    // The selection reads its row from the main box, whose selection the side box shares.
    sel->SetBox(mainBox_);
    connect(markingEntries_[0], &QAction::triggered, sel, &TResultSelection::keepOnlyThisFile1Click);
    connect(markingEntries_[1], &QAction::triggered, sel, &TResultSelection::DelSelFromHere1Click);
    connect(markingEntries_[2], &QAction::triggered, sel, &TResultSelection::ThisFolderToDelete1Click);
    connect(markingEntries_[3], &QAction::triggered, sel, &TResultSelection::ThisFolderNoDelete1Click);
    connect(u.AutoSelFoldersBtn, &QPushButton::clicked, sel, &TResultSelection::AutoSelFoldersBtnClick);
    connect(u.AutoSelNamesBtn, &QPushButton::clicked, sel, &TResultSelection::AutoSelNamesBtnClick);
    EnableMarkingEntries();
    popup->addSeparator();
    // Export arrives with its own work; shown but off until then.
    add("CopyResult1", QStringLiteral("Liste in Zwischenablage kopieren"))->setEnabled(false);
    add("SaveAs2", QStringLiteral("Suchergebnis exportieren als ..."), QKeySequence(QStringLiteral("Ctrl+S")))
        ->setEnabled(false);
    for (QListView* box : {mainBox_, sideBox_}) {
        // Viewports deliver wheel and mouse events and the boxes themselves deliver key events, so
        // both are filtered.
        box->viewport()->installEventFilter(this);
        box->installEventFilter(this);
        connect(box, &QWidget::customContextMenuRequested, this,
                [box, popup](const QPoint& pos) { popup->popup(box->viewport()->mapToGlobal(pos)); });
        connect(box, &QListView::doubleClicked, this, &TResultView::OpenFile1Click);
    }
}

void TResultView::SetResults(TResultList rows, const std::string& relBase, bool showSimilarity) {
    // Measuring every name froze the window before large lists: only the
    // longest names in bytes are measured now, and the rows that come into
    // view widen the range when they turn out wider (RefineVisibleWidths).
    constexpr std::size_t kMeasured = 32;
    // The rows are sorted by index, not moved. With 1000 rows only the 32 indices with the most
    // bytes in their names are brought to the front.
    std::vector<std::size_t> longest(rows.size());
    for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = i;
    // Fewer than 32 rows are all measured. No rows give a width of NameRoom alone.
    const std::size_t measured = std::min(kMeasured, longest.size());
    std::partial_sort(longest.begin(), longest.begin() + measured, longest.end(),
                      [&](std::size_t a, std::size_t b) { return rows[a].name.size() > rows[b].name.size(); });
    const QFontMetrics metrics(mainBox_->font());
    int widest = 0;
    for (std::size_t i = 0; i < measured; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(DisplayPath(rows[longest[i]].name)));
    model_.SetResults(std::move(rows), relBase, showSimilarity, widest + NameRoom);
    RefineVisibleWidths();
}

void TResultView::RefineVisibleWidths() {
    const int rows = model_.rowCount();
    if (rows == 0) return;
    const int top = mainBox_->verticalScrollBar()->value();
    // Rows in view run from the top row index, plus two for rows cut at the edges. With rows 20
    // pixels high, a 400-pixel viewport at top 100 measures rows 100 to 121.
    const int last = std::min(rows, top + mainBox_->viewport()->height() / ResultRowHeight + 2);
    const QFontMetrics metrics(mainBox_->font());
    int widest = model_.WidestName();
    // Starting from the stored width, the range only grows while scrolling, never shrinks.
    for (int r = std::max(0, top); r < last; ++r)
        widest = std::max(widest, metrics.horizontalAdvance(DisplayPath(model_.Row(r).name)) + NameRoom);
    // Nothing wider means no relayout.
    if (widest == model_.WidestName()) return;
    model_.SetWidestName(widest);
    // Uniform rows: the new width applies to all of them; the top row stays.
    const QSignalBlocker quiet(mainBox_->verticalScrollBar());
    mainBox_->doItemsLayout();
    mainBox_->verticalScrollBar()->setValue(top);
}

void TResultView::RefreshTexts() {
    // The model emits no change for this word, so both viewports are repainted by hand.
    model_.virtualWord = QString::fromStdU16String(TranslateText(u"virtuell"));
    sideBox_->viewport()->update();
    mainBox_->viewport()->update();
}

void TResultView::ShowResultList() {
    busy_->Clear();
    // EnableMarkingEntries comes after the page switch because it reads the current page.
    ui_.ResultStack->setCurrentWidget(ui_.SelBoxPanelA);
    EnableMarkingEntries();
}

void TResultView::ShowBusyImage() {
    ui_.ResultStack->setCurrentWidget(ui_.BusyPage);
    busy_->Clear();
    EnableMarkingEntries();
}

void TResultView::EnableMarkingEntries() {
    const bool shown = ui_.ResultStack->currentWidget() == ui_.SelBoxPanelA && model_.rowCount() > 0;
    for (QAction* a : markingEntries_) a->setEnabled(shown);
    // Marks change nothing on disk, so a cancelled search's partial list may be marked too.
    ui_.AutoSelFoldersBtn->setEnabled(shown);
    ui_.AutoSelNamesBtn->setEnabled(shown);
}

// Returns -1 when no row is selected; the click handlers return early on that.
int TResultView::SelectedRow() const {
    const QModelIndexList rows = mainBox_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TResultView::SetScrollRange() {
    QScrollBar* bar = ui_.ScrollBar;
    if (model_.rowCount() == 0) {
        bar->setVisible(false);
        return;
    }
    UpdateScrollPage();
    // A new result always starts at its first row.
    bar->setValue(0);
    bar->setVisible(true);
}

void TResultView::UpdateScrollPage() {
    // A page of rows ends the range: the last position shows the last row at
    // the bottom, as far as the boxes themselves can scroll.
    QScrollBar* bar = ui_.ScrollBar;
    const int rows = model_.rowCount();
    // Example: 100 rows with 20 in view give page 20 and range 0 to 80, so 80 shows rows 80 to 99.
    // Five rows with 20 in view give page 4 and range 0 to 1. One row gives page 1 and range 0 to
    // 0.
    const int visible = std::max(1, mainBox_->viewport()->height() / ResultRowHeight);
    const int page = std::max(1, std::min(visible, rows - 1));
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, rows - page));
}

void TResultView::ScrollBarScroll(int value) {
    mainBox_->verticalScrollBar()->setValue(value);
    sideBox_->verticalScrollBar()->setValue(value);
}

void TResultView::BoxTopChanged(QListView* box) {
    // Keys, clicks and the selection move a box by themselves: the shared
    // bar and the other box follow every change of the top row.
    const int top = box->verticalScrollBar()->value();
    // The loop through valueChanged ends because a bar emits only when its value really changes.
    if (ui_.ScrollBar->value() != top) ui_.ScrollBar->setValue(top);
    // The boxes get top itself, not the shared bar's clamped value, so the other box matches the
    // moved one exactly.
    ScrollBarScroll(top);
    // Only the main box shows names, so only its scrolling can bring wider rows into view.
    if (box == mainBox_) RefineVisibleWidths();
}

void TResultView::MatchSideBoxHeight() {
    // The main box's horizontal scroll bar takes rows from its view; the side
    // box gives up the same height, so both show the same rows.
    QScrollBar* hbar = mainBox_->horizontalScrollBar();
    const int bottom = hbar->isVisible() ? hbar->height() : 0;
    ui_.SideBoxPanel->layout()->setContentsMargins(0, 0, 0, bottom);
}

void TResultView::BoxSyncTimerTimer() {
    const int mainTop = mainBox_->verticalScrollBar()->value();
    const int sideTop = sideBox_->verticalScrollBar()->value();
    if (mainTop == sideTop) return;
    // Runs every 200 ms while started, as a fallback. When the tops differ, the side box wins if
    // it has focus, otherwise the main box wins.
    const int top = sideBox_->hasFocus() ? sideTop : mainTop;
    ui_.ScrollBar->setValue(top);
    ScrollBarScroll(top);
}

bool TResultView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainBox_->horizontalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize))
        MatchSideBoxHeight();
    // A taller or shorter viewport changes both the page step and which rows are in view.
    if (watched == mainBox_->viewport() && event->type() == QEvent::Resize && model_.rowCount() > 0) {
        UpdateScrollPage();
        RefineVisibleWidths();
    }
    const bool mainView = watched == mainBox_->viewport();
    const bool sideView = watched == sideBox_->viewport();
    if (mainView || sideView) {
        QListView* box = mainView ? mainBox_ : sideBox_;
        if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // The preview gets the wheel first; if it takes it, the boxes do not scroll.
            if (ForwardWheelToPreview(wheel->globalPosition().toPoint(), wheel->angleDelta().y())) return true;
            const int steps = wheel->angleDelta().y() / 120;
            // One notch is 120 units and moves 2 rows. A delta of 240 moves 4 rows up, and -120
            // moves 2 down. A fine-grained delta such as 60 gives 0 steps but still moves 2 rows
            // in its direction.
            const int delta = steps != 0 ? -2 * steps : (wheel->angleDelta().y() > 0 ? -2 : 2);
            // From the row shown on top, whatever moved it last.
            ui_.ScrollBar->setValue(mainBox_->verticalScrollBar()->value() + delta);
            ScrollBarScroll(ui_.ScrollBar->value());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The context menu acts on the row under the pointer, or on none.
                const QModelIndex index = box->indexAt(mouse->position().toPoint());
                if (index.isValid()) box->setCurrentIndex(index);
                else box->selectionModel()->clearSelection();
                // Returning false lets the box handle the press as usual.
                return false;
            }
        }
        if (event->type() == QEvent::MouseButtonRelease && mainView) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = box->indexAt(mouse->position().toPoint());
            // A left release over a valid row within the first 17 pixels of the main box calls the
            // model's Cycle for that row.
            if (mouse->button() == Qt::LeftButton && index.isValid() && mouse->position().x() <= 17)
                model_.Cycle(index.row());
        }
    }
    if ((watched == mainBox_ || watched == sideBox_) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        HidePreview(false);
    if (watched == mainBox_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Acting on release without modifiers or auto-repeat means that holding Space or Delete
        // acts only once.
        if (key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
            if (key->key() == Qt::Key_Space) model_.Cycle(SelectedRow());
            if (key->key() == Qt::Key_Delete) model_.MarkDelete(SelectedRow());
        }
    }
    // All events except the wheel reach the boxes as well.
    return QObject::eventFilter(watched, event);
}

void TResultView::OpenFile1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    OpenPathWithDesktop(QString::fromStdString(model_.FullPath(row)));
}

void TResultView::ExploreFolder1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    ShowInFileManager(QString::fromStdString(model_.FullPath(row)));
}

void TResultView::CopyFilename1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The clipboard gets the full path in its display form.
    QApplication::clipboard()->setText(DisplayPath(model_.FullPath(row)));
}

void TResultView::DateViewClick(DateMode mode) {
    model_.dateMode = mode;
    // The side box gets 100, 190 or 240 pixels by date mode, and the main box keeps the rest.
    // Example: sizes 600 and 194 sum to 794, so Date gives 604 and 190.
    const int width = mode == DateMode::Off ? 100 : mode == DateMode::Date ? 190 : 240;
    const QList<int> sizes = ui_.SelSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    ui_.SelSplitter->setSizes({std::max(0, total - width), width});
    sideBox_->viewport()->update();
}
