/*
 * Builds the main window's phrase table once, on the first call to MainText, pairing each source
 * text with its MainPhrase number, and returns the phrase stored for a number as a QString.
 */
#include "window/MainPhrases.h"

#include "engine/SearchPhrases.h"
#include "language/PhraseSystem.h"

QString MainText(int number) {
    static const TPhraseTable& table = MakePhraseTable({
        {u"MainForm", 0},
        {u"Basis-Ordner auswählen", mpChooseBaseFolder},
        {u"Zweiten Basis-Ordner auswählen", mpChooseSecondFolder},
        {u"Automatische Auswahl läuft ...", mpAutoSelectionRuns},
        {u"nach doppelten Dateien suchen", mpFindDuplicates},
        {u"nach ähnlichen Dateien suchen", mpFindSimilarFiles},
        {u"nach ähnlichen Namen suchen", mpFindSimilarNames},
        {u"nach doppelten Namen suchen", mpFindSameNames},
        {u"nach ähnlichen Bildern suchen", mpFindSimilarImages},
    });
    return QString::fromStdU16String(table.Phrase(number));
}
