// veltora-journal: the journal of batches read and kept from a terminal or a
// script, on the same core as the journal window.
//
//   list                          the batches, newest first
//   find NUMBER|STICKER           where an instrument number or a sticker was written
//   show BATCH                    one batch and its files
//   verify BATCH                  each file of the batch against its recorded SHA-256
//   export --csv [BATCH…]         the batches (all, or those given) as CSV on stdout
//   mark BATCH --not-uploaded REASON   its stickers and instruments free again
//
// Every command takes --journal LOCATION; without it the journal the settings
// name (the window's), or the default file. Texts from the journal came from
// operators and templates: they are shown with control characters escaped.
// The exit statuses are listed in exit_statuses below, which --help prints.

#include "batch_export.h"
#include "batch_facts.h"
#include "batch_verification.h"
#include "command_line.h"
#include "journal.h"
#include "journal_location.h"
#include "os_user.h"
#include "problem_list.h"
#include "qt_translation.h"
#include "system_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdio>

using namespace veltora;

namespace {

// Also what verify returns when a file of the batch is not as written, so a script tells the two
// cases apart by the printed text.
constexpr int exit_not_found = 1;
constexpr int exit_journal = 2;
constexpr int exit_usage = 64;

// A path is longer than a value in a message, and a listing must not cut it.
constexpr int shown_path_max = 4096;

// list, show and verify put tabs between columns and end rows with a line feed, so a raw tab or
// line feed in a journal text would break the row apart.
QString shown(const QString& text) {
    return shown_value(text, shown_path_max);
}

// Printed after the options by --help; the manual page says the same.
const char commands_and_statuses[] =
    "Команды:\n"
    "  list                              партии журнала, новые первыми\n"
    "  find НОМЕР|НАКЛЕЙКА               где записан номер СИ или номер наклейки\n"
    "  show ПАРТИЯ                       партия и её файлы\n"
    "  verify ПАРТИЯ                     файлы партии: как записаны, изменены, отсутствуют\n"
    "  export --csv [ПАРТИЯ…]            партии (все или названные) в CSV на стандартный вывод\n"
    "  mark ПАРТИЯ --not-uploaded ПРИЧИНА  партия не загружена: её наклейки и номера снова\n"
    "                                    свободны\n"
    "\n"
    "Коды завершения:\n"
    "  0   выполнено.\n"
    "  1   verify: файл партии изменён, отсутствует или не читается; find: номер не\n"
    "      найден; партии с таким номером нет.\n"
    "  2   журнал не открыть или не прочитать (файл занят, повреждён, сервер\n"
    "      недоступен, схема новее программы); CSV не записан.\n"
    "  64  неверная командная строка.\n";

// Returns the status as well as printing, so that callers can end with a single return; the text
// goes to stderr and leaves stdout to the results.
int usage_error(const QString& message) {
    print_text(
        stderr,
        QStringLiteral("veltora-journal: %1\nСправка: veltora-journal --help\n").arg(message));
    return exit_usage;
}

int journal_error(const QString& failure) {
    print_text(stderr, failure + QLatin1Char('\n'));
    return exit_journal;
}

// A batch as the operator names it: its number in the journal.
std::optional<qint64> batch_number(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong takes a leading plus, which is refused here: "12" gives 12, while "+12", "0",
    // "-3", "12a" and a number beyond 64 bits give nothing.
    if (!ok || value < 1 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

// Nothing when every batch of `ids` is in the journal; else the status to end with.
std::optional<int> missing_batch(journal& keeper, const std::vector<qint64>& ids) {
    // The list is read once and each id is sought in it, so an unreadable journal ends with status
    // 2 and is not taken for a missing batch. With no ids the loop is skipped, but the read must
    // still succeed.
    const journal::batches_result all = keeper.list_batches();
    if (!all.failure.isEmpty())
        return journal_error(all.failure);
    // Stops at the first absent number: with batches 1 to 5 in the journal, ids 3, 8 and 9 name
    // only 8.
    for (const qint64 id : ids) {
        if (std::none_of(all.batches.cbegin(), all.batches.cend(),
                         [id](const journal_batch& batch) { return batch.id == id; })) {
            print_text(stderr, QStringLiteral("Журнал %1: партии %2 нет.\n")
                                   .arg(keeper.location().described())
                                   .arg(id));
            return exit_not_found;
        }
    }
    return std::nullopt;
}

// Builds the whole table before printing, so a failed read leaves stdout empty. A journal without
// batches still prints the heading row and ends with 0.
int list(journal& keeper) {
    const batch_facts_result all = facts_of_batches(keeper);
    if (!all.failure.isEmpty())
        return journal_error(all.failure);
    QString text = QStringLiteral("Партия\tДата\tПоверитель\tТип\tЗаписей\tНомера\tНаклейки\t"
                                  "Папка\tСостояние\n");
    // Rows keep the order facts_of_batches gives; nothing here sorts them. The cells must stay in
    // the order of the heading above.
    for (const batch_facts& batch : all.batches)
        text += QStringList{QString::number(batch.id),
                            batch.date,
                            shown(batch.verifier),
                            shown(batch.type_number),
                            QString::number(batch.count),
                            shown(batch.numbers()),
                            shown(batch.stickers()),
                            shown(QDir::toNativeSeparators(batch.folder)),
                            batch.status}
                    .join(QLatin1Char('\t')) +
                QLatin1Char('\n');
    print_text(stdout, text);
    return 0;
}

int find(journal& keeper, const QString& wanted) {
    const journal::find_result found = keeper.find(wanted);
    if (!found.failure.isEmpty())
        return journal_error(found.failure);
    // No hit is an answer, not a journal failure, so it has status 1 and its message goes to
    // stderr.
    if (found.hits.empty()) {
        print_text(stderr,
                   QStringLiteral("%1: в журнале не найден ни номер СИ, ни номер наклейки.\n")
                       .arg(shown(wanted)));
        return exit_not_found;
    }
    QString text;
    for (const journal_hit& hit : found.hits)
        text += shown(hit_text(hit)) + QLatin1Char('\n');
    // A full result may have been cut off, so the reader is told. Exactly hits_max matches bring
    // the line too, as the two cases look alike here.
    if (found.hits.size() >= std::size_t(journal::hits_max))
        text += QStringLiteral("Показаны первые %1 находок.\n").arg(journal::hits_max);
    print_text(stdout, text);
    return 0;
}

// Makes its journal reads before it builds the text, so that a failure part way leaves no
// half-printed batch on stdout.
int show(journal& keeper, qint64 id) {
    if (const auto missing = missing_batch(keeper, {id}))
        return *missing;
    const journal::batch_result entry = keeper.batch(id);
    if (!entry.failure.isEmpty() || !entry.batch)
        return journal_error(entry.failure);
    const journal_batch& batch = *entry.batch;
    const batch_facts_result facts = facts_of_batches(keeper, {id});
    if (!facts.failure.isEmpty())
        return journal_error(facts.failure);
    // Facts were asked for this one id, so the first entry is the batch; the reference stays valid
    // only while facts lives.
    const batch_facts& shown_facts = facts.batches.front();
    const journal::files_result files = keeper.files_of(id);
    if (!files.failure.isEmpty())
        return journal_error(files.failure);

    QString text;
    // Adds value as it is given, so a caller must pass free text through shown first.
    const auto line = [&text](const QString& name, const QString& value) {
        text += name + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    line(QStringLiteral("Партия"), QString::number(batch.id));
    line(QStringLiteral("Состояние"), shown_facts.status);
    // One arg call fills the three places in a single pass, so a reason containing "%2" is printed
    // as typed and is not replaced by the name.
    if (shown_facts.not_uploaded)
        line(QStringLiteral("Не загружена"),
             QStringLiteral("%1 (%2, %3)")
                 .arg(shown(batch.not_uploaded_reason), shown(batch.not_uploaded_by),
                      local_time_text(batch.not_uploaded_utc)));
    line(QStringLiteral("Начата"), shown_facts.date);
    // An empty finish time means no line at all rather than a blank one; the valid-until date
    // below is treated alike.
    if (!batch.finished_utc.isEmpty())
        line(QStringLiteral("Окончена"), local_time_text(batch.finished_utc));
    line(QStringLiteral("Рабочее место"), shown(batch.workstation));
    line(QStringLiteral("Пользователь"), shown(batch.os_user));
    line(QStringLiteral("Поверитель"), shown(batch.verifier));
    // The SHA-256 is printed only beside a template name; without a name a dash stands for both.
    line(QStringLiteral("Шаблон"),
         batch.template_name.isEmpty()
             ? QStringLiteral("—")
             : QStringLiteral("%1 (SHA-256 %2)")
                   .arg(shown(batch.template_name), shown(batch.template_sha256)));
    line(QStringLiteral("Тип СИ"), shown(batch.type_number));
    line(QStringLiteral("Модификация"), shown(batch.modification));
    line(QStringLiteral("Дата поверки"), shown(batch.verification_date));
    if (!batch.valid_until.isEmpty())
        line(QStringLiteral("Действительна до"), shown(batch.valid_until));
    line(QStringLiteral("Пригодно"), batch.fit ? QStringLiteral("да") : QStringLiteral("нет"));
    line(QStringLiteral("Шифр"), shown(batch.cipher));
    line(QStringLiteral("Записей"), QString::number(batch.record_count));
    line(QStringLiteral("Номера"), shown(shown_facts.numbers()));
    line(QStringLiteral("Нумерация"), shown(batch.numbering));
    line(QStringLiteral("Наклейки"), shown(shown_facts.stickers()));
    if (batch.allow_repeats)
        line(QStringLiteral("Повторы"), QStringLiteral("разрешены"));
    text += QStringLiteral("Файлы (%1):\n").arg(files.files.size());
    for (const journal_file& file : files.files)
        text += QStringLiteral("  %1\t%2 байт\tзаписей %3\tSHA-256 %4\n")
                    .arg(shown(QDir::toNativeSeparators(QDir(file.folder).filePath(file.name))))
                    .arg(file.size)
                    .arg(file.record_count)
                    .arg(shown(file.sha256));
    print_text(stdout, text);
    return 0;
}

int verify(journal& keeper, qint64 id) {
    if (const auto missing = missing_batch(keeper, {id}))
        return *missing;
    const batch_verification checked = verify_batch(keeper, id);
    if (!checked.failure.isEmpty())
        return journal_error(checked.failure);
    QString text;
    int as_written = 0;
    // Counts only the files as written; the last line gets the rest by subtraction. With 5 files,
    // one changed and one missing, it shows 5, 3 and 2.
    for (const file_verdict& verdict : checked.files) {
        if (verdict.state == file_state::as_written)
            ++as_written;
        text += QStringLiteral("%1\t%2").arg(file_state_text(verdict.state),
                                             shown(QDir::toNativeSeparators(verdict.path)));
        if (!verdict.reason.isEmpty())
            text += QStringLiteral("\t%1").arg(shown(verdict.reason));
        text += QLatin1Char('\n');
    }
    text += QStringLiteral("Файлов: %1, как записаны: %2, с расхождением: %3.\n")
                .arg(checked.files.size())
                .arg(as_written)
                .arg(int(checked.files.size()) - as_written);
    print_text(stdout, text);
    // Differing files are a result, not a journal failure, so the full report is on stdout before
    // status 1 is returned.
    return checked.intact() ? 0 : exit_not_found;
}

// With ids empty the check passes and export_csv gets the empty list, the form in which main hands
// over an export of the whole journal.
int export_batches(journal& keeper, const std::vector<qint64>& ids) {
    // An unknown batch is named before a byte is written.
    if (const auto missing = missing_batch(keeper, ids))
        return *missing;
    // Wraps the C stream so that export_csv can write to a device. A QFile opened on a FILE handle
    // does not close it by default, so stdout outlives out.
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return journal_error(
            QStringLiteral("CSV не записан: %1").arg(system_error_text(out.errorString())));
    const QString failure = export_csv(keeper, ids, out);
    out.flush();
    if (!failure.isEmpty())
        return journal_error(failure);
    return 0;
}

// The reason and the name of the system user are handed to the journal together. The confirmation
// is printed only once the journal has reported no failure.
int mark(journal& keeper, qint64 id, const QString& reason) {
    if (const auto missing = missing_batch(keeper, {id}))
        return *missing;
    const QString failure = keeper.mark_not_uploaded(id, reason, os_user_name());
    if (!failure.isEmpty())
        return journal_error(failure);
    print_text(stdout, QStringLiteral("Партия %1 отмечена как не загруженная; её наклейки и номера "
                                      "СИ снова свободны. Файлы оставлены на месте.\n")
                           .arg(id));
    return 0;
}

} // namespace

// Settles help, version and usage errors before the journal is opened, then hands over to one
// command function, whose result is the exit status. A mistyped command line thus ends without
// touching the journal.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltora-journal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTORA_VERSION));
    install_qt_translation(application);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Журнал записанных партий: поиск, проверка файлов, экспорт, отметки."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию программы."));
    const QCommandLineOption journal_option(
        QStringLiteral("journal"),
        QStringLiteral("Журнал: файл SQLite, строка подключения PostgreSQL или адрес "
                       "postgresql://… (по умолчанию журнал из настроек программы)."),
        QStringLiteral("ЖУРНАЛ"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("export: в формате CSV (UTF-8, «;», CR LF)."));
    const QCommandLineOption not_uploaded(
        QStringLiteral("not-uploaded"),
        QStringLiteral("mark: партия не загружена в реестр, по такой причине."),
        QStringLiteral("ПРИЧИНА"));
    parser.addOptions({help, version, journal_option, csv, not_uploaded});
    parser.addPositionalArgument(QStringLiteral("КОМАНДА"),
                                 QStringLiteral("list, find, show, verify, export или mark."));
    parser.addPositionalArgument(QStringLiteral("АРГУМЕНТЫ"), QStringLiteral("Аргументы команды."),
                                 QStringLiteral("[АРГУМЕНТЫ…]"));

    const QStringList typed = QCoreApplication::arguments();
    // parse, unlike process, does not print or exit by itself, so an unknown option or a missing
    // value ends with status 64 from here.
    if (!parser.parse(typed))
        return usage_error(command_line_error(parser, typed));
    // Comes before the check for a command, so that --help and --version work on their own.
    if (const auto answered = answer_help_or_version(parser, help, version, typed,
                                                     QString::fromUtf8(commands_and_statuses)))
        return *answered;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usage_error(QStringLiteral("не указана команда"));
    // Options may stand before or after the positional words, so the first of these is the command
    // wherever --journal is typed.
    const QString command = positional.first();
    const QStringList arguments = positional.mid(1);
    const QStringList commands = {QStringLiteral("list"),   QStringLiteral("find"),
                                  QStringLiteral("show"),   QStringLiteral("verify"),
                                  QStringLiteral("export"), QStringLiteral("mark")};
    if (!commands.contains(command))
        return usage_error(QStringLiteral("неизвестная команда «%1»").arg(shown(command)));
    // An option of another command is refused, not ignored: list --csv ends with status 64 instead
    // of printing a table that is not CSV.
    if (parser.isSet(csv) && command != QLatin1String("export"))
        return usage_error(QStringLiteral("--csv: только с командой export"));
    if (parser.isSet(not_uploaded) && command != QLatin1String("mark"))
        return usage_error(QStringLiteral("--not-uploaded: только с командой mark"));

    // Each command's arguments judged before the journal is opened.
    std::vector<qint64> ids;
    // Checks the count, with both bounds included, then turns each argument into an id. Returns
    // the message to show, or nothing when all are good. Ids read before a bad one stay in ids,
    // but main returns on the message before using them.
    const auto batch_arguments = [&](int at_least, int at_most) -> std::optional<QString> {
        if (arguments.size() < at_least || arguments.size() > at_most)
            return at_most == 1 ? QStringLiteral("%1: нужен один номер партии").arg(command)
                                : QStringLiteral("%1: лишние аргументы").arg(command);
        for (const QString& argument : arguments) {
            const auto id = batch_number(argument);
            if (!id)
                return QStringLiteral("%1: номер партии — целое число от 1, а не «%2»")
                    .arg(command, shown(argument));
            ids.push_back(*id);
        }
        return std::nullopt;
    };
    std::optional<QString> wrong;
    if (command == QLatin1String("list")) {
        if (!arguments.isEmpty())
            wrong = QStringLiteral("list: лишние аргументы");
    } else if (command == QLatin1String("find")) {
        // An argument of spaces alone would be empty once trimmed, and the search gets the trimmed
        // text.
        if (arguments.size() != 1 || arguments.first().trimmed().isEmpty())
            wrong = QStringLiteral("find: нужен один номер СИ или номер наклейки");
    } else if (command == QLatin1String("export")) {
        if (!parser.isSet(csv))
            wrong = QStringLiteral("export: укажите формат --csv");
        else
            wrong = batch_arguments(0, INT_MAX);
    } else {
        // show, verify and mark come here, the commands left from the list above; each needs
        // exactly one batch, which makes ids.front() below valid.
        wrong = batch_arguments(1, 1);
        // The reason is judged only after the batch number, and one of spaces alone counts as
        // empty.
        if (!wrong && command == QLatin1String("mark")) {
            if (!parser.isSet(not_uploaded))
                wrong = QStringLiteral("mark: нужен --not-uploaded ПРИЧИНА");
            else if (parser.value(not_uploaded).trimmed().isEmpty())
                wrong = QStringLiteral("--not-uploaded: причина не может быть пустой");
        }
    }
    if (wrong)
        return usage_error(*wrong);

    const QString location =
        parser.isSet(journal_option) ? parser.value(journal_option) : configured_journal();
    // opened holds the handle that keeper refers to, so it has to live until the command has
    // returned.
    journal::opened opened = journal::open(location);
    if (!opened.handle)
        return journal_error(opened.failure);
    journal& keeper = *opened.handle;

    // The dispatch relies on the command having been checked: whatever matches none of these tests
    // is treated as mark, so a new command needs its branch here as well as its name in the list.
    if (command == QLatin1String("list"))
        return list(keeper);
    if (command == QLatin1String("find"))
        return find(keeper, arguments.first().trimmed());
    if (command == QLatin1String("show"))
        return show(keeper, ids.front());
    if (command == QLatin1String("verify"))
        return verify(keeper, ids.front());
    if (command == QLatin1String("export"))
        return export_batches(keeper, ids);
    return mark(keeper, ids.front(), parser.value(not_uploaded).trimmed());
}
