#pragma once
// The folder chooser: directories only, no button for making a new folder.
#include <QString>

#include <functional>

class QWidget;

// The chosen folder ending in "/", or empty when the user cancels. The dialog
// opens at ChooserStartFolder(initialFolder).
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);
// Where the chooser opens for a typed folder: the folder itself, else its
// nearest existing parent; the home folder for an empty or relative entry
// (the program's working folder means nothing to the user).
QString ChooserStartFolder(const QString& typed);

// While set, no dialog appears: the script answers (empty = cancel). Its
// answer gets the same trailing "/" rule as a real choice.
using TFolderBrowseScript = std::function<QString(const QString& title, const QString& initial)>;
void SetFolderBrowseScript(TFolderBrowseScript script);
