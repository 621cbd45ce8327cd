#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace veltora {

// The tools' help and usage errors read the same whatever Qt's catalogue and
// however the program was started: QCommandLineParser's help names the program
// by the path it was started with and has English headings without Qt's
// catalogue; its errors name options without their dashes.

// The parser's help with Russian headings and the usage line naming
// `program_name` instead of `program_path` (the first argument).
QString russian_help(QString help, const QString& program_path, const QString& program_name);

// Why the parser refused `arguments` (what parse() was given), each option
// named as it is typed: "--output", "-o".
QString command_line_error(const QCommandLineParser& parser, const QStringList& arguments);

} // namespace veltora
