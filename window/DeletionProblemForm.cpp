/*
 * Asks what to do with a file that could not be moved to the trash. The dialog shows the path and
 * the error and offers to delete the file directly or keep it, optionally for the whole drive. One
 * dialog is held in a guarded pointer, created on the first AskDeletionProblem call and reused
 * after that. ShowFile fills it before each showing, and Decision reads it after exec. The show
 * button opens the file's location in the file manager.
 */
#include "window/DeletionProblemForm.h"

#include "ui_DeletionProblemForm.h"

#include "engine/SearchPhrases.h"
#include "language/PhraseTable.h"
#include "language/ui/DesktopOpen.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "window/ResultListModel.h"

#include <QApplication>
#include <QPointer>

namespace {

enum DeletionProblemPhraseNo { phWholeDrive = 1 };

const TPhraseTable& Table() {
    static const TPhraseTable& table = MakePhraseTable({
        {u"DeletionProblemUnit", 0},
        {u"Dies gilt auch für alle anderen Dateien vom gleichen Laufwerk %1", phWholeDrive},
    });
    return table;
}

QPointer<TDeletionProblemForm> form;

} // namespace

TDeletionProblemForm::TDeletionProblemForm(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDeletionProblemForm>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorRefToQColor(65536));
    setPalette(pal);
    PaintVerticalGradient(this, 15268348, 12245730);
    connect(ui_->ShowBtn, &QPushButton::clicked, this, &TDeletionProblemForm::ShowBtnClick);
    connect(ui_->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    TranslateForm(this);
}

TDeletionProblemForm::~TDeletionProblemForm() = default;

void TDeletionProblemForm::ShowFile(const std::string& path, const std::string& driveRoot, const std::string& error) {
    path_ = path;
    // hasDrive_ is also read in Decision, so wholeDrive stays false whenever no drive root was
    // given.
    hasDrive_ = !driveRoot.empty();
    ui_->PathLabel->setText(DisplayPath(path));
    ui_->ErrorLabel->setText(QString::fromStdString(error));
    ui_->ErrorLabel->setVisible(!error.empty());
    // The drive root's display path takes the place of %1.
    ui_->DriveCheck->setText(
        QString::fromStdU16String(Table().PhraseWith(phWholeDrive, DisplayPath(driveRoot).toStdU16String())));
    // Without a drive there is nothing the answer could extend to.
    if (!hasDrive_) ui_->DriveCheck->setChecked(false);
    ui_->DriveCheck->setEnabled(hasDrive_);
}

TTrashDecision TDeletionProblemForm::Decision() const {
    TTrashDecision d;
    // Any answer other than DeleteRadio counts as Keep.
    d.answer = ui_->DeleteRadio->isChecked() ? TrashAnswer::DeleteDirectly : TrashAnswer::Keep;
    d.wholeDrive = hasDrive_ && ui_->DriveCheck->isChecked();
    return d;
}

void TDeletionProblemForm::ShowBtnClick() { ShowInFileManager(QString::fromStdString(path_)); }

TDeletionProblemForm* DeletionProblemForm() { return form; }

TTrashDecision AskDeletionProblem(QWidget* window, const std::string& path, const std::string& driveRoot,
                                  const std::string& error) {
    // Only the first call sets the parent; later calls reuse the dialog with the window they first
    // had.
    if (!form) form = new TDeletionProblemForm(window);
    form->ShowFile(path, driveRoot, error);
    form->adjustSize();
    // Fixing the size at the hint fits the dialog to the current path and error texts.
    form->setFixedSize(form->sizeHint());
    if (window) form->move(window->geometry().center() - form->rect().center());
    form->Form().OkBtn->setFocus();
    // exec blocks until OK accepts the dialog or it is rejected.
    const bool ok = form->exec() == QDialog::Accepted;
    QApplication::processEvents();
    // Escape or the title bar's close button is no decision to delete.
    if (!ok) return {};
    return form->Decision();
}
