#pragma once

#include <QCoreApplication>
#include <QString>

// Texts of the size line, in its own translation context: the largest file of
// the batch and, beyond the registry's limit, the records-per-file count that
// keeps every file within it.
namespace size_text {

inline QString tr(const char* source) {
    return QCoreApplication::translate("size_hint", source);
}

constexpr const char* largest_file = "Наибольший файл: %1 байт";
constexpr const char* largest_file_few = "Наибольший файл: %1 байта";
constexpr const char* largest_file_one = "Наибольший файл: %1 байт";
constexpr const char* file_over_limit =
    "Файл больше 5 МБ (%1 байт): реестр его не примет. Поверок в одном файле должно быть "
    "не больше %2.";
constexpr const char* file_over_limit_short = "Файл больше 5 МБ: реестр не примет";
constexpr const char* record_over_limit_short = "Поверка больше 5 МБ: реестр не примет";
constexpr const char* set_fitting = "Установить %1";
constexpr const char* record_over_limit =
    "Файл больше 5 МБ (%1 байт): реестр его не примет, даже если в файле одна поверка.";

} // namespace size_text
