#include "language/ui/FormTranslation.h"

#include "language/PhraseSystem.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace {

// Check boxes and radio buttons need this much room besides their text.
constexpr int kIndicatorRoom = 22;

struct TTranslator {
    const TPhraseSystem& system;
    std::string from, to;

    QString Text(const QString& text, const std::string& source) const {
        if (text.isEmpty()) return text;
        return QString::fromStdU16String(system.Translate(text.toStdU16String(), source, to));
    }
    QString Hint(const QString& hint, const std::string& source) const {
        if (hint.isEmpty()) return hint;
        return QString::fromStdU16String(system.TranslateHint(hint.toStdU16String(), source, to));
    }
};

// Several phrase groups may share a text in one language ("Справка" is both
// Info and Help), so a text already on screen cannot be told apart by reverse
// lookup. Each text slot remembers the text it had when first translated and
// its language; later switches translate that origin again. When the program
// has since put a different text there, the slot starts over from that one.
constexpr const char* kOriginPrefix = "quillonOrigin.";

struct TOrigin {
    QString code, text, shown;
};

TOrigin ReadOrigin(const QObject* object, const QByteArray& name) {
    const QStringList v = object->property(name.constData()).toStringList();
    if (v.size() != 3) return {};
    return {v[0], v[1], v[2]};
}

// Long texts are read whole and written back only when a translation changed
// them, so a memo's content, cursor and undo history survive.
template <typename Get, typename Set>
void TranslateProperty(const TTranslator& tr, QObject* object, const char* slot, Get get, Set set, bool hint = false) {
    QString old = get();
    if (old.isEmpty()) return;
    const QByteArray name = QByteArray(kOriginPrefix) + slot;
    TOrigin origin = ReadOrigin(object, name);
    if (origin.code.isEmpty() || origin.shown != old) origin = {QString::fromStdString(tr.from), old, old};
    const std::string code = origin.code.toStdString();
    QString translated = code == tr.to ? origin.text : hint ? tr.Hint(origin.text, code) : tr.Text(origin.text, code);
    if (translated != old) set(translated);
    origin.shown = get();
    object->setProperty(name.constData(), QStringList{origin.code, origin.text, origin.shown});
}

void WidenForText(QAbstractButton* button) {
    QString shown = button->text();
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int needed = button->fontMetrics().horizontalAdvance(shown) + kIndicatorRoom;
    if (button->width() < needed) button->resize(needed, button->height());
}

void TranslateAction(const TTranslator& tr, QAction* action) {
    // A tool tip Qt derives from the text follows the text by itself; only an
    // explicitly set one is translated as a hint.
    QString oldTip = action->toolTip();
    TranslateProperty(
        tr, action, "text", [&] { return action->text(); }, [&](const QString& t) { action->setText(t); });
    if (action->toolTip() == oldTip)
        TranslateProperty(
            tr, action, "toolTip", [&] { return action->toolTip(); }, [&](const QString& t) { action->setToolTip(t); },
            true);
}

void TranslateObject(const TTranslator& tr, QObject* object);

void TranslateChildren(const TTranslator& tr, QObject* object) {
    const QObjectList children = object->children(); // ownership order
    for (QObject* child : children) TranslateObject(tr, child);
}

void TranslateWidget(const TTranslator& tr, QWidget* w) {
    if (qobject_cast<QFileDialog*>(w)) return;
    if (w->isWindow())
        TranslateProperty(
            tr, w, "windowTitle", [&] { return w->windowTitle(); }, [&](const QString& t) { w->setWindowTitle(t); });
    TranslateProperty(
        tr, w, "toolTip", [&] { return w->toolTip(); }, [&](const QString& t) { w->setToolTip(t); }, true);

    bool descend = true;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* tool = qobject_cast<QToolButton*>(w);
        if (!tool || !tool->defaultAction())
            TranslateProperty(
                tr, w, "text", [&] { return button->text(); }, [&](const QString& t) { button->setText(t); });
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) WidenForText(button);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        TranslateProperty(
            tr, w, "text", [&] { return label->text(); }, [&](const QString& t) { label->setText(t); });
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        TranslateProperty(
            tr, w, "title", [&] { return box->title(); }, [&](const QString& t) { box->setTitle(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        TranslateProperty(
            tr, w, "text", [&] { return edit->text(); }, [&](const QString& t) { edit->setText(t); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            TranslateProperty(
                tr, w, "text", [&] { return combo->currentText(); }, [&](const QString& t) { combo->setEditText(t); });
        } else {
            // A pick list shows its items; translating only the current one would mix languages.
            for (int i = 0; i < combo->count(); ++i)
                TranslateProperty(
                    tr, w, QByteArray("item" + QByteArray::number(i)).constData(), [&] { return combo->itemText(i); },
                    [&](const QString& t) { combo->setItemText(i, t); });
        }
        descend = false; // its line edit and popup hold the same texts
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        TranslateProperty(
            tr, w, "text", [&] { return plain->toPlainText(); }, [&](const QString& t) { plain->setPlainText(t); });
        descend = false;
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        TranslateProperty(
            tr, w, "text", [&] { return rich->toPlainText(); }, [&](const QString& t) { rich->setPlainText(t); });
        descend = false;
    } else if (qobject_cast<QAbstractSpinBox*>(w)) {
        descend = false;
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            TranslateProperty(
                tr, w, QByteArray("tab" + QByteArray::number(i)).constData(), [&] { return tabs->tabText(i); },
                [&](const QString& t) { tabs->setTabText(i, t); });
            TranslateProperty(
                tr, w, QByteArray("tabTip" + QByteArray::number(i)).constData(), [&] { return tabs->tabToolTip(i); },
                [&](const QString& t) { tabs->setTabToolTip(i, t); }, true);
        }
    }
    if (descend) TranslateChildren(tr, w);
}

constexpr const char* kKeepTextProperty = "quillonKeepText";

void TranslateObject(const TTranslator& tr, QObject* object) {
    if (object->property(kKeepTextProperty).toBool()) {
        TranslateChildren(tr, object);
    } else if (auto* action = qobject_cast<QAction*>(object)) {
        TranslateAction(tr, action);
        TranslateChildren(tr, object);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        TranslateWidget(tr, widget);
    } else {
        // Timers, layouts and other helpers carry no text but may own widgets' actions.
        TranslateChildren(tr, object);
    }
}

} // namespace

void TranslateComponent(QObject* component, std::string_view from, std::string_view to) {
    const TPhraseSystem& system = *PhraseSystem();
    if (!component || system.GroupCount() == 0 || from == to) return;
    TTranslator tr{system, std::string(from), std::string(to)};
    TranslateObject(tr, component);
}

void KeepUntranslated(QObject* object) {
    if (object) object->setProperty(kKeepTextProperty, true);
}

void InstallFormTranslator() {
    SetFormTranslator([](const std::string& from, const std::string& to) {
        // Each window below a parent is reached through that parent, so only
        // the roots are walked.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows)
            if (!w->parentWidget()) TranslateComponent(w, from, to);
    });
}

void TranslateForm(QWidget* form) {
    static const bool installed = (InstallFormTranslator(), true);
    (void)installed;
    TPhraseSystem* system = PhraseSystem();
    TranslateComponent(form, system->BaseCode(), system->CurrentCode());
}

void SplitAtLineBreak(std::u16string_view text, QLabel* first, QLabel* second) {
    auto [head, tail] = SplitAtLineBreak(text);
    if (first) first->setText(QString::fromStdU16String(head));
    if (second) second->setText(QString::fromStdU16String(tail));
}
