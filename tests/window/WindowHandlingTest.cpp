// How the main window behaves as a desktop window: the keyboard way into the
// menus and the texts its links show.
#include "language/PhraseSystem.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace
