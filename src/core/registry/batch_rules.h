#pragma once

#include "batch_size.h"
#include "form_model.h"
#include "registry_rules.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace veltora {

// Every rule of the registry that a batch's files would break: the form's rules
// (registry_problems) and, once the batch is cut into files, the size of a file.
// The box before writing and the command-line tool list the same lines from it.
struct batch_rules {
    std::vector<registry_problem> broken; // the form's rules, then the file's when due
    int files_over_limit = 0;             // files above registry_file_limit
    int files = 0;
    int fitting = 0; // the most records per file that keep every file within the limit; 0: none
    // Fit instruments that would all carry the one sticker number (shared_sticker_count).
    int shared_sticker = 0;
    QString sticker = {}; // that sticker, as written

    static batch_rules of(const form_model& model, const batch_size& sizes, int results_in_app);

    // One line per broken rule; the file size's says how many files pass the limit
    // and how many records per file would fit.
    QStringList lines() const;
    // What the registry takes but the operator should see before writing: the
    // one sticker on many instruments.
    QStringList warnings() const;
};

// One sticker number on every fit instrument of a batch of more than one: the
// registry takes such files, yet a sticker is stuck on one instrument only, so
// the batch would tell the registry a falsehood. The number of instruments that
// would share it; 0 when the batch gives each its own sticker, or none.
int shared_sticker_count(const form_model& model);

// "Номер наклейки 12345678901 — один на все пригодные СИ партии (40 шт.), а
// наклейка клеится на один СИ": the mark's, the box's and the tool's words for
// it (each adds its own way to a run); empty when not shared.
QString shared_sticker_text(const form_model& model);

// "уместится при 812 записях в файле", or that not even one record fits.
QString fitting_text(int fitting);

} // namespace veltora
