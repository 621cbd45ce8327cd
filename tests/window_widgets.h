#pragma once

// Reaching the window's widgets as a test sees them: by the object name the form
// gives each one, never through the window's members. A name that no widget of
// the asked type carries stops the test program at once with both in the
// message, rather than handing back a null pointer to crash on later.

#include "instruction.h"
#include "main_window.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QtGlobal>

#include <algorithm>

namespace window_widgets_detail {

// The instruction overlay is a form of its own whose button shares a name with
// the window's create button; its widgets are not the window's.
inline bool inside_other_form(const QObject* object, const QObject* window) {
    for (const QObject* up = object->parent(); up != nullptr && up != window; up = up->parent())
        if (qobject_cast<const Instruction*>(up) != nullptr)
            return true;
    return false;
}

} // namespace window_widgets_detail

template <class T> T* widget_named(const main_window& window, const char* object_name) {
    const QList<T*> found = window.findChildren<T*>(QString::fromLatin1(object_name));
    QList<T*> own;
    std::copy_if(found.cbegin(), found.cend(), std::back_inserter(own), [&](const T* candidate) {
        return !window_widgets_detail::inside_other_form(candidate, &window);
    });
    if (own.size() != 1)
        qFatal("the window has %d objects named \"%s\" of type %s, not one", int(own.size()),
               object_name, T::staticMetaObject.className());
    return own.front();
}

// The progress bar of a running generation; null while none is shown.
inline QProgressBar* progress_bar(const main_window& window) {
    return window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
}

// The instruction overlay, built with the window.
inline Instruction* instruction_overlay(const main_window& window) {
    const auto overlay = window.findChild<Instruction*>();
    if (overlay == nullptr)
        qFatal("the window has no instruction overlay");
    return overlay;
}

// A date field's calendar pop-up, found below the field it belongs to: the
// menu that pops up, the calendar in it and its "Очистить" button.
struct calendar_popup {
    QMenu* menu = nullptr;
    QCalendarWidget* calendar = nullptr;
    QPushButton* clear = nullptr;
};

inline calendar_popup calendar_popup_of(const QLineEdit* date_field) {
    calendar_popup popup;
    popup.menu = date_field->findChild<QMenu*>();
    if (popup.menu != nullptr) {
        popup.calendar = popup.menu->findChild<QCalendarWidget*>();
        popup.clear = popup.menu->findChild<QPushButton*>();
    }
    if (popup.calendar == nullptr || popup.clear == nullptr)
        qFatal("the date field \"%s\" has no calendar pop-up",
               qPrintable(date_field->objectName()));
    return popup;
}

// What keeps the window from its ready state as the operator sees it (tabs
// enabled, the create button shown, enabled and titled, no progress bar, no
// status message); empty when it is ready.
inline QString not_ready(const main_window& window) {
    QStringList differences;
    if (!widget_named<QTabWidget>(window, "tabWidget")->isEnabled())
        differences << QStringLiteral("tabs disabled");
    const QPushButton* const button = widget_named<QPushButton>(window, "pushButton");
    if (!button->isVisible() || !button->isEnabled())
        differences << QStringLiteral("button hidden or disabled");
    if (button->text() != QStringLiteral("Создать xml-файл"))
        differences << QStringLiteral("button reads «%1»").arg(button->text());
    if (progress_bar(window) != nullptr)
        differences << QStringLiteral("progress bar shown");
    const QString message = widget_named<QStatusBar>(window, "statusbar")->currentMessage();
    if (!message.isEmpty())
        differences << QStringLiteral("status «%1»").arg(message);
    return differences.join(QStringLiteral(", "));
}
