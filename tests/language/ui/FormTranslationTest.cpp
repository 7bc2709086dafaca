// A small form is translated when created and re-translated in place when the
// language changes.
#include "language/ui/FormTranslation.h"
#include "language/PhraseSystem.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The phrase data is in the form the parser takes: one group per phrase, a blank line between
// groups and one CODE=text line per language. The French check-box text is longer so that the
// check box has to grow.
constexpr std::u16string_view kPhrases = u"DE=Suchen\nEN=Search\nFR=Chercher\n\n"
                                         u"DE=Abbrechen\nEN=Cancel\nFR=Annuler\n\n"
                                         u"DE=Unterordner einbeziehen\nEN=Include subfolders\n"
                                         u"FR=Inclure les sous-dossiers avec un texte bien plus long\n\n"
                                         u"DE=Ordner\nEN=Folder\nFR=Dossier\n\n"
                                         u"DE=Datei\nEN=File\nFR=Fichier\n\n"
                                         u"DE=Beenden\nEN=Exit\nFR=Quitter\n\n"
                                         u"DE=Suche starten\nEN=Start the search\nFR=Lancer la recherche\n\n"
                                         u"DE=Alle Dateien\nEN=All files\nFR=Tous les fichiers\n\n"
                                         u"DE=Nur Bilder\nEN=Images only\nFR=Images seulement\n\n"
                                         u"DE=Ergebnis\nEN=Result\nFR=Résultat\n\n"
                                         u"DE=Bitte warten\nEN=Please wait\nFR=Patientez\n";

// Builds one widget of each kind the translation reaches, with German texts as written. Some texts
// carry & accelerators, and the hints contain a "|". Every widget is reached from form through its
// children: through the group box, the tab widget, the menu bar and its menu, or the child dialog.
struct TestForm {
    QWidget form;
    QPushButton* find;
    QPushButton* cancel;
    QCheckBox* subfolders;
    QRadioButton* images;
    QLabel* label;
    QGroupBox* box;
    QLineEdit* edit;
    QComboBox* combo;
    QComboBox* editableCombo;
    QPlainTextEdit* memo;
    QTabWidget* tabs;
    QMenuBar* bar;
    QMenu* fileMenu;
    QAction* exit;
    QDialog* dialog;
    QLabel* dialogLabel;

    TestForm() {
        form.setWindowTitle("Suchen");
        find = new QPushButton("&Suchen", &form);
        find->setToolTip("Suche starten|Durchsucht alle Ordner");
        cancel = new QPushButton("Abbrechen", &form);
        cancel->setToolTip("|Suche starten");
        subfolders = new QCheckBox("Unterordner einbeziehen", &form);
        // 40 pixels is narrower than the translated texts, so translating must widen the check
        // box.
        subfolders->setGeometry(0, 0, 40, 20);
        images = new QRadioButton("Nur Bilder", &form);
        // Wider than any of the texts, to show that a widget is never narrowed.
        images->setGeometry(0, 30, 2000, 20);
        box = new QGroupBox("Ordner", &form);
        label = new QLabel("Ordner:", box); // nested inside the group box
        edit = new QLineEdit("Alle Dateien", &form);
        combo = new QComboBox(&form);
        combo->addItems({"Alle Dateien", "Nur Bilder"});
        editableCombo = new QComboBox(&form);
        editableCombo->setEditable(true);
        editableCombo->setEditText("Datei");
        memo = new QPlainTextEdit("Bitte warten", &form);
        tabs = new QTabWidget(&form);
        tabs->addTab(new QLabel("Ergebnis"), "Ergebnis");
        bar = new QMenuBar(&form);
        fileMenu = bar->addMenu("&Datei");
        exit = fileMenu->addAction("&Beenden");
        exit->setToolTip("Beenden");
        dialog = new QDialog(&form); // a child window, reached through its parent
        dialogLabel = new QLabel("Bitte warten", dialog);
    }
};

} // namespace

class FormTranslationTest : public QObject {
    Q_OBJECT
private slots:
    // Each slot starts with the phrase data loaded and German current; cleanup clears both again.
    void init() {
        TWideStringList lines;
        lines.SetTextFromUnicode(kPhrases);
        PhraseSystem()->ParsePhraseLines(lines, false);
        PhraseSystem()->SetCurrentCode("DE");
    }
    void cleanup() {
        PhraseSystem()->Clear();
        PhraseSystem()->SetCurrentCode("DE");
    }

    // Translating into the current language keeps the texts and accelerators as written.
    void germanFormStaysAsWritten() {
        TestForm t;
        TranslateForm(&t.form);
        QCOMPARE(t.find->text(), QString("&Suchen"));
        QCOMPARE(t.fileMenu->title(), QString("&Datei"));
    }

    // Translated texts carry no accelerator, so &Suchen becomes Search. The colon after Ordner is
    // kept, and only the part of a hint before "|" is translated. Each row lists the values in the
    // same order as the list built in switchesInPlace.
    void switchesInPlace_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expected");
        // title, button, check box, radio, label, group box, edit, combo items, editable combo,
        // memo, tab, menu, action, button hint, dialog label
        QTest::newRow("EN") << "EN"
                            << QStringList{"Search",
                                           "Search",
                                           "Include subfolders",
                                           "Images only",
                                           "Folder:",
                                           "Folder",
                                           "All files",
                                           "All files/Images only",
                                           "File",
                                           "Please wait",
                                           "Result",
                                           "File",
                                           "Exit",
                                           "Start the search|Durchsucht alle Ordner",
                                           "Please wait"};
        QTest::newRow("FR") << "FR"
                            << QStringList{"Chercher",
                                           "Chercher",
                                           "Inclure les sous-dossiers avec un texte bien plus long",
                                           "Images seulement",
                                           "Dossier:",
                                           "Dossier",
                                           "Tous les fichiers",
                                           "Tous les fichiers/Images seulement",
                                           "Fichier",
                                           "Patientez",
                                           "Résultat",
                                           "Fichier",
                                           "Quitter",
                                           "Lancer la recherche|Durchsucht alle Ordner",
                                           "Patientez"};
    }

    void switchesInPlace() {
        QFETCH(QString, code);
        QFETCH(QStringList, expected);
        TestForm t;
        TranslateForm(&t.form);
        // First to English, then to the row's language: each switch starts from the texts shown.
        QVERIFY(SwitchLanguage("DE", "EN", ""));
        // The FR row also covers translating from a language other than German, because the switch
        // starts from the English texts then shown.
        if (code != "EN") QVERIFY(SwitchLanguage("EN", code.toStdString(), ""));
        QStringList actual{t.form.windowTitle(),
                           t.find->text(),
                           t.subfolders->text(),
                           t.images->text(),
                           t.label->text(),
                           t.box->title(),
                           t.edit->text(),
                           t.combo->itemText(0) + "/" + t.combo->itemText(1),
                           t.editableCombo->currentText(),
                           t.memo->toPlainText(),
                           t.tabs->tabText(0),
                           t.fileMenu->title(),
                           t.exit->text(),
                           t.find->toolTip(),
                           t.dialogLabel->text()};
        QCOMPARE(actual, expected);
        QCOMPARE(t.cancel->toolTip(), QString("|Suche starten")); // a hint starting with "|" stays
        // A hint with no "|" is translated whole.
        QCOMPARE(t.exit->toolTip(), QString(code == "EN" ? "Exit" : "Quitter"));
        // Check boxes grow to fit their text; nothing is ever narrowed.
        int needed = t.subfolders->fontMetrics().horizontalAdvance(t.subfolders->text()) + 22;
        // The expected width is the advance of the translated text plus 22 pixels, wider than the
        // 40 the check box started with.
        QCOMPARE(t.subfolders->width(), needed);
        QCOMPARE(t.images->width(), 2000);
        // Back to German: the texts as written, accelerators included.
        QVERIFY(SwitchLanguage(code.toStdString(), "DE", ""));
        QCOMPARE(t.find->text(), QString("&Suchen"));
        QCOMPARE(t.label->text(), QString("Ordner:"));
        QCOMPARE(t.form.windowTitle(), QString("Suchen"));
    }

    // With no phrase data loaded, translating from DE to EN leaves the texts unchanged.
    void nothingHappensWithoutPhrases() {
        PhraseSystem()->Clear();
        TestForm t;
        TranslateComponent(&t.form, "DE", "EN");
        QCOMPARE(t.find->text(), QString("&Suchen"));
    }

    // A memo text of 20000 characters is not a phrase and is kept whole, neither cut nor changed.
    void longMemoTextIsKeptWhole() {
        TestForm t;
        QString longText(20000, QChar('x'));
        t.memo->setPlainText(longText);
        TranslateComponent(&t.form, "DE", "EN");
        QCOMPARE(t.memo->toPlainText(), longText);
    }

    // Kept objects keep their own texts even when a text is also a phrase, like the action named
    // Datei. Widgets inside them, like the label in the kept group box, are still translated.
    void keptObjectsShowTheirOwnTexts() {
        TestForm t;
        QAction* own = t.fileMenu->addAction("Datei"); // a name that happens to be a phrase too
        KeepUntranslated(own);
        KeepUntranslated(t.box);
        TranslateForm(&t.form);
        QVERIFY(SwitchLanguage("DE", "EN", ""));
        QCOMPARE(own->text(), QString("Datei"));
        QCOMPARE(t.box->title(), QString("Ordner"));
        QCOMPARE(t.label->text(), QString("Folder:")); // what lies below a kept object still follows
        QCOMPARE(t.exit->text(), QString("Exit"));
    }

    // Справка belongs to both the Info and the Help group. After DE to RU and back to EN the label
    // must show Help and not Info, so it keeps the group it came from. A text the program sets
    // later, already in Russian, is looked up afresh. Datei and Akte share File in English, yet
    // from EN to RU the button gets Файл, and so does the first part of its hint.
    void sharedTextsKeepTheirGroup() {
        // "Справка" is both Info and Help in Russian; "Datei" shares its English text with "Akte".
        TWideStringList lines;
        lines.SetTextFromUnicode(u"DE=Info\nEN=Info\nRU=Справка\n\nDE=Hilfe\nEN=Help\nRU=Справка\n\n"
                                 u"DE=Akte\nEN=File\nRU=Дело\n\nDE=Datei\nEN=File\nRU=Файл\n\n"
                                 u"DE=Abbrechen\nEN=Cancel\nRU=Отмена\n");
        PhraseSystem()->ParsePhraseLines(lines, false);
        QWidget form;
        auto* help = new QLabel("Hilfe", &form);
        auto* file = new QPushButton("Datei", &form);
        file->setToolTip("Datei|Öffnet");
        auto* later = new QLabel("Info", &form);
        TranslateForm(&form);
        QVERIFY(SwitchLanguage("DE", "RU", ""));
        QCOMPARE(help->text(), QString("Справка"));
        later->setText("Отмена"); // the program puts a new, already translated text there
        QVERIFY(SwitchLanguage("RU", "EN", ""));
        QCOMPARE(help->text(), QString("Help"));
        QCOMPARE(later->text(), QString("Cancel"));
        QVERIFY(SwitchLanguage("EN", "RU", ""));
        QCOMPARE(file->text(), QString("Файл"));
        QCOMPARE(file->toolTip(), QString("Файл|Öffnet"));
        QVERIFY(SwitchLanguage("RU", "DE", ""));
        QCOMPARE(help->text(), QString("Hilfe"));
        QCOMPARE(file->text(), QString("Datei"));
        QCOMPARE(later->text(), QString("Abbrechen"));
    }

    // The text is split at the CR and each half is trimmed of spaces. Without a break the whole
    // text goes to the first label and the second is cleared.
    void splitAtLineBreakFillsTwoLabels() {
        QLabel first, second("old");
        SplitAtLineBreak(u" Eins \r Zwei ", &first, &second);
        QCOMPARE(first.text(), QString("Eins"));
        QCOMPARE(second.text(), QString("Zwei"));
        SplitAtLineBreak(u"Nur eins", &first, &second);
        QCOMPARE(second.text(), QString());
    }
};

QTEST_MAIN(FormTranslationTest)
#include "FormTranslationTest.moc"
