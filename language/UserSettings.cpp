/*
 * Stores and reads named string values through QSettings in its native format, under a fixed
 * organisation and application name. The system-wide scope is used when localMachine is set, and
 * the user scope otherwise.
 */
#include "language/UserSettings.h"

#include <QSettings>

namespace {
QSettings::Scope ScopeOf(bool localMachine) { return localMachine ? QSettings::SystemScope : QSettings::UserScope; }
} // namespace

void WriteRegString(bool localMachine, const std::string& name, const std::string& text) {
    QSettings settings(QSettings::NativeFormat, ScopeOf(localMachine), "MORVEL", "Quillon");
    // A store that cannot be written to makes the call do nothing, silently.
    if (!settings.isWritable()) return;
    settings.setValue(QString::fromStdString(name), QString::fromStdString(text));
}

std::string ReadRegString(bool localMachine, const std::string& name) {
    QSettings settings(QSettings::NativeFormat, ScopeOf(localMachine), "MORVEL", "Quillon");
    QVariant v = settings.value(QString::fromStdString(name));
    if (v.typeId() != QMetaType::QString) return {};
    return v.toString().toStdString();
}
