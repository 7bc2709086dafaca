#include "window/ExportController.h"

#include "engine/SearchPhrases.h"
#include "export/ResultExport.h"
#include "language/FileHelpers.h"
#include "language/PhraseTable.h"
#include "language/ui/DesktopOpen.h"
#include "language/ui/MessageBoxes.h"
#include "window/ResultView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

namespace {

enum ExportPhrase { epFileSaved = 32, epOpenNow = 33 };

QString ExportText(int number) {
    static const TPhraseTable& table = MakePhraseTable({
        {u"Die Datei wurde gespeichert.", epFileSaved},
        {u"Wollen Sie die Datei jetzt öffnen?", epOpenNow},
    });
    return QString::fromStdU16String(table.Phrase(number));
}

// Repaints, but takes no clicks or keys: the list must not change under the export.
void Repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

TExportController::TExportController(QWidget* window, TResultView& resultView)
    : QObject(window), window_(window), resultView_(resultView) {
    askFileName = [this](int& filterIndex) {
        const QString filters[2] = {QStringLiteral("Excel (*.xls)"), QStringLiteral("CSV (*.csv)")};
        QString selected = filters[filterIndex == 2 ? 1 : 0];
        // Not the folder the program happened to be started in: the user's
        // documents at first, then where the last export went.
        QString folder = lastFolder_;
        if (folder.isEmpty()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
        }
        const QString name = QFileDialog::getSaveFileName(window_, QString(), folder,
                                                          filters[0] + QStringLiteral(";;") + filters[1], &selected);
        filterIndex = selected == filters[1] ? 2 : 1;
        if (!name.isEmpty()) lastFolder_ = QFileInfo(name).absolutePath();
        return name;
    };
    openFile = [](const std::string& path) { OpenPathWithDesktop(QFile::decodeName(QByteArray::fromStdString(path))); };
    associatedProgram = [](const std::string& path) { return FindAssociatedProgram(path); };
}

void TExportController::SetUp(QAction* saveAs1) {
    saveAs1->setEnabled(true);
    connect(saveAs1, &QAction::triggered, this, &TExportController::SaveAs1Click);
    if (auto* saveAs2 = window_->findChild<QAction*>(QStringLiteral("SaveAs2"))) {
        saveAs2->setEnabled(true);
        connect(saveAs2, &QAction::triggered, this, &TExportController::SaveAs1Click);
        // The File menu's entry holds Ctrl+S for the whole window. Were the list
        // boxes to hold it too, Qt would find the key ambiguous there and do
        // nothing; the context menu still shows the key beside its entry.
        for (QObject* holder : saveAs2->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(holder); w && !qobject_cast<QMenu*>(w)) w->removeAction(saveAs2);
    }
    if (auto* copy = window_->findChild<QAction*>(QStringLiteral("CopyResult1"))) {
        copy->setEnabled(true);
        connect(copy, &QAction::triggered, this, &TExportController::CopyResult1Click);
    }
}

void TExportController::SaveAs1Click() {
    const TResultListModel& model = resultView_.Model();
    if (model.Rows().empty()) return;
    int filterIndex = filterIndex_;
    const QString chosen = askFileName(filterIndex);
    if (chosen.isEmpty()) return;
    filterIndex_ = filterIndex;
    Repaint();
    std::string fileName = QFile::encodeName(chosen).toStdString();
    const TExportSource source{model.Rows(), model.RelBase(), model.dateMode == DateMode::DateTime, Repaint};
    const bool saved = filterIndex == 2 ? ExportToCsv(fileName, source) : ExportToXls(fileName, source);
    if (!saved) {
        ShowError(QStringLiteral("File Error\r") + DisplayPath(fileName));
        return;
    }
    if (associatedProgram(fileName).empty()) return;
    if (AskYesNo(ExportText(epFileSaved) + QStringLiteral("\r") + ExportText(epOpenNow)) == mrYes) openFile(fileName);
}

void TExportController::CopyResult1Click() {
    const TResultListModel& model = resultView_.Model();
    const std::string text = ClipboardText(model.Rows(), model.RelBase());
    // An empty list leaves the clipboard as it was.
    if (!text.empty()) QApplication::clipboard()->setText(DisplayPath(text));
}
