#pragma once

// The form bound to the form's table, in the spirit of QDataWidgetMapper: each
// row's widgets are found once, by object name, under the window; the whole
// form is read into a form model and typed back from one by the rows' kinds;
// and an edit of a value widget is reported with the row it belongs to. What an
// edit runs is the window's; which widget holds which value is the table's.

#include "form_fields.h"

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

class form_binding final {
public:
    // Every row's widgets under `form`; a missing one is a fault of the form.
    explicit form_binding(const QWidget* form);

    // A row's widgets: one, a choice's buttons by index, none for a row the
    // window shows its own way (the number list, the sticker mode).
    const std::vector<QWidget*>& widgets(const veltora::field_row& row) const;
    // The widget that shows a judged field; null for one shown without a row's widget.
    QWidget* widget_of(veltora::form_field field) const;
    // Every bound widget, row by row.
    std::vector<QWidget*> all_widgets() const;

    // A date field shows its date; the stored date behind it is the value.
    std::function<QString(const QLineEdit* date_field)> stored_date;
    std::function<void(QLineEdit* date_field, const QString& stored)> show_date;
    // How a choice box takes its value when a form is typed in.
    std::function<void(QComboBox* box, int index)> choose;

    // The rows' values: texts as typed, numbers, flags and choices; the rows
    // without widgets are left as they are.
    void read(veltora::form_model& form) const;
    // Every row's widget set through its own setter, in the table's order, so
    // that each change notification runs as if the operator had made it.
    void write(const veltora::form_model& form) const;

    // Calls `edited` with the row after each change of a text field, text box,
    // spin box or choice box of a row; dates, buttons and check boxes report
    // through their own paths.
    void connect_edits(QObject* context,
                       const std::function<void(const veltora::field_row&)>& edited) const;

private:
    std::vector<std::vector<QWidget*>> bound; // by row of form_fields()
    std::size_t index_of(const veltora::field_row& row) const;
};
