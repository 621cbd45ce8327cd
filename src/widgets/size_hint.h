#pragma once

#include <QtGlobal>

class QGridLayout;
class QLabel;
class QToolButton;
class QWidget;

// The size of the largest file of the batch as configured, shown under the
// create button while the form is complete, and a red one-line warning when
// that file would exceed the registry's limit, with a button that sets the
// records-per-file count that fits. It only informs: generation stays the
// operator's call. The warning takes the place of the two limit captions under
// the spin boxes, in the same row and height, so nothing below it moves; its
// full wording is its tooltip. The row keeps the room of the line, the warning
// and the captions whether they show or not, so nothing below it moves.
class size_hint final {
public:
    // Puts the size line in the header's bottom row under the create button and
    // the warning over the captions beside it; both start hidden.
    explicit size_hint(QGridLayout* header);

    // `fitting` is the largest records-per-file count whose files all keep within
    // the limit; 0 when a single record already exceeds it.
    void show(qint64 largest_file, int fitting);
    void hide();

    // The count the fix button sets; 0 while there is none.
    int fitting_count() const { return fitting_now; }

    QLabel* size_label;
    QWidget* warning_row;
    QLabel* warning_label;
    QToolButton* fix_button;

private:
    void show_warning(bool shown);
    QWidget* captions[2];
    int fitting_now = 0;
};
