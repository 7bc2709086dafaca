#pragma once
// Message boxes with German captions that the phrase system translates like
// any form, centred on the main window. Callers act on mrYes and treat every
// other result as a refusal.
#include <QString>

#include <functional>

class QWidget;

enum MsgKind { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3 };

// A set of buttons; the values are bit flags.
enum MsgButton : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64 };

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// The window the boxes are centred on; without one, the active window.
void SetMainForm(QWidget* form);
QWidget* MainForm();

// "\r" in the text starts a new line. Returns the modal result.
int ShowMessageBox(const QString& text, MsgKind kind, unsigned buttons);
int ShowInfo(const QString& text);
int ShowError(const QString& text);
int AskYesNo(const QString& text);
int AskYesCancel(const QString& text);

// While a script is set, no box appears: the script gets what would have been
// shown and gives the answer. An empty function ends the scripting.
using TMessageBoxScript = std::function<int(const QString& text, MsgKind kind, unsigned buttons)>;
void SetMessageBoxScript(TMessageBoxScript script);
