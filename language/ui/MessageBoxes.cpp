/*
 * Builds a QMessageBox from a kind and a bit set of buttons, or hands the normalised text to a
 * test script instead. Buttons are added in the table's order, each paired with its modal result
 * so that the clicked one can be mapped back; the default and escape buttons are chosen from that
 * list. The German captions are translated by TranslateForm before the message text is set, and
 * the box is centred on the main form or on the primary screen.
 */
#include "language/ui/MessageBoxes.h"

#include "language/ui/FormTranslation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {

// The QPointer clears itself when the form is destroyed, so MainForm then falls back to the active
// window.
QPointer<QWidget> mainForm;
TMessageBoxScript script;

struct TButtonRow {
    MsgButton button;
    QMessageBox::ButtonRole role;
    const char* caption; // German; TranslateForm translates it
    int result;
};

// Order of the buttons in the box, as the standard dialog arranges them.
constexpr TButtonRow kButtons[] = {
    {mbYes, QMessageBox::YesRole, "&Ja", mrYes},
    {mbNo, QMessageBox::NoRole, "&Nein", mrNo},
    {mbOK, QMessageBox::AcceptRole, "OK", mrOk},
    {mbCancel, QMessageBox::RejectRole, "Abbrechen", mrCancel},
    {mbAbort, QMessageBox::RejectRole, "Abbruch", mrAbort},
    {mbRetry, QMessageBox::AcceptRole, "Wiederholen", mrRetry},
    {mbIgnore, QMessageBox::AcceptRole, "Ignorieren", mrIgnore},
};

const char* Title(MsgKind kind) {
    switch (kind) {
    case mkWarning:
        return "Warnung";
    case mkError:
        return "Fehler";
    case mkInformation:
        return "Informationen";
    case mkConfirmation:
        return "Bestätigen";
    }
    return "";
}

QMessageBox::Icon Icon(MsgKind kind) {
    switch (kind) {
    case mkWarning:
        return QMessageBox::Warning;
    case mkError:
        return QMessageBox::Critical;
    case mkInformation:
        return QMessageBox::Information;
    case mkConfirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

void CentreOn(QWidget* box, QWidget* owner) {
    box->adjustSize();
    QRect area;
    if (owner && owner->isVisible()) area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    // An invalid area (no visible owner and no screen) leaves the position to Qt.
    if (area.isValid()) box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
}

} // namespace

void SetMainForm(QWidget* form) { mainForm = form; }

QWidget* MainForm() {
    if (mainForm) return mainForm;
    return QApplication::activeWindow();
}

void SetMessageBoxScript(TMessageBoxScript s) { script = std::move(s); }

int ShowMessageBox(const QString& text, MsgKind kind, unsigned buttons) {
    QString shown = text;
    // "\r\n" is replaced first, then any lone "\r", so "a\r\nb\rc" becomes "a\nb\nc" without a
    // doubled break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(u'\r'), QChar(u'\n'));
    if (script) return script(shown, kind, buttons);
    // An empty set becomes OK only for a real box; a script still receives 0.
    if (buttons == 0) buttons = mbOK;

    QWidget* owner = MainForm();
    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(QString::fromUtf8(Title(kind)));
    box.setIcon(Icon(kind));
    // File names may contain "<" or "&": never read them as markup.
    box.setTextFormat(Qt::PlainText);

    std::vector<std::pair<QPushButton*, int>> results;
    QPushButton* cancelButton = nullptr;
    for (const TButtonRow& row : kButtons) {
        if (!(buttons & row.button)) continue;
        QPushButton* b = box.addButton(QString::fromUtf8(row.caption), row.role);
        results.emplace_back(b, row.result);
        // Escape maps to Cancel when it is present, else to No; mbYes|mbNo makes No the escape
        // button.
        if (row.result == mrCancel || (row.result == mrNo && !(buttons & mbCancel))) cancelButton = b;
    }
    // Default button as the standard dialog chooses it: OK, else Yes, else the first.
    QPushButton* defaultButton = results.front().first;
    for (auto [b, r] : results)
        if (r == mrOk) defaultButton = b;
    // Yes is considered only when no OK button moved the default: Yes|No|Cancel defaults to Yes,
    // and OK|Cancel defaults to OK.
    if (defaultButton == results.front().first)
        for (auto [b, r] : results)
            if (r == mrYes) defaultButton = b;
    box.setDefaultButton(defaultButton);
    // A single button, such as a plain OK, also answers Escape.
    if (!cancelButton && results.size() == 1) cancelButton = results.front().first;
    if (cancelButton) box.setEscapeButton(cancelButton);

    TranslateForm(&box);
    // Set after translating: the message is already in the user's language.
    box.setText(shown);
    CentreOn(&box, owner);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (auto [b, r] : results)
        if (b == clicked) return r;
    return mrCancel; // closed without a button
}

int ShowInfo(const QString& text) { return ShowMessageBox(text, mkInformation, mbOK); }
int ShowError(const QString& text) { return ShowMessageBox(text, mkError, mbOK); }
int AskYesNo(const QString& text) { return ShowMessageBox(text, mkConfirmation, mbYes | mbNo); }
int AskYesCancel(const QString& text) { return ShowMessageBox(text, mkConfirmation, mbYes | mbCancel); }
