// The record text with whole file bytes: a form of fuzzed values captured and
// written by the batch writer, and every file it leaves read back byte for byte.
// Properties: every file is well-formed XML (QXmlStreamReader reads it to the end
// without error) with one result element per record of its part, valid UTF-8
// without byte-order mark, and every line ends in CR LF (no CR or LF alone); a
// batch either leaves all its files or fails, and leaves no temporary file; and
// the checks agree with the written bytes (written_form_checks.h): each value
// reads back as the text the checks judged, of the length they counted, and a
// form the judge calls complete writes no empty element.

#include "fuzz_support.h"
#include "written_form_checks.h"

#include "batch_writer.h"
#include "file_naming.h"
#include "form_model.h"
#include "record_text.h"
#include "serial_number.h"
#include "verification_record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace veltora;

namespace {

// Files go to memory-backed storage where there is one: the target writes for
// every input.
QTemporaryDir& output_directory() {
    static QTemporaryDir directory(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/veltora-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/veltora-fuzz-XXXXXX"));
    return directory;
}

QString first_bad_line_end(const QByteArray& bytes) {
    for (int index = 0; index < bytes.size(); ++index) {
        const bool cr = bytes.at(index) == '\r';
        const bool lf = bytes.at(index) == '\n';
        if (cr && (index + 1 == bytes.size() || bytes.at(index + 1) != '\n'))
            return QStringLiteral("CR alone at byte %1").arg(index);
        if (lf && (index == 0 || bytes.at(index - 1) != '\r'))
            return QStringLiteral("LF alone at byte %1").arg(index);
    }
    if (!bytes.endsWith("\r\n"))
        return QStringLiteral("last line without CR LF");
    return QString();
}

int results_in(const QByteArray& bytes, QString& error) {
    QXmlStreamReader reader(bytes);
    int results = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.qualifiedName() == QLatin1String("kvel:result"))
            ++results;
    }
    if (reader.hasError())
        error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    return results;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::pieces input(data, size);
    const unsigned flags = input.next_number(1u << 16);
    const auto flag = [flags](int bit) { return (flags >> bit & 1u) != 0; };
    const bool utf16 = flag(0);

    // The pieces keep the order they had when the target built a record, so the
    // kept inputs still reach the same fields.
    form_model model;
    model.type = static_cast<type_variant>(input.next_number(3));
    model.serial_numbers = flag(1);
    model.primary = flag(2);
    model.fit = flag(3);
    model.reduced_scope = flag(4);
    model.calibration = flag(5);
    model.signPass = flag(6);
    model.signMi = flag(7);
    if (flag(8))
        model.manufactureYear = int(input.next_number(3000));
    model.oMethod = int(input.next_number(3));

    QString* const type_texts[] = {&model.mitypeNumber, &model.crtmitypeTitle,
                                   &model.milmitypeTitle};
    const bool serial = model.serial_numbers;
    QString* const texts[] = {type_texts[int(model.type)],
                              &model.modification,
                              serial ? &model.serial_prefix : &model.designation_prefix,
                              serial ? &model.serial_counter : &model.designation_counter,
                              serial ? &model.serial_tail : &model.designation_tail,
                              &model.signCipher,
                              &model.miOwner,
                              &model.vrfDate,
                              &model.validDate,
                              &model.stickerNum,
                              &model.reasons,
                              &model.method,
                              &model.metrologist,
                              &model.npe_number,
                              &model.uve_number,
                              &model.mieta_number,
                              &model.reagent_number,
                              &model.temperature,
                              &model.pressure,
                              &model.hymidity,
                              &model.other,
                              &model.structure,
                              &model.characteristics,
                              &model.additional_info};
    for (QString* text : texts)
        *text = input.next_text(utf16);
    for (unsigned tab = input.next_number(3); tab > 0; --tab)
        model.reference_materials.push_back({input.next_text(utf16), int(input.next_number(3000)),
                                             input.next_text(utf16), input.next_text(utf16)});
    for (unsigned tab = input.next_number(3); tab > 0; --tab)
        model.measuring_instruments.push_back(
            {input.next_text(utf16), input.next_text(utf16), input.next_text(utf16)});

    verification_record record = capture(model);
    // The window writes only a counter that converts; so does this target.
    if (!record.counter_zav_number)
        record.counter_zav_number = whole_number(1);

    batch_plan plan;
    plan.total_results = int(input.next_number(6)) + 1;
    plan.results_in_app = int(input.next_number(3)) + 1;
    model.total_results = plan.total_results;
    model.results_in_app = plan.results_in_app;

    const record_text text = collecting_data(model);
    const serial_number_run run(record.prefix_zav_number, *record.counter_zav_number,
                                record.zav_len, record.tail_zav_number);
    batch_writer writer(text, run, record.mitypeNumber, record.signCipher);

    const QDateTime started(QDate(2024, 5, 17), QTime(9, 30));
    writer.clock = [started] { return started; };
    QDir directory(output_directory().path());
    const bool written = !writer.write(directory.path(), plan).has_value();

    const QStringList left =
        directory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : left)
        FUZZ_CHECK(!name.startsWith(u'.'), QStringLiteral("temporary file left: ") + name);
    if (written)
        FUZZ_CHECK(left.size() == plan.parts(), QString::number(left.size()));

    for (const QString& name : left) {
        QFile file(directory.filePath(name));
        FUZZ_CHECK(file.open(QIODevice::ReadOnly), name);
        const QByteArray bytes = file.readAll();
        file.close();
        directory.remove(name);

        FUZZ_CHECK(!bytes.startsWith("\xEF\xBB\xBF"), name);
        FUZZ_CHECK(QString::fromUtf8(bytes).toUtf8() == bytes,
                   QStringLiteral("not valid UTF-8: ") + name);
        const QString line_end = first_bad_line_end(bytes);
        FUZZ_CHECK(line_end.isEmpty(), line_end + QStringLiteral(" in ") + name);
        QString error;
        const int results = results_in(bytes, error);
        FUZZ_CHECK(error.isEmpty(), error + QStringLiteral(" in ") + name);
        // Compared as the file system keeps names: text it cannot encode (a lone
        // surrogate) is stored as "?".
        const auto on_disk = [&](int part) {
            return QFile::decodeName(QFile::encodeName(
                application_file_name(started, record.mitypeNumber, part,
                                      plan.records_in_part(part), record.signCipher)));
        };
        int part = 1;
        while (part <= plan.parts() && on_disk(part) != name)
            ++part;
        FUZZ_CHECK(part <= plan.parts(), QStringLiteral("unexpected file ") + name);
        FUZZ_CHECK(results == plan.records_in_part(part),
                   name + QStringLiteral(": %1 results").arg(results));
        fuzz::check_written_form(model, bytes);
    }
    return 0;
}
