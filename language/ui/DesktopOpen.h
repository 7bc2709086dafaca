#pragma once
// Opening files, folders and pages with the desktop's own programs. Where
// nothing can handle them (no file manager, no browser, no opener at all) the
// user is told so in a message box instead of seeing nothing happen.
#include <QUrl>

#include <functional>

// Opens the URL with the desktop; false, after the message, when nothing could.
bool OpenWithDesktop(const QUrl& url);
// Local files and folders as OpenWithDesktop.
bool OpenPathWithDesktop(const QString& path);
// Asks the desktop's file manager to show the file selected in its folder;
// opens the folder where no file manager answers.
void ShowInFileManager(const QString& path);

// While set, the function stands in for the desktop; an empty one ends that.
using TDesktopOpener = std::function<bool(const QUrl& url)>;
void SetDesktopOpenerForTests(TDesktopOpener opener);
