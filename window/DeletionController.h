#pragma once
// Removing the marked files as the window drives it: the refusal of a block
// that would lose all its files, the mode question, the run itself on the
// window's thread with the window kept alive, the trash problem question, and
// the status lines afterwards. Also the hidden deletion lock entry.
#include "engine/FileRemoval.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace Ui {
class TMainWindow;
}
class QWidget;
class TResultView;

class TDeletionController : public QObject {
    Q_OBJECT
public:
    // The form, the window that holds it and the result list; nothing is touched before SetUp.
    TDeletionController(Ui::TMainWindow& form, QWidget* window, TResultView& resultView);

    void SetUp();
    // True while a run removes files: the rows must not change under it.
    bool Running() const { return running_; }
    // The status of the last run that started.
    const TRemovalStatus& LastStatus() const { return lastStatus_; }

    // The delete button's handler: the whole run.
    void DelTwinsBtnClick();

signals:
    void DeletionFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects and shows the first row of a block that would lose all its files, and says why not.
    void ShowBlockWithoutKeeper(int row);
    void Run(const TRemovalOptions& options);
    void DeleteLock1Click(bool checked);

    Ui::TMainWindow& ui_;
    QWidget* window_;
    TResultView& resultView_;
    TRemovalStatus lastStatus_;
    QList<QPointer<QWidget>> disabled_;
    bool running_ = false;
};

// Status texts of a finished run, in the program's language: the removed line,
// then a line for files already gone, failures and links not made where there were any.
QStringList RemovalStatusLines(const TRemovalStatus& status);
