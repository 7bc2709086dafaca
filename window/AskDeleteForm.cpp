/*
 * Asks the user how the marked files should be removed and returns the answer as removal options.
 * Only one dialog exists at a time: it is held in a guarded pointer, created on the first
 * AskDeleteMode call and reused after that, so the radio and check states from the last showing
 * come back. The constructor connects the three radios to UpdateOkCaption and the buttons to
 * accept and reject. AskDeleteMode then refreshes the texts, sizes and centres the dialog, runs it
 * modally, and reads Choice only when the user accepted.
 */
#include "window/AskDeleteForm.h"

#include "ui_AskDeleteForm.h"

#include "engine/SearchPhrases.h"
#include "language/PhraseTable.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"

#include <QPointer>

namespace {

// These numbers are the keys passed to Phrase, and each must match an entry in Table.
enum AskDeletePhraseNo { phYesTrash = 1, phYesDelete = 2, phSystemFiles = 3, phOwnRisk = 4, phYesMove = 6 };

// The table is built once, on the first call. Phrase asks it again on every call instead of
// caching QStrings.
const TPhraseTable& Table() {
    static const TPhraseTable& table = MakePhraseTable({
        {u"AskDeleteUnit", 0},
        {u"Ja, Papierkorb", phYesTrash},
        {u"Ja, Löschen", phYesDelete},
        {u"Das Löschen von Dateien, die Programme oder das Betriebssystem zum Ausführen benötigen, kann Ihr System "
         u"beschädigen und unbrauchbar machen.",
         phSystemFiles},
        {u"Löschen auf eigene Gefahr!", phOwnRisk},
        {u"Ja, Verschieben", phYesMove},
    });
    return table;
}

QString Phrase(int number) { return QString::fromStdU16String(Table().Phrase(number)); }

// QPointer turns null if the dialog is destroyed, for example together with its parent, and
// AskDeleteMode then builds a new one.
QPointer<TAskDeleteForm> form;

} // namespace

// Two \r characters separate the two sentences. AskDeleteMode turns them into newlines for the
// label, and DeleteLock1Click splits the text at the first \r.
QString SystemFilesWarning() { return Phrase(phSystemFiles) + QStringLiteral("\r\r") + Phrase(phOwnRisk); }

TAskDeleteForm::TAskDeleteForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TAskDeleteForm>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorRefToQColor(65536));
    setPalette(pal);
    PaintVerticalGradient(ui_->WarningPanel, 0xFFFFFF, 6126591);
    PaintVerticalGradient(ui_->ChoicePanel, 0xFFFFFF, 12245730);
    // The toggled signal fires for the button being unchecked and for the one being checked, so
    // the caption ends up naming the new choice.
    for (QRadioButton* r : {ui_->MoveRadio, ui_->RecycleRadio, ui_->DeleteRadio})
        connect(r, &QRadioButton::toggled, this, [this] { UpdateOkCaption(); });
    connect(ui_->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
}

TAskDeleteForm::~TAskDeleteForm() = default;

// MoveRadio takes precedence over DeleteRadio. When neither is checked the mode falls back to
// Trash, which also covers RecycleRadio.
TRemovalOptions TAskDeleteForm::Choice() const {
    TRemovalOptions o;
    o.mode = ui_->MoveRadio->isChecked()     ? RemovalMode::MoveToQuilloned
             : ui_->DeleteRadio->isChecked() ? RemovalMode::Direct
                                             : RemovalMode::Trash;
    o.link = ui_->ShortcutCheck->isChecked() ? LinkKind::Symbolic : LinkKind::None;
    return o;
}

void TAskDeleteForm::UpdateOkCaption() {
    // This uses the same precedence as Choice, so the caption names the mode that Choice returns.
    const int phrase = ui_->MoveRadio->isChecked()     ? phYesMove
                       : ui_->DeleteRadio->isChecked() ? phYesDelete
                                                       : phYesTrash;
    ui_->OkBtn->setText(Phrase(phrase));
}

TAskDeleteForm* AskDeleteForm() { return form; }

std::optional<TRemovalOptions> AskDeleteMode(QWidget* window) {
    // Only the first call sets the parent; later calls reuse the dialog even when they pass a
    // different window.
    if (!form) form = new TAskDeleteForm(window);
    // Set on every showing: the language may have changed since the last one.
    form->Form().WarningLabel->setText(SystemFilesWarning().replace(u'\r', u'\n'));
    form->UpdateOkCaption();
    form->adjustSize();
    // Fixing the size at the hint fits the dialog to the current warning text and stops the user
    // from resizing it.
    form->setFixedSize(form->sizeHint());
    // The dialog is centred on the window. For example, a window centre of (500,400) and a dialog
    // centre of (150,100) move the dialog to (350,300).
    if (window) form->move(window->geometry().center() - form->rect().center());
    form->Form().OkBtn->setFocus();
    // Cancel, Escape and the title bar's close button all end without a choice, but the radios
    // keep their states for the next call.
    if (form->exec() != QDialog::Accepted) return std::nullopt;
    return form->Choice();
}
