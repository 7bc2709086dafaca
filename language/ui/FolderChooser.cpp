/*
 * Picks a folder from a test script or from a directory-only file dialog, and returns it with a
 * trailing slash, or empty for a cancel. ChooserStartFolder turns a typed entry into a starting
 * folder by walking up to an existing directory.
 */
#include "language/ui/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace {

TFolderBrowseScript script;

QString WithTrailingSlash(const QString& folder) {
    // An empty result stays empty, so a cancel is never turned into "/".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

} // namespace

QString ChooserStartFolder(const QString& typed) {
    QString folder = QDir::cleanPath(typed.trimmed());
    // Trimming and cleanPath come first, so " /tmp/ " becomes "/tmp", while an entry without a
    // root, such as "docs", falls back to the home folder.
    if (typed.trimmed().isEmpty() || QDir::isRelativePath(folder)) return QDir::homePath();
    // A file's or a missing folder's nearest existing parent; "/" always exists.
    while (!QFileInfo(folder).isDir() && folder != QLatin1String("/")) folder = QFileInfo(folder).path();
    return folder;
}

void SetFolderBrowseScript(TFolderBrowseScript s) { script = std::move(s); }

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
    if (script) return WithTrailingSlash(script(title, initialFolder));

    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(ChooserStartFolder(initialFolder));
    if (dialog.exec() != QDialog::Accepted) return {};

    // A place without a local path (a network location of the desktop) is no choice.
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return {};
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty()) return {};
    return WithTrailingSlash(QDir::cleanPath(path));
}
