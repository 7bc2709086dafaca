#pragma once
// The search run as the window drives it: the start button's checks and
// questions, the run on the worker thread with the start page locked, the
// progress sampled on a timer, the results handed to the result view when the
// thread ends, and Esc, Pause and Continue in between.
#include "engine/FileSearch.h"
#include "window/SearchWorker.h"
#include "window/ThreadPriority.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace Ui {
class TMainWindow;
}
class QMainWindow;
class QWidget;
class TResultView;
class TStartPage;

class TSearchController : public QObject {
    Q_OBJECT
public:
    // The form, the window that holds it and the pages the run reads and fills; nothing is touched before SetUp.
    TSearchController(Ui::TMainWindow& form, QMainWindow* window, TStartPage& startPage, TResultView& resultView);

    void SetUp();
    void StopSampling() { sampleTimer_.stop(); }

    TSearchState& State() { return state_; }
    bool Running() const { return worker_ != nullptr; }
    const TSeekOptionsRec& LastRunOptions() const { return lastRunOptions_; }
    // Called on the search thread at every pump point of the next runs.
    void SetPumpHookForTests(std::function<void(TSampledHost&)> hook) { pumpHook_ = std::move(hook); }
    // The window's title while no run shows its own; shown at once when idle.
    void SetBaseTitle(const QString& title);

    // The start button's handler: checks the input, then starts the search.
    void FindBtnClick();
    void EscBtnClick();
    // The search thread gets a lower priority while another program is in front.
    void ApplicationStateChanged(Qt::ApplicationState state);
    // Closing stops a running search; its results are not shown.
    void StopRunForClose();

signals:
    void SearchFinished();

private:
    void StartRun(const TSearchRun& run);
    void SampleProgress();
    void RunFinished();
    void PauseBtnClick();
    void ContinueBtnClick();

    Ui::TMainWindow& ui_;
    QMainWindow* window_;
    TStartPage& startPage_;
    TResultView& resultView_;
    TSearchState state_;
    TSeekOptionsRec lastRunOptions_;
    std::unique_ptr<TSampledHost> host_;
    TSearchWorker* worker_ = nullptr;
    TThreadPriority priority_;
    QList<QPointer<QWidget>> disabledControls_;
    QTimer sampleTimer_;
    QString baseTitle_;
    bool closing_ = false;
    std::function<void(TSampledHost&)> pumpHook_;
};
