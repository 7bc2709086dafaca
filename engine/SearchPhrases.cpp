/*
 * Provides the search's user texts as two phrase tables, each built once on first use from German
 * source text paired with its enum number, and formats counts and sizes for status lines. The text
 * functions look a phrase up by number, and the two-argument forms pass an argument through
 * PhraseWith. Numbers use the group separator and decimal point of the locale that is current at
 * the first formatting call. FormatCount groups digits in threes, and SizeText chooses KB, MB or
 * GB from a kilobyte count in steps of 1024.
 */
#include "engine/SearchPhrases.h"

#include "language/PhraseSystem.h"

#include <QLocale>

#include <cstdint>

namespace {

// The function-local static reference makes MakePhraseTable run once, at the first call, and every
// later call returns that same table.
const TPhraseTable& FileSearchTable() {
    static const TPhraseTable& table = MakePhraseTable({{u"FileSearchUnit", 0},
                                                        {u"%1 gleiche Namen gefunden", fsSameNames},
                                                        {u"%1 ähnliche Namen gefunden", fsSimilarNames},
                                                        {u"%1 Duplikate gefunden", fsDuplicates},
                                                        {u"%1 ähnliche Dateien gefunden", fsSimilarFiles},
                                                        {u"Übereinstimmung", fsMatch}});
    return table;
}

// The numbers come from SearchRunPhrase: 1 to 18 in sequence, then 111, 112 and 131, 40 to 45, and
// 60.
const TPhraseTable& SearchRunTable() {
    static const TPhraseTable& table = MakePhraseTable(
        {{u"SearchRun", 0},
         {u"lese Ordner", srReadFolder},
         {u"vergleiche", srCompare},
         {u"vergleiche %1 Dateien", srComparingFiles},
         {u"Abgebrochen.", srCancelled},
         {u"Keine Duplikate gefunden.", srNoDuplicates},
         {u"zu wenig Speicher", srOutOfMemory},
         {u"Es wurde kein Dateiname eingegeben.", srNoFileName},
         {u"Der Dateiname enthält unerlaubte Zeichen.", srInvalidChars},
         {u"Bitte wählen Sie \"Namen vergleichen\" und/oder \"Inhalte vergleichen\".", srChooseMethod},
         {u"Die eingegebene Datei existiert nicht.", srFileMissing},
         {u"Der Ordner #%1 existiert nicht.", srFolderMissing},
         {u"Bitte wählen Sie einen Ordner aus.", srChooseFolder},
         {u"Ordner #%1 ist ein Unterordner des Ordners", srNestedFolder},
         {u"Es werden jedoch sowieso ALLE Unterordner von Ordner #%1 durchsucht.", srAllSubfoldersAnyway},
         {u"Möchten Sie fortsetzen?", srWantContinue},
         {u"Es gibt leider keinen 100%-Pixelvergleich.#13#Bitte wähle 95% oder weniger.", srNoPixel100},
         {u"Allgemeiner Warnhinweis:#13#Sie haben 2 Pfadangaben verwendet. Stellen Sie sicher, dass#13#"
          u"die Pfade nicht auf dieselben Ordner/Dateien zeigen,",
          srTwoPathsWarning},
         {u"denn sonst würde eine Datei fälschlicherweise als ihr eigenes Duplikat#13#"
          u"angezeigt und dann beim Löschen vollständig verloren gehen!",
          srTwoPathsWarning2},
         {u"Pfad #%1 enthält einen Systemordner.", srContainsSystemFolder},
         {u"Pfad #%1 enthält den Ordner für installierte Programme.", srContainsProgramsFolder},
         {u"Fortsetzen?", srProceed},
         {u"Übersprungen (%1)", srSkipped},
         {u"nicht lesbare Dateien: %1", srSkippedFiles},
         {u"nicht lesbare Ordner: %1", srSkippedFolders},
         {u"nicht lesbare Basisordner: %1", srSkippedBases},
         {u"zu lange Pfade: %1", srSkippedLongPaths},
         {u"Pseudo-Dateisysteme: %1", srSkippedPseudoFs},
         {u"Der Pfad #%1 ist kein Ordner.", srNotAFolder}});
    return table;
}

// The separators are strings, not single characters, because a locale may use more than one UTF-16
// unit for them.
struct TNumberFormat {
    std::u16string group;
    std::u16string decimal;
};

// Read once from a default QLocale, so a locale change after the first call is not seen.
const TNumberFormat& Format() {
    static const TNumberFormat format = [] {
        QLocale locale;
        TNumberFormat f;
        f.group = locale.groupSeparator().toStdU16String();
        f.decimal = locale.decimalPoint().toStdU16String();
        // An empty group separator is kept and simply leaves digits ungrouped, but an empty
        // decimal point would run the two parts of a size together.
        if (f.decimal.empty()) f.decimal = u".";
        return f;
    }();
    return format;
}

// Digits are prepended as v % 10 and v is divided until it reaches 0, so 305 gives "305", and the
// do-while still yields "0" for 0.
std::u16string Digits(uint64_t v) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v);
    return s;
}

std::u16string Grouped(uint64_t v) {
    std::u16string digits = Digits(v);
    std::u16string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before digit i when the digits left, size - i, are a multiple of 3: for
        // 1234567 this happens at i = 1 and i = 4, giving "1,234,567" in a locale that groups with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += Format().group;
        out += digits[i];
    }
    return out;
}

// value / 1024 with one decimal, rounded half up.
std::u16string OneDecimal(uint64_t value) {
    // For example, 1100 gives (11000 + 512) / 1024 = 11 tenths, shown as "1.1".
    uint64_t tenths = (value * 10 + 512) / 1024;
    return Grouped(tenths / 10) + Format().decimal + Digits(tenths % 10);
}

} // namespace

// Entries are added in list order. The table comes from NewPhraseTable and is not freed here, so
// callers keep it as a static reference.
const TPhraseTable& MakePhraseTable(std::initializer_list<std::pair<std::u16string_view, int>> entries) {
    TPhraseTable* table = NewPhraseTable();
    for (const auto& [text, number] : entries) table->Add(text, number);
    return *table;
}

std::u16string FileSearchText(int number) { return FileSearchTable().Phrase(number); }
std::u16string FileSearchText(int number, std::u16string_view argument) {
    return FileSearchTable().PhraseWith(number, argument);
}
std::u16string SearchRunText(int number) { return SearchRunTable().Phrase(number); }
std::u16string SearchRunText(int number, std::u16string_view argument) {
    return SearchRunTable().PhraseWith(number, argument);
}

std::u16string FormatCount(int64_t value) {
    // Negating value + 1 first keeps INT64_MIN in range: -1234 becomes 1233 + 1 = 1234, shown as
    // "-1,234".
    if (value < 0) return std::u16string(1, u'-').append(Grouped(static_cast<uint64_t>(-(value + 1)) + 1));
    return Grouped(static_cast<uint64_t>(value));
}

std::u16string SizeText(int64_t sizeKb) {
    // Zero and negative sizes are shown as "1 KB".
    if (sizeKb < 1024) return Grouped(sizeKb < 1 ? 1 : static_cast<uint64_t>(sizeKb)) + u" KB";
    auto kb = static_cast<uint64_t>(sizeKb);
    // From 1024 KB up to, but not including, 1024 * 1024 KB: 1536 gives "1.5 MB".
    if (kb < 1024ULL * 1024) return OneDecimal(kb) + u" MB";
    // The count is truncated to whole MB before rounding: 3145728 KB becomes 3072, shown as "3.0
    // GB".
    return OneDecimal(kb / 1024) + u" GB";
}
