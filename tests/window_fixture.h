#pragma once

// Helpers shared by the widget tests: typing as the operator does, filling a
// complete form, and answering a modal box that a handler opens.

#include "main_window.h"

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

// Ends the editing of a field the way a pressed Return does.
inline void finish_editing(QLineEdit* field) {
    QTest::keyClick(field, Qt::Key_Return);
}

inline void type_date(QLineEdit* field, const QString& text) {
    field->clear();
    type_text(field, text);
    finish_editing(field);
}

// Every required value of the four tabs, typed into the real widgets.
inline void fill_complete_form(main_window& window) {
    type_into(window.lineEdit, QStringLiteral("12345-67"));
    type_into(window.lineEdit_4, QStringLiteral("М-1"));
    type_into(window.lineEdit_27, QStringLiteral("0098"));
    type_into(window.lineEdit_7, QStringLiteral("абв"));
    type_into(window.lineEdit_8, QStringLiteral("ООО \"Ромашка\""));
    type_date(window.lineEdit_9, QStringLiteral("1.6.2020"));
    type_into(window.lineEdit_11, QStringLiteral("МП 1-2020"));
    type_into(window.lineEdit_15, QStringLiteral("гэт1-2011"));
    type_into(window.lineEdit_19, QStringLiteral("20 °C"));
    type_into(window.lineEdit_20, QStringLiteral("101 кПа"));
    type_into(window.lineEdit_21, QStringLiteral("50 %"));
}

// Answers the modal box that the next action opens: polls for it, runs `answer`
// on it (or closes it) and keeps its text. The wait is bounded: when no box has
// appeared by the deadline, polling stops and appeared() stays false; a box still
// open at the deadline is closed, so that a wrong answer fails the test instead
// of hanging the suite.
class next_modal final : public QObject {
public:
    explicit next_modal(std::function<void(QWidget*)> answer = {}, int timeout_ms = 5000)
        : answer(std::move(answer))
        , limit_ms(timeout_ms) {
        QObject::connect(&poll, &QTimer::timeout, this, [this] { look(); });
        deadline.start();
        poll.start(10);
    }

    bool appeared() const { return seen; }
    // The text of a message box; empty for any other kind of modal widget.
    const QString& text() const { return box_text; }

private:
    void look() {
        if (!seen) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal) {
                seen = true;
                box = modal;
                if (auto* message_box = qobject_cast<QMessageBox*>(modal))
                    box_text = message_box->text();
                if (answer)
                    answer(modal);
                else
                    modal->close();
            }
        }
        // Only the box this object answered is ever closed here, never a later one.
        const bool box_open = box && box->isVisible();
        if (seen && !box_open)
            poll.stop();
        else if (deadline.hasExpired(limit_ms)) {
            poll.stop();
            if (box_open)
                box->close();
        }
    }

    std::function<void(QWidget*)> answer;
    QTimer poll;
    QElapsedTimer deadline;
    qint64 limit_ms = 0;
    bool seen = false;
    QPointer<QWidget> box;
    QString box_text;
};
