// The mode switches alone, on the form as uic builds it and bound to its table:
// each switch asks for the check of its tab, with itself as the source; every
// field a choice does not make count is disabled and loses its red mark, every
// one it does is enabled; a method without means locks the means sections.

#include "field_marks.h"
#include "form_binding.h"
#include "mode_switches.h"
#include "ui_xml_generator_front.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

using veltora::form_tab;

Q_DECLARE_METATYPE(veltora::form_tab)

namespace {

struct bare_form {
    QMainWindow window;
    Ui_MainWindow ui;
    std::optional<form_binding> binding;
    std::optional<mode_switches> switches;

    bare_form() {
        ui.setupUi(&window);
        binding.emplace(&window);
        switches.emplace(mode_switches::widgets::of(ui), *binding, [this] { return model(); });
    }
    veltora::form_model model() const {
        veltora::form_model form;
        binding->read(form);
        return form;
    }
};

} // namespace

class test_mode_switches final : public QObject {
    Q_OBJECT
private slots:
    void switchAsksForItsTab_data();
    void switchAsksForItsTab();
    void chosenFieldsAreEnabled_data();
    void chosenFieldsAreEnabled();
    void methodWithoutMeansLocksTheSections();
};

void test_mode_switches::switchAsksForItsTab_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<form_tab>("tab");
    QTest::newRow("the type by title") << "radioButton_2" << form_tab::instrument;
    QTest::newRow("designations") << "radioButton_5" << form_tab::instrument;
    QTest::newRow("unfit") << "radioButton_9" << form_tab::verification;
    QTest::newRow("the reduced scope") << "checkBox_4" << form_tab::conditions;
}

void test_mode_switches::switchAsksForItsTab() {
    QFETCH(QString, button);
    QFETCH(form_tab, tab);
    bare_form form;
    auto* const clicked = form.window.findChild<QAbstractButton*>(button);
    QVERIFY(clicked);
    QSignalSpy asked(&*form.switches, &mode_switches::check_asked);
    clicked->click();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().at(0).value<form_tab>(), tab);
    QObject* const source = asked.last().at(1).value<QObject*>();
    // The source is the button that changed; a group's other button may report too.
    QVERIFY(qobject_cast<QAbstractButton*>(source));
    for (const QList<QVariant>& each : asked)
        QCOMPARE(each.at(0).value<form_tab>(), tab);
}

void test_mode_switches::chosenFieldsAreEnabled_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::newRow("the start") << QStringList{};
    QTest::newRow("unfit") << QStringList{"radioButton_9"};
    QTest::newRow("type by title, designations, reduced scope")
        << QStringList{"radioButton_2", "radioButton_5", "checkBox_4"};
    QTest::newRow("the legacy title, then fit again")
        << QStringList{"radioButton_3", "radioButton_9", "radioButton_8"};
}

void test_mode_switches::chosenFieldsAreEnabled() {
    QFETCH(QStringList, clicks);
    bare_form form;
    // Every field that may stop counting starts marked.
    for (const veltora::field_row& row : veltora::form_fields())
        if (row.active != veltora::activation::always)
            for (QWidget* field : form.binding->widgets(row))
                mark(field);
    for (const QString& name : clicks)
        form.window.findChild<QAbstractButton*>(name)->click();
    form.switches->enable_chosen_fields();
    const veltora::form_model model = form.model();
    int disabled = 0;
    for (const veltora::field_row& row : veltora::form_fields()) {
        if (row.active == veltora::activation::always)
            continue;
        const bool active = veltora::is_active(model, row);
        for (QWidget* field : form.binding->widgets(row)) {
            QVERIFY2(field->isEnabled() == active, qPrintable(field->objectName()));
            if (!active) {
                QVERIFY2(!is_marked(field), qPrintable(field->objectName()));
                ++disabled;
            }
        }
    }
    // Every choice leaves some field out.
    QVERIFY(disabled > 0);
    QCOMPARE(form.ui.label_10->isEnabled(), veltora::is_active(model, veltora::activation::unfit));
    QCOMPARE(form.ui.label_30->isEnabled(),
             veltora::is_active(model, veltora::activation::reduced_scope));
}

// The method is taken when its box is activated, as the operator picks it.
void test_mode_switches::methodWithoutMeansLocksTheSections() {
    bare_form form;
    QSignalSpy asked(&*form.switches, &mode_switches::check_asked);
    form.ui.label_24->show();
    form.ui.comboBox->setCurrentIndex(1);
    emit form.ui.comboBox->activated(1);
    QVERIFY(!form.ui.toolBox->isEnabled());
    QVERIFY(form.ui.label_24->isHidden());
    QVERIFY(asked.isEmpty());
    form.ui.comboBox->setCurrentIndex(0);
    emit form.ui.comboBox->activated(0);
    QVERIFY(form.ui.toolBox->isEnabled());
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).value<form_tab>(), form_tab::means);
}

QTEST_MAIN(test_mode_switches)
#include "test_mode_switches.moc"
