#pragma once
// The start page: where a search is set up. Its handlers keep the controls
// consistent (captions, colours, which edits are in use, the button that
// Return presses); it reads the controls out into the start checks' input and
// shows the input again the way the checks leave it.
#include "engine/FileFilter.h"
#include "engine/SearchInputCheck.h"

#include <QObject>
#include <QString>

namespace Ui {
class TMainWindow;
}
class QLineEdit;
class QPushButton;
class QWidget;

class TStartPage : public QObject {
    Q_OBJECT
public:
    // The form and the window that holds it; nothing is touched before SetUp.
    TStartPage(Ui::TMainWindow& form, QWidget* window);

    void SetUp();
    // The folder history, or the documents (home) folder and the program's folder without one.
    void LoadFolderHistory();
    void RememberFolder();
    void SaveFolderHistory();

    TFileFilter& Filter() { return filter_; }
    // The options as last settled from the page; the compared name length comes from the settings.
    TSeekOptionsRec& EditedOptions() { return editedOptions_; }
    // The page's values for the start checks.
    TSearchInput ReadSearchInput() const;
    // Shows the input the way the checks left it.
    void ShowSearchInput(const TSearchInput& input);

    void UpdateFindCaption();
    void ShowFilterSummary();
    // Presses the button that Return stands for while the page is shown; false when there is none.
    bool ClickDefaultButton();
    void FocusChanged(QWidget* now);
    // The title panels give way first when the window gets low.
    void LayoutTitlePanels();

    void BrowseBtnClick();
    void BrowseBtn2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PercentEdChange();
    void NamePercentEdChange();
    void StepPercent(QLineEdit* edit, int step);
    void MaxFilesEdChange();
    void CompareNamesCheckClick();
    void WhatContentClick();
    void FilterBtnClick();
    void FolderTwoCheckBoxClick();
    void WhichFoldersClick();
    void BrowseCertainFileBtnClick();

    Ui::TMainWindow& ui_;
    QWidget* window_;
    QPushButton* defaultButton_ = nullptr;
    TFileFilter filter_;
    TSeekOptionsRec editedOptions_;
    QString rememberedFolder2_;
    QString rememberedCertainFile_;
    int titlePanelHeights_[3] = {100, 52, 16};
};
