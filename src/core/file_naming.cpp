#include "file_naming.h"

#include "text_rules.h"

#include <QLocale>

namespace veltora {

QString application_file_name(const QDateTime& started, const QString& mitypeNumber, int part,
                              int records, const QString& signCipher) {
    // The C locale keeps the time stamp in ASCII digits whatever the system locale.
    return QLocale::c().toString(started, QStringLiteral("yyyyMMddHHmm")) + QLatin1Char('_') +
           trimmed_spaces(mitypeNumber) + QLatin1String("_part_") + QString::number(part) +
           QLatin1String("_notes_") + QString::number(records) + QLatin1String("_cifer_") +
           trimmed_spaces(signCipher) + QLatin1String(".xml");
}

std::optional<QString> file_name_problem(const QString& mitypeNumber, const QString& signCipher) {
    // Either separator would let typed text lead the file out of the chosen
    // directory (a backslash does so on Windows and is refused everywhere alike).
    const auto separator_in = [](const QString& text) -> std::optional<QChar> {
        for (const QChar character : text) {
            if (character == QLatin1Char('/') || character == QLatin1Char('\\'))
                return character;
        }
        return std::nullopt;
    };
    const auto message = [](const QString& value_name, QChar character) {
        return QStringLiteral("%1 содержит недопустимый в имени файла символ «%2»")
            .arg(value_name, QString(character));
    };
    if (const auto character = separator_in(mitypeNumber))
        return message(QStringLiteral("Тип СИ"), *character);
    if (const auto character = separator_in(signCipher))
        return message(QStringLiteral("Условный шифр знака поверки"), *character);
    return std::nullopt;
}

} // namespace veltora
