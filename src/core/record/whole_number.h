#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace veltora {

// A whole number of any size, kept as its decimal digits, so that a counter
// typed in a 64-character field and advanced half a million times stays exact.
class whole_number final {
public:
    whole_number() = default;
    explicit whole_number(long long value);

    // The counter conversion: white space at both ends, an optional sign, one or
    // more decimal digits of any script, single underscores between digits.
    // Anything else gives no number.
    static std::optional<whole_number> from_text(QStringView text);

    bool is_negative() const { return negative; }

    // Decimal form: a minus sign for a negative value, never a plus sign.
    QString decimal() const;

    // The decimal form filled on the left with zeros to `width` characters, the
    // zeros after a minus sign; a longer form is never cut. Appended as ASCII.
    void append_zero_filled(QByteArray& out, int width) const;
    QString zero_filled(int width) const;

    // Adds one, crossing zero and powers of ten exactly.
    void increment();
    // This value plus `step` (at least 0), for a value that is not negative.
    whole_number plus(qint64 step) const;

    friend bool operator==(const whole_number& a, const whole_number& b) {
        return a.negative == b.negative && a.magnitude == b.magnitude;
    }

private:
    bool negative = false;
    std::string magnitude = "0"; // ASCII digits, most significant first, no leading zeros
};

// zav_len: the characters of the counter as typed once leading and trailing
// U+0020 are removed; a sign, leading zeros and other white space count.
int counter_width(const QString& typed_counter);

} // namespace veltora
