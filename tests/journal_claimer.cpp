// A workstation for the journal's tests, in a process of its own:
//
//   journal_claimer LOCATION STICKER NUMBER   waits for a line on its input, then
//       opens a batch of one record; between its check for repeats and its claim
//       it says "checked" and waits for another line, so that the test can hold
//       every rival past its check before any claims. Exits 0 when it took the
//       sticker, 3 when refused for repeats, 2 on any other failure.
//   journal_claimer LOCATION STICKER NUMBER --records 50   the same with a batch of 50
//       records: stickers counting on from STICKER, numbers NUMBER-1 to NUMBER-50
//   journal_claimer LOCATION STICKER NUMBER --files 2   opens the batch, records two
//       files, says "recorded" and waits to be killed (a writer that dies mid-batch)
#include "journal.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4)
        return 2;
    QTextStream out(stdout);
    const bool files = arguments.size() > 5 && arguments.at(4) == QLatin1String("--files");
    const bool run = arguments.size() > 5 && arguments.at(4) == QLatin1String("--records");
    const qint64 records = run ? arguments.at(5).toLongLong() : 1;
    veltora::journal::settings how;
    char line[16];
    if (!files)
        how.between_check_and_claim = [&] {
            out << "checked" << Qt::endl;
            std::fgets(line, sizeof line, stdin);
        };
    const auto opened = veltora::journal::open(arguments.at(1), how);
    if (!opened.handle) {
        out << "failed: " << opened.failure << '\n';
        return 2;
    }
    veltora::batch_description batch;
    batch.verifier = QStringLiteral("claimer %1").arg(QCoreApplication::applicationPid());
    batch.type_number = QStringLiteral("12345-67");
    batch.verification_date = QStringLiteral("2026-12-01");
    batch.stickers = veltora::sticker_mode::run;
    batch.record_count = records;
    const QString sticker = arguments.at(2);
    const QString number = arguments.at(3);
    batch.segments = veltora::segments_of([&](const veltora::record_visitor& visit) {
        if (!run) {
            visit(number, sticker);
            return;
        }
        for (qint64 k = 0; k < records; ++k)
            visit(QStringLiteral("%1-%2").arg(number).arg(k + 1),
                  QStringLiteral("%1").arg(sticker.toLongLong() + k, 11, 10, QLatin1Char('0')));
    });

    out << "ready" << Qt::endl;
    if (!files && std::fgets(line, sizeof line, stdin) == nullptr)
        return 2;
    const auto result = opened.handle->open_batch(batch);
    if (result.batch == 0) {
        out << "refused: " << result.failure << Qt::endl;
        return result.repeats.empty() ? 2 : 3;
    }
    if (files) {
        for (int file = 1; file <= arguments.at(5).toInt(); ++file)
            opened.handle->record_file(result.batch,
                                       {QStringLiteral("/out"),
                                        QStringLiteral("part%1.xml").arg(file), 100, QString(), 0});
        out << "recorded" << Qt::endl;
        std::fgets(line, sizeof line, stdin); // killed while waiting here
        return 0;
    }
    out << "won " << result.batch << Qt::endl;
    return 0;
}
