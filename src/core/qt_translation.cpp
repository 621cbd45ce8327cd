/*
 * Loads one Russian Qt catalogue into the application, and fixes the locale for the program's own
 * formatting independently of whether that load succeeds.
 */
#include "qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <memory>

namespace veltora {

QTranslator* install_qt_translation(QCoreApplication& application, const QString& directory) {
    const QString catalogue = QDir(directory).filePath(QStringLiteral("qtbase_ru.qm"));
    auto translator = std::make_unique<QTranslator>();
    // Only this file: QTranslator's own search falls back to shorter names.
    if (!QFileInfo(catalogue).isFile() || !translator->load(catalogue))
        return nullptr;
    // The parent is set before release(), so the application deletes the translator; on the early
    // return above the unique_ptr frees it instead.
    translator->setParent(&application);
    QCoreApplication::installTranslator(translator.get());
    return translator.release();
}

QLocale program_locale() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace veltora
