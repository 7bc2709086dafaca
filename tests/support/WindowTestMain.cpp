// The main of the GoogleTest executables that drive the real windows: the
// offscreen screen, settings and folder history in a scratch folder (never the
// user's own), and the program's phrases with the form translator installed.
#include "language/PhraseFile.h"
#include "language/ui/FormTranslation.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    LoadLanguageData(false);
    InstallFormTranslator();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
