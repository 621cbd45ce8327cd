/*
 * Keeps two kinds of running number: a counter set between a fixed prefix and tail, and a
 * fixed-width sticker number held as an integer. Text is produced from the current value on
 * request, so reading it never moves the run.
 */
#include "serial_number.h"

#include "text_rules.h"

#include <algorithm>

namespace veltora {

serial_number_run::serial_number_run(const QString& prefix_zav_number,
                                     const whole_number& counter_zav_number, int zav_len,
                                     const QString& tail_zav_number)
    : number_prefix(without_leading_spaces(prefix_zav_number))
    , number_tail(without_trailing_spaces(tail_zav_number))
    , current_counter(counter_zav_number)
    , width(zav_len) {}

// Writes the counter alone; current() is the one that joins prefix and tail to it.
void serial_number_run::append_counter(QByteArray& out) const {
    current_counter.append_zero_filled(out, width);
}

QString serial_number_run::current() const {
    return number_prefix + current_counter.zero_filled(width) + number_tail;
}

void serial_number_run::advance() {
    current_counter.increment();
}

std::optional<serial_number_run> serial_number_run::after(qint64 records) const {
    if (current_counter.is_negative())
        return std::nullopt;
    // Jumps by addition on a copy, so this run keeps its place.
    serial_number_run later = *this;
    later.current_counter = current_counter.plus(records);
    return later;
}

bool sticker_run::is_sticker_number(QStringView text) {
    // Digits of other scripts are refused, which from_text() relies on when it subtracts '0'.
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](QChar character) {
               return character >= u'0' && character <= u'9';
           });
}

std::optional<sticker_run> sticker_run::from_text(const QString& first_sticker) {
    const QString sticker = trimmed_spaces(first_sticker);
    if (!is_sticker_number(sticker))
        return std::nullopt;
    qint64 value = 0;
    // Each digit shifts the value one decimal place: 4, 0, 7 give 4, 40, 407. Leading zeros vanish
    // here and come back in append_current().
    for (const QChar character : sticker)
        value = value * 10 + (character.unicode() - u'0');
    return sticker_run(value);
}

void sticker_run::append_current(QByteArray& out) const {
    char written[digits];
    qint64 rest = next;
    // Filled from the right, so a short value gets leading zeros; a value wider than `digits`
    // would lose its highest places.
    for (int index = digits - 1; index >= 0; --index) {
        written[index] = char('0' + rest % 10);
        rest /= 10;
    }
    out.append(written, digits);
}

QString sticker_run::current() const {
    // This local hides the class's `digits` width inside the function.
    QByteArray digits;
    append_current(digits);
    return QString::fromLatin1(digits);
}

} // namespace veltora
