#pragma once

#include "whole_number.h"

#include <QString>

#include <optional>

namespace veltora {

// What the capture derives from the form for a batch's files: the chosen type's
// text, the chosen number split into its run, and the cipher as written. Every
// other value the record text reads from the form itself, so no value of the
// form is held twice.
struct verification_record {
    QString mitypeNumber; // the chosen type's text, whichever of the three it is

    QString prefix_zav_number;
    std::optional<whole_number> counter_zav_number; // set only when the counter converts
    int zav_len = 0;
    QString tail_zav_number;

    QString signCipher; // as the file writes it (form_fields.h: recorded_value)
};

} // namespace veltora
