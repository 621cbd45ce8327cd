#pragma once

// The two date fields of tab 2 and their calendar pop-ups: a date typed and
// validated when its editing ends, a date picked from the calendar, the pop-up's
// clear button, and the stored date behind each field (yyyy-MM-dd, or empty)
// that the form reads whether the date was typed or picked. A date is typed only
// while the pointer is over its field; taking the focus opens the calendar.
// Every change of a stored date is reported with `date_changed`, after which
// the window re-checks tab 2; what a valid date is is the core's (date_text.h).

#include <QObject>
#include <QString>

#include <memory>

class Calendar;
class QLineEdit;

class date_fields final : public QObject {
    Q_OBJECT
public:
    // The verification date and the date the verification is valid until; their
    // texts as given are the stored dates at the start.
    date_fields(QLineEdit* verification, QLineEdit* valid_until);
    ~date_fields() override;

    // The stored date behind `field`, as yyyy-MM-dd; empty when none.
    QString stored(const QLineEdit* field) const;
    // The stored date, its shown text and the calendar's selection, as a typed
    // date leaves them; an empty date clears the field and keeps the selection,
    // as the calendar's clear button does.
    void show(QLineEdit* field, const QString& stored);
    // A date still being typed is taken as leaving its field would take it: a
    // valid one stored, anything else put back.
    void commit_typed();
    // The calendars open on today again, as at start.
    void select_today();

signals:
    // A stored date was set or cleared; `field` is the date field whose editing
    // ended, or null when the calendar set it.
    void date_changed(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct date_field;
    date_field& of(const QLineEdit* field) const;
    void focus_event(date_field& date, const QEvent* event);
    void validate(date_field& date, QWidget* source);
    void take_picked(date_field& date);
    void clear(date_field& date);

    std::unique_ptr<date_field> verification;
    std::unique_ptr<date_field> valid_until;
    bool calendar_open = false;
    QLineEdit* focus_returning_from_calendar = nullptr;
};
