#pragma once

#include <QLibraryInfo>
#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace veltora {

// Qt's own texts (standard buttons, file choosers, the command-line parser's
// messages) in Russian, like every text of the program, whatever the system's
// language. The catalogue comes with the system's Qt (on Debian in
// qttranslations5-l10n); without it those texts stay English and nothing else
// changes. Returns the installed translator, owned by the application, or null
// when the catalogue is not in `directory`.
QTranslator* install_qt_translation(
    QCoreApplication& application,
    const QString& directory = QLibraryInfo::location(QLibraryInfo::TranslationsPath));

// The language of the program's own month and day names, numbers and dates:
// Russian whatever the system's locale, as every text of the program is.
QLocale program_locale();

} // namespace veltora
