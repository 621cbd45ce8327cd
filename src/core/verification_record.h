#pragma once

#include "whole_number.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltora {

// One verification event for a whole batch, as the writer receives it. Texts
// are kept as typed; trimming happens only when the file is written.
struct verification_record {
    QString mitypeNumber;
    QString modification;
    std::optional<int> manufactureYear;

    QString prefix_zav_number;
    QString counter_text; // the counter as typed, kept for marking and messages
    std::optional<whole_number> counter_zav_number; // set only when the counter converts
    int zav_len = 0;
    QString tail_zav_number;

    QString signCipher; // upper-cased at capture
    QString miOwner;
    QString vrfDate;   // yyyy-MM-dd
    QString validDate; // empty or yyyy-MM-dd
    bool calibration = false;
    QString stickerNum;
    bool signPass = false;
    bool signMi = false;
    QString reasons;
    QString method;
    QString metrologist;

    QString npe_number;
    QString uve_number;
    QString mieta_number;
    QString reagent_number;
    int oMethod = 0;

    QString temperature;
    QString pressure;
    QString hymidity;
    QString other;
    QString structure;
    QString characteristics;
    QString additional_info;
};

enum class type_variant { registry_number, type_title, legacy_title };

// A reference-material tab of the means section.
struct reference_material {
    QString type;
    int year = 0;
    QString serial_number;
    QString metrological_characteristics;
};

// A measuring-instrument tab of the means section.
struct measuring_instrument {
    QString type;
    QString serial_number;
    QString inventory;
};

// The choices the form makes by its buttons and tab strips rather than by values.
struct record_choices {
    type_variant type = type_variant::registry_number;
    bool serial_numbers = true; // else alphanumeric designations
    bool primary = true;        // else periodic verification
    bool fit = true;            // verdict
    bool reduced_scope = false;
    std::vector<reference_material> reference_materials; // data tabs only, in tab order
    std::vector<measuring_instrument> measuring_instruments;
};

} // namespace veltora
