/*
 * Keeps the number row in step with the list in use. An accepted dialog and the clear button both
 * end in use(), which stores the list, updates the widgets and then emits the signal, so a
 * listener already finds the new list and batch size.
 */
#include "number_list_controls.h"

#include "number_list_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

number_list_controls::number_list_controls(widgets row, const std::function<QString()>& chooser)
    : shown(row)
    , choose_file(chooser) {
    shown.source->hide();
    shown.clear->hide();
    connect(shown.open, &QAbstractButton::clicked, this, &number_list_controls::open_dialog);
    connect(shown.clear, &QAbstractButton::clicked, this, [this] { use(nullptr); });
}

void number_list_controls::open_dialog() {
    number_list_dialog dialog(shown.dialog_parent);
    if (choose_file)
        dialog.choose_file = choose_file;
    // A cancelled dialog, a missing list or an unusable one leaves the list in use as it was.
    if (dialog.exec() != QDialog::Accepted || !dialog.list() || !dialog.list()->usable())
        return;
    use(dialog.list());
}

void number_list_controls::use(std::shared_ptr<const veltora::number_list> list) {
    in_use = std::move(list);
    show_source();
    emit list_changed();
}

void number_list_controls::show_source() {
    const bool listed = in_use != nullptr;
    shown.source->setVisible(listed);
    shown.clear->setVisible(listed);
    // The summary may name numbers too long for the row; the tip shows it whole.
    const QString summary = listed ? in_use->summary() : QString();
    shown.source->setText(summary);
    shown.source->setToolTip(summary);
    if (listed)
        shown.batch_size->setValue(in_use->size());
    // Clearing a list of 12 numbers leaves 12 in the box, which can then be edited again.
    shown.batch_size->setEnabled(!listed);
}

// The list's own stickers come before the tick, which counts when there is no list or the list has
// none.
veltora::sticker_mode number_list_controls::sticker_mode() const {
    if (in_use && in_use->has_stickers())
        return veltora::sticker_mode::from_list;
    return shown.sticker_run->isChecked() ? veltora::sticker_mode::run
                                          : veltora::sticker_mode::single;
}
