/*
 * Moves values between the form's widgets and a form model, driven by the field table. The
 * constructor looks up each row's widgets once and stores them at the row's own index; reading,
 * writing and edit reporting then walk the table and that list side by side, skipping rows without
 * widgets. The row's kind decides which widget class is expected and which model member is used.
 * Dates, and choice boxes on writing, go through replaceable functions, so these must be set
 * before the first read or write that depends on them.
 */
#include "form_binding.h"

#include "text_rules.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The special value text of the year box: no year given.
const QString no_year = QStringLiteral("-");

// Not toPlainText(), which turns no-break spaces into spaces and Shift+Enter
// into a paragraph end: the value keeps what was typed.
QString text_of(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    // Whatever is not a line edit is cast unchecked to a text edit, so a text row may be bound to
    // these two classes only.
    return veltora::typed_document_text(
        static_cast<const QTextEdit*>(widget)->document()->toRawText());
}

void set_text(QWidget* widget, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(text);
    else
        static_cast<QTextEdit*>(widget)->setPlainText(text);
}

// The first checked button of a choice; with none checked, the last.
int checked_index(const std::vector<QWidget*>& buttons) {
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (static_cast<const QAbstractButton*>(buttons[index])->isChecked())
            return int(index);
    // With no buttons this would give -1; the reader skips empty rows before calling it.
    return int(buttons.size()) - 1;
}

} // namespace

// The three functions start as plain defaults: a date's text is its stored value, and a choice box
// takes the index directly.
form_binding::form_binding(const QWidget* form)
    : stored_date([](const QLineEdit* field) { return field->text(); })
    , show_date([](QLineEdit* field, const QString& stored) { field->setText(stored); })
    , choose([](QComboBox* box, int index) { box->setCurrentIndex(index); }) {
    for (const veltora::field_row& row : veltora::form_fields()) {
        std::vector<QWidget*> widgets;
        for (const char* name : row.widgets) {
            QWidget* const widget = form->findChild<QWidget*>(QLatin1String(name));
            Q_ASSERT_X(widget, "form_binding", name);
            widgets.push_back(widget);
        }
        // One entry is added for every row, even an empty one, because lookups rely on the list
        // having the table's order and length.
        bound.push_back(std::move(widgets));
    }
}

std::size_t form_binding::index_of(const veltora::field_row& row) const {
    // The index is the distance from the table's first element, so the row must be a reference
    // into the table itself. A copied row would give a meaningless index.
    return std::size_t(&row - veltora::form_fields().data());
}

const std::vector<QWidget*>& form_binding::widgets(const veltora::field_row& row) const {
    return bound[index_of(row)];
}

QWidget* form_binding::widget_of(veltora::form_field field) const {
    const veltora::field_row* const row = veltora::row_of(field);
    if (!row)
        return nullptr;
    const std::vector<QWidget*>& shown = widgets(*row);
    // For a choice this is its first button, whichever one is checked.
    return shown.empty() ? nullptr : shown.front();
}

std::vector<QWidget*> form_binding::all_widgets() const {
    std::vector<QWidget*> all;
    for (const std::vector<QWidget*>& widgets : bound)
        all.insert(all.end(), widgets.begin(), widgets.end());
    return all;
}

void form_binding::read(veltora::form_model& form) const {
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const veltora::field_row& row = rows[index];
        if (bound[index].empty())
            continue;
        QWidget* const widget = bound[index].front();
        switch (row.kind) {
        case veltora::field_kind::text:
            form.*row.text = text_of(widget);
            break;
        case veltora::field_kind::date:
            form.*row.text = stored_date(static_cast<const QLineEdit*>(widget));
            break;
        case veltora::field_kind::flag:
            form.*row.flag = static_cast<const QAbstractButton*>(widget)->isChecked();
            break;
        case veltora::field_kind::whole:
            // A whole number is either a choice box's index or a spin box's value, depending on
            // the widget bound to the row.
            if (const auto* box = qobject_cast<const QComboBox*>(widget))
                form.*row.number = box->currentIndex();
            else
                form.*row.number = static_cast<const QSpinBox*>(widget)->value();
            break;
        case veltora::field_kind::optional_year: {
            const auto* box = static_cast<const QSpinBox*>(widget);
            // The text is compared, not the value: a spin box shows its special text in place of
            // its minimum, so a box resting there gives no year.
            form.*row.optional_number =
                box->text() == no_year ? std::nullopt : std::optional<int>(box->value());
            break;
        }
        case veltora::field_kind::choice:
            row.set(form, checked_index(bound[index]));
            break;
        // The list is not held by a bound widget, so the model keeps what it had.
        case veltora::field_kind::number_list:
            break;
        }
    }
}

// Setting a value fires the widget's change signals at once, so handlers can run while later rows
// still show their old values.
void form_binding::write(const veltora::form_model& form) const {
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const veltora::field_row& row = rows[index];
        if (bound[index].empty())
            continue;
        QWidget* const widget = bound[index].front();
        switch (row.kind) {
        case veltora::field_kind::text:
            set_text(widget, form.*row.text);
            break;
        case veltora::field_kind::date:
            show_date(static_cast<QLineEdit*>(widget), form.*row.text);
            break;
        case veltora::field_kind::flag:
            static_cast<QAbstractButton*>(widget)->setChecked(form.*row.flag);
            break;
        case veltora::field_kind::whole:
            if (auto* box = qobject_cast<QComboBox*>(widget))
                choose(box, form.*row.number);
            else
                static_cast<QSpinBox*>(widget)->setValue(form.*row.number);
            break;
        case veltora::field_kind::optional_year: {
            auto* const box = static_cast<QSpinBox*>(widget);
            // A missing year becomes the box's minimum, the value at which a spin box shows its
            // special text, so reading it back gives no year again.
            box->setValue((form.*row.optional_number).value_or(box->minimum()));
            break;
        }
        case veltora::field_kind::choice:
            // The model's index picks the button, so it must lie within the row's buttons: with
            // three buttons, 0 to 2.
            static_cast<QAbstractButton*>(bound[index][std::size_t(row.get(form))])
                ->setChecked(true);
            break;
        case veltora::field_kind::number_list:
            break;
        }
    }
}

void form_binding::connect_edits(
    QObject* context, const std::function<void(const veltora::field_row&)>& edited) const {
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const veltora::field_row& row = rows[index];
        // A date field's text can change before its stored date does, so its text signal is not
        // used as an edit report.
        if (row.kind == veltora::field_kind::date || bound[index].empty())
            continue;
        QWidget* const widget = bound[index].front();
        // The callback is copied, but the row is held by reference, so the table must stay in
        // place as long as these connections live. They end with `context`.
        const auto report = [edited, &row] { edited(row); };
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            QObject::connect(line, &QLineEdit::textChanged, context, report);
        else if (auto* box = qobject_cast<QTextEdit*>(widget))
            QObject::connect(box, &QTextEdit::textChanged, context, report);
        else if (auto* number = qobject_cast<QSpinBox*>(widget))
            QObject::connect(number, QOverload<int>::of(&QSpinBox::valueChanged), context, report);
        else if (auto* choice = qobject_cast<QComboBox*>(widget))
            QObject::connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), context,
                             report);
    }
}
