// The record text with whole file bytes: a batch of fuzzed values written by the
// batch writer, and every file it leaves read back byte for byte.
// Properties: every file is well-formed XML (QXmlStreamReader reads it to the end
// without error) with one result element per record of its part, valid UTF-8
// without byte-order mark, and every line ends in CR LF (no CR or LF alone); a
// batch either leaves all its files or fails, and leaves no temporary file.

#include "fuzz_support.h"

#include "batch_writer.h"
#include "file_naming.h"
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

    verification_record record;
    record_choices choices;
    choices.type = static_cast<type_variant>(input.next_number(3));
    choices.serial_numbers = flag(1);
    choices.primary = flag(2);
    choices.fit = flag(3);
    choices.reduced_scope = flag(4);
    record.calibration = flag(5);
    record.signPass = flag(6);
    record.signMi = flag(7);
    if (flag(8))
        record.manufactureYear = int(input.next_number(3000));
    record.oMethod = int(input.next_number(3));

    QString* const texts[] = {
        &record.mitypeNumber, &record.modification,    &record.prefix_zav_number,
        &record.counter_text, &record.tail_zav_number, &record.signCipher,
        &record.miOwner,      &record.vrfDate,         &record.validDate,
        &record.stickerNum,   &record.reasons,         &record.method,
        &record.metrologist,  &record.npe_number,      &record.uve_number,
        &record.mieta_number, &record.reagent_number,  &record.temperature,
        &record.pressure,     &record.hymidity,        &record.other,
        &record.structure,    &record.characteristics, &record.additional_info};
    for (QString* text : texts)
        *text = input.next_text(utf16);
    for (unsigned tab = input.next_number(3); tab > 0; --tab)
        choices.reference_materials.push_back({input.next_text(utf16), int(input.next_number(3000)),
                                               input.next_text(utf16), input.next_text(utf16)});
    for (unsigned tab = input.next_number(3); tab > 0; --tab)
        choices.measuring_instruments.push_back(
            {input.next_text(utf16), input.next_text(utf16), input.next_text(utf16)});

    // The window writes only a counter that converts; so does this target.
    record.counter_zav_number = whole_number::from_text(record.counter_text);
    if (!record.counter_zav_number)
        record.counter_zav_number = whole_number(1);
    record.zav_len = counter_width(record.counter_text);

    batch_plan plan;
    plan.total_results = int(input.next_number(6)) + 1;
    plan.results_in_app = int(input.next_number(3)) + 1;

    const record_text text = collecting_data(record, choices);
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
    }
    return 0;
}
