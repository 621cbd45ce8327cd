// The two date fields: typed dates validated when editing ends, dates picked
// from the calendar pop-ups, and the pop-ups' clear buttons. Each stored date
// is yyyy-MM-dd or empty, and every change of one re-checks tab 2.

#include "main_window.h"

#include "date_text.h"
#include "menu.h"
#include "style.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QPushButton>
#include <QToolButton>

void main_window::make_calendars() {
    calendar_vrf = std::make_unique<Calendar>(ui.lineEdit_9);
    connect(calendar_vrf->widget, &QCalendarWidget::clicked, this, &main_window::vrf_date);
    calendar_valid = std::make_unique<Calendar>(ui.lineEdit_10);
    connect(calendar_valid->widget, &QCalendarWidget::clicked, this, &main_window::valid_date);
    connect(calendar_vrf->widgetPushButton, &QPushButton::clicked, this,
            &main_window::vrfDateClear);
    connect(calendar_valid->widgetPushButton, &QPushButton::clicked, this,
            &main_window::validDateClear);
    ui.lineEdit_9->installEventFilter(this);
    ui.lineEdit_10->installEventFilter(this);
}

Calendar& main_window::calendar_of(const QLineEdit* date_field) const {
    return date_field == ui.lineEdit_9 ? *calendar_vrf : *calendar_valid;
}

QString& main_window::stored_date_of(const QLineEdit* date_field) {
    return date_field == ui.lineEdit_9 ? stored_vrf_date : stored_valid_date;
}

// A date can be typed only while the pointer is over its field; taking the
// focus opens the calendar, and the pop-up runs until it closes.
void main_window::date_field_event(QLineEdit* date_field, const QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The focus coming back from the closing pop-up must not reopen it. It
        // comes while the pop-up closes, or, where the pop-up took the window's
        // activation, with the window's activation right after.
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        const bool returning =
            reason == Qt::PopupFocusReason ||
            (reason == Qt::ActiveWindowFocusReason && date_field == focus_returning_from_calendar);
        focus_returning_from_calendar = nullptr;
        if (calendar_open || returning)
            return;
        calendar_open = true;
        calendar_of(date_field).toolbutton->showMenu();
        calendar_open = false;
        if (!isActiveWindow())
            focus_returning_from_calendar = date_field;
        break;
    }
    case QEvent::Enter:
        date_field->setReadOnly(false);
        break;
    case QEvent::Leave:
        date_field->setReadOnly(true);
        break;
    default:
        break;
    }
}

void main_window::dateValidator() {
    if (auto* const field = qobject_cast<QLineEdit*>(sender()))
        validate_date(field);
}

void main_window::validate_date(QLineEdit* date_field) {
    if (date_field != ui.lineEdit_9 && date_field != ui.lineEdit_10)
        return;
    QString& stored = stored_date_of(date_field);

    if (date_field->text().isEmpty()) {
        stored.clear();
        date_field->clear();
    } else if (const auto date = veltora::read_typed_date(date_field->text())) {
        stored = veltora::stored_date(*date);
        date_field->setText(veltora::shown_date(*date));
        calendar_of(date_field).setSelectedDate(*date);
    } else {
        const auto kept = veltora::read_stored_date(stored);
        date_field->setText(kept ? veltora::shown_date(*kept) : QString());
    }
    check_tab_2();
}

// A date still being typed is taken as leaving its field would take it: a valid
// one stored, anything else put back. Saving, the unsaved-work question and
// opening run this first, since their keys and seams leave the focus where it is.
void main_window::commit_typed_dates() {
    for (QLineEdit* const date_field : {ui.lineEdit_9, ui.lineEdit_10}) {
        const auto stored = veltora::read_stored_date(stored_date_of(date_field));
        if (date_field->text() != (stored ? veltora::shown_date(*stored) : QString()))
            validate_date(date_field);
    }
}

void main_window::vrf_date() {
    take_picked_date(ui.lineEdit_9);
}

void main_window::valid_date() {
    take_picked_date(ui.lineEdit_10);
}

// Years before 1000 are shown and stored with leading zeros (0999), like a
// typed one; the calendar reaches back to the year 1 only.
void main_window::take_picked_date(QLineEdit* date_field) {
    const Calendar& calendar = calendar_of(date_field);
    const QDate picked = calendar.widget->selectedDate();
    calendar.widgetMenu->close();
    date_field->setText(veltora::shown_date(picked));
    stored_date_of(date_field) = veltora::stored_date(picked);
    // Losing the focus ends the editing, which validates; a field that never
    // had the focus is validated here, so that every pick re-checks tab 2.
    const bool had_focus = date_field->hasFocus();
    date_field->clearFocus();
    if (!had_focus)
        validate_date(date_field);
    date_field->setReadOnly(true);
}

void main_window::vrfDateClear() {
    clear_date(ui.lineEdit_9);
}

void main_window::validDateClear() {
    clear_date(ui.lineEdit_10);
}

// The pop-up stays open and keeps its selection; only the verification date
// is required, so only its field is marked.
void main_window::clear_date(QLineEdit* date_field) {
    stored_date_of(date_field).clear();
    date_field->clear();
    if (date_field == ui.lineEdit_9)
        mark(ui.lineEdit_9);
    check_tab_2();
}
