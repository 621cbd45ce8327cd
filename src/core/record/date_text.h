#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace veltora {

// A date as the operator types it: day of one or two digits (or a space and one
// digit), a dot, month of one or two digits, a dot, a four-digit year from 0001,
// nothing before or after, and a day that exists in that month.
std::optional<QDate> read_typed_date(const QString& text);

// dd.MM.yyyy, as the date fields show it.
QString shown_date(const QDate& date);

// yyyy-MM-dd with a four-digit year, as the record keeps it; text order is
// calendar order for every year from 1 to 9999.
QString stored_date(const QDate& date);
std::optional<QDate> read_stored_date(const QString& text);

} // namespace veltora
