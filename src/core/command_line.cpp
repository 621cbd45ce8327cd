/*
 * Turns QCommandLineParser's help and errors into Russian text for the operator and answers the
 * help and version options. answer_help_or_version() passes the parser's help through
 * russian_help() and sends it out by print_text(). command_line_error() asks for unknown options
 * first, then picks the option's name out of the parser's own message and lets typed_option()
 * restore its dashes. The argument lists taken here hold the program path as element 0, which the
 * option searches skip.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace veltora {

QString russian_help(QString help, const QString& program_path, const QString& program_name) {
    const int line_end = help.indexOf(QLatin1Char('\n'));
    // The path is looked for in the first line alone, so a mention further down cannot be taken
    // for it. Without a line break line_end is -1 and left() returns the whole text.
    const int path_at = help.left(line_end).indexOf(program_path);
    // An empty path would be found at 0, and the name would be inserted before the text.
    if (!program_path.isEmpty() && path_at >= 0)
        help.replace(path_at, program_path.size(), program_name);
    help.replace(QLatin1String("Usage:"), QStringLiteral("Использование:"));
    help.replace(QLatin1String("Options:"), QStringLiteral("Параметры:"));
    help.replace(QLatin1String("Arguments:"), QStringLiteral("Аргументы:"));
    help.replace(QLatin1String("[options]"), QStringLiteral("[параметры]"));
    return help;
}

namespace {

// An option's name as the operator typed it: "--name" when given so (alone or
// with "=value"), a single letter "-n", any other name "--name".
QString typed_option(const QString& name, const QStringList& arguments) {
    if (name.startsWith(QLatin1Char('-')))
        return name; // the parser quoted the argument as typed
    const QString long_form = QLatin1String("--") + name;
    for (const QString& argument : arguments.mid(1)) {
        // What follows a bare "--" is positional, so a "--name" there is not the option.
        if (argument == QLatin1String("--"))
            break;
        if (argument == long_form || argument.startsWith(long_form + QLatin1Char('=')))
            return long_form;
    }
    return name.size() == 1 ? QLatin1Char('-') + name : long_form;
}

QString quoted_options(const QStringList& names, const QStringList& arguments) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("«%1»").arg(typed_option(name, arguments));
    return quoted.join(QLatin1String(", "));
}

} // namespace

QString command_line_error(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1)
        return QStringLiteral("неизвестный параметр %1").arg(quoted_options(unknown, arguments));
    if (unknown.size() > 1)
        return QStringLiteral("неизвестные параметры: %1").arg(quoted_options(unknown, arguments));
    // The parser's other errors, a value missing after an option or given to
    // one that takes none, quote the option as typed: in English 'name', in
    // Qt's Russian «name».
    static const QRegularExpression quoted_name(QStringLiteral("(?:'([^'\\s]+)'|«([^»\\s]+)»)"));
    const QString text = parser.errorText();
    const QRegularExpressionMatch found = quoted_name.match(text);
    if (!found.hasMatch())
        return text;
    // The group of the alternative that did not match is empty, so the other one holds the name.
    const QString option = typed_option(
        found.captured(1).isEmpty() ? found.captured(2) : found.captured(1), arguments);
    // An "=value" typed after the option means the value was unwanted; otherwise it was missing.
    // "--flag=1" gets the first message, a final "--flag" the second.
    for (const QString& argument : arguments.mid(1))
        if (argument.startsWith(option + QLatin1Char('=')))
            return QStringLiteral("параметр «%1» не принимает значения").arg(option);
    return QStringLiteral("после «%1» нет значения").arg(option);
}

void print_text(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The count is in UTF-8 bytes: a Cyrillic letter takes two, so the QString's size would cut
    // the text short.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

std::optional<int> answer_help_or_version(const QCommandLineParser& parser,
                                          const QCommandLineOption& help,
                                          const QCommandLineOption& version,
                                          const QStringList& arguments, const QString& after_help) {
    const QString name = QCoreApplication::applicationName();
    // Help wins when both options are set.
    if (parser.isSet(help)) {
        print_text(stdout, russian_help(parser.helpText(), arguments.value(0), name) +
                               QLatin1Char('\n') + after_help);
        return 0;
    }
    if (parser.isSet(version)) {
        print_text(stdout, name + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                               QLatin1Char('\n'));
        return 0;
    }
    return std::nullopt;
}

} // namespace veltora
