// Throughput and memory of the batch writer against plain file writing.
//
//   bench_writer [directory] [--lists]
//   bench_writer --list-batches TOOL TEMPLATE DIRECTORY
//
// (a) 500000 records at 5000 per file, every optional element present: MB/s of the
//     writer and of a plain loop writing files of the same sizes;
// (b) 20000 records at 1 per file: files/s of the writer and of plain creation of
//     the same files;
// (c) peak resident memory of child processes writing 50000 and 500000 records;
// (d), (e) as (a) and (b), durable: the writer with its flush (one syncfs at the
//     end) against the plain loop with the same flush, and against the plain loop
//     flushing every file (fdatasync, then the directory) as the other way.
// (f) 500000 records numbered from a list with a sticker run, 5000 per file,
//     against the counter batch of the same records in the same run: the list's
//     throughput must be at least 0.8 of the counter's;
// (g) reading a 500000-row CSV and .xlsx into a number list: seconds and peak
//     resident memory of a child process each.
// With --lists only (f) and (g) run.
//
// The list path end to end, to stable storage, against the counter batch, with
// public tools: `bench_writer --list-files DIR` writes DIR/numbers.csv and
// DIR/numbers.xlsx (500000 rows, a header, stickers in column 2). Then run the
// two batches in turn, A B A B …, at least five pairs, each into a fresh empty
// directory made just before it (the previous run's files deleted first, outside
// the timing), and compare the medians of the pairs' ratios:
//   rm -rf OUT && mkdir OUT && /usr/bin/time -f "%e s %M KB" build/src/batch_tool/veltora-batch
//       --numbers DIR/numbers.csv --header --stickers-column 2 -p auto -o OUT
//       examples/verification_batch.json
//   rm -rf OUT && mkdir OUT && /usr/bin/time -f "%e s %M KB" build/src/batch_tool/veltora-batch
//       -n 500000 --sticker-run 20000000000 -p auto -o OUT examples/verification_batch.json
// and the same with DIR/numbers.xlsx ("%e" the wall seconds, "%M" the peak
// resident KB). Targets: the list's time at most 1.25 times the counter's, its
// peak at most three times the list file's size above the counter's. On a shared
// machine only paired runs give a ratio worth quoting. `bench_writer --list-batches
// build/src/batch_tool/veltora-batch examples/verification_batch.json DIRECTORY`
// does all of this (seven pairs per file, medians) under DIRECTORY;
// `bench/list_cost.sh LIST_FILE` does it from the shell with CPU time as well.
// Files go to a fresh directory under `directory` (default: the system's temporary
// directory) and are deleted after every measurement.

#include "batch_writer.h"
#include "number_list.h"
#include "number_table.h"
#include "record_numbers.h"
#include "record_text.h"
#include "rich_form.h"
#include "serial_number.h"
#include "text_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "workbook_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace veltora;

namespace {

constexpr int rounds = 3;

// The record text of the benchmarks' rich form.
record_text full_record_text() {
    return collecting_data(rich_form());
}

serial_number_run full_run() {
    return serial_number_run(QStringLiteral("ЗВ-"), whole_number(1), 7, QStringLiteral("-Б"));
}

batch_writer full_writer() {
    return batch_writer(full_record_text(), full_run(), QStringLiteral("12345-67"),
                        QStringLiteral("ГСЧ"));
}

// The counter's numbers as a list, read from text as the list dialog reads it.
std::shared_ptr<const number_list> full_list(int records) {
    number_table table;
    table.rows.reserve(std::size_t(records));
    serial_number_run run = full_run();
    for (int record = 0; record < records; ++record, run.advance())
        table.rows.push_back(QStringList{run.current()});
    return std::make_shared<const number_list>(make_number_list(table, list_columns{}));
}

struct written_file {
    QString path;
    qint64 size;
};

std::vector<written_file> files_in(const QString& directory) {
    std::vector<written_file> files;
    const QDir dir(directory);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries)
        files.push_back({entry.filePath(), entry.size()});
    return files;
}

void remove_all(const std::vector<written_file>& files) {
    for (const written_file& file : files)
        QFile::remove(file.path);
    ::sync();
}

qint64 total_size(const std::vector<written_file>& files) {
    qint64 sum = 0;
    for (const written_file& file : files)
        sum += file.size;
    return sum;
}

enum class flush_mode {
    none,        // page cache only
    once_at_end, // one syncfs of the file system after the last file
    every_file   // fdatasync of every file, then fsync of the directory
};

const char* mode_name(flush_mode mode) {
    switch (mode) {
    case flush_mode::none:
        return "page cache";
    case flush_mode::once_at_end:
        return "syncfs at end";
    case flush_mode::every_file:
        return "fdatasync per file";
    }
    return "";
}

// The writer's seconds for one batch; its files are left for the caller to measure.
// Without a flush, the writer's own flush is skipped through its seam.
double time_writer(const QString& directory, const batch_plan& plan, flush_mode mode,
                   const std::function<batch_writer()>& make = full_writer) {
    batch_writer writer = make();
    if (mode == flush_mode::none)
        writer.run_flush = [](const std::function<std::optional<QString>()>&) {
            return std::optional<QString>();
        };
    QElapsedTimer timer;
    timer.start();
    const auto failure = writer.write(directory, plan);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failure) {
        std::fprintf(stderr, "writer failed: %s: %s\n", qPrintable(failure->file),
                     qPrintable(failure->reason));
        std::exit(2);
    }
    return seconds;
}

void fail_if(bool failed, const char* call) {
    if (failed) {
        std::perror(call);
        std::exit(2);
    }
}

// The baseline: create each file, write its size in 1 MiB pieces, close; flushed
// as `mode` says.
double time_plain(const QString& directory, const std::vector<written_file>& files,
                  const QByteArray& chunk, flush_mode mode) {
    std::vector<QByteArray> names;
    names.reserve(files.size());
    for (const written_file& file : files)
        names.push_back(QFile::encodeName(file.path));
    QElapsedTimer timer;
    timer.start();
    const int directory_descriptor =
        ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    fail_if(directory_descriptor < 0, "open directory");
    for (std::size_t index = 0; index < files.size(); ++index) {
        const int descriptor = ::open(names[index].constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (descriptor < 0) {
            std::perror("open");
            std::exit(2);
        }
        qint64 left = files[index].size;
        while (left > 0) {
            const qint64 piece = std::min<qint64>(left, chunk.size());
            const ssize_t written = ::write(descriptor, chunk.constData(), std::size_t(piece));
            if (written <= 0) {
                std::perror("write");
                std::exit(2);
            }
            left -= written;
        }
        if (mode == flush_mode::every_file)
            fail_if(::fdatasync(descriptor) != 0, "fdatasync");
        if (::close(descriptor) != 0) {
            std::perror("close");
            std::exit(2);
        }
    }
    if (mode == flush_mode::every_file)
        fail_if(::fsync(directory_descriptor) != 0, "fsync directory");
    if (mode == flush_mode::once_at_end)
        fail_if(::syncfs(directory_descriptor) != 0, "syncfs");
    ::close(directory_descriptor);
    return timer.nsecsElapsed() / 1e9;
}

struct comparison {
    double writer_seconds = 1e300;
    double plain_seconds = 1e300;
    qint64 bytes = 0;
    std::size_t files = 0;
};

// Alternates the two, so that neither always runs on a cache the other warmed;
// the best round of each counts.
comparison compare(const QString& directory, const batch_plan& plan,
                   flush_mode writer_mode = flush_mode::none,
                   flush_mode plain_mode = flush_mode::none) {
    comparison result;
    QByteArray chunk;
    while (chunk.size() < (1 << 20))
        chunk += file_bytes(full_record_text().body_part_3);
    chunk.truncate(1 << 20);
    for (int round = 1; round <= rounds; ++round) {
        ::sync();
        const double writer_seconds = time_writer(directory, plan, writer_mode);
        const std::vector<written_file> files = files_in(directory);
        result.bytes = total_size(files);
        result.files = files.size();
        remove_all(files);
        ::sync();
        const double plain_seconds = time_plain(directory, files, chunk, plain_mode);
        remove_all(files);
        std::printf("  round %d: writer (%s) %.3f s, plain (%s) %.3f s\n", round,
                    mode_name(writer_mode), writer_seconds, mode_name(plain_mode), plain_seconds);
        std::fflush(stdout);
        result.writer_seconds = std::min(result.writer_seconds, writer_seconds);
        result.plain_seconds = std::min(result.plain_seconds, plain_seconds);
    }
    return result;
}

long peak_resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Child mode: write `records` at 5000 per file and report the peak resident set.
int memory_child(int records, const QString& directory) {
    time_writer(directory, batch_plan{records, 5000}, flush_mode::none);
    std::printf("%ld\n", peak_resident_kib());
    remove_all(files_in(directory));
    return 0;
}

long child_peak_kib(const QString& directory, int records) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), QString::number(records), directory});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "memory child failed: %s\n", child.readAllStandardError().constData());
        std::exit(2);
    }
    return child.readAllStandardOutput().trimmed().toLong();
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Child mode: read a number file into a list; report seconds, numbers and peak KiB.
int read_child(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const number_table table = read_table_file(path);
    const number_list list = make_number_list(table, list_columns{0, 1, true});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (table.failure || !list.usable()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path),
                     qPrintable(table.failure.value_or(QStringLiteral("list not usable"))));
        return 2;
    }
    std::printf("%.3f %d %ld\n", seconds, list.size(), peak_resident_kib());
    return 0;
}

void report_read(const QString& path, const char* kind) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "read child failed: %s\n", child.readAllStandardError().constData());
        std::exit(2);
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    std::printf("    %s, %.1f MB: %s s for %s numbers, peak resident %.1f MiB\n", kind,
                QFileInfo(path).size() / 1e6, fields.value(0).constData(),
                fields.value(1).constData(), fields.value(2).toLong() / 1024.0);
}

// A 500000-row CSV and .xlsx of a full list with its stickers (and a header
// row), as an operator's files hold them: numbers as text, stickers in the
// workbook as numbers. Returns their paths.
std::pair<QString, QString> write_list_files(const QString& directory, const number_list& list) {
    QByteArray csv = "Номер;Наклейка\r\n";
    QByteArray sheet_rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Номер</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>Наклейка</t></is></c></row>";
    QByteArray shared;
    for (int index = 0; index < list.size(); ++index) {
        const QByteArray number = list.numbers.at(index).toUtf8();
        const QByteArray sticker = QByteArray::number(10000000000LL + index);
        csv += number + ';' + sticker + "\r\n";
        const QByteArray row = QByteArray::number(index + 2);
        shared += "<si><t>" + number + "</t></si>";
        // Numbers as Excel keeps typed text: shared strings; stickers as numbers.
        sheet_rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" +
                      QByteArray::number(index) + "</v></c><c r=\"B" + row + "\"><v>" + sticker +
                      "</v></c></row>";
    }
    const QString csv_path = directory + QStringLiteral("/numbers.csv");
    const QString workbook_path = directory + QStringLiteral("/numbers.xlsx");
    for (const auto& [path, bytes] :
         {std::pair<QString, QByteArray>{csv_path, csv},
          std::pair<QString, QByteArray>{
              workbook_path, fixture::workbook({{"sheet1.xml", sheet_rows}}, shared)}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
    }
    return {csv_path, workbook_path};
}

// (f) and (g); true when the list batch keeps its target.
bool list_measurements(const QString& directory) {
    constexpr int records = 500000;
    const batch_plan plan{records, 5000};
    std::printf("(f) 500000 records from a list with a sticker run, 5000 per file\n");
    const auto list = full_list(records);
    const auto list_writer = [&list] {
        record_numbers numbers(list, false);
        numbers.use_sticker_run(sticker_run(1));
        return batch_writer(full_record_text(), numbers, QStringLiteral("12345-67"),
                            QStringLiteral("ГСЧ"));
    };
    double counter_best = 1e300;
    double list_best = 1e300;
    qint64 counter_bytes = 0;
    qint64 list_bytes = 0;
    for (int round = 1; round <= rounds; ++round) {
        ::sync();
        const double counter_seconds = time_writer(directory, plan, flush_mode::none);
        std::vector<written_file> files = files_in(directory);
        counter_bytes = total_size(files);
        remove_all(files);
        const double list_seconds = time_writer(directory, plan, flush_mode::none, list_writer);
        files = files_in(directory);
        list_bytes = total_size(files);
        remove_all(files);
        std::printf("  round %d: counter %.3f s, list with sticker run %.3f s\n", round,
                    counter_seconds, list_seconds);
        std::fflush(stdout);
        counter_best = std::min(counter_best, counter_seconds);
        list_best = std::min(list_best, list_seconds);
    }
    const double counter_rate = counter_bytes / 1e6 / counter_best;
    const double list_rate = list_bytes / 1e6 / list_best;
    const double ratio = list_rate / counter_rate;
    std::printf("    counter %.1f MB at %.0f MB/s, list %.1f MB at %.0f MB/s, ratio %.2f "
                "(target >= 0.8: %s)\n",
                counter_bytes / 1e6, counter_rate, list_bytes / 1e6, list_rate, ratio,
                verdict(ratio >= 0.8));

    std::printf("(g) reading 500000 numbers with their stickers (and a header row)\n");
    const auto [csv_path, workbook_path] = write_list_files(directory, *list);
    report_read(csv_path, "CSV");
    report_read(workbook_path, ".xlsx");
    QFile::remove(csv_path);
    QFile::remove(workbook_path);
    return ratio >= 0.8;
}

// One run of the batch tool into `output`, made fresh and empty first (outside
// the timing): wall seconds and the child's peak resident KiB.
struct tool_run {
    double seconds = 0;
    long peak_kib = 0;
};

tool_run run_tool(const QString& tool, const QStringList& arguments, const QString& output) {
    QDir(output).removeRecursively();
    QDir().mkpath(output);
    std::vector<QByteArray> words{QFile::encodeName(tool)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(tool), qPrintable(arguments.join(' ')));
        std::exit(2);
    }
    return {timer.nsecsElapsed() / 1e9, usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The list path end to end against the counter batch, as the comment at the top
// says, in pairs; true when both list files keep both targets.
bool list_batches(const QString& tool, const QString& template_path, const QString& directory) {
    constexpr int pairs = 7;
    // Written by a child: a forked tool's peak starts from this process's size.
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--list-files"), directory});
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0) {
        std::fprintf(stderr, "cannot write the list files\n");
        return false;
    }
    const QString csv_path = directory + QStringLiteral("/numbers.csv");
    const QString workbook_path = directory + QStringLiteral("/numbers.xlsx");
    const QString output = directory + QStringLiteral("/out");
    const QStringList counter{QStringLiteral("-n"),
                              QStringLiteral("500000"),
                              QStringLiteral("--sticker-run"),
                              QStringLiteral("20000000000"),
                              QStringLiteral("-p"),
                              QStringLiteral("auto"),
                              QStringLiteral("-o"),
                              output,
                              template_path};
    bool met = true;
    for (const QString& path : {csv_path, workbook_path}) {
        const QStringList listed{QStringLiteral("--numbers"),
                                 path,
                                 QStringLiteral("--header"),
                                 QStringLiteral("--stickers-column"),
                                 QStringLiteral("2"),
                                 QStringLiteral("-p"),
                                 QStringLiteral("auto"),
                                 QStringLiteral("-o"),
                                 output,
                                 template_path};
        std::vector<double> list_seconds, counter_seconds, ratios, list_peaks, counter_peaks;
        run_tool(tool, listed, output); // warm the caches, not counted
        for (int pair = 0; pair < pairs; ++pair) {
            const tool_run list_run = run_tool(tool, listed, output);
            const tool_run counter_run = run_tool(tool, counter, output);
            list_seconds.push_back(list_run.seconds);
            counter_seconds.push_back(counter_run.seconds);
            ratios.push_back(list_run.seconds / counter_run.seconds);
            list_peaks.push_back(list_run.peak_kib / 1024.0);
            counter_peaks.push_back(counter_run.peak_kib / 1024.0);
        }
        QDir(output).removeRecursively();
        const double file_mib = QFileInfo(path).size() / 1048576.0;
        const double ratio = median(ratios);
        const double above = median(list_peaks) - median(counter_peaks);
        std::printf("%s, %.1f MiB: list %.2f s, counter %.2f s, ratio %.2f (target <= 1.25: %s); "
                    "peak %.1f MiB against %.1f MiB, %.1f above (target <= %.1f: %s)\n",
                    qPrintable(QFileInfo(path).fileName()), file_mib, median(list_seconds),
                    median(counter_seconds), ratio, verdict(ratio <= 1.25), median(list_peaks),
                    median(counter_peaks), above, 3 * file_mib, verdict(above <= 3 * file_mib));
        std::fflush(stdout);
        met = met && ratio <= 1.25 && above <= 3 * file_mib;
    }
    QFile::remove(csv_path);
    QFile::remove(workbook_path);
    return met;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--memory"))
        return memory_child(arguments.at(2).toInt(), arguments.at(3));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--read"))
        return read_child(arguments.at(2));
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--list-batches")) {
        QTemporaryDir directory(arguments.at(4) + QStringLiteral("/bench_writer-XXXXXX"));
        if (!directory.isValid()) {
            std::fprintf(stderr, "cannot create a directory under %s\n",
                         qPrintable(arguments.at(4)));
            return 2;
        }
        return list_batches(arguments.at(2), arguments.at(3), directory.path()) ? 0 : 1;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--list-files")) {
        const auto [csv_path, workbook_path] =
            write_list_files(arguments.at(2), *full_list(500000));
        std::printf("%s\n%s\n", qPrintable(csv_path), qPrintable(workbook_path));
        return 0;
    }

    QStringList options = arguments.mid(1);
    const bool lists_only = options.removeAll(QStringLiteral("--lists")) > 0;
    const QString base = options.isEmpty() ? QDir::tempPath() : options.first();
    QTemporaryDir directory(base + QStringLiteral("/bench_writer-XXXXXX"));
    if (!directory.isValid()) {
        std::fprintf(stderr, "cannot create a directory under %s\n", qPrintable(base));
        return 2;
    }
    const QStorageInfo storage(directory.path());
    const qint64 needed = qint64(2) << 30;
    std::printf("directory %s on %s, %.1f GB free\n", qPrintable(directory.path()),
                storage.device().constData(), storage.bytesAvailable() / 1e9);
    if (storage.bytesAvailable() < needed) {
        std::fprintf(stderr, "at least %.1f GB free are needed\n", needed / 1e9);
        return 2;
    }
    if (lists_only)
        return list_measurements(directory.path()) ? 0 : 1;
    bool all_met = true;

    std::printf("(a) 500000 records, 5000 per file, every optional element\n");
    const comparison large = compare(directory.path(), batch_plan{500000, 5000});
    const double writer_rate = large.bytes / 1e6 / large.writer_seconds;
    const double plain_rate = large.bytes / 1e6 / large.plain_seconds;
    const double ratio_a = writer_rate / plain_rate;
    all_met = all_met && ratio_a >= 0.7;
    std::printf("    %zu files, %.1f MB, %.0f bytes per record\n", large.files, large.bytes / 1e6,
                double(large.bytes) / 500000);
    std::printf("    writer %.0f MB/s, plain %.0f MB/s, ratio %.2f (target >= 0.7: %s)\n",
                writer_rate, plain_rate, ratio_a, verdict(ratio_a >= 0.7));

    std::printf("(b) 20000 records, 1 per file\n");
    const comparison small = compare(directory.path(), batch_plan{20000, 1});
    const double writer_files = small.files / small.writer_seconds;
    const double plain_files = small.files / small.plain_seconds;
    const double ratio_b = writer_files / plain_files;
    all_met = all_met && ratio_b >= 0.7;
    std::printf("    writer %.0f files/s, plain %.0f files/s, ratio %.2f (target >= 0.7: %s)\n",
                writer_files, plain_files, ratio_b, verdict(ratio_b >= 0.7));

    std::printf("(c) peak resident memory, 5000 per file\n");
    const long peak_small = child_peak_kib(directory.path(), 50000);
    const long peak_large = child_peak_kib(directory.path(), 500000);
    const double growth_mb = (peak_large - peak_small) / 1024.0;
    all_met = all_met && growth_mb < 10.0;
    std::printf("    50000 records %.1f MiB, 500000 records %.1f MiB, growth %.2f MiB "
                "(target < 10: %s)\n",
                peak_small / 1024.0, peak_large / 1024.0, growth_mb, verdict(growth_mb < 10.0));

    std::printf("(d) durable: 500000 records, 5000 per file\n");
    const comparison large_durable = compare(directory.path(), batch_plan{500000, 5000},
                                             flush_mode::once_at_end, flush_mode::once_at_end);
    const comparison large_per_file = compare(directory.path(), batch_plan{500000, 5000},
                                              flush_mode::none, flush_mode::every_file);
    std::printf("    writer+syncfs %.0f MB/s, plain+syncfs %.0f MB/s, ratio %.2f; "
                "plain+fdatasync per file %.0f MB/s\n",
                large_durable.bytes / 1e6 / large_durable.writer_seconds,
                large_durable.bytes / 1e6 / large_durable.plain_seconds,
                large_durable.plain_seconds / large_durable.writer_seconds,
                large_per_file.bytes / 1e6 / large_per_file.plain_seconds);

    std::printf("(e) durable: 20000 records, 1 per file\n");
    const comparison small_durable = compare(directory.path(), batch_plan{20000, 1},
                                             flush_mode::once_at_end, flush_mode::once_at_end);
    // Flushing every file is slow enough that a tenth of the files tells its rate.
    const comparison small_per_file =
        compare(directory.path(), batch_plan{2000, 1}, flush_mode::none, flush_mode::every_file);
    std::printf("    writer+syncfs %.0f files/s, plain+syncfs %.0f files/s, ratio %.2f; "
                "plain+fdatasync per file %.0f files/s (2000 files)\n",
                small_durable.files / small_durable.writer_seconds,
                small_durable.files / small_durable.plain_seconds,
                small_durable.plain_seconds / small_durable.writer_seconds,
                small_per_file.files / small_per_file.plain_seconds);

    all_met = list_measurements(directory.path()) && all_met;
    return all_met ? 0 : 1;
}
