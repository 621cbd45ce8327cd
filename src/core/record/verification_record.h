#pragma once

#include "whole_number.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltora {

// The values the form and the record share, each written as the operator typed
// it (trimming happens only when the file is written). The form model holds
// them with the widget beside each; the record takes them over whole.
struct record_values {
    QString modification;               // lineEdit_4
    std::optional<int> manufactureYear; // spinBox; none while it shows "-"

    QString miOwner;          // lineEdit_8
    QString vrfDate;          // lineEdit_9's stored date: empty or yyyy-MM-dd
    QString validDate;        // lineEdit_10's stored date: empty or yyyy-MM-dd
    QString method;           // lineEdit_11
    bool calibration = false; // checkBox
    QString stickerNum;       // lineEdit_12
    bool signPass = false;    // checkBox_2
    bool signMi = false;      // checkBox_3
    QString reasons;          // lineEdit_13
    QString metrologist;      // lineEdit_14

    int oMethod = 0;        // comboBox's current index, 0 for none
    QString npe_number;     // lineEdit_15
    QString uve_number;     // lineEdit_16
    QString mieta_number;   // lineEdit_17
    QString reagent_number; // lineEdit_18

    QString temperature;     // lineEdit_19
    QString pressure;        // lineEdit_20
    QString hymidity;        // lineEdit_21
    QString other;           // lineEdit_28
    QString structure;       // textEdit_2
    QString characteristics; // textEdit_3
    QString additional_info; // textEdit_4
};

// One verification event for a whole batch, as the writer receives it: the
// shared values, and what the capture derives from the form's choices.
struct verification_record : record_values {
    QString mitypeNumber; // the chosen type's text, whichever of the three it is

    QString prefix_zav_number;
    QString counter_text; // the counter as typed, kept for marking and messages
    std::optional<whole_number> counter_zav_number; // set only when the counter converts
    int zav_len = 0;
    QString tail_zav_number;

    QString signCipher; // as the file writes it (form_fields.h: recorded_value)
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
