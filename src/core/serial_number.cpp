/*
 * Trims the number's outer spaces once, at construction, then gives the current counter alone as
 * bytes or joined with prefix and tail.
 */
#include "serial_number.h"

#include "text_rules.h"

namespace veltora {

serial_number_run::serial_number_run(const QString& prefix_zav_number,
                                     const whole_number& counter_zav_number, int zav_len,
                                     const QString& tail_zav_number)
    : number_prefix(without_leading_spaces(prefix_zav_number))
    , number_tail(without_trailing_spaces(tail_zav_number))
    , current_counter(counter_zav_number)
    , width(zav_len) {}

void serial_number_run::append_counter(QByteArray& out) const {
    current_counter.append_zero_filled(out, width);
}

QString serial_number_run::current() const {
    return number_prefix + current_counter.zero_filled(width) + number_tail;
}

// Reading leaves the counter as it is, so without one call here per record the next record repeats
// the number.
void serial_number_run::advance() {
    current_counter.increment();
}

} // namespace veltora
