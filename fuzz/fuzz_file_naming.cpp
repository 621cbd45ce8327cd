// File naming.
// Properties: typed text is refused exactly when it holds a slash, a
// backslash, a control character (C0, DEL or C1) or a line or paragraph
// separator; a name that is not refused is one plain entry of the chosen
// directory (never ".", "..", empty or holding a separator), so that joining it
// to the directory and cleaning the path never leaves that directory; it starts
// with the twelve-digit time stamp and ends in ".xml".

#include "fuzz_support.h"

#include "file_naming.h"

#include <QDir>

namespace {

bool holds_separator(const QString& text) {
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == u'/' || unit == u'\\' || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) ||
            unit == 0x2028 || unit == 0x2029)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::pieces input(data, size);
    const bool utf16 = input.next_number(2) == 1;
    const int part = int(input.next_number(500001)) + 1;
    const int records = int(input.next_number(5000)) + 1;
    const qint64 minutes = qint64(input.next_number(5000000)) + 1;
    const QString type = input.next_text(utf16);
    const QString cipher = input.next_text(utf16);

    const auto problem = veltora::file_name_problem(type, cipher);
    FUZZ_CHECK(problem.has_value() == (holds_separator(type) || holds_separator(cipher)),
               type + QLatin1Char('|') + cipher);
    if (problem)
        return 0;

    const QDateTime started(QDate(2000, 1, 1).startOfDay().addSecs(minutes * 60));
    const QString name = veltora::application_file_name(started, type, part, records, cipher);
    FUZZ_CHECK(!holds_separator(name), name);
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."), name);
    FUZZ_CHECK(name.endsWith(QLatin1String(".xml")), name);
    FUZZ_CHECK(name.size() > 13 && name.at(12) == u'_', name);
    for (int index = 0; index < 12; ++index)
        FUZZ_CHECK(name.at(index) >= u'0' && name.at(index) <= u'9', name);

    const QString chosen = QStringLiteral("/chosen/directory");
    const QString joined = QDir::cleanPath(QDir(chosen).filePath(name));
    FUZZ_CHECK(joined.startsWith(chosen + u'/'), joined);
    FUZZ_CHECK(joined.mid(chosen.size() + 1) == name, joined);
    return 0;
}
