#pragma once
// The main window: the start page where a search is set up, the result page
// with the progress of a running search and the two-column result list.
#include "engine/FileSearch.h"
#include "engine/FileFilter.h"
#include "window/ThreadPriority.h"
#include "window/ResultListModel.h"
#include "window/SearchWorker.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace Ui {
class TMainWindow;
}
class QListView;
class QPushButton;
class QLineEdit;
class TBusyImage;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    Ui::TMainWindow& Form() { return *ui_; }
    TResultListModel& ResultModel() { return model_; }
    QListView* MainBox() const { return mainBox_; }
    QListView* SideBox() const { return sideBox_; }
    TSearchState& State() { return state_; }
    TFileFilter& Filter() { return filter_; }
    bool Running() const { return worker_ != nullptr; }
    const TSeekOptionsRec& LastRunOptions() const { return lastRunOptions_; }
    TBusyImage* BusyImage() const { return busy_; }

    // The start button's handler: checks the input, then starts the search.
    void FindBtnClick();
    void SetProgramLanguageAndRefresh(const std::string& code);
    // Called on the search thread at every pump point of the next runs.
    void SetPumpHookForTests(std::function<void(TSampledHost&)> hook) { pumpHook_ = std::move(hook); }

    // The start page's rules, reachable for tests and the language switch.
    void UpdateFindCaption();
    void ShowResultList();
    void ShowBusyImage();

signals:
    void SearchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpStartPage();
    void SetUpResultPage();
    void SetUpMenus();
    void BuildLanguageMenu();
    void RefreshAfterLanguageSwitch();

    // Start page handlers.
    void PercentEdChange();
    void NamePercentEdChange();
    void StepPercent(QLineEdit* edit, int step);
    void MaxFilesEdChange();
    void CompareNamesCheckClick();
    void WhatContentClick();
    void FilterBtnClick();
    void FolderTwoCheckBoxClick();
    void WhichFoldersClick();
    void BrowseBtnClick();
    void BrowseBtn2Click();
    void BrowseCertainFileBtnClick();
    void FocusChanged(QWidget* now);
    void LayoutTitlePanels();

    // The run.
    void StartRun(const TSearchRun& run);
    void SampleProgress();
    void RunFinished();
    void EscBtnClick();
    void PauseBtnClick();
    void ContinueBtnClick();

    // Result list.
    void ScrollBarScroll(int value);
    void BoxSyncTimerTimer();
    void SetScrollRange();
    int SelectedRow() const;
    void OpenFile1Click();
    void ExploreFolder1Click();
    void CopyFilename1Click();
    void DateViewClick(DateMode mode);
    void Legend1Click();

    std::unique_ptr<Ui::TMainWindow> ui_;
    TResultListModel model_;
    QListView* mainBox_ = nullptr;
    QListView* sideBox_ = nullptr;
    TBusyImage* busy_ = nullptr;
    QPushButton* defaultButton_ = nullptr;

    TFileFilter filter_;
    TSearchState state_;
    TSeekOptionsRec editedOptions_;
    TSeekOptionsRec lastRunOptions_;
    std::unique_ptr<TSampledHost> host_;
    TSearchWorker* worker_ = nullptr;
    TThreadPriority priority_;
    QList<QPointer<QWidget>> disabledControls_;
    QTimer sampleTimer_;
    QTimer boxSyncTimer_;
    QString rememberedFolder2_;
    QString rememberedCertainFile_;
    QString baseTitle_;
    int titlePanelHeights_[3] = {100, 52, 16};
    bool closing_ = false;
    std::function<void(TSampledHost&)> pumpHook_;
};
