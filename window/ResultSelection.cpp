/*
 * Menu and button handlers that change result marks through the shared model, starting from the
 * row selected in the box. Folder and name selections first open their dialog, then run the
 * marking under a wait panel with the page control disabled. The folder sets and name criteria are
 * kept in members and handed to each dialog and each run.
 */
#include "window/ResultSelection.h"

#include "language/ui/WaitPanel.h"
#include "ui_MainWindow.h"
#include "window/FoldersForm.h"
#include "window/MainPhrases.h"
#include "window/PreviewForm.h"
#include "window/ResultListModel.h"
#include "window/SelectNamesForm.h"

#include <QApplication>
#include <QListView>

TResultSelection::TResultSelection(Ui::TMainWindow& form, QWidget* window, TResultListModel& model)
    : ui_(form), window_(window), model_(model) {}

// Gives -1 with no box or no selection; the model methods treat -1 as out of range and change
// nothing.
int TResultSelection::SelectedRow() const {
    if (!box_) return -1;
    const QModelIndexList rows = box_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TResultSelection::keepOnlyThisFile1Click() { model_.KeepOnlyThisFile(SelectedRow()); }

void TResultSelection::DelSelFromHere1Click() { model_.ClearDeleteMarksFrom(SelectedRow()); }

void TResultSelection::ThisFolderToDelete1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The folder of the selected row is added from its full path, then the folders dialog opens
    // with these sets before the marking runs.
    AddFolderToDelete(folderSets_, model_.FullPath(row));
    RunAutoSelection(true);
}

void TResultSelection::ThisFolderNoDelete1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    AddFolderToKeep(folderSets_, model_.FullPath(row));
    RunAutoSelection(true);
}

bool TResultSelection::InWaitingFrame(const std::function<bool()>& work) {
    ui_.PageControl->setEnabled(false);
    TWaitPanel* panel = box_ ? ShowWaitPanel(box_, MainText(mpAutoSelectionRuns)) : nullptr;
    // Lets the panel paint before the blocking work while user input stays excluded; the disabled
    // page control keeps another action from starting meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool changed = work();
    delete panel;
    ui_.PageControl->setEnabled(true);
    return changed;
}

bool TResultSelection::RunAutoSelection(bool showDialog) {
    if (model_.rowCount() == 0) return false;
    // The user chooses first; the panel then covers only the marking itself.
    if (showDialog && !RunFoldersDialog(window_, model_.Rows(), model_.RelBase(), folderSets_)) return false;
    return InWaitingFrame([this] { return model_.SelectByFolders(folderSets_); });
}

void TResultSelection::AutoSelFoldersBtnClick() {
    // Acts only while the selection panel is the shown page; the preview is hidden but keeps its
    // thumbnails.
    if (ui_.ResultStack->currentWidget() != ui_.SelBoxPanelA) return;
    HidePreview(false);
    RunAutoSelection(true);
}

void TResultSelection::AutoSelNamesBtnClick() {
    if (ui_.ResultStack->currentWidget() != ui_.SelBoxPanelA || model_.rowCount() == 0) return;
    HidePreview(false);
    if (!RunSelectNamesDialog(window_, criteria_)) return;
    InWaitingFrame([this] { return model_.SelectByProperties(criteria_); });
}
