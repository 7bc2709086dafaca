#pragma once
// The start of most window tests: a main window in German with its own
// settings file in a temporary folder, every message box recorded and answered
// with `answer`.
#include "language/ui/MessageBoxes.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TWindowTest : public ::testing::Test {
protected:
    struct TBox {
        QString text;
        MsgKind kind;
    };

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFileForTests(dir.filePath("settings.ini"));
        window = std::make_unique<TMainWindow>();
        window->SetProgramLanguageAndRefresh("DE");
        SetMessageBoxScript([this](const QString& text, MsgKind kind, unsigned) {
            boxes.push_back({text, kind});
            return answer;
        });
    }
    void TearDown() override {
        SetMessageBoxScript({});
        window.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainWindow> window;
    std::vector<TBox> boxes;
    int answer = mrOk;
};
