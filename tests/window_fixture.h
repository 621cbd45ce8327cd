#pragma once

// Helpers shared by the widget tests: typing as the operator does, filling a
// complete form, and answering a modal box that a handler opens.

#include "main_window.h"
#include "modal_boxes.h"
#include "window_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// Key presses carrying each character, Cyrillic included (QTest::keyClicks
// knows Latin-1 keys only).
inline void type_text(QWidget* widget, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

inline void type_into(QLineEdit* field, const QString& text) {
    field->clear();
    type_text(field, text);
}

// Clicks a check box or radio button on its indicator: a wide button reacts
// only to clicks on its indicator and text, not anywhere in its cell.
inline void click_choice(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// Many fit instruments take a sticker each, from the typed one on, as the window
// advises: one sticker on all of them would be asked about before writing.
inline void stickers_in_a_run(main_window& window) {
    auto* const run = widget_named<QAbstractButton>(window, "checkBox_sticker_run");
    if (!run->isChecked())
        click_choice(run);
}

// Ends the editing of a field the way a pressed Return does.
inline void finish_editing(QLineEdit* field) {
    QTest::keyClick(field, Qt::Key_Return);
}

// A batch is written on a worker thread: waits, within a bound, until the
// generation has ended, done or stopped by a failure. False when it still runs.
inline bool generation_ended(const main_window& window, int bound_ms = 60000) {
    QElapsedTimer waited;
    waited.start();
    while (window.generating() && waited.elapsed() < bound_ms)
        QTest::qWait(5);
    return !window.generating();
}

inline void type_date(QLineEdit* field, const QString& text) {
    field->clear();
    type_text(field, text);
    finish_editing(field);
}

// Every required value of the four tabs, typed into the real widgets.
inline void fill_complete_form(main_window& window) {
    type_into(widget_named<QLineEdit>(window, "lineEdit"), QStringLiteral("12345-67"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_4"), QStringLiteral("М-1"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_27"), QStringLiteral("0098"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_7"), QStringLiteral("абв"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_8"), QStringLiteral("ООО \"Ромашка\""));
    type_date(widget_named<QLineEdit>(window, "lineEdit_9"), QStringLiteral("1.6.2020"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_11"), QStringLiteral("МП 1-2020"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_12"), QStringLiteral("12345678901"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_15"), QStringLiteral("гэт1-2011"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_19"), QStringLiteral("20 °C"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_20"), QStringLiteral("101 кПа"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_21"), QStringLiteral("50 %"));
}
