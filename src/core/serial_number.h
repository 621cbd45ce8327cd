#pragma once

#include "whole_number.h"

#include <QByteArray>
#include <QString>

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

private:
    QString number_prefix;
    QString number_tail;
    whole_number current_counter;
    int width;
};

} // namespace veltora
