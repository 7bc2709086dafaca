/*
 * Opens URLs and local paths through the desktop, or through a test function when one is set, and
 * shows an error box naming the local path or the URL when opening fails. ShowInFileManager first
 * asks a freedesktop file manager over the session bus and falls back to opening the containing
 * folder.
 */
#include "language/ui/DesktopOpen.h"

#include "language/PhraseSystem.h"
#include "language/ui/MessageBoxes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

TDesktopOpener& Opener() {
    static TDesktopOpener opener;
    return opener;
}

} // namespace

void SetDesktopOpenerForTests(TDesktopOpener opener) { Opener() = std::move(opener); }

bool OpenWithDesktop(const QUrl& url) {
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
        ShowError(QString::fromStdU16String(TranslateText(u"Kein Programm kann dies öffnen:")) + u'\r' + target);
    }
    return opened;
}

bool OpenPathWithDesktop(const QString& path) { return OpenWithDesktop(QUrl::fromLocalFile(path)); }

void ShowInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks up to 2000 ms; an error reply or a timeout is not a ReplyMessage, so the containing
    // folder is opened instead.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage) OpenPathWithDesktop(QFileInfo(path).absolutePath());
}
