#pragma once

// The complete form that fill_complete_form types in the window, as the core's
// model: every tab complete and every registry rule kept. Tests change from it
// only what they are about.

#include "form_model.h"

inline veltora::form_model complete_form() {
    veltora::form_model model;
    model.mitypeNumber = QStringLiteral("12345-67");
    model.modification = QStringLiteral("М-1");
    model.serial_prefix = QStringLiteral("ЗВ-");
    model.serial_counter = QStringLiteral("98");
    model.serial_tail = QStringLiteral("-Б");
    model.signCipher = QStringLiteral("абв");
    model.miOwner = QStringLiteral("ООО \"Ромашка\"");
    model.vrfDate = QStringLiteral("2020-06-01");
    model.method = QStringLiteral("МП 1-2020");
    model.stickerNum = QStringLiteral("12345678901");
    model.metrologist = QStringLiteral("Иванов");
    model.npe_number = QStringLiteral("гэт1-2011");
    model.temperature = QStringLiteral("20 °C");
    model.pressure = QStringLiteral("101 кПа");
    model.hymidity = QStringLiteral("50 %");
    return model;
}
