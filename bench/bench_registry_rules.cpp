// Time of the registry's rules check for one form, by batch size.
//
//   bench_registry_rules
//
// The check runs on every edit of the form and before every batch, so it must
// not grow with the number of instruments: the number rule is computed from the
// run's two ends. Measured for batches of 1, 5000 and 500 000 instruments, with
// the longest counter the field takes and a full form (every list and means
// page), as the median of many runs; the figure to watch is the 500 000 row,
// which must stay well under a millisecond.

#include "form_model.h"
#include "registry_rules.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace veltora;

namespace {

form_model full_form(int total_results) {
    form_model model;
    model.total_results = total_results;
    model.results_in_app = 5000;
    model.mitypeNumber = QStringLiteral("12345-67");
    model.modification = QString(128, QChar(u'м'));
    model.serial_prefix = QString(30, QChar(u'П'));
    // The longest counter the field takes, ending in nines so that the run carries.
    model.serial_counter = QString(64, QChar(u'9'));
    model.serial_tail = QString(30, QChar(u'Х'));
    model.signCipher = QStringLiteral("гсч");
    model.miOwner = QString(512, QChar(u'о'));
    model.vrfDate = QStringLiteral("2024-03-15");
    model.method = QString(128, QChar(u'д'));
    model.stickerNum = QStringLiteral("12345678901");
    model.metrologist = QString(128, QChar(u'и'));
    const QString list = QString(QStringLiteral("ГЭТ 12-2018; ")).repeated(38);
    model.npe_number = list;
    model.uve_number = list;
    model.mieta_number = list;
    model.reagent_number = list;
    for (int page = 0; page < 20; ++page) {
        model.reference_materials.push_back(
            {QString(128, QChar(u'т')), 2020, QString(128, QChar(u'н')), QString(1024, u'х')});
        model.measuring_instruments.push_back({QStringLiteral("12345-01"), QString(128, u'з'), {}});
    }
    model.temperature = QString(128, QChar(u'т'));
    model.pressure = QString(128, QChar(u'д'));
    model.hymidity = QString(128, QChar(u'в'));
    model.other = QString(128, QChar(u'п'));
    model.structure = QString(1024, QChar(u'с'));
    model.reduced_scope = true;
    model.characteristics = QString(1024, QChar(u'к'));
    model.additional_info = QString(1024, QChar(u'а'));
    return model;
}

double median_microseconds(const form_model& model, int runs) {
    std::vector<double> times;
    times.reserve(std::size_t(runs));
    std::size_t found = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        found += registry_problems(model).size();
        times.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    if (found != 0)
        std::fprintf(stderr, "unexpected: the form breaks %zu rules\n", found / std::size_t(runs));
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[std::size_t(runs / 2)];
}

} // namespace

int main() {
    constexpr int runs = 2001;
    std::printf("%-12s %s\n", "instruments", "median of the rules check, microseconds");
    for (const int total : {1, 5000, 500000})
        std::printf("%-12d %.1f\n", total, median_microseconds(full_form(total), runs));
    return 0;
}
