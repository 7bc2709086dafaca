// Runs the window's dialog and settings tests with a private settings folder, so no
// test ever reads or writes the user's own configuration.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

int RunFilterFormTests(int argc, char** argv);
int RunLegendFormTests(int argc, char** argv);
int RunSettingsFileTests(int argc, char** argv);

int main(int argc, char** argv) {
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failed = 0;
    failed += RunFilterFormTests(argc, argv);
    failed += RunLegendFormTests(argc, argv);
    failed += RunSettingsFileTests(argc, argv);
    return failed;
}
