// Message boxes (scripted and real), the folder chooser's trailing "/", the
// wait panel's geometry and switching a page's controls off and on.
#include "language/PhraseSystem.h"
#include "language/ui/DisabledControls.h"
#include "language/ui/FolderChooser.h"
#include "language/ui/MessageBoxes.h"
#include "language/ui/WaitPanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Calls the handler with the next modal message box as soon as it is shown.
void WithNextBox(std::function<void(QMessageBox*)> handler) {
    // A modal box blocks the caller until it closes, so the handler runs from this timer, which
    // fires every 5 ms inside the box's own event loop. It waits until the active modal widget is
    // a visible QMessageBox, then stops and schedules its own deletion before calling the handler
    // once.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        handler(box);
    });
    timer->start(5);
}

QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    return texts;
}

QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

// Qt sets WA_ForceDisabled only on a widget that was disabled itself, while isEnabled also turns
// false under a disabled parent. This tells apart the widgets that were switched directly.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

} // namespace

class DialogHelpersTest : public QObject {
    Q_OBJECT
private slots:
    // Resets the global scripts, the main form and the phrase data, so each slot starts with real
    // boxes, German and no phrases.
    void cleanup() {
        SetMessageBoxScript({});
        SetFolderBrowseScript({});
        SetMainForm(nullptr);
        PhraseSystem()->Clear();
        PhraseSystem()->SetCurrentCode("DE");
    }

    // With a script set, each helper hands its text, kind and buttons to the script and returns
    // the script's answer without showing a box. A CR in the text reaches the script as LF.
    void scriptAnswersEveryKind() {
        struct Call {
            QString text;
            MsgKind kind;
            unsigned buttons;
        };
        QList<Call> calls;
        SetMessageBoxScript([&](const QString& text, MsgKind kind, unsigned buttons) {
            calls.push_back({text, kind, buttons});
            return mrYes;
        });
        QCOMPARE(ShowInfo("a"), int(mrYes));
        QCOMPARE(ShowError("b"), int(mrYes));
        QCOMPARE(AskYesNo("c"), int(mrYes));
        QCOMPARE(AskYesCancel("first line\rsecond line"), int(mrYes));
        QCOMPARE(calls.size(), 4);
        const QList<QPair<MsgKind, unsigned>> expected{
            {mkInformation, mbOK}, {mkError, mbOK}, {mkConfirmation, mbYes | mbNo}, {mkConfirmation, mbYes | mbCancel}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(calls[i].kind, expected[i].first);
            QCOMPARE(calls[i].buttons, expected[i].second);
        }
        QCOMPARE(calls[3].text, QString("first line\nsecond line"));
    }

    // A real box in German: captions with accelerators, the text as given (no markup),
    // centred on the main form, the clicked button's result.
    void germanBoxKeepsAccelerators() {
        // Here a real box is shown over a visible main form. Its title and button texts are the
        // German ones with & accelerators, and its text keeps the markup as given. Its centre must
        // lie within 4 pixels of the form's centre.
        QWidget main;
        main.setGeometry(200, 150, 700, 500);
        main.show();
        SetMainForm(&main);
        QStringList texts;
        QString title, body;
        QPoint boxCentre;
        WithNextBox([&](QMessageBox* box) {
            texts = ButtonTexts(box);
            title = box->windowTitle();
            body = box->text();
            boxCentre = box->frameGeometry().center();
            ButtonWithText(box, "&Nein")->click();
        });
        QCOMPARE(AskYesNo("Datei <b>x</b> & y\rweiter"), int(mrNo));
        QCOMPARE(title, QString("Bestätigen"));
        QVERIFY(texts.contains("&Ja"));
        QVERIFY(texts.contains("&Nein"));
        QCOMPARE(body, QString("Datei <b>x</b> & y\nweiter"));
        QVERIFY((boxCentre - main.frameGeometry().center()).manhattanLength() <= 4);
    }

    // Escape gives Cancel when the box has it, otherwise No, and OK for a box with only OK.
    void escapeGivesCancelOrNo_data() {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("yes/cancel") << unsigned(mbYes | mbCancel) << int(mrCancel);
        QTest::newRow("yes/no") << unsigned(mbYes | mbNo) << int(mrNo);
        QTest::newRow("warning with cancel only") << unsigned(mbCancel) << int(mrCancel);
        QTest::newRow("ok") << unsigned(mbOK) << int(mrOk);
    }
    void escapeGivesCancelOrNo() {
        QFETCH(unsigned, buttons);
        QFETCH(int, result);
        WithNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(ShowMessageBox("x", mkWarning, buttons), result);
    }

    // After phrases are loaded and the language is switched to English, the button captions come
    // from the phrase data without & accelerators and an error box is titled Error. Sorting makes
    // the check independent of button order.
    void otherLanguageDropsAccelerators() {
        TWideStringList lines;
        lines.SetTextFromUnicode(u"DE=Ja\nEN=Yes\n\nDE=Abbrechen\nEN=Cancel\n\nDE=Fehler\nEN=Error\n");
        PhraseSystem()->ParsePhraseLines(lines, false);
        PhraseSystem()->SetCurrentCode("EN");
        QStringList texts;
        WithNextBox([&](QMessageBox* box) {
            texts = ButtonTexts(box);
            texts << box->windowTitle();
            ButtonWithText(box, "Yes")->click();
        });
        QCOMPARE(ShowMessageBox("x", mkError, mbYes | mbCancel), int(mrYes));
        QCOMPARE(texts.takeLast(), QString("Error"));
        texts.sort();
        QCOMPARE(texts, (QStringList{"Cancel", "Yes"}));
    }

    // Exactly one / ends the result: a folder gets one, and a path already ending in / or the root
    // keeps its own. A cancel, an empty answer, stays empty. The title and the initial folder
    // reach the script unchanged.
    void browseAddsOneTrailingSlash_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("folder") << "/data/photos"
                                << "/data/photos/";
        QTest::newRow("already ends in /") << "/data/photos/"
                                           << "/data/photos/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("cancel") << ""
                                << "";
    }
    void browseAddsOneTrailingSlash() {
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QString seenTitle, seenInitial;
        SetFolderBrowseScript([&](const QString& title, const QString& initial) {
            seenTitle = title;
            seenInitial = initial;
            return answer;
        });
        QCOMPARE(BrowseForFolder(nullptr, "Basis-Ordner auswählen", "/start/"), result);
        QCOMPARE(seenTitle, QString("Basis-Ordner auswählen"));
        QCOMPARE(seenInitial, QString("/start/"));
    }

    // On a list box smaller than the panel the panel is centred with negative
    // coordinates (rounded toward zero) and clipped.
    void waitPanelGeometry() {
        // The label sits at (30, 30), and the panel is 60 wider than the label and reaches 30
        // below it. Division truncates toward zero, so a panel 301 wide would give x = (101 - 301)
        // / 2 = -100. The unique_ptr deletes the panel at the end.
        QListWidget box;
        box.resize(101, 41);
        std::unique_ptr<TWaitPanel> panel(ShowWaitPanel(&box, "Bitte warten, die Auswahl wird angewendet"));
        QLabel* label = panel->MessageLabel();
        QCOMPARE(label->pos(), QPoint(30, 30));
        QCOMPARE(panel->width(), label->width() + 60);
        QCOMPARE(panel->height(), label->y() + label->height() + 30);
        QCOMPARE(panel->pos(), QPoint((101 - panel->width()) / 2, (41 - panel->height()) / 2));
        QVERIFY(panel->x() < 0 && panel->y() < 0);
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(0x00, 0x80, 0x80));
        QVERIFY(panel->font().bold());
    }

    // Exactly the controls that were enabled come back; panels are searched, not
    // switched; a label (a QFrame subclass) and a checkable group box are controls.
    void restoreChildrenBringsBackExactlyWhatWasEnabled() {
        // page holds a plain frame with an edit, an already disabled button and a group box
        // holding a check box; a label; a checkable group box holding an edit; and a button.
        // Frames and plain group boxes are only searched, so five controls are disabled and
        // listed, and the edit inside the checkable group box is not reached.
        QWidget page;
        auto* panel = new QFrame(&page);
        auto* edit = new QLineEdit(panel);
        auto* wasOff = new QPushButton("aus", panel);
        wasOff->setEnabled(false);
        auto* inner = new QGroupBox("innen", panel);
        auto* check = new QCheckBox("x", inner);
        auto* label = new QLabel("Status", &page);
        auto* checkable = new QGroupBox("wählbar", &page);
        checkable->setCheckable(true);
        auto* insideCheckable = new QLineEdit(checkable);
        auto* button = new QPushButton("Start", &page);

        QList<QPointer<QWidget>> list;
        DisableChildren(&page, list);
        QCOMPARE(list.size(), 5); // edit, check, label, checkable, button
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(check), static_cast<QWidget*>(label),
                           static_cast<QWidget*>(checkable), static_cast<QWidget*>(button)})
            QVERIFY(!OwnEnabled(w));
        QVERIFY(OwnEnabled(panel) && OwnEnabled(inner));
        QVERIFY(OwnEnabled(insideCheckable)); // inside a control: not searched

        // Restoring enables only the listed widgets and empties the list, so wasOff, which was
        // never listed, stays disabled.
        RestoreChildren(&page, list, true);
        QVERIFY(list.isEmpty());
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(check), static_cast<QWidget*>(label),
                           static_cast<QWidget*>(checkable), static_cast<QWidget*>(button)})
            QVERIFY(w->isEnabled());
        QVERIFY(!wasOff->isEnabled());
    }

    // Unlike DisableChildren, DisableAllExcept switches the frame sub off itself. EnableAllExcept
    // switches it back on with its contents and leaves the exception as it is, even when it is
    // disabled.
    void allExceptLeavesTheExceptionAlone() {
        QWidget panel;
        auto* check = new QCheckBox("Namen vergleichen", &panel);
        auto* sub = new QFrame(&panel);
        auto* edit = new QLineEdit(sub);
        auto* label = new QLabel("Übereinstimmung min.", &panel);

        DisableAllExcept(&panel, check);
        QVERIFY(check->isEnabled());
        QVERIFY(!OwnEnabled(sub) && !OwnEnabled(edit) && !OwnEnabled(label));
        EnableAllExcept(&panel, check);
        QVERIFY(sub->isEnabled() && edit->isEnabled() && label->isEnabled());

        check->setEnabled(false); // the exception is never switched, not even on
        EnableAllExcept(&panel, check);
        QVERIFY(!check->isEnabled());
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn, with cleanup after each
// one. The moc include supplies the code for the Q_OBJECT class in this file.
QTEST_MAIN(DialogHelpersTest)

#include "DialogHelpersTest.moc"
