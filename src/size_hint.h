#pragma once

#include <QtGlobal>

class QGridLayout;
class QLabel;

// The size of the largest file of the batch as configured, shown under the
// create button while the form is complete, and a red warning across the
// header when that file would exceed the registry's limit, with the records-per-
// file count that fits. It only informs: generation stays the operator's call.
class size_hint final {
public:
    // Puts the size line in the header's bottom row under the create button and
    // the warning on a row of its own below; both start hidden.
    explicit size_hint(QGridLayout* header);

    // `fitting` is the largest records-per-file count whose files all keep within
    // the limit; 0 when a single record already exceeds it.
    void show(qint64 largest_file, int fitting);
    void hide();

    QLabel* size_label;
    QLabel* warning_label;
};
