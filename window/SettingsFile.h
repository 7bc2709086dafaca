#pragma once
// The few values the program remembers between runs: the settings file
// (lines of key=value, no sections) and the base-folder history with the
// program's path and version under the user's settings key.
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;

// ~/.config/MORVEL/Quillon.ini, or below $XDG_CONFIG_HOME when that is set.
QString SettingsFileName();
// Points the store at another file and forgets what was loaded (empty = the default file).
void SetSettingsFileForTests(const QString& fileName);

// The value of the first line whose key equals the name (ignoring case);
// empty when the key or the file is missing. A missing file is tried again
// at every read.
QString ReadSetting(const QString& name);
// Stores the value; an empty value removes the key. Writing the current value
// again does not count as a change.
void WriteSetting(const QString& name, const QString& value);
bool SettingsChanged();
// Writes the file when something changed, then forgets the lines. Write
// errors are silent: the changes are lost.
void SaveSettings();

// "Filenames.CompareMaxLength" as the one byte the search options keep
// (its low 8 bits; 0 = whole name, also for a value that is not an integer).
uint8_t ReadCompareMaxLength();

// The history is at most this long, most recent first.
inline constexpr int MaxBaseFolders = 10;

// Comma text: items joined by commas, an item with a blank, comma, quote or
// control character quoted with inner quotes doubled.
QString ToCommaText(const QStringList& items);
// Splits at commas and unquoted blanks and removes the quoting.
QStringList FromCommaText(const QString& text);

// Fills the combo box from "Dirs" and selects the first entry.
void LoadBaseFolderHistory(QComboBox* folderEd);
// The folders offered before any was used: the documents folder (the home
// folder when there is none), then the program's own folder only when it lies
// in the home folder; an installed program's folder (/usr/bin) is no place to search.
QStringList FirstBaseFolders(const QString& documents, const QString& home, const QString& programFolder);
// Puts the combo box's trimmed text at the top of its items when it is new,
// keeping at most MaxBaseFolders.
void RememberBaseFolder(QComboBox* folderEd);
// Writes "Exec", "Ver" and "Dirs" (the current folder moved to the top when it
// is one of the items).
void SaveRegistryValues(QComboBox* folderEd);
