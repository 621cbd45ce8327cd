// veltora-batch: the window's main job without a window. A template gives the
// form, the options override the batch's size, the records per file and the
// counter's first value, and the core writes the same bytes the window would.
//
// A list of numbers from a file may replace the counter (--numbers) and the
// stickers may run from a first one (--sticker-run), as in the window. A list
// whose first row looks like a header is refused until --header or --no-header
// says what it is: the tool never writes a caption as an instrument's number.
//
// --summary-json prints one JSON object in place of the summary, whatever way
// the run ends, for a script that carries the numbering on.
//
// Exit statuses: 0 written and on stable storage; 1 refused: the template is
// unreadable, incomplete or gives no valid file name, the list of numbers or the
// sticker run cannot be used, its files would break a rule of the registry and
// --ignore-registry-rules was not given, the directory cannot be listed, or files
// of the batch already exist and --replace was not given (nothing written), or
// a file of the batch's names that was not agreed to appeared while writing (it
// is kept; the files before it stay); 2 a file could not be written or flushed
// (the files before it stay), or an earlier file that --replace agreed to could
// not be removed after the new batch was written; 64 the command line is wrong.
//
// --replace agrees to exactly the files of the batch's names found before
// writing; once the whole batch is on stable storage, those of them that its own
// files did not write over (a later minute's names) are removed and counted.
//
// Before the first byte the output path is judged (a missing directory is
// created, anything else refused) and the batch's exact size is compared with
// the free space; --dry-run stops there and shows the files it would write.
// The exit statuses are listed in exit_statuses below, which --help prints.
//
// Every batch is recorded in the journal of batches (--journal, else the one the
// settings name, else the default file) before its first file: a batch whose
// stickers or instruments (with the same verification date) an earlier batch
// took is refused unless --allow-repeats, and a journal that cannot be opened
// refuses the batch unless --no-journal, which keeps none and computes no digest.

#include "batch_job.h"
#include "batch_rules.h"
#include "batch_size.h"
#include "batch_summary.h"
#include "command_line.h"
#include "file_naming.h"
#include "form_model.h"
#include "journal.h"
#include "journaled_batch.h"
#include "number_list.h"
#include "number_list_layout.h"
#include "number_table.h"
#include "output_directory.h"
#include "problem_list.h"
#include "qt_translation.h"
#include "registry_rules.h"
#include "template_file.h"
#include "whole_number.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace veltora;

namespace {

constexpr int exit_refused = 1;
constexpr int exit_write = 2;
constexpr int exit_usage = 64;

// Everything the run says on standard error, the progress bar aside: a script
// reading --summary-json gets the same words in its "message".
QString said_on_stderr;

void print(FILE* stream, const QString& text) {
    if (stream == stderr)
        said_on_stderr += text;
    print_text(stream, text);
}

// Printed after the options by --help; the manual page says the same.
const char exit_statuses[] =
    "Коды завершения:\n"
    "  0   файлы записаны и надёжно сохранены на диск (с --dry-run: план выведен).\n"
    "  1   отказ, ничего не записано: шаблон не прочитан, заполнен не полностью или\n"
    "      не даёт имени файла; реестр не примет файлы (без --ignore-registry-rules);\n"
    "      каталог не создать или путь не каталог; под именем файла партии папка;\n"
    "      недостаточно места; файлы партии уже есть (без --replace). Или файл с\n"
    "      именем партии, не найденный до записи, появился во время неё: он\n"
    "      оставлен, файлы до него сохранены. Или журнал партий не открывается (без\n"
    "      --no-journal), или наклейки либо номера СИ партии уже записаны в журнал\n"
    "      (без --allow-repeats). Или файлы записаны, но журнал их не принял.\n"
    "  2   файл не записан или не сохранён на диск надёжно; файлы до него сохранены.\n"
    "      Или партия записана, но прежний файл, который заменяет --replace, не удалён.\n"
    "  64  неверная командная строка.\n"
    "\n"
    "С --summary-json вместо итога выводится один объект JSON (UTF-8), и при отказе тоже:\n"
    "  status, outcome (written, planned, refused, write_failed, usage), meaning (словами),\n"
    "  message (сказанное в stderr), dry_run, directory, per_file, records, bytes,\n"
    "  files: [{name, path, size, records, sha256}] (записанные или, с --dry-run,\n"
    "  задуманные; sha256 только у записанных), first_number, last_number, next_counter,\n"
    "  first_sticker, last_sticker, next_sticker (null, если нет), removed_files.\n";

int usage_error(const QString& message) {
    print(stderr,
          QStringLiteral("veltora-batch: %1\nСправка: veltora-batch --help\n").arg(message));
    return exit_usage;
}

std::optional<int> number_within(const QString& text, int minimum, int maximum) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

bool standard_error_is_terminal() {
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(fileno(stderr)) == 1;
#endif
}

// A bar redrawn in place after every file, only where a person watches.
class progress_bar final {
public:
    explicit progress_bar(int files)
        : files(files)
        , shown(standard_error_is_terminal()) {}

    void after_file(int percent) {
        ++done;
        if (!shown)
            return;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        print_text(stderr, QStringLiteral("\r[%1%2] %3% файл %4 из %5")
                               .arg(QString(filled, QLatin1Char('#')),
                                    QString(width - filled, QLatin1Char('.')))
                               .arg(percent, 3)
                               .arg(done)
                               .arg(files));
    }
    void finish() {
        if (shown && done > 0)
            print_text(stderr, QStringLiteral("\n"));
    }

private:
    int files;
    int done = 0;
    bool shown;
};

QString incomplete_report(const form_model& model) {
    QString report = QStringLiteral("Шаблон заполнен не полностью; файлы не записаны.\n");
    for (const tab_verdict& verdict : judge(model)) {
        const std::vector<field_state> problems = verdict.problems();
        if (problems.empty())
            continue;
        report += QStringLiteral("Вкладка «%1»:\n").arg(tab_title(verdict.tab));
        // Hundreds of empty means pages must not flood the terminal.
        problem_list listed;
        for (const field_state& problem : problems)
            listed.add(problem_text(problem));
        for (const QString& line : listed.lines())
            report += QStringLiteral("  - %1\n").arg(line);
    }
    return report;
}

QString failure_report(const write_failure& failure) {
    if (failure.file.isEmpty())
        return QStringLiteral("Файлы не записаны: %1\n").arg(failure.reason);
    if (failure.flushing)
        return QStringLiteral("Файлы записаны в каталог %1, но не сохранены на диск надёжно: %2\n"
                              "При сбое питания они могут оказаться неполными.\n")
            .arg(failure.file, failure.reason);
    if (failure.earlier_file_left)
        return QStringLiteral("Файлы партии записаны и надёжно сохранены, но файл прежней партии, "
                              "который она заменяет, не удалён: %1: %2\n"
                              "Удалите его до загрузки в реестр: иначе его записи будут "
                              "загружены дважды.\n")
            .arg(failure.file, failure.reason);
    QString report =
        failure.name_taken
            ? QStringLiteral("Файл %1 не записан: файл с таким именем появился в каталоге во "
                             "время записи и оставлен как есть (без --replace файлы не "
                             "заменяются).\n")
                  .arg(failure.file)
            : QStringLiteral("Не удалось записать файл %1: %2\n").arg(failure.file, failure.reason);
    if (failure.files_written > 0)
        report += QStringLiteral("Файлы, записанные до него, сохранены.\n");
    return report;
}

// The same lines as the window's box before writing.
QString registry_report(const batch_rules& rules) {
    QString report = QStringLiteral("Реестр не примет эти файлы; файлы не записаны:\n");
    for (const QString& line : rules.lines())
        report += QStringLiteral("  - %1\n").arg(line);
    if (rules.fitting > 0)
        report += QStringLiteral("Число записей в файле, при котором файлы уместятся, выбирает "
                                 "--per-file auto.\n");
    report += QStringLiteral("Чтобы записать их всё равно, добавьте --ignore-registry-rules.\n");
    return report;
}

// A list of numbers from a file in place of the counter, and where the sticker
// numbers come from: the same readers and rules as the window's list dialog.
struct numbering_options {
    QCommandLineOption numbers{
        QStringLiteral("numbers"),
        QStringLiteral("Номера СИ из файла (текст, CSV/TSV или .xlsx) вместо изменяемой части "
                       "номера; размер партии равен числу номеров."),
        QStringLiteral("ФАЙЛ")};
    QCommandLineOption numbers_column{QStringLiteral("numbers-column"),
                                      QStringLiteral("Столбец с номерами, от 1 (по умолчанию 1)."),
                                      QStringLiteral("N")};
    QCommandLineOption stickers_column{
        QStringLiteral("stickers-column"),
        QStringLiteral("Столбец с номерами наклеек (11 цифр), от 1."), QStringLiteral("N")};
    QCommandLineOption header{QStringLiteral("header"),
                              QStringLiteral("Первая строка файла — заголовок.")};
    QCommandLineOption no_header{
        QStringLiteral("no-header"),
        QStringLiteral("Первая строка файла — номер, а не заголовок. Без --header и "
                       "--no-header список, первая строка которого похожа на заголовок, не "
                       "принимается.")};
    QCommandLineOption sticker_run{
        QStringLiteral("sticker-run"),
        QStringLiteral("Номера наклеек по порядку: первый СИ получает ПЕРВЫЙ (11 цифр), "
                       "каждый следующий на 1 больше."),
        QStringLiteral("ПЕРВЫЙ")};

    QList<QCommandLineOption> all() const {
        return {numbers, numbers_column, stickers_column, header, no_header, sticker_run};
    }
};

// A column as the operator counts it, from 1; nothing when it is not one.
std::optional<int> column_of(const QCommandLineParser& parser, const QCommandLineOption& option) {
    return number_within(parser.value(option), 1, workbook_columns_max);
}

// The options' mistakes that need no file: a usage error, or nothing.
std::optional<QString> numbering_usage(const QCommandLineParser& parser,
                                       const numbering_options& options,
                                       const QCommandLineOption& instruments) {
    const bool listed = parser.isSet(options.numbers);
    for (const QCommandLineOption* needs_list :
         {&options.numbers_column, &options.stickers_column, &options.header, &options.no_header}) {
        if (parser.isSet(*needs_list) && !listed)
            return QStringLiteral("--%1: только вместе с --numbers ФАЙЛ")
                .arg(needs_list->names().first());
    }
    if (parser.isSet(options.header) && parser.isSet(options.no_header))
        return QStringLiteral("--header и --no-header: взаимоисключающие параметры");
    if (listed && parser.isSet(instruments))
        return QStringLiteral("--instruments: с --numbers размер партии задаёт список");
    for (const QCommandLineOption* column : {&options.numbers_column, &options.stickers_column}) {
        if (parser.isSet(*column) && !column_of(parser, *column))
            return QStringLiteral("--%1: нужно целое число от 1 до %2")
                .arg(column->names().first())
                .arg(workbook_columns_max);
    }
    if (parser.isSet(options.sticker_run) && parser.isSet(options.stickers_column))
        return QStringLiteral("--sticker-run и --stickers-column: номера наклеек берутся либо "
                              "по порядку, либо из списка");
    return std::nullopt;
}

// Reads the list (when asked) into the model and sets the sticker mode; the
// list's problems are listed with their rows. Nothing when the batch can go on.
std::optional<int> apply_numbering(const QCommandLineParser& parser,
                                   const numbering_options& options, form_model& model) {
    if (parser.isSet(options.numbers)) {
        const QString path = parser.value(options.numbers);
        number_table table = read_table_file(path);
        if (table.failure) {
            print(stderr,
                  QStringLiteral("Список номеров %1 не прочитан: %2\n").arg(path, *table.failure));
            return exit_refused;
        }
        list_columns columns;
        columns.numbers = parser.isSet(options.numbers_column)
                              ? *column_of(parser, options.numbers_column) - 1
                              : 0;
        columns.stickers = parser.isSet(options.stickers_column)
                               ? *column_of(parser, options.stickers_column) - 1
                               : -1;
        columns.header = parser.isSet(options.header);
        for (const int column : {columns.numbers, columns.stickers}) {
            if (column >= table.columns()) {
                print(stderr, QStringLiteral("Список номеров %1: нет столбца %2 (столбцов: %3); "
                                             "файлы не записаны.\n")
                                  .arg(path)
                                  .arg(column + 1)
                                  .arg(table.columns()));
                return exit_refused;
            }
        }
        // A header taken for a number would be written as one: the tool does not
        // guess, the operator says which it is.
        if (!parser.isSet(options.header) && !parser.isSet(options.no_header)) {
            if (const auto header = header_in(table, columns)) {
                print(stderr, QStringLiteral("Список номеров %1: строка 1 похожа на заголовок: "
                                             "«%2» в столбце %3; файлы не записаны.\n"
                                             "Если это заголовок, добавьте --header; если это "
                                             "номер, добавьте --no-header.\n")
                                  .arg(path, shown_value(header->text))
                                  .arg(header->column + 1));
                return exit_refused;
            }
        }
        // The table is not needed after: the list takes its text in place.
        auto list = std::make_shared<number_list>(make_number_list(std::move(table), columns));
        // Errors before warnings, so that thousands of skipped rows cannot hide
        // the one row that stops the list; each kind capped like template problems.
        problem_list errors;
        problem_list warnings;
        for (const list_problem& problem : list->problems) {
            problem_list& listed = is_blocking(problem.kind) ? errors : warnings;
            if (listed.full())
                listed.add(QString());
            else
                listed.add(problem_text(problem));
        }
        QString report;
        const auto add_lines = [&report](const problem_list& listed, const QString& kind) {
            const QStringList lines = listed.lines();
            for (int index = 0; index < lines.size(); ++index) {
                const bool counted = index == listed_problems_max; // the "и ещё N" line
                report += QStringLiteral("  - %1%2\n")
                              .arg(counted ? QString() : kind + u' ', lines.at(index));
            }
        };
        add_lines(errors, QStringLiteral("ошибка:"));
        add_lines(warnings, QStringLiteral("предупреждение:"));
        if (!list->usable()) {
            print(stderr,
                  QStringLiteral("Список номеров %1 нельзя использовать; файлы не записаны.\n%2")
                      .arg(path, report));
            return exit_refused;
        }
        if (!report.isEmpty())
            print(stderr, QStringLiteral("Список номеров %1:\n%2").arg(path, report));
        model.numbers.list = std::move(list);
        if (columns.stickers >= 0)
            model.numbers.stickers = sticker_mode::from_list;
        else if (model.numbers.stickers == sticker_mode::from_list)
            model.numbers.stickers = sticker_mode::single;
    }
    if (parser.isSet(options.sticker_run)) {
        model.stickerNum = parser.value(options.sticker_run);
        model.numbers.stickers = sticker_mode::run;
    }
    if (const auto problem = numbering_problem(model)) {
        print(stderr, QStringLiteral("Файлы не записаны: %1\n").arg(*problem));
        return exit_refused;
    }
    return std::nullopt;
}

// Files over the registry's limit, written or planned because the operator waived
// its rules: said after a run and a dry run alike.
std::optional<QString> size_warning(const batch_rules& rules) {
    if (rules.files_over_limit == 0)
        return std::nullopt;
    return QStringLiteral("Предупреждение: файлов больше 5 000 000 байт: %1 "
                          "(реестр такие не принимает); %2.\n")
        .arg(rules.files_over_limit)
        .arg(fitting_text(rules.fitting));
}

// What the registry takes yet the operator should know, after a run and a dry run
// alike, and beside it the size warning. Not a refusal: the files are valid, a
// script may rely on exit 0, and --ignore-registry-rules waives only what the
// registry refuses.
std::optional<QString> batch_warnings(const batch_rules& rules) {
    QString said = size_warning(rules).value_or(QString());
    for (const QString& line : rules.warnings())
        said += QStringLiteral("Предупреждение: %1. Каждому СИ свою наклейку по порядку даёт "
                               "--sticker-run.\n")
                    .arg(line);
    return said.isEmpty() ? std::nullopt : std::optional<QString>(said);
}

qint64 total_of(const std::vector<qint64>& file_sizes) {
    qint64 bytes = 0;
    for (const qint64 size : file_sizes)
        bytes += size;
    return bytes;
}

// What stands in the way of writing `bytes` into `directory`, judged before
// anything is created there: a path that is no directory, or too little space.
std::optional<QString> output_problem(const QString& directory, qint64 bytes) {
    const output_directory_check check = check_output_directory(directory);
    if (!check.not_a_directory.isEmpty())
        return QStringLiteral("Файлы не записаны: %1 не является каталогом.\n")
            .arg(QDir::toNativeSeparators(check.not_a_directory));
    // A system that does not tell its free space is not a reason to refuse.
    const std::optional<qint64> available = bytes_available(directory);
    if (available && *available < bytes)
        return QStringLiteral("Файлы не записаны: недостаточно места: нужно %1 байт, свободно %2 "
                              "(каталог %3).\n")
            .arg(bytes)
            .arg(*available)
            .arg(QDir::toNativeSeparators(directory));
    return std::nullopt;
}

// The first and last number and sticker of the batch, for the operator and for
// a script that carries the roll on; values escaped as in any message.
QString ranges_report(const batch_job& job) {
    const batch_summary summary = batch_summary::of(job);
    QString report = QStringLiteral("Номера: %1 – %2\n")
                         .arg(shown_value(summary.first_number), shown_value(summary.last_number));
    if (summary.first_sticker != summary.last_sticker)
        report += QStringLiteral("Наклейки: %1 – %2\n")
                      .arg(shown_value(summary.first_sticker), shown_value(summary.last_sticker));
    else if (!summary.first_sticker.isEmpty())
        report += QStringLiteral("Наклейка: %1\n").arg(shown_value(summary.first_sticker));
    if (!summary.next_sticker.isEmpty())
        report += QStringLiteral("Следующая наклейка: %1\n").arg(summary.next_sticker);
    return report;
}

// The files a run started now would write, with their exact sizes. Names carry
// this minute, as the run's first file would.
std::vector<published_file> planned_files(const batch_job& job,
                                          const std::vector<qint64>& file_sizes,
                                          const QDateTime& started) {
    std::vector<published_file> files;
    for (int part = 1; part <= job.plan.parts(); ++part) {
        const int records = job.plan.records_in_part(part);
        files.push_back({application_file_name(started, job.record.mitypeNumber, part, records,
                                               job.record.signCipher),
                         file_sizes[std::size_t(part - 1)], QString(), records});
    }
    return files;
}

// A count beyond the batch's size puts the whole batch in one file.
int records_per_file(const batch_job& job) {
    return std::min(job.plan.results_in_app, job.plan.total_results);
}

// The plan of a dry run; nothing is created.
QString dry_run_report(const batch_job& job, const std::vector<published_file>& files,
                       bool automatic) {
    const int per_file = records_per_file(job);
    QString report =
        automatic ? QStringLiteral("Записей в файле: %1 (выбрано --per-file auto)\n").arg(per_file)
                  : QStringLiteral("Записей в файле: %1\n").arg(per_file);
    qint64 bytes = 0;
    for (const published_file& file : files) {
        report += QStringLiteral("%1\t%2\n").arg(file.name).arg(file.size);
        bytes += file.size;
    }
    report += QStringLiteral("Файлов: %1, записей: %2, байт: %3; пробный запуск, ничего не "
                             "записано.\n")
                  .arg(files.size())
                  .arg(job.plan.total_results)
                  .arg(bytes);
    return report + ranges_report(job);
}

// What --summary-json prints in place of the summary: filled as the run learns
// it, printed once whatever way the run ends, so that a refusal too tells a
// script its status and why.
struct json_summary {
    bool wanted = false;
    bool dry = false;
    QString directory;                  // absolute; empty when none was given
    std::vector<published_file> files;  // written (or planned by a dry run)
    std::optional<batch_summary> batch; // once the batch is known
    int per_file = 0;
    QStringList removed;

    QByteArray text(int status) const;
};

// The exit status in words, as --help lists them.
std::pair<QString, QString> status_meaning(int status, bool dry) {
    switch (status) {
    case 0:
        return dry ? std::pair(QStringLiteral("planned"),
                               QStringLiteral("пробный запуск: план выведен, ничего не записано"))
                   : std::pair(QStringLiteral("written"),
                               QStringLiteral("файлы записаны и надёжно сохранены на диск"));
    case exit_refused:
        return {QStringLiteral("refused"),
                QStringLiteral("отказ: партия не записана или записана не полностью, см. message")};
    case exit_write:
        return {QStringLiteral("write_failed"),
                QStringLiteral("файл не записан или не сохранён на диск надёжно, см. message")};
    default:
        return {QStringLiteral("usage"), QStringLiteral("неверная командная строка")};
    }
}

QJsonValue text_or_null(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QByteArray json_summary::text(int status) const {
    const auto [outcome, meaning] = status_meaning(status, dry);
    QJsonObject object{{QStringLiteral("status"), status},
                       {QStringLiteral("outcome"), outcome},
                       {QStringLiteral("meaning"), meaning},
                       {QStringLiteral("message"), said_on_stderr.trimmed()},
                       {QStringLiteral("dry_run"), dry},
                       {QStringLiteral("directory"), text_or_null(directory)}};
    QJsonArray listed;
    qint64 bytes = 0;
    int records = 0;
    // A refused dry run plans nothing; a failed run lists the files that stand.
    const std::vector<published_file> none;
    for (const published_file& file : dry&& status != 0 ? none : files) {
        QJsonObject entry{{QStringLiteral("name"), file.name},
                          {QStringLiteral("path"),
                           directory.isEmpty() ? QJsonValue(QJsonValue::Null)
                                               : QJsonValue(QDir(directory).filePath(file.name))},
                          {QStringLiteral("size"), file.size},
                          {QStringLiteral("records"), file.records},
                          {QStringLiteral("sha256"), text_or_null(file.sha256)}};
        listed.append(entry);
        bytes += file.size;
        records += file.records;
    }
    object.insert(QStringLiteral("files"), listed);
    object.insert(QStringLiteral("records"), records);
    object.insert(QStringLiteral("bytes"), bytes);
    object.insert(QStringLiteral("per_file"), per_file);
    const batch_summary ends = batch.value_or(batch_summary{});
    object.insert(QStringLiteral("first_number"), text_or_null(ends.first_number));
    object.insert(QStringLiteral("last_number"), text_or_null(ends.last_number));
    object.insert(QStringLiteral("next_counter"), text_or_null(ends.next_counter));
    object.insert(QStringLiteral("first_sticker"), text_or_null(ends.first_sticker));
    object.insert(QStringLiteral("last_sticker"), text_or_null(ends.last_sticker));
    object.insert(QStringLiteral("next_sticker"), text_or_null(ends.next_sticker));
    object.insert(QStringLiteral("removed_files"), QJsonArray::fromStringList(removed));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The run itself; `json` learns what --summary-json reports as it goes.
int run(json_summary& json) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Формирует xml-файлы заявки на поверку по шаблону, без окна программы."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию программы."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Каталог, в который записываются файлы."),
                                    QStringLiteral("КАТАЛОГ"));
    const QCommandLineOption instruments(
        {QStringLiteral("n"), QStringLiteral("instruments")},
        QStringLiteral("Количество СИ в партии (1–%1) вместо указанного в шаблоне.")
            .arg(form_limits::total_results_max),
        QStringLiteral("ЧИСЛО"));
    const QCommandLineOption per_file(
        {QStringLiteral("p"), QStringLiteral("per-file")},
        QStringLiteral("Записей в одном файле (1–%1) или auto: наибольшее число, при котором "
                       "ни один файл не больше 5 000 000 байт.")
            .arg(form_limits::results_in_app_max),
        QStringLiteral("ЧИСЛО|auto"));
    const QCommandLineOption counter(
        {QStringLiteral("c"), QStringLiteral("counter")},
        QStringLiteral("Изменяемая часть номера первого СИ вместо указанной в шаблоне."),
        QStringLiteral("ТЕКСТ"));
    const QCommandLineOption replace(
        QStringLiteral("replace"),
        QStringLiteral("Заменить файлы этой партии, найденные в каталоге перед записью (без "
                       "него такая партия не записывается); те из них, что новая партия не "
                       "перезапишет, удаляются после её записи."));
    const QCommandLineOption ignore_rules(
        QStringLiteral("ignore-registry-rules"),
        QStringLiteral("Записывать файлы, даже если реестр их не примет (длина полей, шифр "
                       "знака поверки, номер наклейки; без него такая партия не записывается)."));
    const QCommandLineOption dry_run(
        QStringLiteral("dry-run"),
        QStringLiteral("Ничего не записывать и не создавать: показать число записей в файле (и "
                       "выбранное --per-file auto), имена и точные размеры файлов партии."));
    const QCommandLineOption journal_option(
        QStringLiteral("journal"),
        QStringLiteral("Журнал партий: файл SQLite, строка подключения PostgreSQL (host=… "
                       "dbname=…) или адрес postgresql://…. По умолчанию журнал из настроек "
                       "программы, а без них файл journal.sqlite в папке данных."),
        QStringLiteral("ЖУРНАЛ"));
    const QCommandLineOption no_journal(
        QStringLiteral("no-journal"),
        QStringLiteral("Не вести журнал: партия не проверяется на повторы и не записывается в "
                       "журнал."));
    const QCommandLineOption summary_json(
        QStringLiteral("summary-json"),
        QStringLiteral("Вывести вместо итога один объект JSON для сценариев (ключи ниже), и при "
                       "отказе тоже."));
    const QCommandLineOption allow_repeats(
        QStringLiteral("allow-repeats"),
        QStringLiteral("Записать партию, даже если её наклейки или номера СИ с той же датой "
                       "поверки уже записаны в журнал (без него такая партия не записывается); "
                       "журнал отмечает это."));
    parser.addOptions({help, version, output, instruments, per_file, counter, replace, ignore_rules,
                       dry_run, summary_json, journal_option, no_journal, allow_repeats});
    const numbering_options numbering_choice;
    parser.addOptions(numbering_choice.all());
    parser.addPositionalArgument(QStringLiteral("ШАБЛОН"),
                                 QStringLiteral("Файл шаблона (.json), сохраненный программой."));

    const QStringList arguments = QCoreApplication::arguments();
    const bool parsed = parser.parse(arguments);
    json.wanted = parser.isSet(summary_json) && !parser.isSet(help) && !parser.isSet(version);
    if (!parsed)
        return usage_error(command_line_error(parser, arguments));
    if (const auto answered = answer_help_or_version(parser, help, version, arguments,
                                                     QString::fromUtf8(exit_statuses)))
        return *answered;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usage_error(QStringLiteral("нужен ровно один файл шаблона"));
    const bool dry = parser.isSet(dry_run);
    json.dry = dry;
    // A dry run needs no directory; given one, it is judged as a real run judges it.
    if ((!dry || parser.isSet(output)) && parser.value(output).isEmpty())
        return usage_error(QStringLiteral("не указан каталог: --output КАТАЛОГ"));

    std::optional<int> total_override;
    if (parser.isSet(instruments)) {
        total_override =
            number_within(parser.value(instruments), 1, form_limits::total_results_max);
        if (!total_override)
            return usage_error(QStringLiteral("--instruments: нужно целое число от 1 до %1")
                                   .arg(form_limits::total_results_max));
    }
    const bool automatic = parser.value(per_file) == QLatin1String("auto");
    std::optional<int> per_file_override;
    if (parser.isSet(per_file) && !automatic) {
        per_file_override =
            number_within(parser.value(per_file), 1, form_limits::results_in_app_max);
        if (!per_file_override)
            return usage_error(QStringLiteral("--per-file: нужно целое число от 1 до %1 или auto")
                                   .arg(form_limits::results_in_app_max));
    }
    if (const auto wrong = numbering_usage(parser, numbering_choice, instruments))
        return usage_error(*wrong);
    for (const QCommandLineOption* needs_journal : {&journal_option, &allow_repeats}) {
        if (parser.isSet(*needs_journal) && parser.isSet(no_journal))
            return usage_error(QStringLiteral("--%1 и --no-journal: взаимоисключающие параметры")
                                   .arg(needs_journal->names().first()));
    }
    if (parser.isSet(counter) && parser.value(counter).size() > form_limits::number_part_max)
        return usage_error(
            QStringLiteral("--counter: не длиннее %1 знаков").arg(form_limits::number_part_max));
    if (parser.isSet(counter) && !whole_number::from_text(parser.value(counter)))
        return usage_error(QStringLiteral("--counter: нужно целое число, например 0001 или -5"));

    const QString template_path = positional.first();
    QByteArray template_read;
    auto opened = open_template(template_path, &template_read);
    // The reader shows the file's values escaped and lists only the first problems.
    if (const auto* problems = std::get_if<QStringList>(&opened)) {
        print(stderr, QStringLiteral("Шаблон %1 не прочитан:\n  - %2\n")
                          .arg(template_path, problems->join(QStringLiteral("\n  - "))));
        return exit_refused;
    }
    form_model model = std::get<form_model>(std::move(opened));
    if (total_override)
        model.total_results = *total_override;
    if (per_file_override)
        model.results_in_app = *per_file_override;
    if (parser.isSet(counter))
        (model.serial_numbers ? model.serial_counter : model.designation_counter) =
            parser.value(counter);
    if (const auto refused = apply_numbering(parser, numbering_choice, model))
        return *refused;

    if (!is_complete(model)) {
        print(stderr, incomplete_report(model));
        return exit_refused;
    }
    std::optional<batch_job> job = batch_job::of(model);
    // Decided before anything is written: typed text that cannot be part of a name.
    if (const auto name_problem =
            file_name_problem(job->record.mitypeNumber, job->record.signCipher)) {
        print(stderr, QStringLiteral("Файлы не записаны: %1\n").arg(*name_problem));
        return exit_refused;
    }
    const batch_size sizes = job->sizes();
    const int fitting = sizes.largest_fitting();
    if (automatic)
        job->plan.results_in_app = std::max(fitting, 1);
    const std::vector<qint64> file_sizes = sizes.file_sizes(job->plan.results_in_app);
    json.batch = batch_summary::of(*job);
    json.per_file = records_per_file(*job);

    // No option writes a name the file system would misread; the registry's rules
    // can be waived. They are judged on the form as overridden: the counter and the
    // batch size decide the longest number of the run, the records per file the
    // size of a file.
    const batch_rules rules = batch_rules::of(model, sizes, job->plan.results_in_app);
    if (!rules.broken.empty() && !parser.isSet(ignore_rules)) {
        print(stderr, registry_report(rules));
        return exit_refused;
    }

    const QString directory = parser.value(output);
    if (!directory.isEmpty())
        json.directory = QDir(directory).absolutePath();
    if (!directory.isEmpty()) {
        if (const auto problem = output_problem(directory, total_of(file_sizes))) {
            print(stderr, *problem);
            return exit_refused;
        }
    }
    QElapsedTimer clock;
    clock.start();
    batch_writer writer = job->writer();
    // No answer lets a file take a directory's place: refused before the first
    // file, and by a dry run alike.
    if (const auto in_the_way = directory.isEmpty()
                                    ? std::nullopt
                                    : writer.directory_in_the_way(directory, job->plan)) {
        print(stderr, QStringLiteral("Файлы не записаны: %1\n").arg(*in_the_way));
        return exit_refused;
    }
    const QStringList existing = directory.isEmpty()
                                     ? QStringList()
                                     : writer.existing_files(directory, job->plan, writer.clock());
    if (!existing.isEmpty() && !parser.isSet(replace)) {
        print(stderr, QStringLiteral("Файлы не записаны: в каталоге уже есть файлы с именами "
                                     "этой партии (%1, первый: %2).\n"
                                     "Чтобы заменить их, добавьте --replace.\n")
                          .arg(existing.size())
                          .arg(existing.first()));
        return exit_refused;
    }
    const std::optional<QString> warning = batch_warnings(rules);

    std::unique_ptr<journal> keeper;
    if (!parser.isSet(no_journal)) {
        const QString location =
            parser.isSet(journal_option) ? parser.value(journal_option) : configured_journal();
        // A dry run leaves no trace: a journal file not yet made holds no repeat.
        const journal_location where = journal_location::parse(location);
        const bool nothing_to_check = dry && where.failure.isEmpty() &&
                                      where.kind == journal_location::backend::sqlite &&
                                      !QFileInfo::exists(where.path);
        if (!nothing_to_check) {
            auto journal_opened = journal::open(location);
            if (!journal_opened.handle) {
                print(stderr, QStringLiteral("Файлы не записаны: журнал партий недоступен.\n%1\n"
                                             "Чтобы записать партию без журнала, добавьте "
                                             "--no-journal.\n")
                                  .arg(journal_opened.failure));
                return exit_refused;
            }
            keeper = std::move(journal_opened.handle);
        }
    }
    batch_description described;
    if (keeper) {
        described = describe_batch(*job, QFileInfo(template_path).fileName(), template_read);
        described.allow_repeats = parser.isSet(allow_repeats);
    }
    const QString repeats_advice =
        QStringLiteral("Чтобы записать её всё равно, добавьте --allow-repeats.\n");

    if (dry) {
        json.files = planned_files(*job, file_sizes, writer.clock());
        if (!json.wanted)
            print(stdout, dry_run_report(*job, json.files, automatic));
        if (warning)
            print(stderr, *warning);
        if (keeper) {
            // Checked as the run would check it, and nothing kept.
            const journal::repeats_result checked = keeper->check_repeats(described);
            if (!checked.failure.isEmpty()) {
                print(stderr, checked.failure + QLatin1Char('\n'));
                return exit_refused;
            }
            if (!checked.repeats.empty()) {
                const QString words = repeats_text(keeper->location(), checked.repeats);
                if (described.allow_repeats) {
                    print(stderr, QStringLiteral("Предупреждение: %1\n").arg(words));
                    return 0;
                }
                print(
                    stderr,
                    QStringLiteral("Партия не будет записана: %1\n%2").arg(words, repeats_advice));
                return exit_refused;
            }
        }
        return 0;
    }

    const bool directory_existed = check_output_directory(directory).exists;
    if (!directory_existed) {
        if (const auto reason = create_output_directory(directory)) {
            print(stderr, QStringLiteral("Файлы не записаны: %1\n").arg(*reason));
            return exit_refused;
        }
    }
    if (json.wanted) {
        // The files as they stand, each once published, digest and all.
        writer.after_publish = [&json](const published_file& file) { json.files.push_back(file); };
    }

    progress_bar bar(int(file_sizes.size()));
    writer.after_file = [&bar](int percent) { bar.after_file(percent); };
    // --replace agrees to exactly the files found above, the ones a run without it
    // names; the writer removes those its own files do not write over.
    if (parser.isSet(replace))
        writer.agreed_replacements = existing;
    std::optional<write_failure> failure;
    QString journal_failure;
    qint64 journal_entry = 0;
    if (keeper) {
        // Claimed while the files are written: none is published unless the
        // claims are committed, so a repeat or a journal that fails leaves nothing.
        const journaled_write journaled =
            write_journaled(*keeper, described, writer, directory, job->plan);
        if (journaled.opened.batch == 0) {
            bar.finish();
            if (!directory_existed)
                QDir().rmdir(directory);
            print(stderr, journaled.opened.repeats.empty()
                              ? QStringLiteral("Файлы не записаны: %1\nЧтобы записать партию без "
                                               "журнала, добавьте --no-journal.\n")
                                    .arg(journaled.opened.failure)
                              : QStringLiteral("Файлы не записаны: %1\n%2")
                                    .arg(journaled.opened.failure, repeats_advice));
            return exit_refused;
        }
        failure = journaled.failure;
        journal_failure = journaled.journal_failure;
        journal_entry = journaled.opened.batch;
    } else {
        failure = writer.write(directory, job->plan);
    }
    bar.finish();
    // The files are the record that counts: they stay, and the journal's gap is said.
    const QString journal_gap =
        journal_failure.isEmpty()
            ? QString()
            : QStringLiteral("Журнал партий не записал эту партию полностью (партия %1): %2\n"
                             "Файлы оставлены как есть, но в журнале их нет или есть не все.\n")
                  .arg(journal_entry)
                  .arg(journal_failure);
    if (failure) {
        print(stderr, failure_report(*failure) + journal_gap);
        // Refused before any file, or a name kept as asked: not a fault of the disk.
        return failure->file.isEmpty() || failure->name_taken ? exit_refused : exit_write;
    }

    json.removed = writer.removed_files();
    if (!json.wanted)
        print(stdout, QStringLiteral("Файлов: %1, записей: %2, байт: %3, секунд: %4\n")
                              .arg(file_sizes.size())
                              .arg(job->plan.total_results)
                              .arg(total_of(file_sizes))
                              .arg(clock.nsecsElapsed() / 1e9, 0, 'f', 2) +
                          ranges_report(*job));
    const QStringList& removed = writer.removed_files();
    if (!removed.isEmpty() && !json.wanted)
        print(stdout, QStringLiteral("Удалены файлы прежней партии, не перезаписанные новой "
                                     "(её файлы получили имена следующей минуты): %1, первый: %2\n")
                          .arg(removed.size())
                          .arg(removed.first()));
    if (warning)
        print(stderr, *warning);
    if (!journal_gap.isEmpty()) {
        print(stderr, journal_gap);
        return exit_refused;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltora-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTORA_VERSION));
    // Qt's own texts in Russian, as in the window; the parser's refusals are our own words.
    install_qt_translation(application);

    json_summary json;
    const int status = run(json);
    if (json.wanted)
        print_text(stdout, QString::fromUtf8(json.text(status)));
    return status;
}
