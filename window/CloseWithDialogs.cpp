#include "window/CloseWithDialogs.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Enough for any stack of dialogs; a caller that opens dialog after dialog
// does not keep this going forever.
constexpr int kMaxSteps = 50;

void Step(QPointer<QWidget> window, int waitBelowLevel, int steps) {
    if (!window) return;
    const int level = QThread::currentThread()->loopLevel();
    auto again = [&](int below) { QTimer::singleShot(5, window, [=] { Step(window, below, steps + 1); }); };
    // The cancelled dialog's own event loop must end first, so its caller acts
    // on the Cancel before anything else goes.
    if (steps < kMaxSteps && waitBelowLevel > 0 && level >= waitBelowLevel) return again(waitBelowLevel);
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && steps < kMaxSteps) {
        dialog->reject();
        return again(dialog->isVisible() ? 0 : level);
    }
    // Something modal that has no Cancel (or a dialog that keeps coming back):
    // the window stays, as it would without this.
    if (modal) return;
    window->close();
}

uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

class TCloseRequestFilter : public QObject, public QAbstractNativeEventFilter {
public:
    TCloseRequestFilter(QWidget* window, uint32_t protocols, uint32_t deleteWindow)
        : QObject(window), window_(window), protocols_(protocols), deleteWindow_(deleteWindow) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // Only a dialog can be answered with Cancel; without one Qt handles the request.
        if (type != "xcb_generic_event_t" || !window_ || !qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        const QWindow* handle = window_->windowHandle();
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_ || !handle ||
            m->window != handle->winId())
            return false;
        // Taken here: Qt would drop the request while the dialog is open.
        QTimer::singleShot(0, window_, [w = window_] { CancelDialogsThenClose(w); });
        return true;
    }

private:
    QPointer<QWidget> window_;
    uint32_t protocols_;
    uint32_t deleteWindow_;
};

} // namespace

void CancelDialogsThenClose(QWidget* window) { Step(window, 0, 0); }

void WatchCloseRequests(QWidget* window, uint32_t protocolsAtom, uint32_t deleteWindowAtom) {
    if (!protocolsAtom || !deleteWindowAtom) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return;
        protocolsAtom = InternAtom(connection, "WM_PROTOCOLS");
        deleteWindowAtom = InternAtom(connection, "WM_DELETE_WINDOW");
        if (!protocolsAtom || !deleteWindowAtom) return;
    }
    auto* filter = new TCloseRequestFilter(window, protocolsAtom, deleteWindowAtom);
    QAbstractEventDispatcher::instance()->installNativeEventFilter(filter);
}
