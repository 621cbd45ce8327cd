/*
 * Splits texts at their counting digits and joins records that count on by one into segments. The
 * builder compares each new record with the open segment's first one, stepped by its count, so it
 * keeps no later records. A segment reaches the callback only when a record breaks it or finish()
 * is called.
 */
#include "record_segments.h"

namespace veltora {

namespace {

bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// 10 to the `width`, for widths up to counted_text::low_digits.
qint64 power_of_ten(int width) {
    qint64 power = 1;
    for (int digit = 0; digit < width; ++digit)
        power *= 10;
    return power;
}

} // namespace

counted_text counted_text::of(QStringView text) {
    counted_text counted;
    qsizetype end = text.size();
    while (end > 0 && !is_digit(text[end - 1]))
        --end;
    if (end == 0) {
        counted.head = text.toString();
        return counted;
    }
    qsizetype start = end;
    // Stops at 18 digits so that the value cannot overflow: of 20 digits, the first two stay in
    // the head.
    while (start > 0 && is_digit(text[start - 1]) && end - start < low_digits)
        --start;
    counted.head = text.left(start).toString();
    counted.tail = text.mid(end).toString();
    counted.width = int(end - start);
    for (qsizetype at = start; at < end; ++at)
        counted.value = counted.value * 10 + (text[at].unicode() - '0');
    return counted;
}

QString counted_text::text_after(qint64 step) const {
    if (width == 0)
        return head + tail;
    return head + QStringLiteral("%1").arg(value + step, width, 10, QLatin1Char('0')) + tail;
}

// A run ends where its width does: "100" does not follow "99", since 99 + 1 reaches 10 to the 2. A
// text without digits is followed by nothing.
bool counted_text::followed_by(QStringView text, qint64 step) const {
    if (width == 0 || text.size() != head.size() + width + tail.size() ||
        value + step >= power_of_ten(width) || !text.startsWith(head) || !text.endsWith(tail))
        return false;
    qint64 found = 0;
    for (qsizetype at = head.size(); at < head.size() + width; ++at) {
        if (!is_digit(text[at]))
            return false;
        found = found * 10 + (text[at].unicode() - '0');
    }
    return found == value + step;
}

void segment_builder::add(qint64 position, const QString& number, const QString& sticker,
                          qint64 claims) {
    if (open) {
        // The count is also the next record's distance from the first: after three records from
        // position 5, the next must stand at 8 with the first number plus 3.
        const qint64 step = open->count;
        const bool follows = position == open->first_position + step && claims == open->claims &&
                             open->number->followed_by(number, step) &&
                             sticker.isEmpty() == !open->sticker &&
                             (!open->sticker || open->sticker->followed_by(sticker, step));
        if (follows) {
            ++open->count;
            return;
        }
        finished(*open);
    }
    record_segment next;
    next.first_position = position;
    next.count = 1;
    next.number = counted_text::of(number);
    if (!sticker.isEmpty())
        next.sticker = counted_text::of(sticker);
    next.claims = claims;
    open = next;
}

void segment_builder::finish() {
    if (open)
        finished(*open);
    // Emptied so that a repeated call hands over nothing twice.
    open.reset();
}

} // namespace veltora
