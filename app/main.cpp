// Quillon's window program: phrases first, then the main window.
#include "help/AboutBox.h"
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "platform/MemoryTrim.h"
#include "window/MainWindow.h"

#include <QApplication>

// Language data and the form translator are set up before TMainWindow is constructed, so the
// window is built after both.
int main(int argc, char** argv) {
    // Runs first, before the QApplication exists; the window bench calls it in the same place so
    // its figures match this program.
    KeepLargeBlocksApart();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setOrganizationName(QStringLiteral("MORVEL"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    QApplication::setWindowIcon(ApplicationIcon());
    LoadLanguageData(false);
    InstallFormTranslator();

    TMainWindow window;
    window.show();
    // Blocks in the event loop until the application quits and returns its exit code.
    return QApplication::exec();
}
