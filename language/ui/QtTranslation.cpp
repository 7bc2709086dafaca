/*
 * Keeps at most one of its own Qt translators installed, loading the qtbase file for a language
 * from Qt's translations folder. Each call removes and deletes the previous translator first, so
 * after a failed load none of them remains installed.
 */
#include "language/ui/QtTranslation.h"

#include "language/LanguageCodes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {

// Owned by the application, so it goes away with it.
QPointer<QTranslator> qtTranslator;

} // namespace

QString QtLocaleName(std::string_view code) {
    const std::string parent = ParentCode(code);
    if (parent == "ZH") return QStringLiteral("zh_CN");
    if (parent == "BR") return QStringLiteral("pt_BR");
    return QString::fromStdString(parent).toLower();
}

bool UseQtTranslation(std::string_view code) {
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator;
    }
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // A file that loads but is empty counts as a failure too, and the unique_ptr then deletes the
    // unused translator.
    if (!translator->load(QStringLiteral("qtbase_") + QtLocaleName(code),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        translator->isEmpty())
        return false;
    QCoreApplication::installTranslator(translator.get());
    qtTranslator = translator.release();
    return true;
}
