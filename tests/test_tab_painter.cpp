// A tab's view applied without the window: on the form as uic builds it, with
// its binding and strips, the painter marks what the core's view marks, decides
// only the edited field's mark until the tab is checked whole, shows the
// registry's amber layer with its alert as the tooltip and gives the field's
// own tip back, and clears everything as at start.

#include "complete_form.h"
#include "field_marks.h"
#include "form_binding.h"
#include "means_strips.h"
#include "tab_painter.h"
#include "ui_xml_generator_front.h"

#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

using veltora::form_tab;
using veltora::view_scope;

namespace {

struct bare_form {
    QMainWindow window;
    Ui_MainWindow ui;
    std::optional<form_binding> binding;
    std::optional<means_strips> strips;
    std::optional<tab_painter> painter;

    bare_form() {
        ui.setupUi(&window);
        binding.emplace(&window);
        strips.emplace(means_strips::widgets{&window, ui.toolBox, ui.tabWidget_2, ui.tabWidget_3,
                                             ui.comboBox, ui.label_24, ui.line_3});
        painter.emplace(tab_painter::widgets::of(ui), *binding, *strips);
    }
    void show(form_tab tab, const veltora::form_model& form, view_scope scope, bool whole,
              QObject* source = nullptr) {
        painter->show_tab(tab, form, veltora::judge(form, tab), scope, whole, source);
    }
};

} // namespace

class test_tab_painter final : public QObject {
    Q_OBJECT
private slots:
    void startsWithNothingShown();
    void wholeTabMarksEveryMissingField();
    void beforeTheTabIsLeftOnlyTheSourceIsDecided_data();
    void beforeTheTabIsLeftOnlyTheSourceIsDecided();
    void registryLayerAndItsTip();
    void clearShowsTheStart();
};

void test_tab_painter::startsWithNothingShown() {
    const bare_form form;
    for (QWidget* line :
         {static_cast<QWidget*>(form.ui.line), static_cast<QWidget*>(form.ui.line_2),
          static_cast<QWidget*>(form.ui.line_3), static_cast<QWidget*>(form.ui.line_4),
          static_cast<QWidget*>(form.ui.label_43), static_cast<QWidget*>(form.ui.label_24),
          static_cast<QWidget*>(form.ui.label_sticker_problem)})
        QVERIFY2(line->isHidden(), qPrintable(line->objectName()));
    QCOMPARE(alert_colour_of(form.ui.line), veltora::alert_colour::red);
    // The run's offer sits where the sticker's problem line is, hidden.
    auto* const offer = form.window.findChild<QWidget*>(QStringLiteral("shared_sticker_row"));
    QVERIFY(offer && offer->isHidden());
}

void test_tab_painter::wholeTabMarksEveryMissingField() {
    bare_form form;
    veltora::form_model model = complete_form();
    model.mitypeNumber.clear();
    model.modification.clear();
    form.show(form_tab::instrument, model, view_scope::whole_check, true);
    QVERIFY(is_marked(form.ui.lineEdit));
    QVERIFY(is_marked(form.ui.lineEdit_4));
    QVERIFY(!is_marked(form.ui.lineEdit_27));
    QVERIFY(!form.ui.line->isHidden());
    QCOMPARE(alert_colour_of(form.ui.line), veltora::alert_colour::red);
    // The other tabs are not touched.
    QVERIFY(form.ui.line_2->isHidden());

    model.mitypeNumber = complete_form().mitypeNumber;
    model.modification = complete_form().modification;
    form.show(form_tab::instrument, model, view_scope::whole_check, true);
    QVERIFY(!is_marked(form.ui.lineEdit));
    QVERIFY(!is_marked(form.ui.lineEdit_4));
    QVERIFY(form.ui.line->isHidden());
}

void test_tab_painter::beforeTheTabIsLeftOnlyTheSourceIsDecided_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("type_marked");
    QTest::addColumn<bool>("modification_marked");
    QTest::newRow("no source decides nothing") << "" << false << false;
    QTest::newRow("the edited field alone is marked") << "lineEdit" << true << false;
    QTest::newRow("another field's edit leaves the empty one alone")
        << "lineEdit_4" << false << true;
}

void test_tab_painter::beforeTheTabIsLeftOnlyTheSourceIsDecided() {
    QFETCH(QString, source);
    QFETCH(bool, type_marked);
    QFETCH(bool, modification_marked);
    bare_form form;
    veltora::form_model model = complete_form();
    model.mitypeNumber.clear();
    model.modification.clear();
    QWidget* const edited = source.isEmpty() ? nullptr : form.window.findChild<QWidget*>(source);
    form.show(form_tab::instrument, model, view_scope::whole_check, false, edited);
    QCOMPARE(is_marked(form.ui.lineEdit), type_marked);
    QCOMPARE(is_marked(form.ui.lineEdit_4), modification_marked);
}

// Clearing takes every red and amber mark and every line down. A source that
// shows no place (a switch, a clear button) is unmarked, so a mark it was given
// by mistake never stands.
void test_tab_painter::clearShowsTheStart() {
    bare_form form;
    veltora::form_model model = complete_form();
    model.mitypeNumber.clear();
    model.modification = QString(129, QChar(u'м'));
    form.show(form_tab::instrument, model, view_scope::whole_check, true);
    QVERIFY(is_marked(form.ui.lineEdit));
    QVERIFY(is_registry_marked(form.ui.lineEdit_4));
    form.painter->clear();
    QVERIFY(!is_marked(form.ui.lineEdit));
    QVERIFY(!is_registry_marked(form.ui.lineEdit_4));
    QVERIFY(form.ui.line->isHidden());
    QCOMPARE(alert_colour_of(form.ui.line), veltora::alert_colour::red);

    QPushButton* const clear_button = form.ui.pushButton_clear_list;
    mark(clear_button);
    form.show(form_tab::instrument, complete_form(), view_scope::whole_check, false, clear_button);
    QVERIFY(!is_marked(clear_button));
}

// A value the registry refuses: amber while no red mark is due, the line amber
// with the rules as its tip, the field's alert in place of its own tip; mended,
// the field's own tip comes back.
void test_tab_painter::registryLayerAndItsTip() {
    bare_form form;
    give_readable_tip(form.ui.lineEdit_4, QStringLiteral("Модификация"));
    veltora::form_model model = complete_form();
    model.modification = QString(129, QChar(u'м'));
    form.show(form_tab::instrument, model, view_scope::registry_only, true, form.ui.lineEdit_4);
    QVERIFY(is_registry_marked(form.ui.lineEdit_4));
    QVERIFY(!form.ui.line->isHidden());
    QCOMPARE(alert_colour_of(form.ui.line), veltora::alert_colour::amber);
    QVERIFY(!form.ui.line->toolTip().isEmpty());
    QVERIFY(form.ui.lineEdit_4->toolTip() != QStringLiteral("Модификация"));
    QVERIFY(!form.ui.lineEdit_4->toolTip().isEmpty());

    form.show(form_tab::instrument, complete_form(), view_scope::registry_only, true,
              form.ui.lineEdit_4);
    QVERIFY(!is_registry_marked(form.ui.lineEdit_4));
    QVERIFY(form.ui.line->isHidden());
    QCOMPARE(form.ui.lineEdit_4->toolTip(), QStringLiteral("Модификация"));
}

QTEST_MAIN(test_tab_painter)
#include "test_tab_painter.moc"
