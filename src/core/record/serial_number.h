#pragma once

#include "whole_number.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace veltora {

// The instruments' numbers of one batch: prefix, zero-filled counter, tail.
// The run advances by one per record and carries on across files.
class serial_number_run final {
public:
    serial_number_run(const QString& prefix_zav_number, const whole_number& counter_zav_number,
                      int zav_len, const QString& tail_zav_number);

    // The prefix without its leading spaces and the tail without its trailing ones.
    const QString& prefix() const { return number_prefix; }
    const QString& tail() const { return number_tail; }

    void append_counter(QByteArray& out) const;

    // The whole number of the current record, as written into the file.
    QString current() const;

    void advance();
    // The run `records` numbers further on, when its counter is not negative (a
    // negative one is only ever advanced one by one).
    std::optional<serial_number_run> after(qint64 records) const;

private:
    QString number_prefix;
    QString number_tail;
    whole_number current_counter;
    int width;
};

// The sticker numbers of a batch whose instruments each carry their own sticker
// from one roll: record k gets first + k - 1, always 11 digits with leading zeros.
class sticker_run final {
public:
    // The registry's sticker number is exactly this many digits; its rule's
    // pattern (the sticker's row, form_fields.cpp) is built from it.
    static constexpr int digits = 11;
    static constexpr qint64 last_sticker = [] {
        qint64 past = 1;
        for (int digit = 0; digit < digits; ++digit)
            past *= 10;
        return past - 1;
    }();

    // A sticker number as the registry takes it: exactly `digits` decimal digits.
    static bool is_sticker_number(QStringView text);
    // The sticker field as the first of the run: a sticker number once spaces at
    // both ends are removed; anything else gives no run.
    static std::optional<sticker_run> from_text(const QString& first_sticker);
    explicit sticker_run(qint64 first)
        : next(first) {}

    // Whether the next `count` records still get 11-digit stickers; a batch
    // that would pass 99999999999 is refused before anything is written.
    bool covers(qint64 count) const { return count <= last_sticker - next + 1; }

    void append_current(QByteArray& out) const;
    QString current() const;
    void advance() { ++next; }
    // The run `records` stickers further on.
    sticker_run after(qint64 records) const { return sticker_run(next + records); }

private:
    qint64 next;
};

} // namespace veltora
