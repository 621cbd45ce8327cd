#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Asks the operator a yes-or-no question whose yes writes files: "Создать" or
// "Отмена", Отмена the answer of Enter and Escape, so that writing files the
// operator was warned about is never what a stray key does.
bool ask_to_create(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text);
