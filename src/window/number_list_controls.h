#pragma once

#include "number_list.h"
#include "numbering.h"

#include <QObject>

#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QSpinBox;
class QWidget;

// Numbers from a list, as the number row shows them: "Номера из списка…" opens
// the list dialog, an accepted list takes the counter's place, the source line
// names it, and "Очистить список" gives the counter back. While a list is in use
// the batch holds exactly its numbers: the batch size shows its length and
// cannot be changed. What makes a list usable is the core's; the window re-checks
// the form on `list_changed`.
class number_list_controls final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        QWidget* dialog_parent = nullptr;
        QAbstractButton* open = nullptr;  // "Номера из списка…"
        QAbstractButton* clear = nullptr; // "Очистить список"
        QLabel* source = nullptr;         // the list's summary
        QSpinBox* batch_size = nullptr;
        QCheckBox* sticker_run = nullptr; // "по порядку"
    };

    // `choose_file` is the dialog's file chooser when set (else the dialog's
    // own); read when the dialog opens, so a test may replace it at any time.
    number_list_controls(widgets shown, const std::function<QString()>& choose_file);

    // The list in use; null: the counter.
    std::shared_ptr<const veltora::number_list> list() const { return in_use; }
    // The stickers' source: the list's own when it has them, else the tick's.
    veltora::sticker_mode sticker_mode() const;
    // Takes `list` into use (null: the counter again) and shows it.
    void use(std::shared_ptr<const veltora::number_list> list);

signals:
    // A list was taken into use or cleared, and shown.
    void list_changed();

private:
    void open_dialog();
    void show_source();

    widgets shown;
    const std::function<QString()>& choose_file;
    std::shared_ptr<const veltora::number_list> in_use;
};
