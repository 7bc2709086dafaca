#include "language/ui/DisabledControls.h"

#include <QFrame>
#include <QGroupBox>

namespace {

// Child widgets in creation order; windows parented here (dialogs) are not controls.
QList<QWidget*> ChildControls(QWidget* container) {
    QList<QWidget*> result;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow()) result.push_back(w);
    }
    return result;
}

// The widget's own flag: a control inside a disabled panel still counts as
// enabled (Qt marks such children disabled without forcing it).
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

void SetAllExcept(QWidget* container, QWidget* except, bool enabled) {
    if (!container) return;
    for (QWidget* w : ChildControls(container)) {
        if (w == except) continue;
        if (OwnEnabled(w) != enabled) w->setEnabled(enabled);
        if (IsPanel(w)) SetAllExcept(w, except, enabled);
    }
}

void Restore(QWidget* container, const QList<QPointer<QWidget>>& list) {
    for (QWidget* w : ChildControls(container)) {
        if (list.contains(QPointer<QWidget>(w))) w->setEnabled(true);
        if (IsPanel(w)) Restore(w, list);
    }
}

} // namespace

bool IsPanel(const QWidget* w) {
    if (!w) return false;
    const QVariant marked = w->property("panel");
    if (marked.isValid()) return marked.toBool();
    const QMetaObject* mo = w->metaObject();
    if (mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject) return true;
    // A checkable group box is itself an input control.
    if (mo == &QGroupBox::staticMetaObject) return !static_cast<const QGroupBox*>(w)->isCheckable();
    return false;
}

void DisableChildren(QWidget* container, QList<QPointer<QWidget>>& list) {
    if (!container) return;
    for (QWidget* w : ChildControls(container)) {
        if (IsPanel(w)) {
            DisableChildren(w, list);
        } else if (OwnEnabled(w)) {
            w->setEnabled(false);
            list.push_back(w);
        }
    }
}

void RestoreChildren(QWidget* container, QList<QPointer<QWidget>>& list, bool freeList) {
    if (container) Restore(container, list);
    if (freeList) list.clear();
}

void DisableAllExcept(QWidget* container, QWidget* except) { SetAllExcept(container, except, false); }
void EnableAllExcept(QWidget* container, QWidget* except) { SetAllExcept(container, except, true); }
