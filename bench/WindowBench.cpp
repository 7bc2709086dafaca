// How the main window answers while it searches a large tree and shows the
// result: the worst lateness of a zero-interval timer during the run (how long
// a click would wait), the time from the end of the search thread to the
// shown list, and the busy log's cost per batch of lines; with RUNS above one,
// the memory the process holds after each further search in the same window
// (resident set and heap in use), the whole tree and a small folder of it by
// turns. Runs offscreen.
// Usage: window_bench [FILES [RUNS]] (default 100000 files, one run)
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/MessageBoxes.h"
#include "platform/MemoryTrim.h"
#include "ui_MainWindow.h"
#include "window/BusyImage.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <malloc.h>

namespace {

// Half the files are pairs of equal content, so the result list holds every file.
void MakeTree(const QString& root, int files) {
    for (int i = 0; i < files; ++i) {
        const int folder = i / 200;
        const QString dir = QStringLiteral("%1/folder %2/sub %3").arg(root).arg(folder / 10).arg(folder % 10);
        if (i % 200 == 0) QDir().mkpath(dir);
        const QString name = QStringLiteral("%1/a rather long file name for the list %2.dat").arg(dir).arg(i);
        std::ofstream(name.toStdString(), std::ios::binary) << "content " << i / 2 << '\n';
    }
}

// The resident set in MB, from the kernel's view of the process.
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

double HeapInUseMb() { return double(mallinfo2().uordblks) / (1024 * 1024); }

} // namespace

int main(int argc, char** argv) {
    KeepLargeBlocksApart(); // as the window program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    LoadLanguageData(false);
    InstallFormTranslator();
    const int files = argc > 1 ? std::max(2, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 1;

    QTemporaryDir tree;
    SetSettingsFileForTests(config.filePath(QStringLiteral("settings.ini")));
    QElapsedTimer clock;
    clock.start();
    MakeTree(tree.path(), files);
    std::printf("tree of %d files made in %lld ms\n", files, static_cast<long long>(clock.elapsed()));

    SetMessageBoxScript([](const QString&, MsgKind, unsigned) { return mrOk; });
    TMainWindow window;
    window.resize(1600, 981);
    window.show();
    window.Form().FolderEd->setCurrentText(tree.path());
    window.Form().maxFilesEd->setText(QStringLiteral("0")); // every duplicate in the list

    // Lateness of a zero-interval timer: the gap between two of its ticks.
    qint64 lastTick = 0, worstGap = 0, gapBeforeList = 0, finishedAt = -1;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick > 0 && finishedAt < 0) worstGap = std::max(worstGap, now - lastTick);
        lastTick = now;
    });
    QObject::connect(&window, &TMainWindow::SearchFinished, [&] {
        // The gap that ends here holds the end of the run up to the shown list.
        finishedAt = clock.nsecsElapsed();
        gapBeforeList = finishedAt - lastTick;
    });
    QSignalSpy finished(&window, &TMainWindow::SearchFinished);
    clock.restart();
    ticker.start();
    window.Search().FindBtnClick();
    if (!finished.wait(600000)) {
        std::printf("search did not finish\n");
        return 1;
    }
    const qint64 runMs = clock.elapsed();
    std::printf("search of %d files: %lld ms, %d rows\n", files, static_cast<long long>(runMs),
                window.ResultView().Model().rowCount());
    std::printf("worst event-loop delay during the search: %.1f ms\n", double(worstGap) / 1e6);
    std::printf("finish to list: %.1f ms\n", double(gapBeforeList) / 1e6);
    std::printf("after run 1: resident %.1f MB, heap in use %.1f MB\n", ResidentMb(), HeapInUseMb());
    // Searches again and again in one window, as in a long session: the whole
    // tree and one small folder of it by turns, so a large result is followed
    // by a small one.
    const QString smallFolder = QStringLiteral("%1/folder 0/sub 0").arg(tree.path());
    for (int run = 2; run <= runs; ++run) {
        finished.clear();
        finishedAt = -1;
        clock.restart();
        window.Form().FolderEd->setCurrentText(run % 2 == 0 ? smallFolder : tree.path());
        window.Search().FindBtnClick();
        if (!finished.wait(600000)) {
            std::printf("search did not finish\n");
            return 1;
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("after run %d (%d rows): resident %.1f MB, heap in use %.1f MB, finish to list %.1f ms\n", run,
                    window.ResultView().Model().rowCount(), ResidentMb(), HeapInUseMb(), double(gapBeforeList) / 1e6);
    }

    // The busy log at the maximised size: a tick's 200 lines.
    TBusyImage log;
    log.resize(1580, 700);
    log.show();
    log.Clear();
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("reading folder %1 of the tree").arg(i);
    constexpr int ticks = 50;
    clock.restart();
    for (int t = 0; t < ticks; ++t)
        for (const QString& line : lines) log.AddLine(line);
    const double oneByOne = double(clock.nsecsElapsed()) / 1e6 / ticks;
    clock.restart();
    for (int t = 0; t < ticks; ++t) log.AddLines(lines);
    const double batched = double(clock.nsecsElapsed()) / 1e6 / ticks;
    std::printf("busy log, 200 lines at 1580x700: %.2f ms line by line, %.2f ms as one batch\n", oneByOne, batched);
    return 0;
}
