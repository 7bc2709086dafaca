// Quillon's window program: phrases first, then the main window.
#include "language/MultiLingua.h"
#include "language/ui/TranslateComponent.h"
#include "results/AboutUnit.h"
#include "results/Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setOrganizationName(QStringLiteral("MORVEL"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    QApplication::setWindowIcon(ApplicationIcon());
    LoadLanguageData(false);
    InstallFormTranslator();

    TForm1 window;
    window.show();
    return QApplication::exec();
}
