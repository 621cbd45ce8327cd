/*
 * Keeps the dialog's wording as plain UTF-8 literals and looks up a translation only when tr() is
 * called, so a constant can be defined before any translator is installed. The Russian text is
 * itself the lookup key: rewording a constant here detaches it from its existing translation.
 * Markers such as %1 are filled after the lookup, so a translation has to keep them.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// Texts of the list dialog, in its own translation context.
namespace list_text {

inline QString tr(const char* source) {
    // Without a matching translation this returns the source text, so the dialog then shows the
    // Russian wording.
    return QCoreApplication::translate("number_list_dialog", source);
}

constexpr const char* title = "Номера из списка";
constexpr const char* paste_hint =
    "Вставьте номера: по одному в строке или столбцы, скопированные из таблицы";
constexpr const char* open_file = "Открыть файл…";
constexpr const char* file_caption = "Открыть список номеров";
// Qt splits filters at ";;" and takes the patterns from the parentheses, so a translation must
// preserve both.
constexpr const char* file_filter = "Списки номеров (*.txt *.csv *.tsv *.xlsx);;Все файлы (*)";
constexpr const char* from_file = "Файл: %1";
constexpr const char* from_text = "Вставленный текст";
constexpr const char* reading = "Чтение файла %1…";
constexpr const char* out_of_memory = "Не хватает памяти, чтобы прочитать файл %1";
constexpr const char* read_failed = "Не удалось прочитать файл %1";
constexpr const char* list_out_of_memory = "Не хватает памяти, чтобы составить список";
constexpr const char* preview = "Первые строки";
constexpr const char* columns_cut =
    "Показаны первые %1 столбцов из %2: столбцы правее не показываются и не выбираются";
// The reader itself kept only its first columns of a wider row.
constexpr const char* columns_cut_on_reading =
    "Показаны первые %1 столбцов из более чем %2: столбцы правее не показываются и не выбираются";
constexpr const char* numbers_column = "Столбец с номерами СИ";
constexpr const char* stickers_column = "Столбец с номерами наклеек";
constexpr const char* no_column = "нет";
constexpr const char* column = "Столбец %1";
// Chained arg() calls fill the lowest marker first, so the title goes in last and a "%1" inside it
// stays as written.
constexpr const char* column_with_title = "Столбец %1 (%2)";
constexpr const char* header_row = "Первая строка — заголовок";
constexpr const char* problems = "Замечания";
// Counts only what is left over: of 250 problems with 200 listed, %1 is 50.
constexpr const char* more_problems = "… и ещё замечаний: %1";
constexpr const char* not_usable = "Список нельзя использовать: исправьте ошибки в нём";
constexpr const char* nothing_yet = "Вставьте номера или откройте файл";
constexpr const char* accept = "Использовать список";
// With the first and the last number that will be written.
constexpr const char* accept_range = "Использовать список: %1 … %2";
constexpr const char* accept_one = "Использовать список: %1";
constexpr const char* cancel = "Отмена";

} // namespace list_text
