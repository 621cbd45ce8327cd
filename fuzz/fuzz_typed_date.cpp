// Typed-date reading.
// Properties: a text is taken exactly when it has the typed grammar (checked here
// with a regular expression: " d" or d or dd, a dot, m or mm, a dot, yyyy, ASCII
// digits only) and names a real day from year 1 on, and the date is the one
// written; a taken date shown and read again, and stored and read again, is the
// same date.

#include "fuzz_support.h"

#include "date_text.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::pieces input(data, size);
    const bool utf16 = input.next_number(2) == 1;
    const QString text = input.next_text(utf16);

    static const QRegularExpression grammar(
        QStringLiteral("\\A(?: ([0-9])|([0-9]{1,2}))\\.([0-9]{1,2})\\.([0-9]{4})\\z"));
    const QRegularExpressionMatch match = grammar.match(text);
    bool expected = false;
    QDate written;
    if (match.hasMatch()) {
        const int day =
            (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toInt();
        const int month = match.captured(3).toInt();
        const int year = match.captured(4).toInt();
        expected = year >= 1 && QDate::isValid(year, month, day);
        if (expected)
            written = QDate(year, month, day);
    }

    const auto date = veltora::read_typed_date(text);
    FUZZ_CHECK(date.has_value() == expected, text);
    if (!date)
        return 0;
    FUZZ_CHECK(*date == written, text);
    const QString shown = veltora::shown_date(*date);
    FUZZ_CHECK(veltora::read_typed_date(shown) == date, shown);
    const QString stored = veltora::stored_date(*date);
    FUZZ_CHECK(stored.size() == 10, stored);
    FUZZ_CHECK(veltora::read_stored_date(stored) == date, stored);
    return 0;
}
