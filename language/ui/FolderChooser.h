#pragma once
// The folder chooser: directories only, no button for making a new folder.
#include <QString>

#include <functional>

class QWidget;

// The chosen folder ending in "/", or empty when the user cancels. An initial
// folder that no longer exists opens the dialog at its default place.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);

// While set, no dialog appears: the script answers (empty = cancel). Its
// answer gets the same trailing "/" rule as a real choice.
using TFolderBrowseScript = std::function<QString(const QString& title, const QString& initial)>;
void SetFolderBrowseScript(TFolderBrowseScript script);
