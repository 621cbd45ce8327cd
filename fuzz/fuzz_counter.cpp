// Counter conversion and number stepping.
// Properties: a converted counter printed and read again is the same number,
// also when printed zero-filled to its typed width; its decimal form has no
// plus sign and no leading zero; each step of a number run adds exactly one
// (checked against decimal addition done here on the digits) and gives
// prefix + counter zero-filled to the typed width + tail.

#include "fuzz_support.h"

#include "serial_number.h"
#include "whole_number.h"

#include <QStringBuilder>

using veltora::whole_number;

namespace {

// The reference: decimal text plus one, digit by digit, sign included.
QString plus_one(const QString& decimal) {
    const bool negative = decimal.startsWith(u'-');
    QString digits = negative ? decimal.mid(1) : decimal;
    if (!negative) {
        int index = digits.size() - 1;
        while (index >= 0 && digits.at(index) == u'9')
            digits[index--] = u'0';
        if (index < 0)
            digits.prepend(u'1');
        else
            digits[index] = QChar(digits.at(index).unicode() + 1);
        return digits;
    }
    // -m + 1 = -(m - 1)
    int index = digits.size() - 1;
    while (digits.at(index) == u'0')
        digits[index--] = u'9';
    digits[index] = QChar(digits.at(index).unicode() - 1);
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits == QLatin1String("0") ? digits : u'-' + digits;
}

QString zero_filled_reference(const QString& decimal, int width) {
    const bool negative = decimal.startsWith(u'-');
    const QString digits = negative ? decimal.mid(1) : decimal;
    const int fill = width - decimal.size();
    return (negative ? QStringLiteral("-") : QString()) % QString(fill > 0 ? fill : 0, u'0') %
           digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::pieces input(data, size);
    const unsigned steps = input.next_number(64);
    const bool utf16 = input.next_number(2) == 1;
    const QString typed = input.next_text(utf16);
    const QString prefix = input.next_text();
    const QString tail = input.next_text();

    const auto number = whole_number::from_text(typed);
    if (!number)
        return 0;
    const QString decimal = number->decimal();
    FUZZ_CHECK(!decimal.isEmpty() && !decimal.startsWith(u'+'), decimal);
    FUZZ_CHECK(decimal != QLatin1String("-0"), typed);
    const QString digits = number->is_negative() ? decimal.mid(1) : decimal;
    FUZZ_CHECK(digits == QLatin1String("0") || !digits.startsWith(u'0'), decimal);
    for (const QChar character : digits)
        FUZZ_CHECK(character >= u'0' && character <= u'9', decimal);
    FUZZ_CHECK(whole_number::from_text(decimal) == number, typed + QLatin1String(" -> ") + decimal);

    const int width = veltora::counter_width(typed);
    const QString filled = number->zero_filled(width);
    FUZZ_CHECK(filled == zero_filled_reference(decimal, width), filled);
    FUZZ_CHECK(whole_number::from_text(filled) == number, typed + QLatin1String(" -> ") + filled);

    veltora::serial_number_run run(prefix, *number, width, tail);
    QString expected = decimal;
    for (unsigned step = 0; step <= steps; ++step) {
        const QString current = run.current();
        const QString counter = zero_filled_reference(expected, width);
        FUZZ_CHECK(current == run.prefix() + counter + run.tail(),
                   current + QLatin1String(" instead of ") + counter);
        QByteArray appended;
        run.append_counter(appended);
        FUZZ_CHECK(appended == counter.toLatin1(), QString::fromLatin1(appended));
        run.advance();
        expected = plus_one(expected);
    }
    return 0;
}
