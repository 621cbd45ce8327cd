// veltora-check: application files from any source (our batches, files edited
// by hand, other programs' exports) checked as the registry's upload will judge
// them, before the upload: each file against the registry's schema, then the
// records of all of them for the same instrument or sticker twice, and with
// --journal each file's digest and each record against the journal of batches.
//
// The files are read in parallel on all cores; a progress line is drawn on a
// terminal only. Problems are printed capped, the file's own values escaped.
// --format json prints one object for scripts instead of the text.
//
// Exit statuses: 0 every file clean; 1 a problem was found; 2 a file (or the
// journal) could not be read; 64 the command line is wrong.

#include "command_line.h"
#include "file_check.h"
#include "problem_list.h"
#include "qt_translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace veltora;

namespace {

constexpr int exit_problems = 1;
constexpr int exit_unreadable = 2;
constexpr int exit_usage = 64;

// Printed after the options by --help; the manual page says the same.
const char exit_statuses[] =
    "Коды завершения:\n"
    "  0   все файлы в порядке.\n"
    "  1   найдена хотя бы одна ошибка: файл не XML, не соответствует схеме реестра,\n"
    "      больше 5 000 000 байт, не в UTF-8, не то пространство имён; тот же СИ с той\n"
    "      же датой поверки или тот же номер наклейки дважды; с --journal: файл изменён\n"
    "      после записи или запись не известна журналу.\n"
    "  2   файл (или журнал) не прочитан.\n"
    "  64  неверная командная строка.\n"
    "\n"
    "С --format json выводится один объект JSON (UTF-8): status, files, records,\n"
    "problems (число), listed: [{file, line, column, record, kind, element, field,\n"
    "rule, first_file, first_line, first_record}] (первые 50), unreadable.\n";

int usage_error(const QString& message) {
    print_text(stderr,
               QStringLiteral("veltora-check: %1\nСправка: veltora-check --help\n").arg(message));
    return exit_usage;
}

const char* kind_name(check_kind kind) {
    switch (kind) {
    case check_kind::unreadable:
        return "unreadable";
    case check_kind::not_well_formed:
        return "not_well_formed";
    case check_kind::doctype:
        return "doctype";
    case check_kind::not_utf8:
        return "not_utf8";
    case check_kind::wrong_namespace:
        return "wrong_namespace";
    case check_kind::schema:
        return "schema";
    case check_kind::too_large:
        return "too_large";
    case check_kind::duplicate_instrument:
        return "duplicate_instrument";
    case check_kind::duplicate_sticker:
        return "duplicate_sticker";
    case check_kind::changed_since_written:
        return "changed_since_written";
    case check_kind::unknown_record:
        return "unknown_record";
    case check_kind::journal_failure:
        return "journal_failure";
    }
    return "";
}

QJsonObject json_of(const check_problem& problem) {
    QJsonObject object{{QStringLiteral("file"), problem.place.file},
                       {QStringLiteral("line"), problem.place.line},
                       {QStringLiteral("column"), problem.place.column},
                       {QStringLiteral("record"), problem.place.record},
                       {QStringLiteral("kind"), QLatin1String(kind_name(problem.kind))},
                       {QStringLiteral("element"), problem.element},
                       {QStringLiteral("field"), problem.field},
                       {QStringLiteral("rule"), problem.rule}};
    if (!problem.other.file.isEmpty()) {
        object.insert(QStringLiteral("first_file"), problem.other.file);
        object.insert(QStringLiteral("first_line"), problem.other.line);
        object.insert(QStringLiteral("first_record"), problem.other.record);
    }
    return object;
}

// A line redrawn in place while files are read, only where a person watches,
// and only for runs long enough to need it.
class progress_line final {
public:
    progress_line()
#ifdef _WIN32
        : shown(::_isatty(::_fileno(stderr)) != 0) {
#else
        : shown(::isatty(fileno(stderr)) == 1) {
#endif
        clock.start();
    }
    void after(int done, int total) {
        if (!shown || clock.elapsed() < 500 || (done < total && last.elapsed() < 100))
            return;
        last.start();
        drawn = true;
        print_text(stderr, QStringLiteral("\rПроверено файлов: %1 из %2").arg(done).arg(total));
    }
    void finish() {
        if (drawn)
            print_text(stderr, QStringLiteral("\n"));
    }

private:
    bool shown;
    bool drawn = false;
    QElapsedTimer clock;
    QElapsedTimer last;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltora-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTORA_VERSION));
    install_qt_translation(application);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Проверка файлов заявок до загрузки в реестр: схема реестра, "
                       "повторы между файлами, журнал партий."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию программы."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Вывод: text (по умолчанию) или json."),
                                    QStringLiteral("ФОРМАТ"));
    const QCommandLineOption journal_option(
        QStringLiteral("journal"),
        QStringLiteral("Сверить файлы с журналом партий: файл SQLite, строка подключения "
                       "PostgreSQL или адрес postgresql://…"),
        QStringLiteral("ЖУРНАЛ"));
    parser.addOptions({help, version, format, journal_option});
    parser.addPositionalArgument(QStringLiteral("ФАЙЛ|КАТАЛОГ"),
                                 QStringLiteral("Файлы заявок или каталоги с ними (*.xml)."),
                                 QStringLiteral("ФАЙЛ|КАТАЛОГ…"));

    const QStringList typed = QCoreApplication::arguments();
    if (!parser.parse(typed))
        return usage_error(command_line_error(parser, typed));
    if (const auto answered =
            answer_help_or_version(parser, help, version, typed, QString::fromUtf8(exit_statuses)))
        return *answered;
    const QString chosen_format =
        parser.isSet(format) ? parser.value(format) : QStringLiteral("text");
    if (chosen_format != QLatin1String("text") && chosen_format != QLatin1String("json"))
        return usage_error(
            QStringLiteral("--format: text или json, а не «%1»").arg(shown_value(chosen_format)));
    if (parser.isSet(journal_option) && parser.value(journal_option).trimmed().isEmpty())
        return usage_error(QStringLiteral("--journal: пустое значение"));
    if (parser.positionalArguments().isEmpty())
        return usage_error(QStringLiteral("не указаны файлы или каталоги"));

    const QStringList files = files_to_check(parser.positionalArguments());
    progress_line progress;
    check_options how;
    how.journal = parser.value(journal_option);
    how.progress = [&progress](int done, int total) { progress.after(done, total); };
    const check_report report = check_files(files, how);
    progress.finish();

    const qint64 problems = report.problem_count();
    const bool journal_failed =
        std::any_of(report.across.begin(), report.across.end(), [](const check_problem& each) {
            return each.kind == check_kind::journal_failure;
        });
    const int unreadable = report.unreadable_files();
    const int status = unreadable > 0 || journal_failed ? exit_unreadable
                       : problems > 0                   ? exit_problems
                                                        : 0;
    const std::vector<check_problem> all = report.all_problems();
    if (chosen_format == QLatin1String("json")) {
        QJsonArray listed;
        for (std::size_t index = 0; index < all.size() && index < listed_problems_max; ++index)
            listed.append(json_of(all[index]));
        const QJsonObject summary{{QStringLiteral("status"), status},
                                  {QStringLiteral("files"), int(report.files.size())},
                                  {QStringLiteral("records"), report.record_count()},
                                  {QStringLiteral("problems"), problems},
                                  {QStringLiteral("unreadable"), unreadable},
                                  {QStringLiteral("listed"), listed}};
        print_text(stdout,
                   QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)) +
                       QLatin1Char('\n'));
        return status;
    }
    problem_list lines;
    for (const check_problem& problem : all) {
        if (lines.full()) {
            lines.add({});
            continue;
        }
        lines.add(check_problem_line(problem));
    }
    // Problems beyond those kept per file are counted, not listed.
    for (qint64 more = problems - qint64(all.size()); more > 0; --more)
        lines.add({});
    for (const QString& line : lines.lines())
        print_text(stdout, line + QLatin1Char('\n'));
    print_text(stdout, QStringLiteral("Файлов: %1, записей: %2, ошибок: %3, не прочитано: %4\n")
                           .arg(report.files.size())
                           .arg(report.record_count())
                           .arg(problems)
                           .arg(unreadable));
    return status;
}
