#pragma once
// The folder dialog of the selection by folders: every folder of the result
// with its state (default, do not delete, delete), set by clicking the state
// picture or with the buttons for a folder and its subfolders. Created on
// first use and kept, so the colour switch keeps the user's last choice.
#include "engine/BlockSelection.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TFoldersForm;
}

class TFoldersForm : public QDialog {
    Q_OBJECT
public:
    explicit TFoldersForm(QWidget* parent = nullptr);
    ~TFoldersForm() override;

    // Shows the items; the subfolder buttons start off and Escape cancels again.
    void SetItems(std::vector<TFolderItem> items);
    const std::vector<TFolderItem>& Items() const { return items_; }
    bool ColourHierarchy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FolderListBoxClick(int row);
    int SelectedRow() const;
    void SetSubfolderState(FolderState state);
    void SetAllStates(FolderState from, FolderState to);
    // After a change only the Cancel button closes without taking the choices.
    void Changed();

    std::unique_ptr<Ui::TFoldersForm> ui;
    std::vector<TFolderItem> items_;
    bool changed_ = false;
};

// Lists the folders of the result with their states from the sets. With more
// than one folder the dialog is shown; false when the user did not confirm
// (the sets stay as they were). Otherwise the sets are replaced by the states.
bool RunFoldersDialog(QWidget* parent, const TResultList& rows, const std::string& relBase, TFolderSets& sets);
// The kept dialog, or null before the first use.
TFoldersForm* FoldersForm();
