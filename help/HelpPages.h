#pragma once
// Quillon's help pages ship with the program as HTML files, one folder per
// language ("de", "en", ...), and are opened locally in the browser.
#include <QString>
#include <QStringList>

#include <string>

// Folders that may hold the help pages, most specific first: a build tree's
// "data/help" beside the executable (or one or two levels above it), the
// installation's "share/quillon/help" relative to the executable, then the
// system's data folders.
QStringList HelpFolders();

// Full path of the page ("folders.html", "index.html", ...) in the language,
// falling back to its parent language, English, then German; the first folder
// that has the page in any of these wins. Empty when no folder has it or the
// page is not a plain file name.
QString HelpPagePath(const QString& page, const std::string& languageCode);
QString HelpPagePathIn(const QStringList& folders, const QString& page, const std::string& languageCode);

// Opens the page in the current program language with the desktop's browser.
// False when the page is missing or nothing could open it (the user is told so then).
bool OpenHelpPage(const QString& page);
