/*
 * Supplies the number and sticker of the current record from one of two number sources, a counter
 * run or a list, with stickers coming from a run, the list or nowhere. The append and current
 * methods only read the present state; advance() moves it on, so a record's bytes are taken before
 * that call. A list is walked by `position`, which its numbers and stickers share.
 */
#include "record_numbers.h"

namespace veltora {

record_numbers::record_numbers(const serial_number_run& counter)
    : counter_run(counter) {}

record_numbers::record_numbers(std::shared_ptr<const number_list> list, bool stickers_from_list)
    : list(std::move(list)) {
    // `this->list` is needed: the parameter of the same name has been moved from and is null here.
    numbers = this->list->encoded_numbers;
    if (stickers_from_list)
        listed_stickers = this->list->encoded_stickers;
}

void record_numbers::use_sticker_run(const sticker_run& run) {
    // Drops the list's stickers so that only one sticker source remains; the numbers still come
    // from the list or counter.
    listed_stickers.reset();
    stickers = run;
}

QString record_numbers::prefix() const {
    return counter_run ? counter_run->prefix() : QString();
}

QString record_numbers::tail() const {
    return counter_run ? counter_run->tail() : QString();
}

void record_numbers::append_number(QByteArray& out) const {
    if (counter_run)
        counter_run->append_counter(out);
    else if (position < numbers->size())
        out.append(numbers->data(position), numbers->length(position));
}

void record_numbers::append_sticker(QByteArray& out) const {
    if (stickers)
        stickers->append_current(out);
    else if (listed_stickers && position < listed_stickers->size())
        out.append(listed_stickers->data(position), listed_stickers->length(position));
}

QString record_numbers::current_number() const {
    if (counter_run)
        return counter_run->current();
    return position < list->size() ? list->numbers.at(position) : QString();
}

QString record_numbers::current_sticker() const {
    if (stickers)
        return stickers->current();
    if (listed_stickers && position < list->stickers.size())
        return list->stickers.at(position);
    return QString();
}

void record_numbers::advance() {
    if (counter_run)
        counter_run->advance();
    else
        ++position;
    // A sticker run steps with either number source, while listed stickers follow `position`.
    if (stickers)
        stickers->advance();
}

std::optional<record_numbers> record_numbers::run_after(qint64 records) const {
    if (!counter_run)
        return std::nullopt;
    std::optional<serial_number_run> counter = counter_run->after(records);
    if (!counter)
        return std::nullopt;
    // The copy keeps the prefix, tail and width; this object does not move.
    record_numbers later = *this;
    later.counter_run = counter;
    if (stickers)
        later.stickers = stickers->after(records);
    return later;
}

std::optional<QString> record_numbers::shortfall(qint64 count) const {
    // Compares with what is left, not the whole list: with 10 entries at position 4, a count of 7
    // exceeds 6, and the message names 10 numbers and 4 + 7 = 11 instruments.
    if (list && count > qint64(list->size()) - position)
        return QStringLiteral("В списке %1 номеров, а в партии %2 СИ")
            .arg(list->size())
            .arg(position + count);
    if (stickers && !stickers->covers(count))
        return QStringLiteral("Номера наклеек с %1 на %2 СИ выходят за 99999999999")
            .arg(stickers->current())
            .arg(count);
    return std::nullopt;
}

} // namespace veltora
