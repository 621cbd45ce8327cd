/*
 * Turns one column of a parsed table, with an optional second column of sticker numbers, into a
 * checked list, and words in Russian what is wrong with it. make_number_list walks the rows once,
 * collecting numbers, their file rows and problems, then makes a second pass for Excel numbers
 * that seem to have lost leading zeros. Entries with problems stay in the list; is_blocking
 * decides which kinds make usable() refuse it. The finished texts are also stored escaped and
 * encoded in one block, where their byte lengths can be compared.
 */
#include "number_list.h"

#include "form_model.h"
#include "text_rules.h"

#include <QHash>

#include <algorithm>

namespace veltora {

namespace {

// Characters as the registry counts them: a pair of surrogates is one.
int characters(const QString& text) {
    int count = 0;
    for (const QChar unit : text)
        count += unit.isLowSurrogate() ? 0 : 1;
    return count;
}

// Compares against '0' to '9' rather than using isDigit(), which would also accept digits of other
// scripts.
bool is_sticker_number(const QString& text) {
    if (text.size() != sticker_digits)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar character) { return character >= u'0' && character <= u'9'; });
}

// Russian plural by the last digits, with 11 to 14 tested first: 21 takes "номер" and 23 "номера",
// but 11 and 112 take "номеров".
QString numbers_word(int count) {
    const int last_two = count % 100;
    const int last = count % 10;
    if (last_two >= 11 && last_two <= 14)
        return QStringLiteral("номеров");
    if (last == 1)
        return QStringLiteral("номер");
    if (last >= 2 && last <= 4)
        return QStringLiteral("номера");
    return QStringLiteral("номеров");
}

} // namespace

// Each entry of ends is where its text stops and the next begins: texts of 3 and 5 encoded bytes
// give ends 3 and 8.
encoded_texts::encoded_texts(const QStringList& texts) {
    ends.reserve(std::size_t(texts.size()));
    for (const QString& text : texts) {
        bytes.append(file_bytes(xml_escaped(text)));
        ends.push_back(bytes.size());
    }
}

// Starts from the first length, since a start of 0 would win every comparison; an empty set gives
// 0.
qsizetype encoded_texts::shortest() const {
    qsizetype result = size() > 0 ? length(0) : 0;
    for (int index = 1; index < size(); ++index)
        result = std::min(result, length(index));
    return result;
}

qsizetype encoded_texts::longest() const {
    qsizetype result = 0;
    for (int index = 0; index < size(); ++index)
        result = std::max(result, length(index));
    return result;
}

// Names the two kinds that only warn, so a kind added later blocks the list unless it is excluded
// here.
bool is_blocking(list_problem_kind kind) {
    return kind != list_problem_kind::blank_row && kind != list_problem_kind::lost_leading_zeros;
}

QString problem_text(const list_problem& problem) {
    const QString row = QStringLiteral("Строка %1: ").arg(problem.row);
    switch (problem.kind) {
    case list_problem_kind::blank_row:
        return row + QStringLiteral("нет номера, строка пропущена");
    case list_problem_kind::duplicate:
        return row + QStringLiteral("номер «%1» повторяет строку %2")
                         .arg(problem.value)
                         .arg(problem.earlier_row);
    case list_problem_kind::number_too_long:
        return row + QStringLiteral("номер длиннее %1 символов (%2)")
                         .arg(listed_number_max)
                         .arg(characters(problem.value));
    case list_problem_kind::bad_sticker:
        if (problem.value.isEmpty())
            return row + QStringLiteral("нет номера наклейки");
        return row + QStringLiteral("номер наклейки «%1» не из %2 цифр")
                         .arg(problem.value)
                         .arg(sticker_digits);
    case list_problem_kind::lost_leading_zeros:
        // A width above 0 comes from the cell's own format and is stated as fact; 0 means the loss
        // was only inferred from other numbers in the column, hence the cautious wording below.
        if (problem.shown_width > 0)
            return row + QStringLiteral("число %1 из ячейки Excel показано там с ведущими нулями "
                                        "(%2 цифр), а записано без них")
                             .arg(problem.value)
                             .arg(problem.shown_width);
        return row + QStringLiteral("число %1 из ячейки Excel, возможно, потеряло ведущие нули")
                         .arg(problem.value);
    case list_problem_kind::too_many:
        // For this kind, value carries the list's size as decimal text, read back here to choose
        // the plural form.
        return QStringLiteral("В списке %1 %2, в партии может быть не больше %3")
            .arg(problem.value)
            .arg(numbers_word(problem.value.toInt()))
            .arg(form_limits::total_results_max);
    case list_problem_kind::empty_list:
        break;
    }
    return QStringLiteral("В списке нет ни одного номера");
}

bool number_list::usable() const {
    if (numbers.isEmpty())
        return false;
    return std::none_of(problems.begin(), problems.end(),
                        [](const list_problem& problem) { return is_blocking(problem.kind); });
}

QString number_list::summary() const {
    if (numbers.isEmpty())
        return QStringLiteral("Из списка: 0 номеров");
    return QStringLiteral("Из списка: %1 %2 (%3 … %4)")
        .arg(size())
        .arg(numbers_word(size()))
        .arg(numbers.first(), numbers.last());
}

number_list make_number_list(const number_table& table, const list_columns& columns) {
    number_list list;
    const int first_row = columns.header ? 1 : 0;
    const bool with_stickers = columns.stickers >= 0;

    // Where each Excel number of the two columns stands, and how wide its format shows it.
    QHash<qint64, int> numeric; // row * columns_max + column -> shown width
    // Distinct for each cell as long as column stays below workbook_columns_max; the 64-bit
    // product keeps large rows from overflowing.
    const auto key = [](int row, int column) { return qint64(row) * workbook_columns_max + column; };
    for (const numeric_cell& cell : table.numeric_cells) {
        if (cell.column == columns.numbers)
            numeric.insert(key(cell.row, cell.column), cell.shown_width);
    }
    // The longest zero-filled text number of the column: an Excel number shorter
    // than it most likely had its zeros dropped when it was typed.
    int zero_filled = 0;

    // Blank rows after the last number are left out without a problem, while those between numbers
    // are reported. With no numbers at all this stays at first_row - 1, so the main loop does not
    // run.
    int last_number_row = first_row - 1;
    for (int row = first_row; row < int(table.rows.size()); ++row) {
        if (!is_blank(table.cell(row, columns.numbers)))
            last_number_row = row;
    }

    QHash<QString, int> seen; // number -> its first row
    seen.reserve(last_number_row - first_row + 1);
    list.numbers.reserve(last_number_row - first_row + 1);
    list.rows.reserve(std::size_t(std::max(0, last_number_row - first_row + 1)));
    std::vector<int> numeric_entries; // indices into the list
    for (int row = first_row; row <= last_number_row; ++row) {
        const int file_row = row + 1;
        const QString number = table.cell(row, columns.numbers).trimmed();
        if (number.isEmpty()) {
            list.problems.push_back({list_problem_kind::blank_row, file_row, QString(), 0, 0});
            continue;
        }
        // Only the first occurrence is stored, so a number in rows 2, 5 and 9 gives two problems,
        // both pointing to row 2.
        const auto earlier = seen.constFind(number);
        if (earlier != seen.constEnd())
            list.problems.push_back(
                {list_problem_kind::duplicate, file_row, number, earlier.value(), 0});
        else
            seen.insert(number, file_row);
        if (characters(number) > listed_number_max)
            list.problems.push_back({list_problem_kind::number_too_long, file_row, number, 0, 0});
        if (with_stickers) {
            const QString sticker = table.cell(row, columns.stickers).trimmed();
            if (!is_sticker_number(sticker))
                list.problems.push_back({list_problem_kind::bad_sticker, file_row, sticker, 0, 0});
            list.stickers.append(sticker);
        }
        // The size before the append below is the index this number is about to get.
        if (numeric.contains(key(row, columns.numbers)))
            numeric_entries.push_back(list.size());
        else if (number.startsWith(u'0'))
            zero_filled = std::max(zero_filled, int(number.size()));
        list.numbers.append(number);
        list.rows.push_back(file_row);
    }

    // A separate pass, because zero_filled is final only after the last row. With a text "000123"
    // in the column it is 6, so an Excel number 4567 is reported with width 0; if its own format
    // shows six digits, it is reported with width 6.
    for (const int entry : numeric_entries) {
        const QString& number = list.numbers.at(entry);
        const int row = list.rows[std::size_t(entry)];
        const int shown = numeric.value(key(row - 1, columns.numbers));
        if (shown > number.size() || zero_filled > number.size())
            list.problems.push_back(
                {list_problem_kind::lost_leading_zeros, row, number, 0,
                 shown > number.size() ? shown : 0});
    }
    // Brings the second pass's problems into row order; being stable, it keeps problems of one row
    // in the order they were found. It has to run before the list-wide problems below are added,
    // whose row 0 would move them to the front.
    std::stable_sort(list.problems.begin(), list.problems.end(),
                     [](const list_problem& a, const list_problem& b) { return a.row < b.row; });

    if (list.numbers.isEmpty())
        list.problems.push_back({list_problem_kind::empty_list, 0, QString(), 0, 0});
    else if (list.size() > form_limits::total_results_max)
        list.problems.push_back(
            {list_problem_kind::too_many, 0, QString::number(list.size()), 0, 0});

    // Built once the lists are complete and held as shared constant data; encoded_stickers is left
    // unset when no sticker column was chosen.
    list.encoded_numbers = std::make_shared<const encoded_texts>(list.numbers);
    if (with_stickers)
        list.encoded_stickers = std::make_shared<const encoded_texts>(list.stickers);
    return list;
}

} // namespace veltora
