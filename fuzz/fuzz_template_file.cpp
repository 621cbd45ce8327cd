// The template reader, given any bytes as a template file.
// Properties: reading never crashes; it gives a model or a non-empty list of
// problems, at most the listed maximum plus the count of the rest, each line
// free of control characters; a model read is saved, read and saved again to
// the same model and the same bytes; and for a complete form, the sizes the
// core predicts for a batch (cut to a few records) are the sizes of the files
// the writer leaves, and the checks agree with the written bytes
// (written_form_checks.h).

#include "fuzz_support.h"
#include "written_form_checks.h"

#include "batch_job.h"
#include "file_naming.h"
#include "problem_list.h"
#include "template_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace veltora;

namespace {

QTemporaryDir& output_directory() {
    static QTemporaryDir directory(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/veltora-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/veltora-fuzz-XXXXXX"));
    return directory;
}

bool holds_control(const QString& line) {
    for (const QChar character : line) {
        const QChar::Category category = character.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Other_Surrogate || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

void check_sizes(form_model model) {
    // A few records are enough to cross a file boundary and a counter width.
    model.total_results = std::min(model.total_results, 7);
    model.results_in_app = std::min(model.results_in_app, 3);
    std::optional<batch_job> job = batch_job::of(model);
    FUZZ_CHECK(job.has_value(), QStringLiteral("a complete form without a batch"));
    const std::vector<qint64> predicted = job->sizes().file_sizes(job->plan.results_in_app);
    FUZZ_CHECK(int(predicted.size()) == job->plan.parts(), QString::number(predicted.size()));

    batch_writer writer = job->writer();
    const QDateTime started(QDate(2024, 5, 17), QTime(9, 30));
    writer.clock = [started] { return started; };
    QDir directory(output_directory().path());
    const bool written = !writer.write(directory.path(), job->plan).has_value();
    // A type or cipher that cannot be part of a name is refused before any file.
    FUZZ_CHECK(written ||
                   file_name_problem(job->record.mitypeNumber, job->record.signCipher).has_value(),
               QStringLiteral("a complete batch not written"));
    for (int part = 1; written && part <= job->plan.parts(); ++part) {
        // As the file system keeps names: text it cannot encode is stored as "?".
        const QString name = QFile::decodeName(QFile::encodeName(
            application_file_name(started, job->record.mitypeNumber, part,
                                  job->plan.records_in_part(part), job->record.signCipher)));
        const QFileInfo file(directory.filePath(name));
        FUZZ_CHECK(file.exists(), name);
        FUZZ_CHECK(file.size() == predicted[std::size_t(part - 1)],
                   name + QStringLiteral(": %1 bytes, predicted %2")
                              .arg(file.size())
                              .arg(predicted[std::size_t(part - 1)]));
        QFile written(file.filePath());
        FUZZ_CHECK(written.open(QIODevice::ReadOnly), name);
        fuzz::check_written_form(model, written.readAll());
    }
    for (const QString& name :
         directory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        directory.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const auto read = read_template(bytes);
    if (const auto* problems = std::get_if<QStringList>(&read)) {
        FUZZ_CHECK(!problems->isEmpty(), QStringLiteral("no model and no problem"));
        FUZZ_CHECK(problems->size() <= listed_problems_max + 1, QString::number(problems->size()));
        for (const QString& line : *problems) {
            FUZZ_CHECK(!line.isEmpty(), QStringLiteral("an empty problem"));
            FUZZ_CHECK(!holds_control(line), line);
        }
        return 0;
    }

    const form_model& model = std::get<form_model>(read);
    const QByteArray saved = template_bytes(model);
    const auto again = read_template(saved);
    const auto* problems = std::get_if<QStringList>(&again);
    FUZZ_CHECK(!problems, problems ? problems->join(QLatin1Char('\n')) : QString());
    FUZZ_CHECK(std::get<form_model>(again) == model, QString::fromUtf8(saved));
    FUZZ_CHECK(template_bytes(std::get<form_model>(again)) == saved, QString::fromUtf8(saved));

    if (is_complete(model))
        check_sizes(model);
    return 0;
}
