// The form bound to the form's table: every row's widgets found in the form,
// the whole form typed in and read back unchanged, and each value widget's
// edit reported once, with its own row.

#include "field_values.h"
#include "form_binding.h"
#include "ui_xml_generator_front.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

using namespace veltora;

namespace {

// The form as uic builds it, without the window's behaviour.
struct bare_form {
    QMainWindow window;
    Ui_MainWindow ui;
    bare_form() { ui.setupUi(&window); }
};

// A change of the widget's value, as the operator makes it.
void edit(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(line->text() + QStringLiteral("7"));
    else if (auto* box = qobject_cast<QTextEdit*>(widget))
        box->setPlainText(box->toPlainText() + QStringLiteral("7"));
    else if (auto* number = qobject_cast<QSpinBox*>(widget))
        number->setValue(number->value() == number->maximum() ? number->minimum()
                                                              : number->maximum());
    else if (auto* choice = qobject_cast<QComboBox*>(widget))
        choice->setCurrentIndex((choice->currentIndex() + 1) % choice->count());
    else
        QFAIL(qPrintable(QStringLiteral("no value widget: %1").arg(widget->objectName())));
}

} // namespace

class test_form_binding final : public QObject {
    Q_OBJECT
private slots:
    void rowsAreBoundToTheirWidgets();
    void formIsTypedInAndReadBack();
    void editsReportTheirRow_data();
    void editsReportTheirRow();
};

// A row's widget names are the form's: one per value, a button per choice.
void test_form_binding::rowsAreBoundToTheirWidgets() {
    bare_form form;
    const form_binding binding(&form.window);
    for (const field_row& row : form_fields()) {
        const std::vector<QWidget*>& widgets = binding.widgets(row);
        QCOMPARE(widgets.size(), row.widgets.size());
        for (std::size_t index = 0; index < widgets.size(); ++index)
            QCOMPARE(widgets[index]->objectName(), QLatin1String(row.widgets[index]));
    }
    QCOMPARE(binding.widget_of(form_field::signCipher), form.ui.lineEdit_7);
    QCOMPARE(binding.widget_of(form_field::sticker_numbers), nullptr);
}

// Every row shown by a widget of its own keeps its value through the form,
// each changed from the default so that a row read into another's place shows.
void test_form_binding::formIsTypedInAndReadBack() {
    bare_form form;
    const form_binding binding(&form.window);
    form_model typed;
    for (const field_row& row : form_fields())
        change_value(row, typed);
    binding.write(typed);
    form_model read;
    binding.read(read);
    for (const field_row& row : form_fields())
        if (!binding.widgets(row).empty())
            QVERIFY2(same_value(row, read, typed), row.key);
}

void test_form_binding::editsReportTheirRow_data() {
    QTest::addColumn<int>("index");
    const std::vector<field_row>& rows = form_fields();
    for (int index = 0; index < int(rows.size()); ++index) {
        const field_row& row = rows[std::size_t(index)];
        if (row.kind != field_kind::choice && row.kind != field_kind::flag && !row.widgets.empty())
            QTest::newRow(row.key) << index;
    }
}

// A date counts once its editing ends, through the window's own path: its
// typing reports nothing here.
void test_form_binding::editsReportTheirRow() {
    QFETCH(int, index);
    const field_row& row = form_fields()[std::size_t(index)];
    bare_form form;
    const form_binding binding(&form.window);
    std::vector<const field_row*> reported;
    QObject context;
    binding.connect_edits(&context, [&](const field_row& edited) { reported.push_back(&edited); });
    edit(binding.widgets(row).front());
    if (row.kind == field_kind::date) {
        QVERIFY(reported.empty());
        return;
    }
    QCOMPARE(reported.size(), std::size_t(1));
    QCOMPARE(reported.front(), &row);
}

QTEST_MAIN(test_form_binding)
#include "test_form_binding.moc"
