#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Asks the operator a yes-or-no question whose yes does something that cannot be
// taken back (writes or replaces files, drops typed work): `yes` or "Отмена",
// Отмена the answer of Enter and Escape, so that a stray key never does it.
bool ask_with_cancel_default(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                             const QString& text, const QString& yes);

// The question before writing files the operator was warned about: "Создать" or "Отмена".
bool ask_to_create(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text);
