/*
 * Drives the removal of marked files from the main window. DelTwinsBtnClick first refuses when a
 * block would lose all of its files. It then asks for the mode, and Run calls RemoveMarkedFiles
 * synchronously on the window's thread. During the run a TWindowRemovalHost refreshes the rows
 * that changed, moves the progress bar and processes events. Because events keep flowing during
 * the run, Run disables the controls that could change the rows, and eventFilter ignores close
 * events while running_ is set. Afterwards the controls are re-enabled, the memo's "Deleting" line
 * is replaced by the result lines, and DeletionFinished is emitted.
 */
#include "window/DeletionController.h"

#include "engine/SearchPhrases.h"
#include "language/PhraseTable.h"
#include "language/ui/MessageBoxes.h"
#include "ui_MainWindow.h"
#include "window/AskDeleteForm.h"
#include "window/DeletionProblemForm.h"
#include "window/LegendForm.h"
#include "window/PreviewForm.h"
#include "window/ResultView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// These are the keys used with Phrase and PhraseWith, and each must appear in Table.
enum DeletionPhraseNo {
    phAllMarked = 22,
    phDeleting = 23,
    phRemoved = 24,
    phFailed = 25,
    phVanished = 26,
    phLinksFailed = 27,
};

const TPhraseTable& Table() {
    static const TPhraseTable& table = MakePhraseTable({
        {u"MainFormDeletion", 0},
        {u"In dem Block mit der Zeile, die jetzt aktiviert wurde (blau), sind alle Dateien ausgewählt.#13#Das ist "
         u"zum Schutz vor Dateiverlust jedoch nicht gestattet.",
         phAllMarked},
        {u"Lösche ...", phDeleting},
        {u"%1 Dateien gelöscht", phRemoved},
        {u"%1 Dateien konnten nicht gelöscht werden.", phFailed},
        {u"%1 Dateien waren schon nicht mehr vorhanden.", phVanished},
        {u"%1 Verknüpfungen konnten nicht angelegt werden.", phLinksFailed},
    });
    return table;
}

QString Phrase(int number) { return QString::fromStdU16String(Table().Phrase(number)); }
// FormatCount turns the count into text that takes the place of the phrase's %1; phRemoved with 3,
// for example, puts 3 there.
QString PhraseWith(int number, uint64_t count) {
    return QString::fromStdU16String(Table().PhraseWith(number, FormatCount(static_cast<int64_t>(count))));
}

// The window stays alive at the points the removal offers, and answers the
// trash's problem with the user's own decision.
class TWindowRemovalHost : public IRemovalHost {
public:
    // The host lives only for the duration of Run's call, so the references it holds stay valid.
    TWindowRemovalHost(QWidget* window, Ui::TMainWindow& form, TResultListModel& model)
        : window_(window), ui_(form), model_(model) {}

    // AskDeletionProblem returns a default-constructed decision when the problem dialog is closed
    // without OK.
    TTrashDecision TrashFailed(const std::string& path, const std::string& driveRoot,
                               const std::string& error) override {
        return AskDeletionProblem(window_, path, driveRoot, error);
    }
    void FileDone(const TRemovalEvent& event) override {
        // Only rows whose file was handled without failure are refreshed.
        if (!IsFailure(event.outcome)) model_.RowChanged(static_cast<int>(event.row));
    }
    // processEvents keeps the window painting during the synchronous run. This is also why Run
    // disables input and eventFilter blocks closing. The row is clamped so that it fits setValue's
    // int.
    void Progress(std::size_t row, std::size_t /*rowCount*/) override {
        ui_.ProgressBar->setValue(static_cast<int>(std::min<std::size_t>(row, INT32_MAX)));
        QApplication::processEvents();
    }

private:
    QWidget* window_;
    Ui::TMainWindow& ui_;
    TResultListModel& model_;
};

// Replaces the memo's last line: the run's "Deleting ..." gives way to its result.
void ReplaceLastLine(QPlainTextEdit* memo, const QString& text) {
    QTextCursor cursor(memo->document()->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);
    // When the memo has a single block, setPlainText replaces its only line instead.
    if (memo->document()->blockCount() > 1) {
        cursor.removeSelectedText();
        memo->appendPlainText(text);
    } else {
        memo->setPlainText(text);
    }
}

} // namespace

// The removed line always comes first. removedBytes is divided by 1024 before SizeText, so 5120
// bytes pass 5.
QStringList RemovalStatusLines(const TRemovalStatus& status) {
    QStringList lines;
    lines << PhraseWith(phRemoved, status.removed) + QStringLiteral(" (") +
                 QString::fromStdU16String(SizeText(static_cast<int64_t>(status.removedBytes / 1024))) +
                 QStringLiteral(")");
    if (status.vanished > 0) lines << PhraseWith(phVanished, status.vanished);
    if (status.failed > 0) lines << PhraseWith(phFailed, status.failed);
    if (status.linkFailures > 0) lines << PhraseWith(phLinksFailed, status.linkFailures);
    return lines;
}

TDeletionController::TDeletionController(Ui::TMainWindow& form, QWidget* window, TResultView& resultView)
    : ui_(form), window_(window), resultView_(resultView) {}

void TDeletionController::SetUp() {
    connect(ui_.DelTwinsBtn, &QPushButton::clicked, this, &TDeletionController::DelTwinsBtnClick);
    connect(ui_.DeleteLock1, &QAction::toggled, this, &TDeletionController::DeleteLock1Click);
    // The filter on the window is what lets eventFilter hold back closing during a run.
    window_->installEventFilter(this);
}

bool TDeletionController::eventFilter(QObject* watched, QEvent* event) {
    // The run holds the rows; the window closes once it is over.
    if (watched == window_ && event->type() == QEvent::Close && running_) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TDeletionController::DelTwinsBtnClick() {
    // A click that arrives while a run is processing events does nothing.
    if (running_) return;
    HidePreview(true);
    TResultListModel& model = resultView_.Model();
    // This check runs before the mode question, so the user is not asked about a run that would be
    // refused.
    if (const std::optional<std::size_t> row = FindBlockWithoutKeeper(model.Rows())) {
        ShowBlockWithoutKeeper(static_cast<int>(*row));
        return;
    }
    HideLegend();
    const std::optional<TRemovalOptions> options = AskDeleteMode(window_);
    if (!options) return;
    Run(*options);
}

void TDeletionController::ShowBlockWithoutKeeper(int row) {
    TResultListModel& model = resultView_.Model();
    const QModelIndex index = model.index(row);
    QListView* box = resultView_.MainBox();
    // ClearAndSelect makes this row the only selected row and the current one, and both lists then
    // scroll it to the top.
    box->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    box->scrollTo(index, QAbstractItemView::PositionAtTop);
    resultView_.SideBox()->scrollTo(index, QAbstractItemView::PositionAtTop);
    ShowMessageBox(Phrase(phAllMarked), mkWarning, mbCancel);
}

void TDeletionController::Run(const TRemovalOptions& chosen) {
    Ui::TMainWindow& u = ui_;
    TResultListModel& model = resultView_.Model();
    TRemovalOptions options = chosen;
    options.homeFolder = QDir::homePath().toStdString();
    // The home folder is passed with a trailing slash, so /home/a becomes /home/a/. An empty
    // result stays empty.
    if (!options.homeFolder.empty() && options.homeFolder.back() != '/') options.homeFolder += '/';

    running_ = true;
    disabled_.clear();
    // Whatever could change the marks or replace the rows waits until the run is over.
    for (QWidget* w :
         std::initializer_list<QWidget*>{u.DelTwinsBtn, u.AutoSelFoldersBtn, u.AutoSelNamesBtn, resultView_.MainBox(),
                                         resultView_.SideBox(), u.ScrollBar, u.FindBtn, u.StartSheet})
        if (w->isEnabled()) {
            // Only widgets that are enabled now are recorded, so widgets that were already
            // disabled stay disabled afterwards. The QPointers skip any widget destroyed in the
            // meantime.
            disabled_ << w;
            w->setEnabled(false);
        }
    for (QMenu* m : {u.File1, u.Language1}) m->menuAction()->setEnabled(false);
    u.StatusMemo->appendPlainText(Phrase(phDeleting));
    // The maximum is at least 1, so the bar has a non-zero range even with 0 or 1 rows.
    u.ProgressBar->setMaximum(std::max(1, model.rowCount() - 1));
    // This lets the disabled controls and the "Deleting" line appear before the synchronous run
    // blocks.
    QApplication::processEvents();

    TWindowRemovalHost host(window_, u, model);
    lastStatus_ = RemoveMarkedFiles(model.Rows(), model.RelBase(), options, host);

    u.ProgressBar->setValue(0);
    for (const QPointer<QWidget>& w : disabled_)
        if (w) w->setEnabled(true);
    disabled_.clear();
    for (QMenu* m : {u.File1, u.Language1}) m->menuAction()->setEnabled(true);
    resultView_.MainBox()->viewport()->update();
    resultView_.SideBox()->viewport()->update();
    // running_ is cleared only after the controls have been restored, so closing stays blocked
    // until then.
    running_ = false;

    // If the core reports a block without a file to keep, the memo shows 0 removed and the list
    // jumps to that block.
    if (lastStatus_.blockWithoutKeeper) {
        // The rows changed since the check above; the core refused as a whole.
        ReplaceLastLine(u.StatusMemo, PhraseWith(phRemoved, 0));
        ShowBlockWithoutKeeper(static_cast<int>(*lastStatus_.blockWithoutKeeper));
    } else {
        const QStringList lines = RemovalStatusLines(lastStatus_);
        // The first status line takes the place of "Deleting ...", and the other lines are
        // appended after it.
        ReplaceLastLine(u.StatusMemo, lines.first());
        for (qsizetype i = 1; i < lines.size(); ++i) u.StatusMemo->appendPlainText(lines[i]);
    }
    u.StatusMemo->verticalScrollBar()->setValue(u.StatusMemo->verticalScrollBar()->maximum());
    emit DeletionFinished();
}

void TDeletionController::DeleteLock1Click(bool checked) {
    // Only unchecking the lock shows the warning; checking it does nothing.
    if (checked) return;
    QString text = SystemFilesWarning();
    const qsizetype end = text.indexOf(u'\r');
    QString first = end < 0 ? text : text.left(end);
    const QString rest = end < 0 ? QString() : text.mid(end);
    // The long sentence gets a break at its middle, so the box stays narrow.
    const qsizetype blank = first.indexOf(u' ', first.size() / 2);
    // The first sentence gets a \r at the first blank at or after its middle. For a 100-character
    // sentence the search starts at index 50. rest keeps its leading \r\r.
    if (blank >= 0) first[blank] = u'\r';
    ShowMessageBox(first + rest, mkWarning, mbOK);
}
