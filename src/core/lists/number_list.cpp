#include "number_list.h"

#include "form_model.h"
#include "number_list_layout.h"
#include "problem_list.h"
#include "registry_rules.h"
#include "serial_number.h"
#include "text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace veltora {

namespace {

// Characters as the registry counts them: a pair of surrogates is one.
int characters(QStringView text) {
    int count = 0;
    for (const QChar unit : text)
        count += unit.isLowSurrogate() ? 0 : 1;
    return count;
}

// The first character of a text that the file would drop (control characters
// other than tab and line breaks, lone surrogates, U+FFFE, U+FFFF) or hold
// without the operator seeing it (tab, line breaks, format characters such as a
// byte-order mark, zero-width spaces and bidi marks).
std::optional<char32_t> hidden_character(QStringView text) {
    const int size = int(text.size());
    for (int index = 0; index < size; ++index) {
        const QChar unit = text.at(index);
        if (unit.unicode() >= 0x20 && unit.unicode() < 0x7F)
            continue; // printable ASCII, most of any number
        if (unit.isHighSurrogate() && index + 1 < size && text.at(index + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(unit, text.at(index + 1));
            if (QChar::category(code) == QChar::Other_Format)
                return code;
            ++index;
            continue;
        }
        if (unit.isSurrogate() || unit.unicode() == 0xFFFE || unit.unicode() == 0xFFFF)
            return unit.unicode();
        const QChar::Category category = unit.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return unit.unicode();
    }
    return std::nullopt;
}

QString hidden_character_text(char32_t code) {
    const QString named = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    if (code < 0x10000 && QChar::isSurrogate(code))
        return QStringLiteral("половина суррогатной пары %1, которую нельзя записать в XML")
            .arg(named);
    switch (QChar::category(code)) {
    case QChar::Other_Control:
        return QStringLiteral("управляющий знак %1").arg(named);
    case QChar::Other_Format:
        return QStringLiteral("невидимый знак %1").arg(named);
    default:
        return QStringLiteral("знак %1, который нельзя записать в XML").arg(named);
    }
}

QString numbers_word(int count) {
    return QString::fromUtf8(plural(count, "номер", "номера", "номеров"));
}

} // namespace

text_column::text_column(const QStringList& texts) {
    reserve(int(texts.size()));
    for (const QString& text : texts)
        append(text);
}

void text_column::write_over(QByteArray&& block) {
    chars = std::move(block);
    place = chars.data();
    placed = 0;
}

void text_column::append_moved(int offset, int size) {
    Q_ASSERT(place && offset >= placed);
    std::memmove(place + placed, place + offset, std::size_t(size));
    placed += size;
    ends.append(placed);
}

void text_column::end_writing_over() {
    if (!place)
        return;
    place = nullptr;
    chars.resize(placed);
    chars.squeeze();
}

QStringList text_column::toStringList() const {
    QStringList texts;
    texts.reserve(size());
    for (int index = 0; index < size(); ++index)
        texts.append(at(index));
    return texts;
}

namespace {

// Whether stored bytes are surely written as they stand: printable ASCII other
// than & < >, and characters of two bytes (U+0080 to U+07FF), which the writer
// never changes. Anything else is left to the writer's own rule to tell.
bool surely_written_as_stored(const char* bytes, int size) {
    static const std::array<bool, 256> plain = [] {
        std::array<bool, 256> table{};
        for (int byte = 0x20; byte < 0x7F; ++byte)
            table[std::size_t(byte)] = byte != '&' && byte != '<' && byte != '>';
        for (int byte = 0x80; byte <= 0xDF; ++byte)
            table[std::size_t(byte)] = true;
        return table;
    }();
    for (int index = 0; index < size; ++index) {
        if (!plain[static_cast<unsigned char>(bytes[index])])
            return false;
    }
    return true;
}

} // namespace

encoded_texts::encoded_texts(const text_column& texts) {
    QString text;
    QByteArray written;
    const auto as_stored = [&](int index) {
        const char* const stored = texts.chars.constData() + texts.start(index);
        if (surely_written_as_stored(stored, texts.length(index)))
            return true;
        texts.read(index, text);
        const qsizetype size = written_size(text);
        if (size != texts.length(index))
            return false;
        written.resize(int(size));
        write_element_bytes(text, written.data());
        return std::memcmp(written.constData(), stored, std::size_t(size)) == 0;
    };
    int index = 0;
    while (index < texts.size() && as_stored(index))
        ++index;
    if (index == texts.size()) {
        bytes = texts.chars;
        ends = texts.ends;
        return;
    }
    // Sized once: the block of a full list would otherwise be copied as it doubles.
    ends.reserve(texts.size());
    prefer_large_pages(ends.constData(), std::size_t(ends.capacity()) * sizeof(int));
    qsizetype total = 0;
    for (index = 0; index < texts.size(); ++index) {
        texts.read(index, text);
        total += written_size(text);
        ends.append(int(total));
    }
    bytes.resize(int(total));
    prefer_large_pages(bytes.constData(), std::size_t(total));
    char* out = bytes.data();
    for (index = 0; index < texts.size(); ++index) {
        texts.read(index, text);
        out = write_element_bytes(text, out);
    }
}

bool encoded_texts::same(int first, int second) const {
    const qsizetype size = length(first);
    return size == length(second) && std::memcmp(data(first), data(second), std::size_t(size)) == 0;
}

std::size_t encoded_texts::hash(int index) const {
    return std::hash<std::string_view>()(std::string_view(data(index), std::size_t(length(index))));
}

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

bool is_blocking(list_problem_kind kind) {
    switch (kind) {
    case list_problem_kind::blank_row:
    case list_problem_kind::lost_leading_zeros:
    case list_problem_kind::lost_digits:
    case list_problem_kind::date_cell:
    case list_problem_kind::columns_cut:
    case list_problem_kind::digit_pieces:
    case list_problem_kind::running_index:
        return false;
    default:
        return true;
    }
}

QString problem_text(const list_problem& problem) {
    const QString row = QStringLiteral("Строка %1: ").arg(problem.row);
    const QString value = shown_value(problem.value);
    switch (problem.kind) {
    case list_problem_kind::blank_row:
        return row + QStringLiteral("нет номера, строка пропущена");
    case list_problem_kind::duplicate:
        return row +
               QStringLiteral("номер «%1» повторяет строку %2").arg(value).arg(problem.earlier_row);
    case list_problem_kind::number_too_long:
        return row + QStringLiteral("номер длиннее %1 символов (%2)")
                         .arg(instrument_number_max)
                         .arg(characters(problem.value));
    case list_problem_kind::hidden_character:
        return row + QStringLiteral("в номере «%1» %2; исправьте его в файле")
                         .arg(value, hidden_character_text(problem.character));
    case list_problem_kind::bad_sticker:
        if (problem.value.isEmpty())
            return row + QStringLiteral("нет номера наклейки");
        return row + QStringLiteral("номер наклейки «%1» не из %2 цифр")
                         .arg(value)
                         .arg(sticker_run::digits);
    case list_problem_kind::error_cell:
        return row + QStringLiteral("в ячейке Excel ошибка «%1» вместо номера").arg(value);
    case list_problem_kind::lost_leading_zeros:
        if (problem.shown_width > 0)
            return row + QStringLiteral("число %1 из ячейки Excel показано там с ведущими нулями "
                                        "(%2 цифр), а записано без них")
                             .arg(value)
                             .arg(problem.shown_width);
        return row + QStringLiteral("число %1 из ячейки Excel, возможно, потеряло ведущие нули")
                         .arg(value);
    case list_problem_kind::lost_digits:
        return row + QStringLiteral("число %1 из ячейки Excel длиннее 15 цифр: Excel хранит только "
                                    "15, остальные могли потеряться")
                         .arg(value);
    case list_problem_kind::date_cell:
        return row + QStringLiteral("ячейка Excel показана как дата или время, а записано её "
                                    "число %1")
                         .arg(value);
    case list_problem_kind::columns_cut:
        return row + QStringLiteral("столбцы правее %1-го не прочитаны").arg(table_columns_max);
    case list_problem_kind::digit_pieces:
        return QStringLiteral("Разделитель «%1» делит каждую строку на части из одних цифр: если "
                              "в файле дробные числа (12,5), номера взяты не целиком")
            .arg(value);
    case list_problem_kind::too_many:
        return QStringLiteral("В списке %1 %2, в партии может быть не больше %3")
            .arg(problem.value)
            .arg(numbers_word(problem.value.toInt()))
            .arg(form_limits::total_results_max);
    case list_problem_kind::running_index:
        return QStringLiteral(
                   "Номера от 1 до %1 подряд — похоже на № п/п, а не на заводские номера")
            .arg(value);
    case list_problem_kind::same_column:
        return QStringLiteral(
                   "Столбец %1 выбран и для номеров СИ, и для наклеек: у наклейки свой номер")
            .arg(problem.value);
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

namespace {

// The bytes of a cell made only of printable ASCII and letters of the Cyrillic
// block (U+0400 to U+04FF), the characters numbers are made of: none of them is
// a control, a format character or a space other than ' ', so such a cell is
// judged on its stored bytes without decoding it. Counts its characters.
bool plain_bytes(const char* bytes, int size, int& characters) {
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes);
    characters = 0;
    for (int at = 0; at < size; ++characters) {
        const unsigned char lead = in[at];
        if (lead >= 0x20 && lead < 0x7F) {
            ++at;
        } else if (lead >= 0xD0 && lead <= 0xD3 && at + 1 < size && (in[at + 1] & 0xC0) == 0x80) {
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

int stored_bytes(QStringView text) {
    QByteArray bytes;
    append_stored_text(bytes, text);
    return int(bytes.size());
}

// A cell of the table, trimmed of white space at both ends, and what the list
// must know of it. The trimmed text is a run of the cell's stored bytes: white
// space is whole characters at its ends.
struct trimmed_cell {
    int offset = 0; // in the table's block
    int size = 0;   // stored bytes
    int units = 0;  // UTF-16 code units
    int characters = 0;
    std::optional<char32_t> hidden;
    bool sticker = false; // eleven decimal digits
};

class cell_reader final {
public:
    explicit cell_reader(const number_table& table)
        : table(table) {}

    // Reads the cell at (row, column) from `block`, the table's block of text.
    trimmed_cell read(const char* block, int row, int column) {
        trimmed_cell cell;
        const auto at = std::size_t(row);
        if (column >= table.rows.cell_count(at))
            return cell;
        const int offset = table.rows.cell_offset(at, column);
        const int size = table.rows.cell_bytes(at, column);
        const char* const bytes = block + offset;
        int count = 0;
        if (plain_bytes(bytes, size, count)) {
            int first = 0;
            int end = size;
            while (first < end && bytes[first] == ' ')
                ++first;
            while (end > first && bytes[end - 1] == ' ')
                --end;
            cell.offset = offset + first;
            cell.size = end - first;
            cell.characters = count - (size - cell.size);
            cell.units = cell.characters;
            cell.sticker = cell.size == sticker_run::digits &&
                           std::all_of(bytes + first, bytes + end,
                                       [](char byte) { return byte >= '0' && byte <= '9'; });
            return cell;
        }
        read_stored_text(bytes, size, text);
        const QStringView whole(text);
        const QStringView trimmed = whole.trimmed();
        const int leading = int(trimmed.data() - whole.data());
        const int leading_bytes = stored_bytes(whole.left(leading));
        const int trailing_bytes = stored_bytes(whole.mid(leading + trimmed.size()));
        cell.offset = offset + leading_bytes;
        cell.size = size - leading_bytes - trailing_bytes;
        cell.units = int(trimmed.size());
        cell.characters = characters(trimmed);
        cell.hidden = hidden_character(trimmed);
        cell.sticker = sticker_run::is_sticker_number(trimmed);
        return cell;
    }

private:
    const number_table& table;
    QString text; // reused for every cell that must be decoded
};

// The list of a table's columns whose text is `block`. With `in_place`, the
// numbers are moved to the block's front and the block becomes theirs.
number_list make_list(const number_table& table, QByteArray block, const list_columns& columns,
                      bool in_place) {
    number_list list;
    const int first_row = columns.header ? 1 : 0;
    const bool with_stickers = columns.stickers >= 0;

    // Where each Excel number of the numbers' column stands, and what its format
    // shows; where an error stands in either chosen column.
    const auto key = [](int row, int column) { return qint64(row) * table_columns_max + column; };
    // The numbers' column's Excel numbers in row order (the last one of a cell
    // written twice counts), met by a cursor as the rows are read: a hash of half
    // a million numeric cells would cost more memory than the list itself.
    std::vector<const numeric_cell*> numeric;
    for (const numeric_cell& cell : table.numeric_cells) {
        if (cell.column == columns.numbers)
            numeric.push_back(&cell);
    }
    std::stable_sort(numeric.begin(), numeric.end(),
                     [](const numeric_cell* a, const numeric_cell* b) { return a->row < b->row; });
    std::size_t next_numeric = 0;
    const auto numeric_in = [&](int row) -> const numeric_cell* {
        const numeric_cell* found = nullptr;
        while (next_numeric < numeric.size() && numeric[next_numeric]->row <= row) {
            if (numeric[next_numeric]->row == row)
                found = numeric[next_numeric];
            ++next_numeric;
        }
        return found;
    };
    QSet<qint64> errors;
    for (const cell_place& cell : table.error_cells) {
        if (cell.column == columns.numbers || (with_stickers && cell.column == columns.stickers))
            errors.insert(key(cell.row, cell.column));
    }
    // The longest zero-filled text number of the column: an Excel number shorter
    // than it most likely had its zeros dropped when it was typed.
    int zero_filled = 0;

    // Sized once from the cells' bytes, a bound of what the trimmed texts take.
    const int table_rows_count = int(table.rows.size());
    int number_bytes = 0;
    int sticker_bytes = 0;
    for (int row = first_row; row < table_rows_count; ++row) {
        const auto bytes = [&](int column) {
            return column < table.rows.cell_count(std::size_t(row))
                       ? table.rows.cell_bytes(std::size_t(row), column)
                       : 0;
        };
        number_bytes += bytes(columns.numbers);
        if (with_stickers)
            sticker_bytes += bytes(columns.stickers);
    }
    const int most_entries = std::max(0, table_rows_count - first_row);
    list.numbers.reserve(most_entries);
    if (in_place) {
        block.detach();
        list.numbers.write_over(std::move(block));
    } else {
        list.numbers.reserve_text(number_bytes);
    }
    // Read through the column's own block when it was handed over.
    const char* const text = in_place ? list.numbers.block() : block.constData();
    if (with_stickers) {
        list.stickers.reserve(most_entries);
        list.stickers.reserve_text(sticker_bytes);
    }
    list.rows.reserve(std::size_t(most_entries));
    prefer_large_pages(list.rows.data(), list.rows.capacity() * sizeof(int));
    // Indices into the list of the Excel numbers, each with its cell.
    std::vector<std::pair<int, const numeric_cell*>> numeric_entries;
    cell_reader cells(table);
    const auto value = [text](const trimmed_cell& cell) {
        return stored_text(text + cell.offset, cell.size);
    };
    for (int row = first_row; row < table_rows_count; ++row) {
        const int file_row = row + 1;
        const trimmed_cell number = cells.read(text, row, columns.numbers);
        if (number.size == 0) {
            list.problems.push_back({list_problem_kind::blank_row, file_row, QString(), 0, 0});
            continue;
        }
        if (errors.contains(key(row, columns.numbers)))
            list.problems.push_back({list_problem_kind::error_cell, file_row, value(number), 0, 0});
        if (number.hidden)
            list.problems.push_back({list_problem_kind::hidden_character, file_row, value(number),
                                     0, 0, *number.hidden});
        if (number.characters > instrument_number_max)
            list.problems.push_back(
                {list_problem_kind::number_too_long, file_row, value(number), 0, 0});
        // The sticker is taken before its row's number moves: it may stand left of it.
        if (with_stickers) {
            const trimmed_cell sticker = cells.read(text, row, columns.stickers);
            if (errors.contains(key(row, columns.stickers)))
                list.problems.push_back(
                    {list_problem_kind::error_cell, file_row, value(sticker), 0, 0});
            else if (!sticker.sticker)
                list.problems.push_back(
                    {list_problem_kind::bad_sticker, file_row, value(sticker), 0, 0});
            list.stickers.append_stored(text + sticker.offset, sticker.size);
        }
        if (const numeric_cell* const cell = numeric_in(row)) {
            numeric_entries.emplace_back(list.size(), cell);
            if (cell->lost_digits)
                list.problems.push_back(
                    {list_problem_kind::lost_digits, file_row, value(number), 0, 0});
            if (cell->date)
                list.problems.push_back(
                    {list_problem_kind::date_cell, file_row, value(number), 0, 0});
        } else if (text[number.offset] == '0') {
            zero_filled = std::max(zero_filled, number.units);
        }
        if (in_place)
            list.numbers.append_moved(number.offset, number.size);
        else
            list.numbers.append_stored(text + number.offset, number.size);
        list.rows.push_back(file_row);
    }
    list.numbers.end_writing_over();
    // Blank rows after the last number are the end of the file, not gaps.
    const int last_number_row = list.rows.empty() ? 0 : list.rows.back();
    while (!list.problems.empty() && list.problems.back().kind == list_problem_kind::blank_row &&
           list.problems.back().row > last_number_row)
        list.problems.pop_back();
    if (table.first_cut_row >= 0)
        list.problems.push_back(
            {list_problem_kind::columns_cut, table.first_cut_row + 1, QString(), 0, 0});

    for (const auto& [entry, cell] : numeric_entries) {
        const QString& number = list.numbers.at(entry);
        const int row = list.rows[std::size_t(entry)];
        const int shown = cell->shown_width;
        if (shown > number.size() || zero_filled > number.size())
            list.problems.push_back({list_problem_kind::lost_leading_zeros, row, number, 0,
                                     shown > number.size() ? shown : 0});
    }
    list.encoded_numbers = std::make_shared<const encoded_texts>(list.numbers);
    // Repeats as written ("A\x001" and "A1" are both A1), each with the first
    // entry it equals, found through a table of entry places addressed by the
    // entries' hashes: four bytes a slot, at most half of them taken, where a hash
    // table of strings would cost more memory than the list itself. A byte of each
    // slot's hash beside it spares comparing the entries of most slots passed.
    const encoded_texts& encoded = *list.encoded_numbers;
    std::size_t slots = 2;
    while (slots < 2 * std::size_t(list.size()))
        slots *= 2;
    std::vector<int> first_of;
    first_of.reserve(slots);
    prefer_large_pages(first_of.data(), slots * sizeof(int));
    first_of.assign(slots, -1);
    std::vector<unsigned char> tags;
    tags.reserve(slots);
    prefer_large_pages(tags.data(), slots);
    tags.assign(slots, 0);
    constexpr int tag_shift = std::numeric_limits<std::size_t>::digits - 8;
    for (int entry = 0; entry < list.size(); ++entry) {
        const std::size_t hash = encoded.hash(entry);
        const auto tag = static_cast<unsigned char>(hash >> tag_shift);
        std::size_t slot = hash & (slots - 1);
        while (first_of[slot] >= 0 && (tags[slot] != tag || !encoded.same(first_of[slot], entry)))
            slot = (slot + 1) & (slots - 1);
        if (first_of[slot] < 0) {
            first_of[slot] = entry;
            tags[slot] = tag;
            continue;
        }
        const int first = first_of[slot];
        list.problems.push_back({list_problem_kind::duplicate, list.rows[std::size_t(entry)],
                                 list.numbers.at(entry), list.rows[std::size_t(first)], 0});
    }
    std::vector<int>().swap(first_of);
    std::vector<unsigned char>().swap(tags);
    std::stable_sort(list.problems.begin(), list.problems.end(),
                     [](const list_problem& a, const list_problem& b) {
                         return a.row < b.row || (a.row == b.row && a.kind < b.kind);
                     });

    if (with_stickers && columns.stickers == columns.numbers)
        list.problems.push_back(
            {list_problem_kind::same_column, 0, QString::number(columns.numbers + 1), 0, 0});
    if (is_running_index(list.numbers))
        list.problems.push_back({list_problem_kind::running_index, 0, list.numbers.last(), 0, 0});
    if (table.digit_pieces)
        list.problems.push_back(
            {list_problem_kind::digit_pieces, 0, QString(*table.digit_pieces), 0, 0});
    if (list.numbers.isEmpty())
        list.problems.push_back({list_problem_kind::empty_list, 0, QString(), 0, 0});
    else if (list.size() > form_limits::total_results_max)
        list.problems.push_back(
            {list_problem_kind::too_many, 0, QString::number(list.size()), 0, 0});

    if (with_stickers)
        list.encoded_stickers = std::make_shared<const encoded_texts>(list.stickers);
    return list;
}

} // namespace

number_list make_number_list(const number_table& table, const list_columns& columns) {
    return make_list(table, table.rows.text_block(), columns, false);
}

number_list make_number_list(number_table&& table, const list_columns& columns) {
    QByteArray block = table.rows.take_text_block();
    number_list list = make_list(table, std::move(block), columns, true);
    table.rows.clear();
    return list;
}

} // namespace veltora
