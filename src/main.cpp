#include "qt_translation.h"
#include "start_up.h"
#include "style.h"

#include <QApplication>
#include <QStyleFactory>

// The embedded images are registered by the resource unit's static
// initialiser, before the application object exists.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Before any widget: Qt's own buttons and choosers speak Russian too.
    veltora::install_qt_translation(application);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setStyleSheet(veltora::qss);

    const auto window = start_up();
    return application.exec();
}
