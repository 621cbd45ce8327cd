/*
 * Fills one form_model with fixed values and returns it by value, so a caller can change its own
 * copy without affecting the next call. The function is inline, so several source files can
 * include it. The Cyrillic literals become UTF-16 at compile time, so the compiler must read the
 * source as UTF-8.
 */
#pragma once

// The form both benchmarks write: every element that a record can hold, with
// texts of a realistic length, and every registry rule kept.

#include "form_model.h"

namespace veltora {

inline form_model rich_form() {
    form_model form;
    // The total divides evenly: 500000 / 5000 = 100 full groups, with no shorter last one.
    form.total_results = 500000;
    form.results_in_app = 5000;
    form.mitypeNumber = QStringLiteral("12345-67");
    form.modification = QStringLiteral("ВК-600 исполнение 2");
    form.manufactureYear = 2021;
    // The counter is typed seven digits wide. A run that adds one each time and keeps that width
    // goes from ЗВ-0000001-Б to ЗВ-0500000-Б at the 500000th number, so it never outgrows the zero
    // fill.
    form.serial_prefix = QStringLiteral("ЗВ-");
    form.serial_counter = QStringLiteral("0000001");
    form.serial_tail = QStringLiteral("-Б");
    form.signCipher = QStringLiteral("ГСЧ");
    form.miOwner = QStringLiteral("Общество с ограниченной ответственностью \"Ромашка\"");
    form.vrfDate = QStringLiteral("2024-03-15");
    form.validDate = QStringLiteral("2025-03-14");
    form.method = QStringLiteral("МП 2301-0123-2019 «Весы неавтоматического действия. "
                                 "Методика поверки»");
    form.calibration = true;
    form.stickerNum = QStringLiteral("12345678901");
    form.signPass = true;
    form.signMi = true;
    form.metrologist = QStringLiteral("Иванов Иван Иванович");
    form.npe_number = QStringLiteral("ГЭТ 3-2020; ГЭТ 4-91");
    form.uve_number = QStringLiteral("3.1.ZZZ.0001.2020; 3.1.ZZZ.0002.2021");
    form.mieta_number = QStringLiteral("12345.19.РЭ.00012345; 54321.20.2Р.00054321");
    form.reagent_number = QStringLiteral("ГСО 1234-78; ГСО 9876-11");
    // Both numbers also appear in reagent_number above; change them together.
    form.reference_materials = {{QStringLiteral("ГСО 1234-78"), 2022, QStringLiteral("партия 15"),
                                 QStringLiteral("массовая доля 99,9 %")},
                                {QStringLiteral("ГСО 9876-11"), 2023, QStringLiteral("7"),
                                 QStringLiteral("плотность 998,2 кг/м³")}};
    // Each entry leaves a different one of its last two strings null, so both shapes occur.
    form.measuring_instruments = {
        {QStringLiteral("55555-13"), QStringLiteral("1020304"), QString()},
        {QStringLiteral("66666-17"), QString(), QStringLiteral("ИНВ-42")}};
    form.temperature = QStringLiteral("21,5 °C");
    form.pressure = QStringLiteral("99,8 кПа");
    form.hymidity = QStringLiteral("54 %");
    form.other = QStringLiteral("напряжение питания 220 В, частота 50 Гц");
    // The \n puts a real line break inside the value.
    form.structure = QStringLiteral("весы, блок питания,\nкабель интерфейсный, руководство");
    form.reduced_scope = true;
    form.characteristics = QStringLiteral("поверка в диапазоне от 0,5 до 300 кг\n"
                                          "без проверки дополнительных функций");
    form.additional_info = QStringLiteral("поверка выполнена на месте эксплуатации;\n"
                                          "замечаний нет");
    return form;
}

} // namespace veltora
