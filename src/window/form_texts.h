/*
 * Holds the Russian source texts as plain UTF-8 constants, with one helper that looks up a
 * translation when a text is shown. Keeping pointers instead of ready strings lets code such as
 * the generation machine hand a text on untranslated and leave the lookup to whoever displays it.
 * Numbered places such as %1 are filled after translation, so a translation must keep the same
 * numbers, though it may reorder them.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// Texts the window sets at run time, in the form's translation context.
namespace form_text {

// The source text is itself the lookup key: with no matching translation Qt returns it unchanged.
// Rewording a constant therefore also orphans its existing translation.
inline QString tr(const char* source) {
    return QCoreApplication::translate("MainWindow", source);
}

// The generation machine picks between this and the next text for the button: this one unless the
// gate is closed, so it also stands on the disabled button before the first verdict.
constexpr const char* create_button = "Создать xml-файл";
constexpr const char* fill_the_form = "Заполните форму";
// Stays the button's text from the questions through writing, though the button is hidden once
// writing begins.
constexpr const char* preparing = "Подготовка данных";
// Button text after a finished batch, until the gate is evaluated again or the completion time
// ends.
constexpr const char* file_created = "Файл создан";
constexpr const char* files_done = "Формирование файлов завершено!";
constexpr const char* directory_caption = "Каталог сохранения файлов";
constexpr const char* write_failed_title = "Файлы не сформированы";
// %1 is the file and %2 the reason; the order matters to the caller that fills them.
constexpr const char* write_failed = "Не удалось записать файл\n%1\n\nПричина: %2";
// Has no place for a reason, since the sentence gives it: the name appeared during the write and
// the file there was left alone.
constexpr const char* name_taken =
    "Файл\n%1\nне записан: файл с таким именем появился в каталоге во время записи и "
    "оставлен как есть.";
constexpr const char* earlier_files_kept = "Файлы, записанные до него, сохранены.";
constexpr const char* flushing = "Сохранение файлов на диск...";
// Differs from a failed write: the files exist in directory %1, but may be incomplete after a
// power cut.
constexpr const char* flush_failed = "Файлы записаны в каталог\n%1\nно не сохранены на диск "
                                     "надёжно.\n\nПричина: %2\n\nПри сбое питания они могут "
                                     "оказаться неполными.";
// The batch itself succeeded here; the warning is about the replaced file %1, which would load the
// same records twice if it stayed.
constexpr const char* earlier_file_left =
    "Новая партия записана и надёжно сохранена, но файл прежней партии, который она "
    "заменяет, не удалён:\n%1\n\nПричина: %2\n\nУдалите его до загрузки в реестр: иначе "
    "его записи будут загружены дважды.";
constexpr const char* registry_title = "Предупреждение";
constexpr const char* registry_refuses = "Реестр не примет эти файлы:";
constexpr const char* registry_create = "Создать";
// Begins with a full stop because it continues a sentence already built; shown alone it would
// start with stray punctuation.
constexpr const char* shared_sticker_advice =
    ". Отметьте «по порядку», и каждый СИ получит свой номер, начиная с этого.";
constexpr const char* shared_sticker_run = "по порядку";
constexpr const char* shared_sticker_run_tip =
    "Номер наклейки станет первым номером, каждый следующий СИ получит следующий";
constexpr const char* replace_title = "Файлы уже существуют";
// %1 is the number of clashing files and %2 the first of them, so a long list does not fill the
// box.
constexpr const char* replace_question =
    "Файлов с такими же именами в выбранном каталоге: %1.\nПервый из них:\n%2\n\nЗаменить их?";
constexpr const char* replace_button = "Заменить";
constexpr const char* cancel_button = "Отмена";
constexpr const char* counter_not_whole = "Изменяемая часть номера не является целым числом.";

constexpr const char* fill_at_least_one = "Необходимо заполнить хотя бы одно поле";
constexpr const char* check_reference_materials =
    "Необходимо проверить вкладку Стандартные образцы, применяемые при поверке";
constexpr const char* check_measuring_instruments =
    "Необходимо проверить вкладку СИ, применяемые при поверке";
constexpr const char* serial_or_designation =
    "Необходимо заполнить либо буквенно-цифровое обозначение, либо заводской номер";
constexpr const char* reference_material_tab = "Образец";
// The exclamation marks are the only difference from the complete tab's title, and likewise for
// the instrument tab below.
constexpr const char* reference_material_tab_incomplete = "!Образец!";
constexpr const char* measuring_instrument_tab = "СИ";
constexpr const char* measuring_instrument_tab_incomplete = "!СИ!";

// The means strips: section titles while empty and while holding tabs, and
// the add buttons on their last tab.
constexpr const char* reference_materials_section = "Стандартные образцы, применяемые при поверке";
// The leading "> " tells the section holding tabs from the empty one; the rest should stay the
// same as the text above.
constexpr const char* reference_materials_section_open =
    "> Стандартные образцы, применяемые при поверке";
constexpr const char* add_reference_material = "Добавить СО";
constexpr const char* measuring_instruments_section = "СИ, применяемые при поверке";
constexpr const char* measuring_instruments_section_open = "> СИ, применяемые при поверке";
constexpr const char* add_measuring_instrument = "Добавить СИ";

// Templates: the whole form kept in a file and brought back.
constexpr const char* template_filter = "Шаблон (*.json)";
constexpr const char* open_template_caption = "Открыть шаблон";
constexpr const char* save_template_caption = "Сохранить шаблон";
constexpr const char* template_not_opened_title = "Шаблон не открыт";
// Tells the operator that the form is unchanged, so it fits only a failure found before any field
// is written.
constexpr const char* template_not_opened = "Шаблон\n%1\nне открыт, форма не изменена.\n\n%2";
constexpr const char* template_not_saved_title = "Шаблон не сохранён";
constexpr const char* template_not_saved = "Не удалось сохранить шаблон\n%1\n\nПричина: %2";
constexpr const char* template_opened = "Шаблон открыт: %1";
constexpr const char* recent_templates = "Последние шаблоны";
constexpr const char* discard_title = "Несохранённые изменения";
// The named question is for a form changed after template %1; the next one has no place for a name
// and is for data typed without a template.
constexpr const char* discard_question =
    "Форма изменена после шаблона «%1».\nОткрыть другой шаблон без сохранения изменений?";
constexpr const char* discard_typed_question =
    "Данные, введённые в форму, не сохранены в шаблон.\nОткрыть шаблон без сохранения?";
constexpr const char* discard_button = "Открыть без сохранения";
// The same pair of cases as above, for starting a new form instead of opening a template.
constexpr const char* new_form_question =
    "Форма изменена после шаблона «%1».\nНачать новую форму без сохранения изменений?";
constexpr const char* new_form_typed_question =
    "Данные, введённые в форму, не сохранены в шаблон.\nНачать новую форму без сохранения?";
constexpr const char* new_form_button = "Очистить без сохранения";
constexpr const char* template_saved = "Шаблон сохранён: %1";

// The sticker field while the list in use brings each instrument's sticker.
constexpr const char* stickers_from_list = "Номера наклеек из списка";
// %1 and %2 are the first and last sticker; the text above is the wording without a range.
constexpr const char* stickers_listed = "Номера наклеек из списка: с %1 по %2";

// Readable fields: the number fields' captions, and the hints a field's tooltip
// adds to its label and the registry's rule (the field table holds those two).
constexpr const char* caption_prefix = "Начало номера";
constexpr const char* caption_counter = "Изменяемая часть *";
constexpr const char* caption_tail = "Конец номера";
constexpr const char* tip_prefix = "стоит перед изменяемой частью";
constexpr const char* tip_tail = "стоит после изменяемой части";
// The limits are only words here, so a changed limit has to be changed in this text too. The digit
// count is kept as the number grows: 0099 is followed by 0100.
constexpr const char* tip_total =
    "от 1 до 500000; изменяемая часть номера растёт на 1 от СИ к СИ, число знаков сохраняется";
constexpr const char* tip_per_file = "от 1 до 5000; файл не больше 5 000 000 байт";
constexpr const char* tip_year = "1900 — год выпуска не указан";
// Unlike the tips with fixed limits, this takes its bounds from the caller.
constexpr const char* tip_issue_year = "от %1 до %2";
constexpr const char* tip_date = "ДД.ММ.ГГГГ; календарь открывается при входе в поле";
constexpr const char* tip_valid_date = "ДД.ММ.ГГГГ; не та же дата, что дата поверки";
constexpr const char* tip_method = "выбирается, когда средства поверки не применялись";

// The journal of batches: the questions before writing, what it refused, and the
// sticker roll it continues.
constexpr const char* journal_unreachable_title = "Журнал недоступен";
// %1 is the explanation, placed before the question whether to go on without the journal.
constexpr const char* journal_unreachable = "%1\n\nСоздать без журнала?";
constexpr const char* repeats_title = "Предупреждение";
constexpr const char* repeats_found = "Эти номера уже записаны:";
// Places: number, earlier batch's date, verifier, file. The instrument line below uses the same
// order, so both can be filled alike.
constexpr const char* repeat_sticker = "наклейка %1 — партия от %2, поверитель %3, файл %4";
constexpr const char* repeat_instrument = "номер %1 — партия от %2, поверитель %3, файл %4";
// Stands in for the file name in %4 when the earlier record has no written file yet.
constexpr const char* repeat_no_file = "ещё не записан";
// %1 counts the repeats left out of the list.
constexpr const char* repeats_more = "и ещё %1";
constexpr const char* journal_refused = "Журнал не принял партию, файлы не записаны.\n\n%1";
constexpr const char* journal_gap_title = "Журнал не дополнен";
// Unlike the refusal above, this does not say that the files were not written; it warns that
// repeats of this batch's numbers will go unnoticed.
constexpr const char* journal_gap =
    "Журнал не содержит всех файлов этой партии: повтор её номеров не будет замечен.\n\n%1";
constexpr const char* next_sticker = "Следующая: %1";
constexpr const char* next_sticker_tip =
    "Номер после последней наклейки, записанной на этом рабочем месте";
constexpr const char* check_files_title = "Проверить файлы";
constexpr const char* check_files_filter = "Файлы заявок (*.xml)";
constexpr const char* check_folder_title = "Проверить файлы заявок в папке";
constexpr const char* journal_location_title = "Журнал: расположение";
// %1 is the default file, used when the field is left empty.
constexpr const char* journal_location_label =
    "Файл журнала, строка подключения PostgreSQL или адрес postgresql://…\nПусто — файл по "
    "умолчанию:\n%1";
constexpr const char* journal_location_refused_title = "Журнал не изменён";
constexpr const char* journal_location_refused = "«%1»: %2";
constexpr const char* journal_location_saved = "Журнал: %1";

} // namespace form_text
