/*
 * Shows a modal question with two buttons and tells whether the accepting one was clicked;
 * ask_to_create differs only in fixing that button's words.
 */
#include "create_question.h"

#include "form_texts.h"

#include <QPushButton>

bool ask_with_cancel_default(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                             const QString& text, const QString& yes) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* const accept = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* const cancel =
        box.addButton(form_text::tr(form_text::cancel_button), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape or closing the box counts as a click on the cancel button, so both give false.
    return box.clickedButton() == accept;
}

bool ask_to_create(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text) {
    return ask_with_cancel_default(parent, icon, title, text,
                                   form_text::tr(form_text::registry_create));
}
