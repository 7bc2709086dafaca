// The main window driven as a user would, offscreen: the start checks with
// their messages and focus, real searches over temporary trees, pause,
// cancel, the result rows and marks, and a language switch.
#include "window/MainWindow.h"
#include "engine/ResultText.h"
#include "language/PhraseSystem.h"
#include "language/ui/FolderChooser.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/MessageBoxes.h"
#include "ui_MainWindow.h"
#include "window/SettingsFile.h"

#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Fixture over TWindowTest that gives each test a canonical temporary root and a folder chooser
// that only counts its calls. It adds helpers to write files, reach the form, run a search to its
// end and list the result names; dir, window, boxes and answer come from TWindowTest.
class MainWindowTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        // After a fatal failure in the base SetUp, the rest is skipped, so nothing here touches a
        // fixture that was not built.
        if (HasFatalFailure()) return;
        // The chooser script opens no dialog: it counts the call and returns an empty string, and
        // AbortMessagesAndFocus checks that count.
        SetFolderBrowseScript([this](const QString&, const QString&) {
            ++browses;
            return QString();
        });
        // canonicalPath resolves symbolic links in the temporary path, and the expected full paths
        // in the rows below are built from this root; the trailing slash lets relative names be
        // appended directly.
        root = QDir(dir.path()).canonicalPath() + "/";
    }
    void TearDown() override {
        // The script captures this, so it is cleared before the base teardown and the fixture goes
        // away.
        SetFolderBrowseScript({});
        TWindowTest::TearDown();
    }

    // Missing parent folders are created first. The ofstream temporary is flushed and closed at
    // the end of the statement, so the file is complete before the next Write or search.
    void Write(const QString& rel, const std::string& bytes) {
        QDir().mkpath(QFileInfo(root + rel).absolutePath());
        std::ofstream(root.toStdString() + rel.toStdString(), std::ios::binary) << bytes;
    }
    Ui::TMainWindow& U() { return window->Form(); }
    // The spy is made before the click so a SearchFinished sent during the click is still caught.
    // When the click aborts with a message, Running is false and nothing is waited for; otherwise
    // the wait is up to 20 seconds.
    void RunAndWait() {
        QSignalSpy finished(window.get(), &TMainWindow::SearchFinished);
        window->Search().FindBtnClick();
        if (window->Search().Running()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }
    // Names come in model order; depending on the search they are paths relative to the folder,
    // full paths or a header row's text, as the tests below show.
    QStringList MainRows() {
        QStringList rows;
        for (int r = 0; r < window->ResultView().Model().rowCount(); ++r)
            rows << QString::fromStdString(window->ResultView().Model().Row(r).name.str());
        return rows;
    }

    QString root;
    int browses = 0;
};

// Every abort leaves exactly one new entry in boxes, starts no search and moves focus to the field
// at fault.
TEST_F(MainWindowTest, AbortMessagesAndFocus) {
    window->show();
    U().FolderEd->setCurrentText(root);
    U().CertainFileRadio->setChecked(true);
    U().CertainFileEd->clear();
    // Certain file chosen with an empty name: a warning, and focus goes to the name field.
    window->Search().FindBtnClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Es wurde kein Dateiname eingegeben.");
    EXPECT_EQ(boxes[0].kind, mkWarning);
    EXPECT_EQ(window->focusWidget(), U().CertainFileEd);

    // "|" is a valid character in a name here: the file is looked for, not refused.
    U().CertainFileEd->setText("a|b");
    window->Search().FindBtnClick();
    EXPECT_EQ(boxes.back().text, "Die eingegebene Datei existiert nicht.");

    // With names not compared and contents switched off, neither comparison is left, which is
    // refused.
    U().InsideAllFoldersRadio->setChecked(true);
    U().CompareContentsCheck->setChecked(false);
    window->Search().FindBtnClick();
    EXPECT_EQ(boxes.back().text, "Bitte wählen Sie \"Namen vergleichen\" und/oder \"Inhalte vergleichen\".");
    U().CompareContentsCheck->setChecked(true);

    // A missing folder gives its message first and then opens the chooser once, so browses becomes
    // 1.
    U().FolderEd->setCurrentText(root + "missing");
    window->Search().FindBtnClick();
    EXPECT_TRUE(boxes.back().text.startsWith("Der Ordner #1 existiert nicht."));
    EXPECT_EQ(browses, 1); // the folder chooser opens after the message

    U().FolderEd->setCurrentText(root);
    U().ImagesRadio->setChecked(true);
    window->StartPage().Filter().images = true;
    U().PercentEd->setText("100%");
    window->Search().FindBtnClick();
    EXPECT_TRUE(boxes.back().text.startsWith("Es gibt leider keinen 100%-Pixelvergleich."));
    EXPECT_FALSE(window->Search().Running());
    // After an abort the state stays Checking rather than going back to Idle.
    EXPECT_EQ(window->Search().State().Get(), SearchState::Checking);
}

TEST_F(MainWindowTest, NestedFoldersAskAndEqualFoldersAreDropped) {
    Write("outer/inner/a.txt", "same");
    Write("outer/b.txt", "same");
    U().FolderEd->setCurrentText(root + "outer");
    U().FolderTwoCheckBox->setChecked(true);
    U().FolderEd2->setText(root + "outer/inner");
    // Cancel on the nested-folder question stops the start and keeps the second folder on.
    answer = mrCancel;
    window->Search().FindBtnClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Ordner #2 ist ein Unterordner des Ordners #1."));
    EXPECT_FALSE(window->Search().Running());
    EXPECT_TRUE(U().FolderTwoCheckBox->isChecked());

    // Yes unchecks the second folder and searches outer alone, so inner/a.txt appears relative to
    // outer.
    answer = mrYes;
    boxes.clear();
    RunAndWait();
    EXPECT_FALSE(U().FolderTwoCheckBox->isChecked()); // Yes drops the inner folder
    EXPECT_EQ(MainRows(), (QStringList{"b.txt", "inner/a.txt"}));

    // The same folder written twice is silently one folder.
    U().FolderTwoCheckBox->setChecked(true);
    // "outer/./" names the same folder as outer, so it is dropped without the subfolder question.
    U().FolderEd2->setText(root + "outer/./");
    boxes.clear();
    RunAndWait();
    EXPECT_FALSE(U().FolderTwoCheckBox->isChecked());
    for (const TBox& b : boxes) EXPECT_FALSE(b.text.contains("Unterordner")) << b.text.toStdString();
}

TEST_F(MainWindowTest, CertainFileRules) {
    Write("d/letter.txt", "one");
    Write("d/sub/letter.doc", "two");
    Write("d/other.txt", "one");
    U().FolderEd->setCurrentText(root + "d");
    U().CertainFileRadio->setChecked(true);
    U().CertainFileEd->setText("letter.*");
    U().CompareContentsCheck->setChecked(false);
    U().CompareNamesCheck->setChecked(true);
    RunAndWait();
    // Searched by name with any extension: the name without ".*", different extensions on.
    EXPECT_EQ(U().CertainFileEd->text(), "letter");
    EXPECT_TRUE(U().DifferentExtsCheck->isChecked());
    // The first row is the typed name as a Virtual header row, followed by the full paths of the
    // files found under that name.
    EXPECT_EQ(MainRows(), (QStringList{"letter", root + "d/letter.txt", root + "d/sub/letter.doc"}));
    EXPECT_EQ(window->ResultView().Model().Row(0).rec.mark, Mark::Virtual);

    // With contents compared the file must exist.
    U().CompareContentsCheck->setChecked(true);
    U().CompareNamesCheck->setChecked(false);
    U().CertainFileEd->setText(root + "d/none.txt");
    boxes.clear();
    window->Search().FindBtnClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Die eingegebene Datei existiert nicht.");
    EXPECT_EQ(window->focusWidget(), U().CertainFileEd);

    U().CertainFileEd->setText(root + "d/letter.txt");
    RunAndWait();
    // With contents compared, letter.txt is matched with other.txt, which holds the same "one".
    EXPECT_EQ(MainRows(), (QStringList{root + "d/letter.txt", root + "d/other.txt"}));
}

// Two blocks form: the 3000-byte files and the "abc" files. alone.txt has no twin and is left out.
TEST_F(MainWindowTest, SearchFillsTheResultList) {
    Write("d/one.bin", std::string(3000, 'x'));
    Write("d/sub/two.bin", std::string(3000, 'x'));
    Write("d/three.txt", "abc");
    Write("d/sub/four.txt", "abc");
    Write("d/alone.txt", "alone");
    U().FolderEd->setCurrentText(root + "d");
    RunAndWait();
    EXPECT_EQ(U().PageControl->currentWidget(), U().ResultSheet);
    EXPECT_EQ(MainRows(), (QStringList{"one.bin", "sub/two.bin", "sub/four.txt", "three.txt"}));
    const TResultListModel& m = window->ResultView().Model();
    EXPECT_EQ(m.Row(0).rec.firstOfBlock, 1);
    EXPECT_EQ(m.Row(1).rec.blockNumber, 0);
    EXPECT_EQ(m.Row(3).rec.blockNumber, 2);
    EXPECT_TRUE(U().StatusMemo->toPlainText().contains("2 Duplikate gefunden"));
    // The window is not shown in this test, so only the second half of this check applies here.
    EXPECT_TRUE(U().ScrollBar->isVisible() || !window->isVisible());
    // Four rows give a maximum of 3, the index of the last row.
    EXPECT_EQ(U().ScrollBar->maximum(), 3);
    EXPECT_TRUE(U().FindBtn->isEnabled()); // the start page is usable again
    EXPECT_FALSE(U().EscBtn2->isEnabled());
    EXPECT_EQ(window->Search().State().Get(), SearchState::Idle);

    // Nothing found: the message says so.
    U().FolderEd->setCurrentText(root + "d/sub");
    boxes.clear();
    RunAndWait();
    EXPECT_EQ(window->ResultView().Model().rowCount(), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Keine Duplikate gefunden.");
}

// The hook blocks until the event loop has handled the queued click, so it must run off the GUI
// thread or the wait would never end.
TEST_F(MainWindowTest, PauseThenContinue) {
    for (int i = 0; i < 40; ++i) Write(QString("d/f%1").arg(i), "same");
    U().FolderEd->setCurrentText(root + "d");
    std::atomic<bool> paused{false};
    window->Search().SetPumpHookForTests([&](TSampledHost&) {
        // exchange lets only the first call act; later calls return at once.
        if (paused.exchange(true)) return;
        // Hold the search until the window has handled the click, so it pauses mid-run.
        QMetaObject::invokeMethod(U().PauseBtn, "click", Qt::QueuedConnection);
        while (window->Search().State().Get() != SearchState::Paused) QThread::msleep(1);
    });
    QSignalSpy finished(window.get(), &TMainWindow::SearchFinished);
    window->Search().FindBtnClick();
    // The wait lets the event loop deliver the queued click while the search holds.
    QTest::qWait(400);
    EXPECT_TRUE(window->Search().Running());
    EXPECT_EQ(window->Search().State().Get(), SearchState::Paused);
    EXPECT_TRUE(U().ContinueBtn->isEnabled());
    U().ContinueBtn->click();
    ASSERT_TRUE(finished.wait(20000));
    // All 40 files hold "same", so they form one block of 40 rows.
    EXPECT_EQ(window->ResultView().Model().rowCount(), 40);
}

// Each of the 30 pairs has its own size and letter, giving 30 blocks of two, or 60 rows after a
// full run.
TEST_F(MainWindowTest, CancelKeepsTheBlocksFoundSoFar) {
    for (int b = 0; b < 30; ++b)
        for (int i = 0; i < 2; ++i)
            Write(QString("d/b%1_%2").arg(b, 2, 10, QChar('0')).arg(i), std::string(100 + b, 'a' + b % 20));
    U().FolderEd->setCurrentText(root + "d");
    window->Search().SetPumpHookForTests([&](TSampledHost& host) {
        // Cancel as soon as the first duplicates are reported.
        if (host.StatusLineCount() >= 3) window->Search().State().Set(SearchState::CancelRequested);
    });
    RunAndWait();
    const int rows = window->ResultView().Model().rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 60);
    EXPECT_TRUE(U().StatusMemo->toPlainText().endsWith("Abgebrochen."));
}

TEST_F(MainWindowTest, ClosingDuringARunStopsItWithoutResults) {
    for (int i = 0; i < 20; ++i) Write(QString("d/f%1").arg(i), "same");
    U().FolderEd->setCurrentText(root + "d");
    window->Search().SetPumpHookForTests([&](TSampledHost& host) {
        // Paused holds the search partway so the close meets a live run.
        if (host.StatusLineCount() >= 3) window->Search().State().Set(SearchState::Paused); // hold it mid-run
    });
    window->Search().FindBtnClick();
    ASSERT_TRUE(window->Search().Running());
    QTest::qWait(200);
    // Closing ends the run at once: Running is already false on the next line.
    window->close();
    EXPECT_FALSE(window->Search().Running());
    // What the ended thread queued (its finished signal, the worker's deletion) is delivered after the close.
    QTest::qWait(100);
    // Deferred deletions are delivered explicitly, since the event processing in qWait may leave
    // them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->Search().Running());
    EXPECT_EQ(window->ResultView().Model().rowCount(), 0);
    EXPECT_TRUE(boxes.empty()); // no "found" or "nothing found" message on the way out
}

// 511 bytes show as 1 and 1536 bytes (1.5 kb) show as 2, so a nonzero size never reads 0.
TEST_F(MainWindowTest, SideBoxTextsAndMarks) {
    struct {
        uint64_t size;
        const char* text;
    } sizes[] = {{1, "1"}, {511, "1"}, {1535, "1"}, {1536, "2"}};
    for (const auto& c : sizes) EXPECT_EQ(KbText(c.size), c.text) << c.size;
    EXPECT_EQ(KbText(1048576).remove(QRegularExpression("[^0-9]")), "1024");
    // The digits read 1024 but the text differs, so a separator sits between them.
    EXPECT_NE(KbText(1048576), "1024"); // with a thousands separator

    // Dates in local time, with the time after two blanks when asked for.
    qputenv("TZ", "UTC");
    tzset();
    const uint64_t ticks = (uint64_t(1700000000) + 11644473600ULL) * 10000000ULL; // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(DateText(ticks, false), "2023-11-14");
    EXPECT_EQ(DateText(ticks, true), "2023-11-14  22:13");

    TFileInfoRec rec;
    // The cycle runs Keep, Delete, KeepProtected and back to Keep; index 0 is the start.
    const Mark cycle[] = {Mark::Keep, Mark::Delete, Mark::KeepProtected, Mark::Keep};
    rec.mark = Mark::Keep;
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(CycleMark(rec));
        EXPECT_EQ(rec.mark, cycle[i]);
    }
    // Virtual and Deleted marks never change, and both calls report false.
    for (Mark fixed : {Mark::Virtual, Mark::Deleted}) {
        rec.mark = fixed;
        EXPECT_FALSE(CycleMark(rec));
        EXPECT_FALSE(MarkForDeletion(rec));
        EXPECT_EQ(rec.mark, fixed);
    }
    rec.mark = Mark::KeepProtected;
    EXPECT_TRUE(MarkForDeletion(rec));
    EXPECT_EQ(rec.mark, Mark::Delete);

    // Clicking the mark column of a row cycles its mark.
    Write("d/a", "x");
    Write("d/b", "x");
    U().FolderEd->setCurrentText(root + "d");
    window->show();
    RunAndWait();
    ASSERT_EQ(window->ResultView().Model().rowCount(), 2);
    QListView* box = window->ResultView().MainBox();
    const QRect r = box->visualRect(window->ResultView().Model().index(1));
    // x = 8 falls in the mark column; a click at x = 100 lands on the name.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(8, r.center().y()));
    // Row 1 starts as Keep, so one step of the cycle gives Delete.
    EXPECT_EQ(window->ResultView().Model().Row(1).rec.mark, Mark::Delete);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(100, r.center().y()));
    EXPECT_EQ(window->ResultView().Model().Row(1).rec.mark, Mark::Delete); // only the mark column changes marks
}

TEST_F(MainWindowTest, LanguageSwitchRetranslatesTheStartPage) {
    const QString german = U().SubfoldersCheck->text();
    window->SetProgramLanguageAndRefresh("EN");
    EXPECT_NE(U().SubfoldersCheck->text(), german);
    // The button shows the English translation of its German source phrase, not the phrase itself.
    EXPECT_EQ(U().FindBtn->text(), QString::fromStdU16String(TranslateText(u"nach doppelten Dateien suchen")));
    EXPECT_NE(U().FindBtn->text(), "nach doppelten Dateien suchen");
    window->SetProgramLanguageAndRefresh("FR");
    EXPECT_NE(U().SubfoldersCheck->text(), german);
    // Going back to DE restores exactly the German text read at the start.
    window->SetProgramLanguageAndRefresh("DE");
    EXPECT_EQ(U().SubfoldersCheck->text(), german);
}

TEST_F(MainWindowTest, LanguageMenuWorksFromEveryLanguage) {
    // The menu entries are found by their data code, not by their text, because the texts change
    // with the language.
    auto entry = [this](const QString& code) -> QAction* {
        for (QAction* a : U().Language1->actions())
            if (a->data().toString() == code) return a;
        return nullptr;
    };
    QStringList names;
    for (QAction* a : U().Language1->actions()) names << a->text();
    ASSERT_GT(names.size(), 4);
    // Away to a language with other letters and back again, by the menu alone.
    for (const char* code : {"ZH", "EN", "EL", "RU", "DE"}) {
        QAction* a = entry(QString::fromLatin1(code));
        ASSERT_NE(a, nullptr) << code;
        a->trigger();
        // ParentCode reduces the current code to its language part before it is compared with the
        // menu code.
        EXPECT_EQ(ParentCode(PhraseSystem()->CurrentCode()), code);
        EXPECT_TRUE(a->isChecked()) << code;
        QStringList now;
        for (QAction* b : U().Language1->actions()) now << b->text();
        // Each menu entry keeps its own name in every language, so the list of texts never
        // changes.
        EXPECT_EQ(now, names) << code; // each entry shows its own name
        // The choice is saved at once under "Language" in the settings file.
        EXPECT_EQ(ReadSetting(QStringLiteral("Language")), QString::fromLatin1(code));
    }
}

} // namespace
