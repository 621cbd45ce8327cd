#include "logo.h"

#include "program_version.h"
#include "ui_start_logo.h"

#include <QApplication>

Logo::Logo(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<start_logo::Ui_Form>()) {
    ui->setupUi(this);
    // No title bar and no border: the splash cannot be moved, resized or closed
    // by the operator.
    setWindowFlags(Qt::FramelessWindowHint);
    ui->label_2->setText(QCoreApplication::translate("Form", veltora::version));
    show();
    // The passes do not depend on the splash still being open: if the window
    // system closes it early, the main window still waits for all of them.
    for (int pass = 0; pass < event_passes; ++pass)
        QApplication::processEvents();
    close();
}

Logo::~Logo() = default;
