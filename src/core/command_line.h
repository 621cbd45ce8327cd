#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class QCommandLineOption;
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

// Writes `text` to `stream` as UTF-8 and flushes it, so that a script reading
// both streams sees each line when it is said, whatever the terminal's locale.
void print_text(FILE* stream, const QString& text);

// Answers --help (the Russian help, then `after_help`: what the tool's exit
// statuses or commands mean) or --version ("name version" from the
// application's name and version) on standard output. Returns the exit status
// when one of them was asked, else nothing: the tool goes on.
std::optional<int> answer_help_or_version(const QCommandLineParser& parser,
                                          const QCommandLineOption& help,
                                          const QCommandLineOption& version,
                                          const QStringList& arguments, const QString& after_help);

} // namespace veltora
