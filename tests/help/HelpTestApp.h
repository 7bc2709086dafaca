#pragma once
#include <QApplication>

// One application object for all tests: applicationDirPath needs it (the test
// binary lives in <build>/tests/help), and so do the widgets.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "quillon_help_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}
