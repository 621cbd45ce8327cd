#include "batch_writer.h"

#include "file_naming.h"
#include "program_version.h"
#include "text_rules.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace veltora {

namespace {

// The receiving registry's host: the one variable piece of the namespace name.
constexpr char registry_host[] = "fgis.gost.ru";

// Records are gathered into writes of about this size; the buffer is reused from
// file to file, so memory stays flat however large the batch is.
constexpr int chunk_size = 1 << 20;

// The longest file name, in bytes, that the usual Linux file systems accept.
constexpr int longest_name = 255;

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

// Hidden and marked as unfinished; when the decorated name would pass the limit
// that the final name still meets, a short name that is unique within the batch.
QString temporary_name(const QString& final_name, int part) {
    const QString decorated = QLatin1Char('.') + final_name + QLatin1String(".part");
    if (QFile::encodeName(decorated).size() <= longest_name)
        return decorated;
    return QStringLiteral(".veltora_part_%1.part").arg(part);
}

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

int batch_plan::progress_after(int part) const {
    progress_steps steps(*this);
    int progress = 0;
    for (int k = 1; k <= part; ++k)
        progress = steps.next();
    return progress;
}

batch_writer::batch_writer(const record_text& text, const serial_number_run& first_number,
                           const QString& mitypeNumber, const QString& signCipher)
    : file_header(file_bytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                            "<!--\n"
                                            "Данный xml-файл создан при помощи ПО \"Велтора\"\n") +
                             QString::fromUtf8(version) +
                             QStringLiteral("\n-->\n<kvel:application xmlns:kvel=\"urn://") +
                             QLatin1String(registry_host) +
                             QStringLiteral("/module-verifications/import/2020-06-19\">\n")))
    , record_head(file_bytes(text.body_part_1 + QLatin1Char('<') + text.number_element +
                             QLatin1Char('>') + xml_escaped(first_number.prefix())))
    , record_rest(file_bytes(xml_escaped(first_number.tail()) + QLatin1String("</") +
                             text.number_element + QLatin1String(">\n") + text.body_part_3))
    , file_end(file_bytes(QStringLiteral("</kvel:application>\n")))
    , run(first_number)
    , type_for_name(mitypeNumber)
    , cipher_for_name(signCipher) {}

std::optional<write_failure> batch_writer::write(const QString& directory, const batch_plan& plan) {
    if (const auto problem = file_name_problem(type_for_name, cipher_for_name))
        return write_failure{QString(), *problem};

    progress_steps steps(plan);
    for (int part = 1; part <= plan.parts(); ++part) {
        if (auto failure = applic_constructor(directory, plan.records_in_part(part), part))
            return failure;
        const int progress = steps.next();
        if (after_file)
            after_file(progress);
    }
    return std::nullopt;
}

std::optional<write_failure> batch_writer::applic_constructor(const QString& directory, int result,
                                                              int part) {
    // Checked here too, because this is the only place a typed value becomes a path.
    if (const auto problem = file_name_problem(type_for_name, cipher_for_name))
        return write_failure{QString(), *problem};

    const QString name =
        application_file_name(clock(), type_for_name, part, result, cipher_for_name);
    const QDir target(directory);
    const QString final_path = target.filePath(name);
    const QString temporary_path = target.filePath(temporary_name(name, part));
    const auto failure = [&final_path](const QString& reason) {
        return write_failure{QDir::toNativeSeparators(final_path), reason};
    };

    // The data is complete only at the rename, so a stopped batch never leaves a
    // truncated file under a final name, and a file of that name is replaced whole.
    QFile file(temporary_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return failure(file.errorString());
    const auto abandon = [&](const QString& reason) {
        file.close();
        file.remove();
        return failure(reason);
    };
    // A write cut short by a full disk reports no error; writing the rest makes
    // the system say why.
    const auto write_out = [&file](const QByteArray& bytes) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    };

    if (buffer.capacity() < chunk_size)
        buffer.reserve(chunk_size + chunk_size / 4);
    buffer.resize(0);
    buffer.append(file_header);
    for (int record = 0; record < result; ++record) {
        buffer.append(record_head);
        run.append_counter(buffer);
        buffer.append(record_rest);
        run.advance();
        if (buffer.size() >= chunk_size) {
            if (!write_out(buffer))
                return abandon(file.errorString());
            buffer.resize(0);
        }
    }
    buffer.append(file_end);
    const bool written = write_out(buffer);
    buffer.resize(0);
    if (!written)
        return abandon(file.errorString());

    file.close();
    if (file.error() != QFileDevice::NoError)
        return abandon(file.errorString());

    if (std::rename(QFile::encodeName(temporary_path).constData(),
                    QFile::encodeName(final_path).constData()) != 0) {
        const QString reason = qt_error_string(errno);
        QFile::remove(temporary_path);
        return failure(reason);
    }
    return std::nullopt;
}

} // namespace veltora
