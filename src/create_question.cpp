/*
 * Shows a modal question with two buttons and turns the operator's choice into a bool.
 */
#include "create_question.h"

#include "form_texts.h"

#include <QPushButton>

bool ask_to_create(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* const create =
        box.addButton(form_text::tr(form_text::registry_create), QMessageBox::AcceptRole);
    QPushButton* const cancel =
        box.addButton(form_text::tr(form_text::cancel_button), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Only a click on this very button is a yes; closing the box any other way is a no.
    return box.clickedButton() == create;
}
