/*
 * Finds the help pages on disk and opens them. HelpFolders lists the candidate root folders,
 * LanguageFolders lists the language subfolder names in fallback order, and HelpPagePathIn tries
 * every folder with every language and returns the first file that exists. OpenHelpPage resolves
 * the page for the current phrase language and hands the path to the desktop opener.
 */
#include "help/HelpPages.h"

#include "language/PhraseSystem.h"
#include "language/ui/DesktopOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Only names like "folders.html": a hint must never lead outside the help folders.
bool IsPlainPageName(const QString& page) {
    // "index.html" passes; "", ".", "..", "sub/x.html" and "a\\b.html" are rejected.
    return !page.isEmpty() && !page.contains(u'/') && !page.contains(u'\\') && page != u"." && page != u"..";
}

QStringList LanguageFolders(const std::string& languageCode) {
    QStringList names;
    auto add = [&](const std::string& code) {
        // Names are lowered and de-duplicated in order: if LangCode gives "FR" and ParentCode
        // gives an empty string, the list is "fr", "en", "de".
        QString name = QString::fromStdString(code).toLower();
        if (!name.isEmpty() && !names.contains(name)) names << name;
    };
    std::string code = LangCode(languageCode);
    add(code);
    add(ParentCode(code));
    add("EN");
    add("DE");
    return names;
}

} // namespace

QStringList HelpFolders() {
    QStringList folders;
    auto add = [&](const QString& path) {
        // cleanPath resolves "..", so "/opt/q/bin/../share/quillon/help" becomes
        // "/opt/q/share/quillon/help", and paths that are written differently but are the same
        // compare equal.
        QString clean = QDir::cleanPath(path);
        if (!folders.contains(clean)) folders << clean;
    };
    QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty()) {
        // Build tree: the executables sit in <build>/app, <build>/tests/help, ...
        QDir dir(exeDir);
        // Tries the executable's folder, its parent and its grandparent, and stops early when cdUp
        // fails at the filesystem root.
        for (int up = 0; up < 3; ++up) {
            add(dir.filePath(QStringLiteral("data/help")));
            if (!dir.cdUp()) break;
        }
        add(exeDir + QStringLiteral("/../share/quillon/help"));
    }
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(data + QStringLiteral("/quillon/help"));
    return folders;
}

QString HelpPagePathIn(const QStringList& folders, const QString& page, const std::string& languageCode) {
    if (!IsPlainPageName(page)) return {};
    const QStringList languages = LanguageFolders(languageCode);
    // The folder loop is outermost, so an English page in an earlier folder wins over the exact
    // language in a later folder.
    for (const QString& folder : folders) {
        for (const QString& language : languages) {
            QFileInfo file(folder + u'/' + language + u'/' + page);
            if (file.isFile()) return file.absoluteFilePath();
        }
    }
    return {};
}

QString HelpPagePath(const QString& page, const std::string& languageCode) {
    return HelpPagePathIn(HelpFolders(), page, languageCode);
}

bool OpenHelpPage(const QString& page) {
    QString path = HelpPagePath(page, PhraseSystem()->CurrentCode());
    if (path.isEmpty()) return false;
    return OpenPathWithDesktop(path);
}
