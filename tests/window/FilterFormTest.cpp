// The filter dialog's rules, driven through its controls by object name.
#include "window/FilterForm.h"
#include "language/ui/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The extension list that ticking the images box fills in, and the only list that unticking
// clears.
const QString kPreset = "jpg jpeg jpe gif bmp tif tiff png";

// qFatal stops the whole run when a control is missing, so a renamed control fails at once instead
// of leading to a null pointer.
template <typename T> T* Child(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(name);
    if (!w) qFatal("no control %s", name);
    return w;
}

// Runs OpenFilterDialog while the steps act on the shown dialog.
bool RunDialog(TFileFilter& filter, std::function<void(TFilterForm*)> steps) {
    // OpenFilterDialog blocks until the dialog closes. The zero timer therefore runs the steps
    // inside its event loop, where the shown dialog is the active modal widget, and the steps must
    // end with a button click or reject.
    QTimer::singleShot(0, [steps] {
        auto* form = qobject_cast<TFilterForm*>(QApplication::activeModalWidget());
        if (!form) qFatal("the filter dialog is not shown");
        steps(form);
    });
    // Returns true when the dialog was closed with OK and false when it was cancelled, as the
    // tests below check.
    return OpenFilterDialog(nullptr, filter);
}

} // namespace

// The slots that do not open a dialog all act on one form, which init reloads with a fresh filter
// before each test. The dialog tests pass their own filter through RunDialog.
class FilterFormTest : public QObject {
    Q_OBJECT
    TFilterForm form;
    TFileFilter filter;

    QComboBox* Positiv() { return Child<QComboBox>(&form, "PositivEd"); }
    QCheckBox* Images() { return Child<QCheckBox>(&form, "ImagesCheck"); }

private slots:
    // The German locale gives the decimal comma and thousands dot expected in the MB labels, for
    // example "1.024,0".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }
    // The image decoding check is stubbed to succeed, so ticking the images box is accepted unless
    // a test sets it otherwise.
    void init() {
        filter = TFileFilter();
        form.LoadFilter(filter);
        SetImageDecodingCheckForTests([] { return true; });
    }
    // Both hooks are reset because the legend and settings tests run after this class in the same
    // process.
    void cleanup() {
        SetImageDecodingCheckForTests({});
        SetMessageBoxScript({});
    }

    // Labels divide KB by 1024, so 1536 gives 1,5 MB and 1048576 gives 1.024,0 MB. A positive size
    // under 0.1 MB, such as 1 or 51 KB, shows as 0,1. Empty, zero, negative or non-numeric entries
    // fall back to 0 and 2097151, the same values a 0 entry gives, and the max label stays empty.
    void sizeEntries_data() {
        QTest::addColumn<QString>("minText");
        QTest::addColumn<QString>("maxText");
        QTest::addColumn<qint64>("minKb");
        QTest::addColumn<qint64>("maxKb");
        QTest::addColumn<QString>("minLabel");
        QTest::addColumn<QString>("maxLabel");
        QTest::newRow("empty") << ""
                               << "" << qint64(0) << qint64(2097151) << "( >= 0,0 MB )"
                               << "";
        QTest::newRow("0 means no limit") << "0"
                                          << "0" << qint64(0) << qint64(2097151) << "( >= 0,0 MB )"
                                          << "";
        QTest::newRow("tiny shows 0.1") << "1"
                                        << "51" << qint64(1) << qint64(51) << "( >= 0,1 MB )"
                                        << "( <= 0,1 MB )";
        QTest::newRow("plain") << " 1536 "
                               << "1048576" << qint64(1536) << qint64(1048576) << "( >= 1,5 MB )"
                               << "( <= 1.024,0 MB )";
        QTest::newRow("out of range") << "-5"
                                      << "-7" << qint64(0) << qint64(2097151) << "( >= 0,0 MB )"
                                      << "";
        // Files of 2 GiB and more are real duplicates too: large bounds are taken as they are.
        QTest::newRow("large bounds") << "2097152"
                                      << "5368709120" << qint64(2097152) << qint64(5368709120) << "( >= 2.048,0 MB )"
                                      << "( <= 5.242.880,0 MB )";
        QTest::newRow("letters") << "abc"
                                 << "12x" << qint64(0) << qint64(2097151) << "( >= 0,0 MB )"
                                 << "";
    }
    void sizeEntries() {
        QFETCH(QString, minText);
        QFETCH(QString, maxText);
        QFETCH(qint64, minKb);
        QFETCH(qint64, maxKb);
        QFETCH(QString, minLabel);
        QFETCH(QString, maxLabel);
        // Start from other values so each row really changes the edits.
        Child<QLineEdit>(&form, "minKbEd")->setText("777");
        Child<QLineEdit>(&form, "maxKbEd")->setText("888");
        Child<QLineEdit>(&form, "minKbEd")->setText(minText);
        Child<QLineEdit>(&form, "maxKbEd")->setText(maxText);
        QCOMPARE(form.MinKb(), minKb);
        QCOMPARE(form.MaxKb(), maxKb);
        QCOMPARE(Child<QLabel>(&form, "minMbLabel")->text(), minLabel);
        QCOMPARE(Child<QLabel>(&form, "maxMbLabel")->text(), maxLabel);
    }

    // Ticking fills the preset only when the list is empty, so an own list survives both ticking
    // and unticking. Unticking clears the list only when it equals the preset apart from letter
    // case and surrounding blanks.
    void imagesCheckFillsAndClearsOnlyThePreset() {
        Images()->click();
        QCOMPARE(Positiv()->currentText(), kPreset);
        Images()->click();
        QCOMPARE(Positiv()->currentText(), QString());

        Positiv()->setEditText("jpg png");
        Images()->click();
        QCOMPARE(Positiv()->currentText(), QString("jpg png")); // an own list is kept on ticking
        Images()->click();
        QCOMPARE(Positiv()->currentText(), QString("jpg png")); // and on unticking

        Positiv()->setEditText("  JPG jpeg jpe gif bmp tif tiff PNG ");
        Images()->click();
        Images()->click();
        QCOMPARE(Positiv()->currentText(), QString()); // the preset in other case and blanks
    }

    // A list of blanks counts as no positive list.
    void negativeEditGreyedWithPositiveList() {
        auto* negLabel = Child<QLabel>(&form, "NegLabel");
        auto* negEd = Child<QLineEdit>(&form, "NegativEd");
        Positiv()->setEditText("mp3");
        QVERIFY(!negLabel->isEnabled());
        QVERIFY(negEd->palette().color(QPalette::Base) != QColor(Qt::white));
        QVERIFY(negEd->isEnabled()); // still editable: its text is kept for later
        Positiv()->setEditText("   ");
        QVERIFY(negLabel->isEnabled());
        QCOMPARE(negEd->palette().color(QPalette::Base), QColor(Qt::white));
    }

    // OK starts disabled and becomes enabled after the first edit. It is also the default button.
    void openingShowsTheFilterWithOkDisabled() {
        filter.images = true; // and no positive text: the preset is offered
        filter.negativeText = "tmp";
        filter.minKb = 10;
        form.LoadFilter(filter);
        QCOMPARE(Positiv()->currentText(), kPreset);
        QVERIFY(Images()->isChecked());
        QCOMPARE(Child<QLineEdit>(&form, "minKbEd")->text(), QString("10"));
        QCOMPARE(Child<QLineEdit>(&form, "maxKbEd")->text(), QString());
        QCOMPARE(Child<QLineEdit>(&form, "NeverEd")->text(), QString("exe dll com drv vxd 386 ocx sys inf ini lnk"));
        QVERIFY(!Child<QLabel>(&form, "NegLabel")->isEnabled());
        auto* ok = Child<QPushButton>(&form, "OkBtn");
        QVERIFY(!ok->isEnabled());
        QVERIFY(ok->isDefault());
        Child<QLineEdit>(&form, "NeverEd")->setText("exe");
        QVERIFY(ok->isEnabled());
    }

    // Stored lists are trimmed, uppercased and padded with one blank at each end; inner blanks
    // stay as typed, as in " EXE  DLL ". The negative list is dropped while a positive list
    // exists, and a max of 0 becomes FilterNoMaxKb.
    void okWritesTheFilterAndCancelKeepsIt() {
        TFileFilter f;
        const bool ok = RunDialog(f, [](TFilterForm* d) {
            QVERIFY(!Child<QPushButton>(d, "OkBtn")->isEnabled());
            Child<QComboBox>(d, "PositivEd")->setEditText(" jpg png ");
            Child<QLineEdit>(d, "NegativEd")->setText("bak");
            Child<QLineEdit>(d, "NeverEd")->setText(" exe  dll ");
            Child<QLineEdit>(d, "minKbEd")->setText("1");
            Child<QLineEdit>(d, "maxKbEd")->setText("0");
            Child<QPushButton>(d, "OkBtn")->click();
        });
        QVERIFY(ok);
        QCOMPARE(f.positiveText, std::string("jpg png"));
        QCOMPARE(f.positiveList, std::string(" JPG PNG "));
        QCOMPARE(f.negativeText, std::string("bak"));
        QCOMPARE(f.negativeList, std::string()); // no effect beside a positive list
        QCOMPARE(f.neverList, std::string(" EXE  DLL "));
        QCOMPARE(f.minKb, 1);
        QCOMPARE(f.maxKb, FilterNoMaxKb);
        QVERIFY(f.ExtensionAccepted(".JPG"));
        QVERIFY(!f.ExtensionAccepted(""));

        // The kept dialog reopens with these choices; cancel changes nothing.
        const TFileFilter before = f;
        // The second run shows the values from the first. Because it is cancelled, it returns
        // false and leaves f untouched.
        QString shown;
        const bool second = RunDialog(f, [&](TFilterForm* d) {
            shown = Child<QComboBox>(d, "PositivEd")->currentText();
            Child<QComboBox>(d, "PositivEd")->setEditText("doc");
            Child<QPushButton>(d, "CancelBtn")->click();
        });
        QVERIFY(!second);
        QCOMPARE(shown, QString("jpg png"));
        QCOMPARE(f.positiveText, before.positiveText);
        QCOMPARE(f.neverList, before.neverList);
    }

    // With no decoder, images stays off and one warning is shown. The preset that the tick put
    // into the positive list is still saved.
    void imagesRefusedWithoutDecoderAndWarned() {
        SetImageDecodingCheckForTests([] { return false; });
        QStringList warnings;
        SetMessageBoxScript([&](const QString& text, MsgKind kind, unsigned buttons) {
            if (kind == mkWarning && buttons == mbOK) warnings << text;
            return int(mrOk);
        });
        TFileFilter f;
        QVERIFY(RunDialog(f, [](TFilterForm* d) {
            Child<QCheckBox>(d, "ImagesCheck")->click();
            Child<QPushButton>(d, "OkBtn")->click();
        }));
        QVERIFY(!f.images);
        QCOMPARE(f.positiveText, kPreset.toStdString()); // the rest of the dialog still applies
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].startsWith("GDI+ ist nicht verfügbar (für den Bildvergleich).\nBitte"));
    }
};

// qExec returns the number of failed test functions, which the dialog test main adds up over all
// classes.
int RunFilterFormTests(int argc, char** argv) {
    FilterFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilterFormTest.moc"
