// Every German text that a window shows has a phrase group: the captions of
// the .ui forms, the texts the windows set in code, and the phrase tables.
#include "language/PhraseSystem.h"
#include "window/MainPhrases.h"

#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Texts that are no words (arrows, file names of help pages, numbers with units) need no group.
bool NeedsPhrase(const QString& text) {
    // A run of two or more letters, umlauts and ß included, marks a word; arrows or bare numbers
    // have none.
    static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]{2,}"));
    // The program name, help page file names and shortcut texts contain letters but still need no
    // group.
    return word.match(text).hasMatch() && !text.endsWith(QStringLiteral(".html")) &&
           text != QStringLiteral("Quillon") && !text.startsWith(QStringLiteral("Ctrl+"));
}

} // namespace

TEST(UiTexts, EveryCaptionOfTheFormsHasAGroup) {
    const TPhraseSystem& system = *PhraseSystem();
    ASSERT_GT(system.GroupCount(), 0);
    const QStringList forms = QDir(QStringLiteral(QUILLON_SOURCE_DIR "/window")).entryList({"*.ui"});
    ASSERT_FALSE(forms.isEmpty());
    for (const QString& form : forms) {
        QFile file(QStringLiteral(QUILLON_SOURCE_DIR "/window/") + form);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString property;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            // The name of the latest property or attribute is kept, so the string element that
            // follows is judged by it.
            if (xml.name() == QLatin1String("property") || xml.name() == QLatin1String("attribute"))
                property = xml.attributes().value(QLatin1String("name")).toString();
            // Strings marked notr="true" are skipped.
            if (xml.name() != QLatin1String("string") ||
                xml.attributes().value(QLatin1String("notr")) == QLatin1String("true"))
                continue;
            // readElementText consumes the string up to its end tag, so the loop goes on after it.
            const QString text = xml.readElementText();
            // Only these visible-text properties need a phrase group.
            if (!QStringList{"text", "title", "windowTitle", "toolTip", "placeholderText"}.contains(property)) continue;
            if (!NeedsPhrase(text)) continue;
            // The text is looked up as UTF-16 among the German phrases.
            EXPECT_TRUE(system.HasPhrase(text.toStdU16String(), "DE"))
                << form.toStdString() << ": no group for \"" << text.toStdString() << "\"";
        }
    }
}

TEST(UiTexts, WindowPhraseTablesAndCodeTextsHaveGroups) {
    const TPhraseSystem& system = *PhraseSystem();
    MainText(0);
    for (const TPhraseTable* table : RegisteredPhraseTables()) {
        for (int i = 0; i < table->Count(); ++i) {
            // Entries whose number is 0 are skipped and not checked for a group.
            if (table->Number(i) == 0) continue;
            EXPECT_TRUE(system.HasPhrase(table->Get(i), "DE")) << "no group for a table text";
        }
    }
    // Texts the main window builds in code.
    for (const char16_t* text :
         {u"virtuell", u"ohne Begrenzung", u"Datei öffnen/starten", u"Ordner im Dateimanager anzeigen",
          u"Dateiname kopieren", u"nur diese Datei behalten (in diesem Block)",
          u"Lösch-Auswahl ab hier entfernen (Rest der Liste)", u"Dateien in diesem Ordner zum Löschen markieren",
          u"Dateien in diesem Ordner nicht löschen", u"Liste in Zwischenablage kopieren"})
        EXPECT_TRUE(system.HasPhrase(text, "DE")) << "no group for a window text";
}
