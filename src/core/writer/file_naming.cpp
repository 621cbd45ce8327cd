#include "file_naming.h"

#include "text_rules.h"

#include <QStringBuilder>

namespace veltora {

namespace {

// yyyyMMddHHmm in ASCII digits whatever the system locale; written by hand because
// a batch of one record per file names a file for every record.
QString time_stamp(const QDateTime& started) {
    const QDate date = started.date();
    const QTime time = started.time();
    const int fields[] = {date.year(), date.month(), date.day(), time.hour(), time.minute()};
    const int widths[] = {4, 2, 2, 2, 2};
    QString stamp(12, QLatin1Char('0'));
    int end = 0;
    for (int field = 0; field < 5; ++field) {
        end += widths[field];
        int value = fields[field];
        for (int position = end - 1; value > 0 && position >= end - widths[field]; --position) {
            stamp[position] = QLatin1Char(char('0' + value % 10));
            value /= 10;
        }
    }
    return stamp;
}

} // namespace

QString application_file_name(const QDateTime& started, const QString& mitypeNumber, int part,
                              int records, const QString& signCipher) {
    return time_stamp(started) % QLatin1Char('_') % trimmed_spaces(mitypeNumber) %
           QLatin1String("_part_") % QString::number(part) % QLatin1String("_notes_") %
           QString::number(records) % QLatin1String("_cifer_") % trimmed_spaces(signCipher) %
           QLatin1String(".xml");
}

std::optional<QString> file_name_problem(const QString& mitypeNumber, const QString& signCipher) {
    // Either separator would let typed text lead the file out of the chosen
    // directory (a backslash does so on Windows and is refused everywhere alike);
    // a NUL would cut the name short, so that every part landed on one file. Other
    // control characters and line breaks would reach every listing of the
    // directory, and a terminal would obey the escape sequences among them.
    const auto separator_in = [](const QString& text) -> std::optional<QChar> {
        for (const QChar character : text) {
            if (character == QLatin1Char('/') || character == QLatin1Char('\\') ||
                character.category() == QChar::Other_Control ||
                character.unicode() == line_separator || character.unicode() == paragraph_separator)
                return character;
        }
        return std::nullopt;
    };
    const auto message = [](const QString& value_name, QChar character) {
        const QString shown =
            character.isPrint() && !character.isSpace()
                ? QString(character)
                : QStringLiteral("U+%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
        return QStringLiteral("%1 содержит недопустимый в имени файла символ «%2»")
            .arg(value_name, shown);
    };
    if (const auto character = separator_in(mitypeNumber))
        return message(QStringLiteral("Тип СИ"), *character);
    if (const auto character = separator_in(signCipher))
        return message(QStringLiteral("Условный шифр знака поверки"), *character);
    return std::nullopt;
}

QString joined_path(const QString& directory, const QString& name) {
    if (directory.isEmpty())
        return name;
    if (directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

} // namespace veltora
