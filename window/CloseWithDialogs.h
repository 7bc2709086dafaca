#pragma once
// Closing the main window while one of its dialogs is open. Qt holds a
// desktop's close request back while a modal dialog blocks the window, until
// the dialog is answered; the user asked for the window to go, so its dialogs
// are closed as with Cancel, innermost first, and then the window.
#include <cstdint>

class QWidget;

// Cancels the open modal dialog, waits until the code that opened it has
// taken the answer, repeats for the next one, then closes the window. A modal
// window that is no dialog has no Cancel: then the window stays open.
void CancelDialogsThenClose(QWidget* window);

// Hands the desktop's close requests for the window (X11's WM_DELETE_WINDOW
// message) to CancelDialogsThenClose while a dialog blocks it; without one Qt
// closes the window as usual. The atoms of WM_PROTOCOLS and WM_DELETE_WINDOW
// are looked up on the display when not given; without an X11 display nothing
// is watched.
void WatchCloseRequests(QWidget* window, uint32_t protocolsAtom = 0, uint32_t deleteWindowAtom = 0);
