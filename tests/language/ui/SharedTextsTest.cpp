// Phrase groups that share a text in one language ("Справка" is both Info and
// Help in Russian) are listed, and each is checked to survive a trip through
// that language on a live form.
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

#include <map>

class SharedTextsTest : public QObject {
    Q_OBJECT
private slots:
    void sharedTextsTranslateByTheirGroup() {
        // QUILLON_PHRASE_SOURCE names the phrase file; when it cannot be opened the test is
        // skipped rather than failed.
        QFile file(QStringLiteral(QUILLON_PHRASE_SOURCE));
        if (!file.open(QIODevice::ReadOnly)) QSKIP("no phrase source");
        TWideStringList lines;
        // The file is decoded as UTF-8 and handed to the line list as UTF-16 text.
        lines.SetTextFromUnicode(QString::fromUtf8(file.readAll()).toStdU16String());
        TPhraseSystem& system = *PhraseSystem();
        // The parsed phrases go into the shared PhraseSystem() object, which is cleared again at
        // the end of the test.
        system.ParsePhraseLines(lines, false);
        const int de = system.IndexOfLanguage("DE");

        int shared = 0;
        for (const TLanguageInfo& language : system.Languages()) {
            const int index = system.IndexOfLanguage(language.code);
            // German is the key for every group here, so German is not compared with itself.
            if (index == de) continue;
            // The map is rebuilt for each language and maps a text in that language to the German
            // phrase of every group that uses it.
            std::map<std::u16string, std::vector<std::u16string>> germanByText;
            system.ForEachGroup([&](const TPhraseGroup& g) {
                const std::u16string& phrase = g.Phrase(index);
                // A group counts only when it has both a phrase in this language and a German
                // phrase.
                if (!phrase.empty() && !g.Phrase(de).empty()) germanByText[phrase].push_back(g.Phrase(de));
            });
            for (const auto& [text, germans] : germanByText) {
                // A text is shared once at least two groups use it; Russian "Справка" collects the
                // German phrases of both Info and Help.
                if (germans.size() < 2) continue;
                ++shared;
                QStringList list;
                for (const auto& german : germans) list << QString::fromStdU16String(german).left(40);
                qInfo().noquote() << QString::fromStdString(language.code) << QString::fromStdU16String(text).left(40)
                                  << "<-" << list.join(QStringLiteral(" / "));
                for (const auto& german : germans) {
                    const QString source = QString::fromStdU16String(german);
                    QLabel label(source);
                    TranslateComponent(&label, "DE", language.code);
                    TranslateComponent(&label, language.code, "EN");
                    // Partway through, the label holds only the shared text, yet the English must
                    // be the one that belongs to the label's own German group.
                    QCOMPARE(label.text(), QString::fromStdU16String(system.Translate(german, "DE", "EN")));
                    TranslateComponent(&label, "EN", "DE");
                    // Going back from English must restore the exact German the label started
                    // with.
                    QCOMPARE(label.text(), source);
                }
            }
        }
        // No shared text at all still passes; the count is only logged.
        qInfo() << shared << "texts are shared by more than one group";
        system.Clear();
    }
};

// QTEST_MAIN supplies main() and runs each private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(SharedTextsTest)
#include "SharedTextsTest.moc"
