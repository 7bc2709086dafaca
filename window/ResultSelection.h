#pragma once
// Marking the result list beyond single rows: the context menu's block and
// folder entries and the two automatic selections of the result page. The
// folder sets and the property criteria live as long as the window, so a
// second selection starts from the user's last choices.
#include "engine/BlockSelection.h"

#include <QObject>

#include <functional>

namespace Ui {
class TMainWindow;
}
class QListView;
class QWidget;
class TResultListModel;

class TResultSelection : public QObject {
    Q_OBJECT
public:
    TResultSelection(Ui::TMainWindow& form, QWidget* window, TResultListModel& model);

    // The list box the actions act on (its selected row) and cover with the wait panel.
    void SetBox(QListView* box) { box_ = box; }

    void keepOnlyThisFile1Click();
    void DelSelFromHere1Click();
    void ThisFolderToDelete1Click();
    void ThisFolderNoDelete1Click();
    void AutoSelFoldersBtnClick();
    void AutoSelNamesBtnClick();

    // The folder selection inside the waiting frame; with the dialog shown
    // first when showDialog is set. Returns whether marks changed.
    bool RunAutoSelection(bool showDialog);

    const TFolderSets& FolderSets() const { return folderSets_; }
    const TPropertyCriteria& Criteria() const { return criteria_; }

private:
    int SelectedRow() const;
    // Runs the work with the page control off and the wait panel over the list.
    bool InWaitingFrame(const std::function<bool()>& work);

    Ui::TMainWindow& ui_;
    QWidget* window_;
    TResultListModel& model_;
    QListView* box_ = nullptr;
    TFolderSets folderSets_;
    TPropertyCriteria criteria_;
};
