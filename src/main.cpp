#include "journal_location.h"
#include "qt_translation.h"
#include "start_up.h"
#include "style.h"

#include <QApplication>
#include <QStyleFactory>

// The embedded images are registered by the resource unit's static
// initialiser, before the application object exists.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Where QSettings keeps what the window remembers between runs.
    QCoreApplication::setOrganizationName(veltora::settings_organisation);
    QCoreApplication::setApplicationName(veltora::settings_program);
    // Before any widget: Qt's own buttons and choosers speak Russian too.
    veltora::install_qt_translation(application);
    // Every widget made from now on shows dates and names in Russian too.
    QLocale::setDefault(veltora::program_locale());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setStyleSheet(veltora::qss);

    // `veltora file.json`, as the desktop entry passes an opened file.
    const QStringList arguments = QCoreApplication::arguments();
    // The journal the settings name, read again before each batch, so that a new
    // location chosen in the menu counts from the next batch on.
    const auto window = start_up(arguments.size() > 1 ? arguments.at(1) : QString(),
                                 [] { return veltora::configured_journal(); });
    return application.exec();
}
