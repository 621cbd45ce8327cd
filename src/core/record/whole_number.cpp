#include "whole_number.h"

#include "text_rules.h"

#include <QChar>

#include <algorithm>

namespace veltora {

namespace {

// Reads the code point at `index` and moves past it, so that digits and spaces
// outside the Basic Multilingual Plane are judged as whole characters. A lone
// surrogate comes back as itself and is neither a digit nor a space.
uint next_code_point(QStringView text, qsizetype& index) {
    const QChar unit = text.at(index);
    ++index;
    if (unit.isHighSurrogate() && index < text.size() && text.at(index).isLowSurrogate()) {
        const QChar low = text.at(index);
        ++index;
        return QChar::surrogateToUcs4(unit, low);
    }
    return unit.unicode();
}

uint code_point_at(QStringView text, qsizetype index) {
    return next_code_point(text, index);
}

void skip_spaces(QStringView text, qsizetype& index) {
    while (index < text.size()) {
        qsizetype next = index;
        if (!QChar::isSpace(next_code_point(text, next)))
            return;
        index = next;
    }
}

} // namespace

whole_number::whole_number(long long value)
    : negative(value < 0) {
    // Through the unsigned type so that the most negative value has a magnitude.
    unsigned long long rest = negative ? 0ull - static_cast<unsigned long long>(value)
                                       : static_cast<unsigned long long>(value);
    magnitude.clear();
    do {
        magnitude.push_back(static_cast<char>('0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    std::reverse(magnitude.begin(), magnitude.end());
}

std::optional<whole_number> whole_number::from_text(QStringView text) {
    qsizetype index = 0;
    skip_spaces(text, index);

    bool minus = false;
    if (index < text.size() && (text.at(index) == u'+' || text.at(index) == u'-')) {
        minus = text.at(index) == u'-';
        ++index;
    }

    // An underscore counts only with a digit on either side of it.
    std::string digits;
    while (index < text.size()) {
        const qsizetype start = index;
        const uint character = next_code_point(text, index);
        if (QChar::isDigit(character)) {
            digits.push_back(static_cast<char>('0' + QChar::digitValue(character)));
        } else if (character != u'_' || digits.empty() || index == text.size() ||
                   !QChar::isDigit(code_point_at(text, index))) {
            index = start;
            break;
        }
    }
    if (digits.empty())
        return std::nullopt;

    skip_spaces(text, index);
    if (index != text.size())
        return std::nullopt;

    whole_number number;
    const auto first_significant = digits.find_first_not_of('0');
    number.magnitude = first_significant == std::string::npos ? std::string("0")
                                                              : digits.substr(first_significant);
    number.negative = minus && number.magnitude != "0";
    return number;
}

QString whole_number::decimal() const {
    QString text;
    text.reserve(static_cast<int>(magnitude.size()) + 1);
    if (negative)
        text.append(u'-');
    text.append(QLatin1String(magnitude.data(), static_cast<int>(magnitude.size())));
    return text;
}

void whole_number::append_zero_filled(QByteArray& out, int width) const {
    const int length = static_cast<int>(magnitude.size()) + (negative ? 1 : 0);
    if (negative)
        out.append('-');
    if (width > length)
        out.append(width - length, '0');
    out.append(magnitude.data(), static_cast<int>(magnitude.size()));
}

QString whole_number::zero_filled(int width) const {
    QByteArray ascii;
    append_zero_filled(ascii, width);
    return QString::fromLatin1(ascii);
}

whole_number whole_number::plus(qint64 step) const {
    whole_number sum = *this;
    auto digit = sum.magnitude.rbegin();
    for (quint64 carry = quint64(step); carry != 0; carry /= 10) {
        if (digit == sum.magnitude.rend()) {
            sum.magnitude.insert(sum.magnitude.begin(), '0');
            digit = sum.magnitude.rbegin() + (sum.magnitude.size() - 1);
        }
        carry += quint64(*digit - '0');
        *digit = char('0' + carry % 10);
        ++digit;
    }
    return sum;
}

void whole_number::increment() {
    if (!negative) {
        for (auto digit = magnitude.rbegin(); digit != magnitude.rend(); ++digit) {
            if (*digit != '9') {
                ++*digit;
                return;
            }
            *digit = '0';
        }
        magnitude.insert(magnitude.begin(), '1');
        return;
    }

    // A negative value moves towards zero: its magnitude goes down by one.
    for (auto digit = magnitude.rbegin(); digit != magnitude.rend(); ++digit) {
        if (*digit != '0') {
            --*digit;
            break;
        }
        *digit = '9';
    }
    if (magnitude.size() > 1 && magnitude.front() == '0')
        magnitude.erase(magnitude.begin());
    if (magnitude == "0")
        negative = false;
}

int counter_width(const QString& typed_counter) {
    // A digit outside the Basic Multilingual Plane is one character to the
    // operator, though it takes two UTF-16 units.
    const QString counter = trimmed_spaces(typed_counter);
    int characters = 0;
    for (qsizetype index = 0; index < counter.size(); ++characters)
        next_code_point(counter, index);
    return characters;
}

} // namespace veltora
