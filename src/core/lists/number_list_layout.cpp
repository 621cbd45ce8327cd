/*
 * Judges a table's layout from the text of its cells, reading the table without changing it.
 * Captions are classified by their words first, and the values below them are consulted only where
 * the captions don't settle the matter. The proposal picks its columns that way, then puts the
 * header question to the chosen columns alone. Nothing is remembered between calls except a
 * constant list of short marks, so the functions can be called in any order.
 */
#include "number_list_layout.h"

#include <QVector>

#include <algorithm>
#include <array>

namespace veltora {

namespace {

// "№" is a symbol to Qt, not a letter, so it is named here; a value such as "№ 12" then counts as
// lettered.
bool has_letter(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar character) { return character.isLetter() || character == u'№'; });
}

bool has_digit(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar character) { return character.isDigit(); });
}

// The words of a text, lower case, ё read as е: "Зав. №" gives "зав".
QStringList words_of(QStringView text) {
    QStringList words;
    QString word;
    for (const QChar character : text) {
        if (character.isLetter()) {
            const QChar lower = character.toLower();
            // Folding ё lets the stems be spelled with е alone.
            word += lower == u'ё' ? QChar(u'е') : lower;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Matching by prefix covers inflected endings: the stem "наклейк" takes both "наклейка" and
// "наклейки".
bool any_word_starts(const QStringList& words, std::initializer_list<const char16_t*> stems) {
    for (const QString& word : words)
        for (const char16_t* stem : stems)
            if (word.startsWith(QStringView(stem)))
                return true;
    return false;
}

QString cell_text(const number_table& table, int row, int column) {
    return table.cell(row, column).trimmed();
}

} // namespace

// A caption is words, never digits: a value such as "ТИП-5" or "SN123" is not
// one. Short marks ("№", "S/N") count only as the whole cell.
caption_kind caption_of(QStringView text) {
    const QString whole = text.trimmed().toString().toLower();
    if (whole.isEmpty() || has_digit(whole))
        return caption_kind::none;
    static const std::array<QString, 8> index_marks{
        QStringLiteral("№"),  QStringLiteral("№№"),  QStringLiteral("#"),  QStringLiteral("n"),
        QStringLiteral("no"), QStringLiteral("no."), QStringLiteral("nn"), QStringLiteral("n°")};
    // The order of the tests from here on matters, since the first match wins. "№ п/п" has to be
    // caught before any word is looked at, "Номер наклейки" has to meet the sticker stems before
    // "номер", and "Порядковый номер" likewise has to meet "порядков" first.
    if (std::find(index_marks.begin(), index_marks.end(), whole) != index_marks.end() ||
        whole.contains(QStringLiteral("п/п")) || whole.contains(QStringLiteral("п.п.")) ||
        whole == QStringLiteral("пп"))
        return caption_kind::index;
    if (whole == QStringLiteral("s/n") || whole == QStringLiteral("sn"))
        return caption_kind::numbers;
    const QStringList words = words_of(whole);
    if (any_word_starts(words, {u"наклейк", u"sticker", u"label"}))
        return caption_kind::stickers;
    if (any_word_starts(words, {u"порядков"}))
        return caption_kind::index;
    // "зав" must be a whole word: taken as a prefix it would also claim "Завод".
    if (any_word_starts(words, {u"заводск", u"серийн", u"номер", u"serial", u"number"}) ||
        words.contains(QStringLiteral("зав")))
        return caption_kind::numbers;
    if (any_word_starts(words, {u"наименован", u"название", u"тип", u"модификац", u"примечан",
                                u"дата", u"владел", u"год", u"поверк", u"name", u"type", u"model",
                                u"note", u"date"}))
        return caption_kind::other;
    return caption_kind::none;
}

bool first_row_looks_like_header(const number_table& table, int column) {
    if (table.rows.empty())
        return false;
    const QString first = cell_text(table, 0, column);
    if (first.isEmpty())
        return false;
    if (caption_of(first) != caption_kind::none)
        return true;
    if (!has_letter(first))
        return false;
    // Letters over values without any: "Номер прибора" over 000123, 000124, …
    const int last = std::min(int(table.rows.size()), 1 + layout_rows_judged);
    int values = 0;
    for (int row = 1; row < last; ++row) {
        const QString value = cell_text(table, row, column);
        if (value.isEmpty())
            continue;
        // One lettered value is enough to decide: "А-12" over "А-13" is a value like the rest.
        if (has_letter(value))
            return false;
        ++values;
    }
    // With no values below it, an unknown text is not taken for a header.
    return values > 0;
}

std::optional<header_cell> header_in(const number_table& table, const list_columns& columns) {
    for (const int column : {columns.numbers, columns.stickers}) {
        // The lower bound also passes over stickers = -1, meaning no such column.
        if (column >= 0 && column < table.columns() && first_row_looks_like_header(table, column))
            return header_cell{column, cell_text(table, 0, column)};
    }
    return std::nullopt;
}

bool is_running_index(const text_column& texts) {
    if (texts.size() < running_index_min)
        return false;
    QString text;
    for (int index = 0; index < texts.size(); ++index) {
        texts.read(index, text);
        // Compared as text, so "01" or "001" breaks the run and zero-filled numbers are not taken
        // for an index.
        if (text != QString::number(index + 1))
            return false;
    }
    return true;
}

list_columns proposed_layout(const number_table& table) {
    list_columns layout;
    // A failed table counts as having no columns and gets the default layout: column 0, no
    // stickers, no header.
    const int columns = table.failure ? 0 : std::min(table.columns(), layout_columns_judged);
    if (columns == 0 || table.rows.empty())
        return layout;
    QVector<caption_kind> captions(columns);
    bool captioned = false;
    for (int column = 0; column < columns; ++column) {
        captions[column] = caption_of(cell_text(table, 0, column));
        captioned = captioned || captions[column] != caption_kind::none;
    }
    int numbers = -1;
    for (int column = 0; column < columns; ++column) {
        // Of several columns with the same kind of caption, the leftmost is kept.
        if (captions[column] == caption_kind::numbers && numbers < 0)
            numbers = column;
        if (captions[column] == caption_kind::stickers && layout.stickers < 0)
            layout.stickers = column;
    }
    // Without a caption to go by: the first column mostly filled with values
    // that are not a running index.
    const int first_value_row = captioned ? 1 : 0;
    const int last = std::min(int(table.rows.size()), first_value_row + layout_rows_judged);
    for (int column = 0; numbers < 0 && column < columns; ++column) {
        if (column == layout.stickers || captions[column] == caption_kind::index)
            continue;
        text_column values;
        for (int row = first_value_row; row < last; ++row) {
            const QString value = cell_text(table, row, column);
            if (!value.isEmpty())
                values.append(value);
        }
        // At least half of the judged rows must be filled: 5 of 10 pass, 4 do not. The test for
        // more than zero matters when the caption row stands alone, where 0 >= 0 would hold.
        // Blanks were dropped above, so 1, blank, 2, 3 still reads as a running index.
        if (values.size() > 0 && 2 * values.size() >= last - first_value_row &&
            !is_running_index(values))
            numbers = column;
    }
    // Nothing qualified: take column 0, or column 1 when the stickers hold column 0 and there is
    // another.
    if (numbers < 0)
        numbers = layout.stickers == 0 && columns > 1 ? 1 : 0;
    // Happens when the only column is captioned as stickers; the numbers keep it, because one
    // column cannot serve as both.
    if (numbers == layout.stickers)
        layout.stickers = -1;
    layout.numbers = numbers;
    layout.header = first_row_looks_like_header(table, layout.numbers) ||
                    (layout.stickers >= 0 && first_row_looks_like_header(table, layout.stickers));
    return layout;
}

} // namespace veltora
