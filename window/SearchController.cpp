/*
 * Drives one search from the start button to the shown result. FindBtnClick checks the start
 * page's input. StartRun then locks the page and the menus, shows the busy log and starts a
 * TSearchWorker thread, while a 100 ms timer copies the host's snapshot of log, status lines,
 * title and progress into the window. RunFinished is reached either from the thread's finished
 * signal or directly from StopRunForClose; it samples once more, restores the controls, hands the
 * results to the result view and frees the worker and host. state_ is shared with the worker, and
 * the Esc, Pause and Continue buttons set it. Running is true exactly while worker_ is set.
 */
#include "window/SearchController.h"

#include "engine/SearchInputCheck.h"
#include "engine/SearchPhrases.h"
#include "language/ui/DisabledControls.h"
#include "language/ui/MessageBoxes.h"
#include "platform/MemoryTrim.h"
#include "ui_MainWindow.h"
#include "window/BusyImage.h"
#include "window/LegendForm.h"
#include "window/PreviewForm.h"
#include "window/ResultView.h"
#include "window/StartPage.h"

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QScrollBar>

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

} // namespace

TSearchController::TSearchController(Ui::TMainWindow& form, QMainWindow* window, TStartPage& startPage,
                                     TResultView& resultView)
    : ui_(form), window_(window), startPage_(startPage), resultView_(resultView) {}

void TSearchController::SetUp() {
    Ui::TMainWindow& u = ui_;
    connect(u.FindBtn, &QPushButton::clicked, this, &TSearchController::FindBtnClick);
    connect(u.ESCBtn, &QPushButton::clicked, this, &TSearchController::EscBtnClick);
    connect(u.PauseBtn, &QPushButton::clicked, this, &TSearchController::PauseBtnClick);
    connect(u.ContinueBtn, &QPushButton::clicked, this, &TSearchController::ContinueBtnClick);
    connect(u.EscBtn2, &QPushButton::clicked, this, &TSearchController::EscBtnClick);
    connect(&sampleTimer_, &QTimer::timeout, this, &TSearchController::SampleProgress);
    sampleTimer_.setInterval(100);
}

void TSearchController::SetBaseTitle(const QString& title) {
    baseTitle_ = title;
    // While a run is active its snapshots set the title, and RunFinished restores this one.
    if (!Running()) window_->setWindowTitle(baseTitle_);
}

void TSearchController::ApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        priority_.Restore();
    } else if (ui_.LowPriority1->isChecked() && state_.Get() == SearchState::Running && host_) {
        priority_.Lower(host_->threadId.load());
    }
}

void TSearchController::FindBtnClick() {
    // A second click during a run is ignored.
    if (Running()) return;
    Ui::TMainWindow& u = ui_;
    state_.Set(SearchState::Checking);
    HidePreview(true);
    HideLegend();
    for (QLineEdit* e : {u.FolderEd->lineEdit(), u.FolderEd2, u.CertainFileEd})
        if (e) e->deselect();

    TSearchInput in = startPage_.ReadSearchInput();
    const TCheckOutcome outcome = SettleSearchInput(
        in,
        [](const std::u16string& question) {
            // Anything but Yes stops the checks; after Yes, pending events are processed before
            // the checks go on.
            if (AskYesCancel(Q(question)) != mrYes) return false;
            QApplication::processEvents();
            return true;
        },
        // Show the start page the way the checks leave the input.
        [&] { startPage_.ShowSearchInput(in); });
    // A question that was not answered with Yes ends the click quietly.
    if (outcome.kind == TCheckOutcome::Kind::Question) return; // not answered with Yes
    if (outcome.kind == TCheckOutcome::Kind::Message) {
        ShowMessageBox(Q(outcome.text), mkWarning, mbOK);
        // After the message, focus or a folder dialog leads to the field the checks complain
        // about.
        switch (outcome.focus) {
        case CheckFocus::CertainFileEd:
            u.CertainFileEd->setFocus();
            break;
        case CheckFocus::BrowseFolder1:
            startPage_.BrowseBtnClick();
            break;
        case CheckFocus::BrowseFolder2:
            startPage_.BrowseBtn2Click();
            break;
        case CheckFocus::None:
            break;
        }
        return;
    }
    // The options as the checks settled them are written back to the start page before the run
    // uses them.
    startPage_.EditedOptions() = outcome.run.options;
    StartRun(outcome.run);
}

void TSearchController::StartRun(const TSearchRun& run) {
    Ui::TMainWindow& u = ui_;
    state_.Set(SearchState::Running);
    // RestoreChildren in RunFinished takes the same list back.
    DisableChildren(u.StartSheet, disabledControls_);
    for (QMenu* m : {u.File1, u.View1, u.Language1}) m->menuAction()->setEnabled(false);
    for (QPushButton* b : {u.AutoSelFoldersBtn, u.AutoSelNamesBtn, u.DelTwinsBtn}) b->setEnabled(false);
    u.PageControl->setCurrentWidget(u.ResultSheet);
    u.PauseBtn->setEnabled(true);
    u.ESCBtn->setEnabled(true);
    u.EscBtn2->setEnabled(true);
    u.EscBtn2->setFocus();
    // Override cursors stack, so this is paired with exactly one restoreOverrideCursor in
    // RunFinished.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    resultView_.Model().Clear();
    u.ScrollBar->setVisible(false);
    resultView_.ShowBusyImage();
    u.StatusMemo->clear();
    startPage_.RememberFolder();
    lastRunOptions_ = run.options;

    host_ = std::make_unique<TSampledHost>();
    // The hook is copied into the new host before the thread starts, since the search thread calls
    // it.
    host_->pumpHook = pumpHook_;
    worker_ = new TSearchWorker(run, startPage_.Filter(), state_, *host_, window_);
    // The worker emits from its own thread, so this slot runs later on the window's thread.
    connect(worker_, &QThread::finished, this, &TSearchController::RunFinished);
    // What the run built besides its result (file lists, indexes, the thread's
    // pools) is freed with the worker; without this the process kept the
    // largest run's memory for the rest of the session.
    connect(worker_, &QObject::destroyed, this, [] { ReleaseFreedMemory(); });
    u.ProgressBar->setValue(0);
    // The timer starts before the thread, so the first lines reach the window within one tick.
    sampleTimer_.start();
    worker_->start();
}

void TSearchController::SampleProgress() {
    if (!host_) return;
    Ui::TMainWindow& u = ui_;
    TSampledHost::TSnapshot s = host_->Take();
    TBusyImage* busy = resultView_.BusyImage();
    // The clear is applied before the new lines, so lines logged after a clear stay shown.
    if (s.logCleared) busy->Clear();
    QStringList added;
    added.reserve(qsizetype(s.newLogLines.size()));
    for (const std::u16string& line : s.newLogLines) added << Q(line);
    busy->AddLines(added);
    if (s.memoChanged) {
        QStringList lines;
        for (const std::u16string& l : s.memo) lines << Q(l).replace(u'\r', u' ');
        u.StatusMemo->setPlainText(lines.join(u'\n'));
        // The memo is scrolled to its last line after each change.
        u.StatusMemo->verticalScrollBar()->setValue(u.StatusMemo->verticalScrollBar()->maximum());
    }
    if (s.titleChanged && !closing_) window_->setWindowTitle(Q(s.title));
    // A maximum of at least 1 keeps the bar from showing its busy indicator. The value is clamped
    // to that maximum.
    u.ProgressBar->setMaximum(std::max(1, host_->progressMax.load()));
    u.ProgressBar->setValue(std::min(host_->progress.load(), u.ProgressBar->maximum()));
}

void TSearchController::RunFinished() {
    // Closing finishes the run itself, and the thread's queued finished signal
    // arrives afterwards: a run is finished once.
    if (!worker_) return;
    Ui::TMainWindow& u = ui_;
    // One last sample picks up what the thread reported since the previous tick, before the host
    // is reset.
    SampleProgress();
    sampleTimer_.stop();
    priority_.Restore();
    TFileSearch& search = worker_->Search();
    const ResultCode code = search.Code();
    const int found = worker_->Found();
    window_->setWindowTitle(baseTitle_);
    if (code == ResultCode::Cancelled) u.StatusMemo->appendPlainText(Q(SearchRunText(srCancelled)));
    RestoreChildren(u.StartSheet, disabledControls_, true);
    for (QMenu* m : {u.File1, u.View1, u.Language1}) m->menuAction()->setEnabled(true);
    QApplication::restoreOverrideCursor();
    for (QPushButton* b : {u.ESCBtn, u.EscBtn2, u.PauseBtn, u.ContinueBtn}) b->setEnabled(false);

    const bool shuttingDown = code == ResultCode::ShuttingDown || closing_;
    const bool hasFound = found > 0 && !shuttingDown;
    if (!shuttingDown) {
        const TSeekOptionsRec& o = search.Run().options;
        // The results are moved out of the search. Similarity is shown only when contents were
        // compared with a minimum below 100.
        resultView_.SetResults(std::move(search.Results()), search.Run().relBase,
                               o.compareContents && o.contentMin < 100);
    }
    resultView_.ShowResultList();
    resultView_.SetScrollRange();
    const bool twoFolders = !search.Run().base2.empty();
    const bool outOfMemory = search.OutOfMemory();
    // The worker is deleted later, and its destroyed signal then calls ReleaseFreedMemory.
    // Clearing worker_ makes Running false and stops a second RunFinished.
    worker_->deleteLater();
    worker_ = nullptr;
    host_.reset();
    u.ProgressBar->setValue(0);
    state_.Set(SearchState::Idle);
    // Listeners see the idle state and the restored controls.
    emit SearchFinished();
    if (shuttingDown) return;
    if (outOfMemory) ShowMessageBox(Q(SearchRunText(srOutOfMemory)), mkError, mbOK);
    else if (resultView_.Model().rowCount() == 0 &&
             u.StatusMemo->toPlainText().contains(Q(SearchRunText(srNoDuplicates))))
        ShowInfo(Q(SearchRunText(srNoDuplicates)));
    if (hasFound && twoFolders)
        ShowInfo(Q(SearchRunText(srTwoPathsWarning)) + u'\r' + Q(SearchRunText(srTwoPathsWarning2)));
    if (hasFound) {
        ShowLegend(window_);
        window_->activateWindow();
        resultView_.MainBox()->setFocus();
    }
}

void TSearchController::EscBtnClick() {
    priority_.Restore();
    // The worker reads the state and ends. The buttons stay off until RunFinished and the next
    // run.
    state_.Set(SearchState::CancelRequested);
    for (QPushButton* b : {ui_.ESCBtn, ui_.EscBtn2, ui_.PauseBtn, ui_.ContinueBtn}) b->setEnabled(false);
}

void TSearchController::PauseBtnClick() {
    priority_.Restore();
    // Pause and Continue each enable the other button and move focus to it.
    state_.Set(SearchState::Paused);
    ui_.PauseBtn->setEnabled(false);
    ui_.ContinueBtn->setEnabled(true);
    ui_.ContinueBtn->setFocus();
}

void TSearchController::ContinueBtnClick() {
    ui_.ContinueBtn->setEnabled(false);
    state_.Set(SearchState::Running);
    ui_.PauseBtn->setEnabled(true);
    ui_.PauseBtn->setFocus();
}

void TSearchController::StopRunForClose() {
    if (!worker_) return;
    closing_ = true;
    // The host's flag and the cancel state are both set, so the thread stops whichever it checks
    // first.
    if (host_) host_->shuttingDown.store(true);
    state_.Set(SearchState::CancelRequested);
    // Blocks until the thread has ended, since the window may not process events again.
    worker_->wait();
    disconnect(worker_, &QThread::finished, this, &TSearchController::RunFinished);
    // Called directly; the worker_ check in RunFinished absorbs a finished signal that was already
    // queued.
    RunFinished();
}
