#pragma once

// The property both number-list targets check on whatever table they read.

#include "fuzz_support.h"

#include "number_list.h"
#include "number_table.h"
#include "problem_list.h"
#include "text_rules.h"

namespace fuzz {

// A character the file would drop or the operator would not see.
inline bool hidden(const QString& text) {
    for (int index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate() && index + 1 < text.size() &&
            text.at(index + 1).isLowSurrogate()) {
            if (QChar::category(QChar::surrogateToUcs4(unit, text.at(index + 1))) ==
                QChar::Other_Format)
                return true;
            ++index;
            continue;
        }
        if (unit.isSurrogate() || unit.unicode() >= 0xFFFE ||
            unit.category() == QChar::Other_Control || unit.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

// The element content read back: the three entities the writer makes, undone.
inline QByteArray unescaped(QByteArray encoded) {
    return encoded.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
}

// The list of a table's first two columns accounts for every row up to its last
// number: each is a number or a reported blank row; every number is trimmed and
// not empty, and its encoded form is text an XML element can hold (no raw "<",
// and every "&" starts an entity); a list without blocking problems is usable.
// Every entry is encoded as escaping and then encoding it would give. A usable list's numbers are
// free of control and format characters, and each is written exactly as it was read: never empty,
// nothing dropped or added. A table handed over (its text reused) gives the same list.
inline void check_number_list(const veltora::number_table& table, bool header) {
    using namespace veltora;
    const number_list list = make_number_list(table, list_columns{0, 1, header});
    FUZZ_CHECK(list.encoded_numbers && list.encoded_numbers->size() == list.size(),
               QStringLiteral("encoded entries"));
    FUZZ_CHECK(list.stickers.size() == list.numbers.size(), QStringLiteral("stickers"));
    int blank_rows = 0;
    for (const list_problem& problem : list.problems)
        blank_rows += problem.kind == list_problem_kind::blank_row ? 1 : 0;
    const int last_row = list.rows.empty() ? 0 : list.rows.back();
    const int first_row = header ? 2 : 1;
    FUZZ_CHECK(list.rows.empty() || list.size() + blank_rows == last_row - first_row + 1,
               QStringLiteral("%1 numbers, %2 blank rows, last row %3")
                   .arg(list.size())
                   .arg(blank_rows)
                   .arg(last_row));
    for (int index = 0; index < list.size(); ++index) {
        const QString& number = list.numbers.at(index);
        FUZZ_CHECK(!number.isEmpty() && number == number.trimmed(), number);
        const QByteArray encoded(list.encoded_numbers->data(index),
                                 int(list.encoded_numbers->length(index)));
        // Encoded in one pass, exactly as escaping and then encoding would.
        FUZZ_CHECK(encoded == file_bytes(xml_escaped(number)), shown_value(number));
        FUZZ_CHECK(!encoded.contains('<'), QString::fromUtf8(encoded));
        for (int at = encoded.indexOf('&'); at >= 0; at = encoded.indexOf('&', at + 1))
            FUZZ_CHECK(encoded.mid(at, 5) == "&amp;" || encoded.mid(at, 4) == "&lt;" ||
                           encoded.mid(at, 4) == "&gt;",
                       QString::fromUtf8(encoded));
        if (list.usable()) {
            FUZZ_CHECK(!hidden(number), shown_value(number));
            FUZZ_CHECK(!encoded.isEmpty() && unescaped(encoded) == number.toUtf8(),
                       shown_value(number));
        }
    }
    // A table handed over gives the very list a kept one gives: its numbers are
    // moved within the table's own text, never past a byte still to be read.
    number_table handed = table;
    const number_list moved = make_number_list(std::move(handed), list_columns{0, 1, header});
    FUZZ_CHECK(moved.numbers == list.numbers && moved.stickers == list.stickers &&
                   moved.rows == list.rows && moved.problems.size() == list.problems.size(),
               QStringLiteral("the list of a table handed over"));
    for (std::size_t index = 0; index < list.problems.size(); ++index)
        FUZZ_CHECK(problem_text(moved.problems[index]) == problem_text(list.problems[index]),
                   problem_text(moved.problems[index]));
    bool blocking = list.numbers.isEmpty();
    for (const list_problem& problem : list.problems)
        blocking = blocking || is_blocking(problem.kind);
    FUZZ_CHECK(list.usable() == !blocking, QStringLiteral("usable"));
}

} // namespace fuzz
