#include "batch_writer.h"

#include "file_naming.h"
#include "program_version.h"
#include "registry_rules.h"
#include "text_rules.h"

#include "platform_file.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace veltora {

namespace {

// Records are written in groups of about this many bytes, one system call each.
// The group is laid out once; as long as the counters keep their length, only the
// counters' bytes are written into it again for the next group. Memory stays flat
// whatever the batch size.
constexpr qsizetype bytes_per_call = 1 << 20;

// The progress bar's value after each file: progress_value added once per file in
// double precision and capped at 100, so the rounding matches the plain sum.
class progress_steps final {
public:
    explicit progress_steps(const batch_plan& plan)
        : step(100.0 / (double(plan.total_results) / double(plan.results_in_app))) {}

    int next() {
        sum += step;
        if (sum > 100.0)
            sum = 100.0;
        // The default rounding mode sends an exact half to the even neighbour.
        return int(std::nearbyint(sum));
    }

private:
    double step;
    double sum = 0.0;
};

} // namespace

int batch_plan::parts() const {
    if (total_results < 1 || results_in_app < 1)
        return 0;
    return (total_results - 1) / results_in_app + 1;
}

int batch_plan::records_in_part(int part) const {
    const int last = parts();
    if (part < 1 || part > last)
        return 0;
    if (part < last)
        return results_in_app;
    return total_results - results_in_app * (last - 1);
}

batch_writer::batch_writer(const record_text& text, const serial_number_run& first_number,
                           const QString& mitypeNumber, const QString& signCipher)
    : file_header(file_bytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                            "<!--\n"
                                            "Данный xml-файл создан при помощи ПО \"Велтора\"\n") +
                             QString::fromUtf8(version) +
                             QStringLiteral("\n-->\n<kvel:application xmlns:kvel=\"") +
                             QLatin1String(registry_namespace) +
                             QStringLiteral("\">\n")))
    , record_head(file_bytes(text.body_part_1 + QLatin1Char('<') + text.number_element +
                             QLatin1Char('>') + xml_escaped(first_number.prefix())))
    , record_rest(file_bytes(xml_escaped(first_number.tail()) + QLatin1String("</") +
                             text.number_element + QLatin1String(">\n") + text.body_part_3))
    , file_end(file_bytes(QStringLiteral("</kvel:application>\n")))
    , run(first_number)
    , type_for_name(mitypeNumber)
    , cipher_for_name(signCipher)
    , name_problem(file_name_problem(mitypeNumber, signCipher)) {}

std::optional<write_failure> batch_writer::write(const QString& directory, const batch_plan& plan) {
    if (name_problem)
        return write_failure{QString(), *name_problem};
    if (auto failure = name_too_long(directory, plan))
        return failure;

    // Made before the first file, so that the flush also answers for write-backs
    // that fail while later files are still being written.
    platform::durable_flush durable(directory);
    progress_steps steps(plan);
    for (int part = 1; part <= plan.parts(); ++part) {
        if (auto failure = applic_constructor(directory, plan.records_in_part(part), part))
            return failure;
        const int progress = steps.next();
        if (after_file)
            after_file(progress);
    }

    const std::function<std::optional<QString>()> flush = [&durable] { return durable.flush(); };
    if (auto reason = run_flush ? run_flush(flush) : flush())
        return write_failure{
            QDir::toNativeSeparators(directory.isEmpty() ? QStringLiteral(".") : directory),
            *reason, true};
    return std::nullopt;
}

std::optional<write_failure> batch_writer::name_too_long(const QString& directory,
                                                         const batch_plan& plan) const {
    // The names grow with the part number and the record count: the longest is the
    // last part's or, when that part is shorter, the one before it. The time stamp
    // has the same length at every minute, so any minute measures them.
    const QDateTime started(QDate(2000, 1, 1), QTime(0, 0));
    const int last = plan.parts();
    std::vector<std::pair<int, QString>> candidates{
        {last, application_file_name(started, type_for_name, last, plan.records_in_part(last),
                                     cipher_for_name)}};
    if (last > 1)
        candidates.emplace_back(last - 1,
                                application_file_name(started, type_for_name, last - 1,
                                                      plan.results_in_app, cipher_for_name));
    const int limit = platform::longest_name(directory);
    for (const auto& [part, name] : candidates) {
        const int length = platform::name_length(name);
        if (length > limit)
            return write_failure{
                QString(),
                QStringLiteral("Имя файла части %1 длиннее, чем допускает файловая система "
                               "(%2 при пределе %3):\n%4\n\nСократите тип СИ или условный "
                               "шифр знака поверки.")
                    .arg(part)
                    .arg(length)
                    .arg(limit)
                    .arg(name)};
    }
    return std::nullopt;
}

QStringList batch_writer::existing_files(const QString& directory, const batch_plan& plan,
                                         const QDateTime& started) const {
    // One walk through the directory, looking only at names of this minute, type
    // and part marker; a directory of earlier batches costs no name per part.
    // yyyyMMddHHmm_<type>_part_, shared by every name of the batch.
    const QString prefix = application_file_name(started, type_for_name, 1, 1, cipher_for_name)
                               .left(13 + trimmed_spaces(type_for_name).size() + 6);
    std::vector<std::pair<int, QString>> found;
    QDirIterator walk(directory.isEmpty() ? QStringLiteral(".") : directory,
                      QDir::Files | QDir::System | QDir::Hidden);
    while (walk.hasNext()) {
        walk.next();
        const QString name = walk.fileName();
        if (!name.startsWith(prefix))
            continue;
        const int digits_end = name.indexOf(QLatin1Char('_'), prefix.size());
        bool whole = false;
        const int part = name.mid(prefix.size(), digits_end - prefix.size()).toInt(&whole);
        if (!whole || part < 1 || part > plan.parts())
            continue;
        if (name == application_file_name(started, type_for_name, part, plan.records_in_part(part),
                                          cipher_for_name))
            found.emplace_back(part, name);
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& entry : found)
        names.append(entry.second);
    return names;
}

std::optional<write_failure> batch_writer::applic_constructor(const QString& directory, int result,
                                                              int part) {
    // Here, before a file is opened: the one place a typed value becomes a path.
    if (name_problem)
        return write_failure{QString(), *name_problem};

    // Each file carries the minute at which it is started.
    const QString name =
        application_file_name(clock(), type_for_name, part, result, cipher_for_name);
    platform::pending_file file(directory, name, part);
    const auto failure = [&] {
        return write_failure{QDir::toNativeSeparators(joined_path(directory, name)), file.reason()};
    };
    if (!file.open())
        return failure();

    const qsizetype record_size = record_head.size() + record_rest.size() + 1;
    const int group_size =
        int(std::clamp<qsizetype>(bytes_per_call / record_size, 1, std::max(result, 1)));
    if (counters.capacity() < group_size * 16)
        counters.reserve(group_size * 16); // also keeps the capacity through resize(0)
    int left = result;
    bool first = true;
    do {
        const int group = std::min(left, group_size);
        left -= group;
        const qsizetype group_bytes = lay_out(group);
        platform::bytes_piece pieces[3];
        int count = 0;
        if (first)
            pieces[count++] = {file_header.constData(), file_header.size()};
        pieces[count++] = {group_of_records.constData(), group_bytes};
        if (left == 0)
            pieces[count++] = {file_end.constData(), file_end.size()};
        if (!file.write(pieces, count))
            return failure();
        first = false;
    } while (left > 0);

    if (!file.publish())
        return failure();
    return std::nullopt;
}

qsizetype batch_writer::lay_out(int records) {
    counters.resize(0);
    counter_ends.resize(std::size_t(records));
    for (int record = 0; record < records; ++record) {
        run.append_counter(counters);
        run.advance();
        counter_ends[std::size_t(record)] = counters.size();
    }
    const int counter_size = records > 0 ? counter_ends.front() : 0;
    bool even = true;
    for (int record = 0; even && record < records; ++record)
        even = counter_ends[std::size_t(record)] == (record + 1) * counter_size;
    const qsizetype stride = record_head.size() + counter_size + record_rest.size();

    if (even && counter_size == laid_out_counter_size && records <= laid_out_records) {
        char* counter_place = group_of_records.data() + record_head.size();
        for (int record = 0; record < records; ++record) {
            std::memcpy(counter_place, counters.constData() + qsizetype(record) * counter_size,
                        std::size_t(counter_size));
            counter_place += stride;
        }
        return stride * records;
    }

    // Laid out afresh: the first group, a longer group, or counters changing length.
    group_of_records.resize(0);
    group_of_records.reserve(record_head.size() * records + counters.size() +
                             record_rest.size() * records);
    int counter_start = 0;
    for (int record = 0; record < records; ++record) {
        const int counter_end = counter_ends[std::size_t(record)];
        group_of_records.append(record_head);
        group_of_records.append(counters.constData() + counter_start, counter_end - counter_start);
        group_of_records.append(record_rest);
        counter_start = counter_end;
    }
    laid_out_records = even ? records : 0;
    laid_out_counter_size = counter_size;
    return group_of_records.size();
}

QDateTime batch_writer::current_local_time() {
    // The system's local-time conversion reads the zone file on every call, which
    // costs as much as creating a small file; a zone's offset only changes on a
    // minute boundary, so it is looked up once per minute.
    thread_local qint64 cached_minute = std::numeric_limits<qint64>::min();
    thread_local int cached_offset = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = now >= 0 ? now / 60000 : (now - 59999) / 60000;
    if (minute != cached_minute) {
        cached_offset = QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime).offsetFromUtc();
        cached_minute = minute;
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, cached_offset);
}

} // namespace veltora
