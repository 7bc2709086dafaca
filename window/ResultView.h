#pragma once
// The result page's list: the main box with the names and the side box with
// sizes and dates, one model and one selection for both, moved together by
// the shared scroll bar; the busy log that stands in for them while a search
// runs; and the context menu on the rows.
#include "window/ResultListModel.h"
#include "window/ResultSelection.h"

#include <QList>
#include <QObject>
#include <QTimer>

namespace Ui {
class TMainWindow;
}
class QAction;
class QListView;
class QWidget;
class TBusyImage;

class TResultView : public QObject {
    Q_OBJECT
public:
    // The form and the window that holds it; nothing is touched before SetUp.
    TResultView(Ui::TMainWindow& form, QWidget* window);

    void SetUp();
    void StartBoxSync() { boxSyncTimer_.start(200); }
    void StopBoxSync() { boxSyncTimer_.stop(); }

    TResultListModel& Model() { return model_; }
    TResultSelection& Selection() { return selection_; }
    QListView* MainBox() const { return mainBox_; }
    QListView* SideBox() const { return sideBox_; }
    TBusyImage* BusyImage() const { return busy_; }

    // A finished search's rows; the horizontal range follows the widest name
    // (estimated from the longest names, widened as wider rows come into view).
    void SetResults(TResultList rows, const std::string& relBase, bool showSimilarity);
    void ShowResultList();
    void ShowBusyImage();
    void SetScrollRange();
    // Texts of the rows in the program's language.
    void RefreshTexts();
    void DateViewClick(DateMode mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ScrollBarScroll(int value);
    void UpdateScrollPage();
    void BoxTopChanged(QListView* box);
    void MatchSideBoxHeight();
    // Widens the horizontal range when a row in view is wider than measured.
    void RefineVisibleWidths();
    void BoxSyncTimerTimer();
    int SelectedRow() const;
    // The marking entries and the selection buttons act on a shown result only.
    void EnableMarkingEntries();
    void OpenFile1Click();
    void ExploreFolder1Click();
    void CopyFilename1Click();

    Ui::TMainWindow& ui_;
    QWidget* window_;
    TResultListModel model_;
    TResultSelection selection_;
    QList<QAction*> markingEntries_;
    QListView* mainBox_ = nullptr;
    QListView* sideBox_ = nullptr;
    TBusyImage* busy_ = nullptr;
    QTimer boxSyncTimer_;
};
