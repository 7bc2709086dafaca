/*
 * Keeps the settings file as a list of key=value lines in one process-wide store. The first
 * ReadSetting or WriteSetting loads the list, and WriteSetting edits it and marks it changed.
 * SaveSettings writes it back only when marked, then drops the list so the next access reads the
 * disk again. The base-folder history moves between a combo box and the single comma-text value
 * "Dirs" through ReadRegString and WriteRegString, with FromCommaText and ToCommaText doing the
 * quoting. FirstBaseFolders supplies the starting entries when there is no history.
 */
#include "window/SettingsFile.h"
#include "Version.h"

#include "language/TextFiles.h"
#include "language/UserSettings.h"
#include "language/WideStringList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// lines is null when nothing is loaded or the file could not be read. changed is set only by
// WriteSetting and cleared by a successful save, a reload or a redirect to another file.
struct TSettingsStore {
    QString fileOverride;
    std::unique_ptr<TWideStringList> lines;
    bool changed = false;
};

// A function-local static created on first use, so every function here shares one store.
TSettingsStore& Store() {
    static TSettingsStore store;
    return store;
}

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void LoadSettings() {
    TSettingsStore& s = Store();
    s.changed = false;
    auto list = std::make_unique<TWideStringList>();
    // A failed load leaves lines null rather than empty, so ReadSetting tries the file again on
    // its next call.
    if (LoadLines8(NativePath(SettingsFileName()), *list) == LoadLinesResult::Done) s.lines = std::move(list);
    else s.lines.reset();
}

// Index of the first line whose part before the first "=" is the name; -1 if none.
int IndexOfName(const TWideStringList& lines, const QString& name) {
    // The first matching line wins, so a duplicate key later in the file is neither read nor
    // updated. A line without "=" never matches.
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = QString::fromStdU16String(lines.Get(i));
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString ValueAt(const TWideStringList& lines, int index) {
    const QString line = QString::fromStdU16String(lines.Get(index));
    // Takes everything after the first "=", so "a=b=c" gives "b=c". Callers pass only indices
    // found by IndexOfName, and those lines always hold an "=".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Folder names compare as the file system does: exactly on Linux.
bool SameFolder(const QString& a, const QString& b) {
#ifdef _WIN32
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// Linear search over the items using the platform's case rule from SameFolder.
int IndexOfFolder(const QComboBox* box, const QString& folder) {
    for (int i = 0; i < box->count(); ++i)
        if (SameFolder(box->itemText(i), folder)) return i;
    return -1;
}

// Any character up to and including space (control characters too), a comma or a quote forces
// quoting, because FromCommaText would otherwise split the item there.
bool NeedsQuotes(const QString& item) {
    for (QChar c : item)
        if (c.unicode() <= u' ' || c == u',' || c == u'"') return true;
    return false;
}

} // namespace

QString SettingsFileName() {
    TSettingsStore& s = Store();
    if (!s.fileOverride.isEmpty()) return s.fileOverride;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid by the XDG rules and is ignored.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/MORVEL/Quillon.ini");
}

void SetSettingsFileForTests(const QString& fileName) {
    TSettingsStore& s = Store();
    s.fileOverride = fileName;
    s.lines.reset();
    s.changed = false;
}

QString ReadSetting(const QString& name) {
    TSettingsStore& s = Store();
    // Reloads after every SaveSettings, since saving drops the lines.
    if (!s.lines) LoadSettings();
    if (!s.lines) return {};
    const int i = IndexOfName(*s.lines, name);
    return i < 0 ? QString() : ValueAt(*s.lines, i);
}

void WriteSetting(const QString& name, const QString& value) {
    TSettingsStore& s = Store();
    if (!s.lines) LoadSettings();
    // A missing file starts an empty list, so the first write can create the file.
    if (!s.lines) s.lines = std::make_unique<TWideStringList>();
    const int i = IndexOfName(*s.lines, name);
    const QString current = i < 0 ? QString() : ValueAt(*s.lines, i);
    // An equal value leaves changed alone. This also makes removing an absent key (empty value,
    // index -1) a no-op before Delete is reached.
    if (current == value) return;
    if (value.isEmpty()) s.lines->Delete(i);
    else if (i >= 0) s.lines->Put(i, (name + QLatin1Char('=') + value).toStdU16String());
    else s.lines->Add((name + QLatin1Char('=') + value).toStdU16String());
    s.changed = true;
}

bool SettingsChanged() { return Store().changed; }

void SaveSettings() {
    TSettingsStore& s = Store();
    // With nothing changed the file is not touched, but the lines are still dropped below.
    if (s.changed && s.lines) {
        const QString file = SettingsFileName();
        // On a first run the folder does not exist yet; without it every change would be lost.
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (SaveLines8(s.lines.get(), NativePath(file))) s.changed = false;
    }
    s.lines.reset();
}

uint8_t ReadCompareMaxLength() {
    bool ok = false;
    // Blanks around the number are ignored, and only the low byte is kept: "300" gives 300 & 0xFF
    // = 44, and "-1" gives 255.
    const qlonglong value = ReadSetting(QStringLiteral("Filenames.CompareMaxLength")).trimmed().toLongLong(&ok);
    return ok ? static_cast<uint8_t>(value & 0xFF) : 0;
}

// Example: the items a, b c and x"y become a,"b c","x""y".
QString ToCommaText(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items) {
        if (!NeedsQuotes(item)) {
            parts << item;
            continue;
        }
        QString quoted = item;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(','));
}

// Walks the text once. A quoted item runs to the next single quote; an unquoted item runs to the
// next blank or comma. Blanks and one comma between items are skipped. So "a,,b" gives a, an empty
// item and b; "a b" gives a and b; a trailing comma adds nothing.
QStringList FromCommaText(const QString& text) {
    QStringList items;
    const int n = int(text.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i].unicode() >= 1 && text[i].unicode() <= u' ') ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // Inside quotes, a doubled quote stands for one quote character.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // An opening quote with no closing quote takes the rest of the text as the item.
                item += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && text[i].unicode() > u' ' && text[i] != u',') ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

void LoadBaseFolderHistory(QComboBox* folderEd) {
    if (!folderEd) return;
    // An empty or missing "Dirs" leaves whatever the box already holds.
    const QString dirs = QString::fromStdString(ReadRegString(false, "Dirs"));
    if (dirs.isEmpty()) return;
    QStringList items = FromCommaText(dirs);
    items.removeAll(QString()); // an empty entry is no folder
    folderEd->clear();
    folderEd->addItems(items);
    if (folderEd->count() > 0) folderEd->setCurrentIndex(0);
}

QStringList FirstBaseFolders(const QString& documents, const QString& home, const QString& programFolder) {
    // Adds a trailing slash to non-empty paths so that startsWith below matches whole folder
    // names: "/home/ab/" does not start with "/home/a/".
    auto withDelim = [](QString path) { return path.isEmpty() || path.endsWith(u'/') ? path : path + u'/'; };
    const QString homeDir = withDelim(home);
    QStringList folders{documents.isEmpty() || !QFileInfo(documents).isDir() ? homeDir : withDelim(documents)};
    const QString program = withDelim(programFolder);
    // A home of "/" would contain every folder, so it never admits the program folder. The program
    // folder is also skipped when it equals the first entry. Example: home /home/a and program
    // /home/a/bin give /home/a/bin/ as the second entry; /usr/bin gives none.
    if (!homeDir.isEmpty() && homeDir != QStringLiteral("/") && program.startsWith(homeDir) &&
        !folders.contains(program))
        folders << program;
    return folders;
}

void RememberBaseFolder(QComboBox* folderEd) {
    if (!folderEd) return;
    const QString text = folderEd->currentText().trimmed();
    // Text that is already present, under the platform's case rule, is neither added nor moved. In
    // either case the list is trimmed from the end down to MaxBaseFolders.
    if (!text.isEmpty() && IndexOfFolder(folderEd, text) < 0) {
        folderEd->insertItem(0, text);
        folderEd->setCurrentIndex(0);
    }
    while (folderEd->count() > MaxBaseFolders) folderEd->removeItem(folderEd->count() - 1);
}

void SaveRegistryValues(QComboBox* folderEd) {
    WriteRegString(false, "Exec", QCoreApplication::applicationFilePath().toStdString());
    WriteRegString(false, "Ver", kQuillonVersion);
    if (!folderEd) return;
    QStringList items;
    for (int i = 0; i < folderEd->count(); ++i) items << folderEd->itemText(i);
    // Example: items x, y, z with current text y are written as y, x, z. Text not among the items
    // leaves the order unchanged.
    const int current = IndexOfFolder(folderEd, folderEd->currentText().trimmed());
    if (current > 0) items.move(current, 0);
    WriteRegString(false, "Dirs", ToCommaText(items).toStdString());
}
