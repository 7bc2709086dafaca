#pragma once
// The main window: one form with the start page, where a search is set up, and
// the result page with the progress of a running search and the two-column
// result list. The window composes the parts that drive them and keeps the
// menus and the language switch for itself.
#include "window/DeletionController.h"
#include "window/ExportController.h"
#include "window/ResultView.h"
#include "window/SearchController.h"
#include "window/StartPage.h"

#include <QMainWindow>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TMainWindow;
}

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    Ui::TMainWindow& Form() { return *ui_; }
    TStartPage& StartPage() { return startPage_; }
    TResultView& ResultView() { return resultView_; }
    TSearchController& Search() { return search_; }
    TDeletionController& Deletion() { return deletion_; }
    TExportController& Export() { return exporter_; }

    void SetProgramLanguageAndRefresh(const std::string& code);
    // Shows the tips beside the window (page 2 on the result page) unless the user switched them off.
    void ShowTipsWindow();
    // Shows the pictures of the selected row's block in the preview window,
    // or hides the window when the block has none. Only while the preview is on.
    // Files without a fingerprint are told by their headers, read on a helper
    // thread (a slow drive must not hold up the list); the answer counts only
    // while nothing newer was asked and the preview was not hidden meanwhile.
    void UpdatePreview();
    // True while a header check has not handed in its answer.
    bool PreviewCheckPending() const { return pendingChecks_ > 0; }

signals:
    void SearchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetUpMenus();
    void BuildLanguageMenu();
    void RefreshAfterLanguageSwitch();
    void Legend1Click();
    bool OnStartPage() const;
    void Hints1Click();
    void ImagePreview1Click();
    // current: the current row's file, highlighted when it is among the paths.
    void ShowPreviewPictures(int block, const std::vector<std::string>& paths, const std::string& current);

    std::unique_ptr<Ui::TMainWindow> ui_;
    TResultView resultView_;
    TStartPage startPage_;
    TSearchController search_;
    TDeletionController deletion_;
    TExportController exporter_;
    bool legendOnResultPage_ = false;
    bool startupTimerStarted_ = false;
    // The header checks of the preview, one at a time; a newer request ends an older one early.
    QThreadPool previewChecks_;
    int pendingChecks_ = 0;
    std::atomic<uint64_t> previewRequest_{0};
};
