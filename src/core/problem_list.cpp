/*
 * Builds bounded text for messages. shown_value() walks one value by code point, escaping and
 * cutting it, while problem_list gathers finished lines. The two never call each other: add()
 * stores its line as given, so escaping has to happen before.
 */
#include "problem_list.h"

namespace veltora {

namespace {

bool shown_as_escape(char32_t code) {
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString shown_value(QStringView text, int max) {
    QString shown;
    const int size = int(text.size());
    for (int index = 0; index < size;) {
        char32_t code = text.at(index).unicode();
        int units = 1;
        if (QChar::isHighSurrogate(code) && index + 1 < size &&
            QChar::isLowSurrogate(text.at(index + 1).unicode())) {
            code = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
            units = 2;
        }
        QString piece;
        if (shown_as_escape(code))
            piece = QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
        else
            piece = text.mid(index, units).toString();
        // An escape goes in whole or not at all: with `max` 80 and 78 shown, a six-character
        // escape ends the text at 78 plus "…".
        if (shown.size() + piece.size() > max)
            return shown + QStringLiteral("…");
        shown += piece;
        index += units;
    }
    return shown;
}

void problem_list::add(const QString& line) {
    ++total;
    if (kept.size() < listed_problems_max)
        kept.append(line);
}

QStringList problem_list::lines() const {
    QStringList all = kept;
    // After 53 calls of add(), this gives 50 lines and "и ещё 3".
    if (total > kept.size())
        all.append(QStringLiteral("и ещё %1").arg(total - kept.size()));
    return all;
}

} // namespace veltora
