#pragma once

#include <QCoreApplication>
#include <QString>

// Texts of the end-of-batch report, in its own translation context: what was
// written where, and what comes next.
namespace report_text {

inline QString tr(const char* source) {
    return QCoreApplication::translate("batch_report", source);
}

constexpr const char* files_created_one = "%1 файл создан";
constexpr const char* files_created_few = "%1 файла созданы";
constexpr const char* files_created_many = "%1 файлов создано";
constexpr const char* files_one = "%1 файл";
constexpr const char* files_few = "%1 файла";
constexpr const char* files_many = "%1 файлов";
constexpr const char* records_one = "%1 поверка";
constexpr const char* records_few = "%1 поверки";
constexpr const char* records_many = "%1 поверок";
// The line is short enough for the default width; its tooltip says it whole.
constexpr const char* batch_line = "%1, %2 в %3; последний № %4";
constexpr const char* batch_summary = "%1 (%2) в папке %3; последний номер: %4";
constexpr const char* open_folder = "Открыть папку";
constexpr const char* check = "Проверить";
constexpr const char* check_tip = "Проверить файлы этой партии перед загрузкой в реестр";
constexpr const char* carry_on = "Продолжить";
constexpr const char* carry_on_tip = "Продолжить нумерацию с %1";
constexpr const char* carry_on_sticker_tip = ", наклейки с %1";
// The ranges of a batch's numbers and stickers, in the tooltip: the line has
// no room left for them at the window's default width.
constexpr const char* number_range_tip = "Номера: %1 – %2";
constexpr const char* sticker_range_tip = "Наклейки: %1 – %2";
constexpr const char* one_sticker_tip = "Наклейка: %1";
// When replacing removed earlier files of other minutes' names.
constexpr const char* earlier_removed_line = "; прежних удалено: %1";
constexpr const char* earlier_removed_tip =
    "Файлы прежней партии, не перезаписанные новой, удалены: %1 (первый: %2). В папке "
    "осталась только новая партия.";

} // namespace report_text
