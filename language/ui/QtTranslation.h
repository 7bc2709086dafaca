#pragma once
// Qt's own texts (the labels and buttons of its file and folder dialogs, the
// context menus of its edits) in the program's language, from the Qt
// translations installed with the system.
#include <QString>

#include <string_view>

// The name Qt's translation files use for a program language code ("zh_CN"
// for "ZH", "pt_BR" for "BR", "de" for "DE").
QString QtLocaleName(std::string_view code);
// Replaces Qt's translation with the one for the language. Where none is
// installed (or the language is English) Qt speaks English, and the result is false.
bool UseQtTranslation(std::string_view code);
