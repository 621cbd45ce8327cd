#include "date_text.h"

#include <cstdlib>

namespace veltora {

namespace {

// Only ASCII digits: a date typed with digits of another script is not taken.
bool is_ascii_digit(QChar character) {
    return character >= u'0' && character <= u'9';
}

// Reads between `min_digits` and `max_digits` ASCII digits at `index`.
bool read_digits(const QString& text, int& index, int min_digits, int max_digits, int& value) {
    int count = 0;
    value = 0;
    while (count < max_digits && index < text.size() && is_ascii_digit(text.at(index))) {
        value = value * 10 + (text.at(index).unicode() - u'0');
        ++index;
        ++count;
    }
    return count >= min_digits;
}

bool read_char(const QString& text, int& index, QChar expected) {
    if (index >= text.size() || text.at(index) != expected)
        return false;
    ++index;
    return true;
}

// The year with at least four digits, so that text order stays calendar order
// from year 1; a year before 1 keeps its minus sign in front of the padding.
QString padded_year(int year) {
    const QString digits =
        QString::number(std::abs(static_cast<long long>(year))).rightJustified(4, u'0');
    return year < 0 ? u'-' + digits : digits;
}

QString two_digits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

std::optional<QDate> read_typed_date(const QString& text) {
    int index = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    // A space may stand for the missing tens of a one-digit day.
    const bool day_read = read_char(text, index, u' ') ? read_digits(text, index, 1, 1, day)
                                                       : read_digits(text, index, 1, 2, day);
    if (!day_read || !read_char(text, index, u'.') || !read_digits(text, index, 1, 2, month) ||
        !read_char(text, index, u'.') || !read_digits(text, index, 4, 4, year) ||
        index != text.size())
        return std::nullopt;
    if (year < 1 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

QString shown_date(const QDate& date) {
    if (!date.isValid())
        return QString();
    return two_digits(date.day()) + u'.' + two_digits(date.month()) + u'.' +
           padded_year(date.year());
}

QString stored_date(const QDate& date) {
    if (!date.isValid())
        return QString();
    return padded_year(date.year()) + u'-' + two_digits(date.month()) + u'-' +
           two_digits(date.day());
}

std::optional<QDate> read_stored_date(const QString& text) {
    int index = 0;
    const bool before_year_one = read_char(text, index, u'-');
    int year = 0;
    int month = 0;
    int day = 0;
    if (!read_digits(text, index, 4, 4, year) || !read_char(text, index, u'-') ||
        !read_digits(text, index, 2, 2, month) || !read_char(text, index, u'-') ||
        !read_digits(text, index, 2, 2, day) || index != text.size())
        return std::nullopt;
    if (before_year_one)
        year = -year;
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace veltora
