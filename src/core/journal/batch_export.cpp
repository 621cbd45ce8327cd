/*
 * Turns journal batches into CSV text and hands it to a device in one write. The facts come ready
 * from facts_of_batches; row_of escapes the fields one by one through csv_field before joining
 * them, so a separator inside a value cannot split a row. Failures travel back as text, and an
 * empty text means success.
 */
#include "batch_export.h"
#include "system_error.h"

#include "batch_facts.h"

namespace veltora {

QString csv_field(const QString& value) {
    const bool quoted = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                        value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    if (!quoted)
        return value;
    QString field = value;
    // Must come before the outer pair is added, or that pair would be doubled too: a;"b" becomes
    // "a;""b""".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

namespace {

QByteArray row_of(const QStringList& fields) {
    QStringList written;
    for (const QString& field : fields)
        written << csv_field(field);
    return (written.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace

QString export_csv(journal& keeper, const std::vector<qint64>& ids, QIODevice& out) {
    const batch_facts_result facts =
        ids.empty() ? facts_of_batches(keeper) : facts_of_batches(keeper, ids);
    // Nothing has reached `out` yet, so a journal failure leaves the device untouched.
    if (!facts.failure.isEmpty())
        return facts.failure;
    QByteArray bytes =
        row_of({QStringLiteral("Партия"), QStringLiteral("Дата"), QStringLiteral("Поверитель"),
                QStringLiteral("Тип СИ"), QStringLiteral("Записей"), QStringLiteral("Первый номер"),
                QStringLiteral("Последний номер"), QStringLiteral("Первая наклейка"),
                QStringLiteral("Последняя наклейка"), QStringLiteral("Папка"),
                QStringLiteral("Состояние"), QStringLiteral("Причина")});
    for (const batch_facts& batch : facts.batches)
        bytes += row_of({QString::number(batch.id), batch.date, batch.verifier, batch.type_number,
                         QString::number(batch.count), batch.first_number, batch.last_number,
                         batch.first_sticker, batch.last_sticker, batch.folder, batch.status,
                         batch.not_uploaded_reason});
    // A short count and the -1 of a failed write both differ from the size, so either is reported.
    if (out.write(bytes) != bytes.size())
        return QStringLiteral("CSV не записан: %1").arg(system_error_text(out.errorString()));
    return {};
}

} // namespace veltora
