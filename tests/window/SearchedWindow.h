#pragma once
// A shown main window over a temporary folder of real files, searched as a
// user does, with the helpers the window's marking and deletion tests share:
// dialogs answered by a timer, message boxes answered by script, rows found by
// their path. The program's main includes tests/platform/PrivateTrash.h.
#include "language/ui/MessageBoxes.h"
#include "ui_AskDeleteForm.h"
#include "ui_MainWindow.h"
#include "window/AskDeleteForm.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include "tests/support/TempTree.h"
#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Answers every showing of a modal dialog of type T while it lives.
template <class T> class TDialogAnswer {
public:
    explicit TDialogAnswer(std::function<void(T&)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
                ++shown;
                act_(*d);
            }
        });
        timer_.start(5);
    }
    int shown = 0;

private:
    std::function<void(T&)> act_;
    QTimer timer_;
};

class TSearchedWindowTest : public ::testing::Test {
protected:
    // One folder for the whole suite: GIO remembers the first home folder it
    // sees, and that folder must outlive every later test.
    static void SetUpTestSuite() { suiteDir = new QTemporaryDir; }
    static void TearDownTestSuite() { delete suiteDir; }

    void SetUp() override {
        ASSERT_TRUE(suiteDir->isValid());
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir(suiteDir->path()).mkpath(name));
        dirPath = suiteDir->filePath(name);
        SetSettingsFileForTests(dirPath + "/settings.ini");
        window = std::make_unique<TMainWindow>();
        window->SetProgramLanguageAndRefresh("DE");
        SetMessageBoxScript([this](const QString& text, MsgKind, unsigned) {
            boxes << text;
            return int(mrCancel);
        });
        root = QDir(dirPath).canonicalPath().toStdString() + "/";
        // The home folder holds the files, so "quilloned" goes below it, never to the top of the real file system.
        qputenv("HOME", QByteArray::fromStdString(root));
        window->show();
    }
    void TearDown() override {
        SetMessageBoxScript({});
        window.reset();
    }

    void Write(const std::string& rel, const std::string& bytes) {
        fs::create_directories(fs::path(root + rel).parent_path());
        std::ofstream(root + rel, std::ios::binary) << bytes;
    }
    // Searches the folder for duplicates; the rows come sorted by block.
    void Search(const std::string& rel) {
        Ui::TMainWindow& u = window->Form();
        u.FolderEd->setCurrentText(QString::fromStdString(root + rel));
        QSignalSpy finished(window.get(), &TMainWindow::SearchFinished);
        window->Search().FindBtnClick();
        if (window->Search().Running()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }
    TResultListModel& Model() { return window->ResultView().Model(); }
    int RowOf(const std::string& rel) {
        for (int r = 0; r < Model().rowCount(); ++r)
            if (Model().FullPath(r) == root + rel) return r;
        return -1;
    }
    // Marks a row by clicking its mark picture, as a user does.
    void ClickMark(const std::string& rel) {
        const int row = RowOf(rel);
        ASSERT_GE(row, 0) << rel;
        QListView* box = window->ResultView().MainBox();
        box->scrollTo(Model().index(row));
        const QRect r = box->visualRect(Model().index(row));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(8, r.center().y()));
        ASSERT_EQ(Model().Row(row).rec.mark, Mark::Delete) << rel;
    }
    // Clicks the delete button, answering the mode dialog with the given choice.
    int Delete(QRadioButton* Ui::TAskDeleteForm::*choice, bool shortcuts = false) {
        TDialogAnswer<TAskDeleteForm> ask([&](TAskDeleteForm& f) {
            (f.Form().*choice)->setChecked(true);
            f.Form().ShortcutCheck->setChecked(shortcuts);
            f.Form().OkBtn->click();
        });
        EXPECT_TRUE(window->Form().DelTwinsBtn->isEnabled());
        window->Form().DelTwinsBtn->click();
        return ask.shown;
    }
    QStringList StatusLines() { return window->Form().StatusMemo->toPlainText().split(u'\n'); }

    static inline QTemporaryDir* suiteDir = nullptr;
    QString dirPath;
    std::string root;
    std::unique_ptr<TMainWindow> window;
    QStringList boxes;
};
