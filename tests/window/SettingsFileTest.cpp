// The settings file and the base-folder history, in a private folder.
#include "window/SettingsFile.h"
#include "language/UserSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the whole file, or the marker "<missing>" when it cannot be opened, so a comparison
// against expected bytes fails visibly instead of matching an empty file.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs init before every test function and every data row, so each case starts with no
// settings file at the shared path in the temporary folder.
class SettingsFileTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Path of the settings file in use, set anew by init.
    QString file;

private slots:
    void init() {
        file = dir.filePath("Quillon.ini");
        // Any file left by an earlier test is deleted before the settings are pointed at this
        // path.
        QFile::remove(file);
        SetSettingsFileForTests(file);
    }
    // Clearing the override after the last test returns later code to the normal settings path,
    // the one built from XDG_CONFIG_HOME.
    void cleanupTestCase() { SetSettingsFileForTests(QString()); }

    void missingFileReadsEmptyAndIsTriedAgain() {
        // The first read happens while the file is absent; the file is then written behind the
        // settings' back, and the reads below must still see it, so an absent file must not be
        // remembered as empty.
        QCOMPARE(ReadSetting("Language"), QString());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Language=de\r\nFilenames.CompareMaxLength=300\r\nNote=a=b\r\n");
        f.close();
        QCOMPARE(ReadSetting("language"), QString("de")); // keys ignore case
        QCOMPARE(ReadSetting("Note"), QString("a=b"));    // only the first "=" separates
        // 300 is 0x12C; only the low byte 0x2C, which is 44, is kept.
        QCOMPARE(ReadCompareMaxLength(), uint8_t(44));
    }

    void tipWindowOffAndOnLeavesNoLine() {
        // A freshly pointed settings file must start with nothing to save.
        QVERIFY(!SettingsChanged());
        WriteSetting("TipWindow", "0");
        QVERIFY(SettingsChanged());
        SaveSettings();
        // Saved lines end in CR LF.
        QCOMPARE(FileBytes(file), QByteArray("TipWindow=0\r\n"));
        QVERIFY(!SettingsChanged());

        WriteSetting("TipWindow", "0"); // the same value again: nothing to write
        QVERIFY(!SettingsChanged());
        WriteSetting("Language", ""); // removing a missing key is no change either
        QVERIFY(!SettingsChanged());

        WriteSetting("Language", "EN");
        // An empty value removes the key, so only the Language line is saved.
        WriteSetting("TipWindow", "");
        QVERIFY(SettingsChanged());
        SaveSettings();
        QCOMPARE(FileBytes(file), QByteArray("Language=EN\r\n"));
    }

    // A first run has no settings folder yet; the change must not be lost.
    void saveCreatesTheFolder() {
        // Two folder levels here do not exist yet; saving must create them.
        const QString nested = dir.filePath("fresh/MORVEL/Quillon.ini");
        SetSettingsFileForTests(nested);
        WriteSetting("Language", "FR");
        SaveSettings();
        QCOMPARE(FileBytes(nested), QByteArray("Language=FR\r\n"));
    }

    void settingsFileHonoursXdgConfigHome() {
        SetSettingsFileForTests(QString());
        // With the override cleared, the path is XDG_CONFIG_HOME joined with MORVEL/Quillon.ini.
        QCOMPARE(SettingsFileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/MORVEL/Quillon.ini");
    }

    // Values are kept as their low byte: 300 gives 44 and -1 gives 255. Surrounding blanks are
    // ignored. Letters, a fraction or no value at all give 0.
    void compareMaxLengthKeepsTheLowByte_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("300") << "300" << 44;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("-1") << "-1" << 255;
        QTest::newRow("blanks") << " 12 " << 12;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("fraction") << "1.5" << 0;
        QTest::newRow("absent") << "" << 0;
    }
    void compareMaxLengthKeepsTheLowByte() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The value is written but not saved, so the read must see unsaved values.
        WriteSetting("Filenames.CompareMaxLength", value);
        QCOMPARE(int(ReadCompareMaxLength()), expected);
    }

    // Unquoted items split at commas and blanks, quotes keep blanks and commas inside an item, a
    // doubled quote inside quotes stands for one quote, and blanks around items are dropped.
    void commaText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("plain") << "/a/,/b/" << QStringList{"/a/", "/b/"};
        QTest::newRow("unquoted blank splits") << "/a b/" << QStringList{"/a", "b/"};
        QTest::newRow("quoted") << "\"/my photos/\",\"/x,y/\"" << QStringList{"/my photos/", "/x,y/"};
        QTest::newRow("inner quotes") << "\"/say \"\"hi\"\"/\"" << QStringList{"/say \"hi\"/"};
        QTest::newRow("blanks around") << "  /a/ ,  /b/  " << QStringList{"/a/", "/b/"};
    }
    void commaText() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(FromCommaText(text), items);
        // The round trip requires ToCommaText to quote every item that would otherwise split, such
        // as one holding a blank, comma or quote.
        QCOMPARE(FromCommaText(ToCommaText(items)), items);
    }

    // In these rows the documents folder is used when it exists and home otherwise, a trailing
    // slash is added, and the program folder is added as a second entry only when it lies below
    // home.
    void firstBaseFolders_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("withDocuments");
        QTest::addColumn<QStringList>("expected");
        const QString home = QDir::homePath() + "/";
        const QString docs = QDir::tempPath() + "/";
        QTest::newRow("installed") << "/usr/bin" << true << QStringList{docs};
        QTest::newRow("in /opt") << "/opt/quillon/" << true << QStringList{docs};
        QTest::newRow("no documents") << "/usr/bin" << false << QStringList{home};
        QTest::newRow("unpacked in home") << home + "apps/quillon" << true << QStringList{docs, home + "apps/quillon/"};
    }
    void firstBaseFolders() {
        QFETCH(QString, program);
        QFETCH(bool, withDocuments);
        QFETCH(QStringList, expected);
        // A folder that does not exist stands for a missing documents folder.
        const QString documents = withDocuments ? QDir::tempPath() : QDir::tempPath() + "/no-such-folder-here";
        QCOMPARE(FirstBaseFolders(documents, QDir::homePath(), program), expected);
    }

    void eleventhFolderPushesTheOldestOut() {
        QComboBox box;
        box.setEditable(true);
        for (int i = 1; i <= 11; ++i) {
            // The blanks around each typed text are trimmed before it is stored.
            box.setEditText(QString(" /data/f%1/ ").arg(i));
            RememberBaseFolder(&box);
        }
        // The newest folder is at index 0; f2 at index 9 shows that f1, the oldest, was dropped.
        QCOMPARE(box.count(), MaxBaseFolders);
        QCOMPARE(box.itemText(0), QString("/data/f11/"));
        QCOMPARE(box.itemText(9), QString("/data/f2/"));
        box.setEditText("/data/f5/"); // known already: not added again
        RememberBaseFolder(&box);
        QCOMPARE(box.count(), MaxBaseFolders);
        // Re-entering a known folder leaves the count and the order unchanged, and f11 stays on
        // top.
        QCOMPARE(box.itemText(0), QString("/data/f11/"));
    }

    // Blanks, commas and quotes in folder names survive the registry value;
    // the folder in use moves to the top, an unknown text is not added.
    void historyRoundTripsThroughDirs() {
        const QStringList folders{"/home/u/my photos/", "/srv/a,b/", "/tmp/say \"hi\"/", "/plain/"};
        QComboBox box;
        box.setEditable(true);
        box.addItems(folders);
        box.setEditText("/tmp/say \"hi\"/");
        // Saving also stores the values read back under "Ver" and "Exec".
        SaveRegistryValues(&box);
        QCOMPARE(QString::fromStdString(ReadRegString(false, "Ver")), QString("1.8d"));
        QVERIFY(!ReadRegString(false, "Exec").empty());

        QComboBox loaded;
        loaded.setEditable(true);
        LoadBaseFolderHistory(&loaded);
        QStringList items;
        for (int i = 0; i < loaded.count(); ++i) items << loaded.itemText(i);
        // The edit text, third in the list, comes first on load, and the others keep their order.
        QCOMPARE(items, (QStringList{"/tmp/say \"hi\"/", "/home/u/my photos/", "/srv/a,b/", "/plain/"}));
        QCOMPARE(loaded.currentText(), QString("/tmp/say \"hi\"/"));

        // A text that is not in the list is not kept as current, so after reloading, the first
        // stored item leads and the count stays 4.
        box.setEditText("/not/in/list/");
        SaveRegistryValues(&box);
        LoadBaseFolderHistory(&loaded);
        QCOMPARE(loaded.count(), 4);
        QCOMPARE(loaded.itemText(0), QString("/home/u/my photos/"));
    }
};

int RunSettingsFileTests(int argc, char** argv) {
    SettingsFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsFileTest.moc"
