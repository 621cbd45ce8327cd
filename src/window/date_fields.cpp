#include "date_fields.h"

#include "calendar.h"
#include "date_text.h"
#include "field_marks.h"
#include "menu.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// What a date field shows for a stored date: the date as typed, or nothing.
QString shown_text(const QString& stored) {
    const auto date = veltora::read_stored_date(stored);
    return date ? veltora::shown_date(*date) : QString();
}

} // namespace

struct date_fields::date_field {
    QLineEdit* field;
    Calendar calendar;
    QString stored;
    // Only the verification date is required, so only its field is marked when cleared.
    bool required;

    date_field(QLineEdit* shown, bool is_required)
        : field(shown)
        , calendar(shown)
        , stored(shown->text())
        , required(is_required) {}
};

date_fields::date_fields(QLineEdit* verification_field, QLineEdit* valid_until_field)
    : verification(std::make_unique<date_field>(verification_field, true))
    , valid_until(std::make_unique<date_field>(valid_until_field, false)) {
    for (date_field* const date : {verification.get(), valid_until.get()}) {
        connect(date->calendar.widget, &QCalendarWidget::clicked, this,
                [this, date] { take_picked(*date); });
        connect(date->calendar.widgetPushButton, &QPushButton::clicked, this,
                [this, date] { clear(*date); });
        // A typed date counts once its editing ends.
        connect(date->field, &QLineEdit::editingFinished, this,
                [this, date] { validate(*date, date->field); });
        date->field->installEventFilter(this);
    }
}

date_fields::~date_fields() = default;

date_fields::date_field& date_fields::of(const QLineEdit* field) const {
    return field == verification->field ? *verification : *valid_until;
}

QString date_fields::stored(const QLineEdit* field) const {
    return of(field).stored;
}

void date_fields::show(QLineEdit* field, const QString& stored) {
    date_field& date = of(field);
    date.stored = stored;
    if (const auto shown = veltora::read_stored_date(stored)) {
        field->setText(veltora::shown_date(*shown));
        date.calendar.setSelectedDate(*shown);
    } else {
        field->clear();
    }
}

void date_fields::select_today() {
    for (date_field* const date : {verification.get(), valid_until.get()})
        date->calendar.setSelectedDate(QDate::currentDate());
}

bool date_fields::eventFilter(QObject* watched, QEvent* event) {
    for (date_field* const date : {verification.get(), valid_until.get()})
        if (watched == date->field)
            focus_event(*date, event);
    return QObject::eventFilter(watched, event);
}

// A date can be typed only while the pointer is over its field; taking the
// focus opens the calendar, and the pop-up runs until it closes.
void date_fields::focus_event(date_field& date, const QEvent* event) {
    QLineEdit* const field = date.field;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The focus coming back from the closing pop-up must not reopen it. It
        // comes while the pop-up closes, or, where the pop-up took the window's
        // activation, with the window's activation right after.
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        const bool returning =
            reason == Qt::PopupFocusReason ||
            (reason == Qt::ActiveWindowFocusReason && field == focus_returning_from_calendar);
        focus_returning_from_calendar = nullptr;
        if (calendar_open || returning)
            return;
        calendar_open = true;
        date.calendar.toolbutton->showMenu();
        calendar_open = false;
        if (!field->isActiveWindow())
            focus_returning_from_calendar = field;
        break;
    }
    case QEvent::Enter:
        field->setReadOnly(false);
        break;
    case QEvent::Leave:
        field->setReadOnly(true);
        break;
    default:
        break;
    }
}

void date_fields::validate(date_field& date, QWidget* source) {
    QLineEdit* const field = date.field;
    if (field->text().isEmpty()) {
        date.stored.clear();
        field->clear();
    } else if (const auto typed = veltora::read_typed_date(field->text())) {
        date.stored = veltora::stored_date(*typed);
        field->setText(veltora::shown_date(*typed));
        date.calendar.setSelectedDate(*typed);
    } else {
        field->setText(shown_text(date.stored));
    }
    emit date_changed(source);
}

// Saving, the unsaved-work question and opening run this first, since their
// keys and seams leave the focus where it is.
void date_fields::commit_typed() {
    for (date_field* const date : {verification.get(), valid_until.get()})
        if (date->field->text() != shown_text(date->stored))
            validate(*date, nullptr);
}

// Years before 1000 are shown and stored with leading zeros (0999), like a
// typed one; the calendar reaches back to the year 1 only.
void date_fields::take_picked(date_field& date) {
    QLineEdit* const field = date.field;
    const QDate picked = date.calendar.widget->selectedDate();
    date.calendar.widgetMenu->close();
    field->setText(veltora::shown_date(picked));
    date.stored = veltora::stored_date(picked);
    // Losing the focus ends the editing, which validates; a field that never
    // had the focus is validated here, so that every pick re-checks tab 2.
    const bool had_focus = field->hasFocus();
    field->clearFocus();
    if (!had_focus)
        validate(date, nullptr);
    field->setReadOnly(true);
}

// The pop-up stays open and keeps its selection.
void date_fields::clear(date_field& date) {
    date.stored.clear();
    date.field->clear();
    if (date.required)
        mark(date.field);
    emit date_changed(nullptr);
}
