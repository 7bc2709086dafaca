#pragma once
// Translating forms in place: captions, buttons, labels, group boxes, menus,
// actions, tool tips and the current text of edits, combo boxes and memos.
#include <string>
#include <string_view>

class QLabel;
class QObject;
class QWidget;

// Re-translates the component and everything below it from one language to
// another. Nothing happens when no phrases are loaded or the languages are equal.
void TranslateComponent(QObject* component, std::string_view from, std::string_view to);
// TranslateComponent from the base to the current language; every form calls it
// once after its controls exist. It also makes language switches re-translate forms.
void TranslateForm(QWidget* form);
// The object's own texts stay as they are in every language (a language's own
// name in the language menu, say); what lies below it is still translated.
void KeepUntranslated(QObject* object);
// Lets SwitchLanguage re-translate every open window.
void InstallFormTranslator();
// First label: trimmed text before the first carriage return; second: the rest.
void SplitAtLineBreak(std::u16string_view text, QLabel* first, QLabel* second);
