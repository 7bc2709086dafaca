#pragma once
// Phrase data in and out: the phrase-file lines parsed into groups, the data
// loaded from the program's appended section or the ".lng" file beside it, and
// the phrase lines saved for translators.
#include <string>

class TPhraseSystem;
class TSectionReader;
class TWideStringList;

// Replaces all groups and languages of the system by those of the phrase-file lines.
void ParsePhraseLines(TPhraseSystem& system, const TWideStringList& lines, bool keepLines);

// The appended section, else the ".lng" file beside the program. False when
// nothing was loaded (the phrase data then stays as it was).
bool LoadLanguageData(bool keepLines);
bool LoadLanguageDataFrom(const std::string& programPath, TSectionReader& reader, bool keepLines,
                          TPhraseSystem& system);
// The lines CollectPhraseLines gives for the current language (only the groups
// lacking it when onlyMissing), other languages' lines dropped, written as UTF-16LE.
bool SavePhrases(bool onlyMissing, const std::string& fileName);
bool SavePhrasesOf(const TPhraseSystem& system, bool onlyMissing, const std::string& fileName);
