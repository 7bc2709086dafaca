// How the main window behaves as a desktop window: the keyboard way into the
// menus, the texts its links show, Qt's own dialogs in the program's
// language, what happens when nothing opens a file, and closing the window
// while one of its dialogs is open.
#include "language/PhraseSystem.h"
#include "language/ui/DesktopOpen.h"
#include "language/ui/FolderChooser.h"
#include "language/ui/MessageBoxes.h"
#include "ui_MainWindow.h"
#include "window/CloseWithDialogs.h"
#include "window/LegendForm.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <fstream>
#include <gtest/gtest.h>

namespace {

class WindowHandlingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFileForTests(dir.filePath("settings.ini"));
        window = std::make_unique<TMainWindow>();
        window->SetProgramLanguageAndRefresh("DE");
    }
    void TearDown() override {
        window.reset();
        SetProgramLanguage("DE");
    }
    Ui::TMainWindow& U() { return window->Form(); }
    QAction* LanguageEntry(const char* code) {
        for (QAction* a : U().Language1->actions())
            if (a->data().toString() == QLatin1String(code)) return a;
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(WindowHandlingTest, F10OpensTheMenuBar) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    U().FolderEd->setFocus();
    EXPECT_EQ(window->menuBar()->activeAction(), nullptr);
    QTest::keyClick(U().FolderEd, Qt::Key_F10);
    EXPECT_EQ(window->menuBar()->activeAction(), window->menuBar()->actions().value(0));
}

TEST_F(WindowHandlingTest, HelpLinksShowAReadableHint) {
    for (QLabel* link : {U().HelpLabel1, U().HelpLabel2, U().wwwHomepageLabel})
        EXPECT_EQ(link->toolTip(), "Hilfeseiten öffnen") << link->objectName().toStdString();
    window->SetProgramLanguageAndRefresh("EN");
    EXPECT_EQ(U().HelpLabel1->toolTip(), "Open the help pages");
}

TEST_F(WindowHandlingTest, QtDialogsFollowTheLanguageMenu) {
    // The cancel button of Qt's file dialog, in each language the menu picks;
    // English where Qt has no translation of its own (Esperanto).
    const struct {
        const char* code;
        const char* cancel;
    } cases[] = {{"DE", "Abbrechen"}, {"RU", "Отмена"}, {"EO", "Cancel"}, {"FR", "Annuler"}, {"EN", "Cancel"}};
    for (const auto& c : cases) {
        QAction* entry = LanguageEntry(c.code);
        ASSERT_NE(entry, nullptr) << c.code;
        entry->trigger();
        QFileDialog dialog(window.get());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(c.cancel)) << c.code;
    }
}

TEST_F(WindowHandlingTest, FolderChooserOpensAtTheNearestExistingFolder) {
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/a/b");
    std::ofstream((root + "/a/file.txt").toStdString()) << "x";
    const struct {
        QString typed, start;
    } cases[] = {
        {root + "/a/b", root + "/a/b"},          {root + "/a/b/", root + "/a/b"},
        {"  " + root + "/a/b  ", root + "/a/b"}, {root + "/a/gone/deeper/", root + "/a"},
        {root + "/a/file.txt", root + "/a"},     {root + "/a/file.txt/x", root + "/a"},
        {"/no-such-top-folder/x", "/"},          {"", QDir::homePath()},
        {"relative/folder", QDir::homePath()},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooserStartFolder(c.typed), c.start) << c.typed.toStdString();
}

TEST_F(WindowHandlingTest, OpenAndShowInFolderSayWhenNothingOpens) {
    const QString root = QDir(dir.path()).canonicalPath() + "/";
    TResultList rows(2);
    rows[0].name = "one.txt";
    rows[1].name = "two.txt";
    window->show();
    U().PageControl->setCurrentWidget(U().ResultSheet);
    window->ResultView().SetResults(std::move(rows), root.toStdString(), false);
    window->ResultView().ShowResultList();
    QListView* box = window->ResultView().MainBox();
    box->setCurrentIndex(window->ResultView().Model().index(1));

    std::vector<QUrl> asked;
    QStringList shown;
    SetDesktopOpenerForTests([&](const QUrl& url) {
        asked.push_back(url);
        return false;
    });
    SetMessageBoxScript([&](const QString& text, MsgKind, unsigned) {
        shown << text;
        return int(mrOk);
    });
    for (const char* entry : {"OpenFile1", "ExploreFolder1"}) {
        QAction* action = nullptr;
        for (QAction* a : box->actions())
            if (a->objectName() == QLatin1String(entry)) action = a;
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    }
    SetDesktopOpenerForTests({});
    SetMessageBoxScript({});
    // Without a file manager on the bus, the folder is handed to the desktop.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].toLocalFile(), root + "two.txt");
    EXPECT_EQ(asked[1].toLocalFile(), QDir(dir.path()).canonicalPath());
    ASSERT_EQ(shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(shown[i].startsWith("Kein Programm kann dies öffnen:")) << shown[i].toStdString();
        EXPECT_TRUE(shown[i].endsWith(asked[std::size_t(i)].toLocalFile())) << shown[i].toStdString();
    }
}

TEST_F(WindowHandlingTest, LegendBelongsToTheResultPageAndKeepsOffItsButtons) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    U().PageControl->setCurrentWidget(U().ResultSheet);
    QCoreApplication::processEvents();
    U().Legend1->trigger();
    ASSERT_TRUE(IsLegendVisible());
    TLegendForm* legend = LegendForm(window.get());
    // A tool window of the main window: above it only, never above other programs or its dialogs.
    EXPECT_EQ(legend->windowType(), Qt::Tool);
    EXPECT_EQ(legend->parentWidget(), window.get());
    EXPECT_FALSE(legend->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(U().Legend1->isChecked());
    // Also when another language gives it another size.
    for (const char* code : {"DE", "ZH", "RU"}) {
        window->SetProgramLanguageAndRefresh(code);
        const QRect outer = legend->frameGeometry();
        for (QWidget* button :
             std::initializer_list<QWidget*>{U().PauseBtn, U().ContinueBtn, U().EscBtn2, U().DelTwinsBtn,
                                             U().AutoSelFoldersBtn, U().AutoSelNamesBtn}) {
            const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_FALSE(outer.intersects(at)) << code << " " << button->objectName().toStdString();
        }
    }
    window->SetProgramLanguageAndRefresh("DE");

    // Closed by its own button: the View menu's check mark follows when the menu opens.
    legend->close();
    emit U().View1->aboutToShow();
    EXPECT_FALSE(U().Legend1->isChecked());
    U().Legend1->trigger();
    EXPECT_TRUE(IsLegendVisible());

    // Not on the start page, where it would take clicks meant for the folder
    // field; the menu there only decides whether it comes with the result page.
    U().PageControl->setCurrentWidget(U().StartSheet);
    EXPECT_FALSE(IsLegendVisible());
    U().PageControl->setCurrentWidget(U().ResultSheet);
    EXPECT_TRUE(IsLegendVisible());
    U().PageControl->setCurrentWidget(U().StartSheet);
    U().Legend1->trigger();
    EXPECT_FALSE(IsLegendVisible());
    EXPECT_FALSE(U().Legend1->isChecked());
    U().Legend1->trigger();
    EXPECT_FALSE(IsLegendVisible());
    emit U().View1->aboutToShow();
    EXPECT_TRUE(U().Legend1->isChecked());
    U().PageControl->setCurrentWidget(U().ResultSheet);
    EXPECT_TRUE(IsLegendVisible());
    HideLegend();
}

// Closing from the desktop while dialogs are open: the request comes as X11's
// WM_DELETE_WINDOW message, which Qt itself drops while a dialog blocks the window.
TEST_F(WindowHandlingTest, ClosingWithDialogsOpenCancelsThemAndCloses) {
    constexpr uint32_t protocols = 9001, deleteWindow = 9002;
    WatchCloseRequests(window.get(), protocols, deleteWindow);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto closeRequest = [&] {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = uint32_t(window->windowHandle()->winId());
        m.type = protocols;
        m.data.data32[0] = deleteWindow;
        qintptr result = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &m, &result);
    };
    // Without a dialog the request is left to Qt, which closes as usual.
    EXPECT_FALSE(closeRequest());

    // The filter dialog, with a second dialog open above it.
    const TFileFilter before = window->StartPage().Filter();
    QPointer<QDialog> inner;
    int innerResult = -1;
    bool taken = false;
    QTimer::singleShot(50, [&] {
        inner = new QDialog(QApplication::activeModalWidget());
        QTimer::singleShot(50, [&] { taken = closeRequest(); });
        innerResult = inner->exec();
    });
    // Should the request be lost, the dialogs are answered later so the test ends.
    QTimer::singleShot(5000, [&] {
        if (inner) inner->reject();
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    QElapsedTimer clock;
    clock.start();
    U().FilterBtn->click();
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(taken);
    EXPECT_EQ(innerResult, int(QDialog::Rejected));
    EXPECT_EQ(window->StartPage().Filter().images, before.images); // left as Cancel leaves it
    for (int i = 0; i < 100 && window->isVisible(); ++i) QTest::qWait(20);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
