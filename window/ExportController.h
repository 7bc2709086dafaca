#pragma once
// The result list leaving the program: "export as" (worksheet or tab-separated
// file, then the offer to open it) and the list on the clipboard.
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QAction;
class QWidget;
class TResultView;

class TExportController : public QObject {
    Q_OBJECT
public:
    TExportController(QWidget* window, TResultView& resultView);

    // Connects the File menu's and the context menu's entries.
    void SetUp(QAction* saveAs1);

    void SaveAs1Click();
    void CopyResult1Click();

    // The save dialog: returns the chosen name ("" when cancelled) and sets the
    // chosen type, 1 worksheet or 2 text. Tests answer it by script.
    std::function<QString(int& filterIndex)> askFileName;
    // Opens a saved file with the desktop's program for it.
    std::function<void(const std::string& path)> openFile;
    // The desktop's program for a file, "" when none.
    std::function<std::string(const std::string& path)> associatedProgram;

private:
    QWidget* window_;
    TResultView& resultView_;
    int filterIndex_ = 1; // the dialog offers the type chosen last
    QString lastFolder_;  // and opens where the last name was chosen
};
