// The means strips alone, on the form as uic builds it: opening a section gives
// the strip its first page, the add button another, a close button removes one
// with the window told before and after, a form's pages are built and read
// back in tab order, and tab 3's verdict shows on the tabs and the line under
// the sections.

#include "complete_form.h"
#include "form_texts.h"
#include "means_strips.h"
#include "tab_pages.h"
#include "ui_xml_generator_front.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

constexpr int measuring_instruments_section = 4;

struct bare_form {
    QMainWindow window;
    Ui_MainWindow ui;
    std::optional<means_strips> strips;

    bare_form() {
        ui.setupUi(&window);
        strips.emplace(means_strips::widgets{&window, ui.toolBox, ui.tabWidget_2, ui.tabWidget_3,
                                             ui.comboBox, ui.label_24, ui.line_3});
    }
    QToolButton* add_button() const { return means_strip::add_button_of(ui.tabWidget_3); }
};

veltora::measuring_instrument instrument(const QString& type, const QString& serial) {
    veltora::measuring_instrument page;
    page.type = type;
    page.serial_number = serial;
    return page;
}

} // namespace

class test_means_pages final : public QObject {
    Q_OBJECT
private slots:
    void pagesComeAndGo();
    void formPagesBuiltAndReadBack();
    void verdictOnTheTabs();
};

void test_means_pages::pagesComeAndGo() {
    bare_form form;
    QCOMPARE(form.strips->measuring_instrument_pages().size(), std::size_t(0));
    QSignalSpy added(&*form.strips, &means_strips::page_added);
    QSignalSpy closing(&*form.strips, &means_strips::closing);
    QSignalSpy closed(&*form.strips, &means_strips::closed);
    QSignalSpy edited(&*form.strips, &means_strips::field_edited);

    form.ui.toolBox->setCurrentIndex(measuring_instruments_section);
    QCOMPARE(form.strips->measuring_instrument_pages().size(), std::size_t(1));
    QCOMPARE(added.count(), 1);
    QVERIFY(added.at(0).at(1).toBool()); // made by the operator: the gate closes
    QVERIFY(!form.ui.comboBox->isEnabled());
    // The new page waits for a check that finds it filled before another may come.
    QVERIFY(form.add_button() && !form.add_button()->isEnabled());
    form.add_button()->setEnabled(true);
    form.add_button()->click();
    QCOMPARE(form.strips->measuring_instrument_pages().size(), std::size_t(2));
    QCOMPARE(added.count(), 2);

    // Each page's text fields report their edits, judged or only limited.
    TabPage_SI* const second = form.strips->measuring_instrument_pages().back();
    second->lineEditTypeSI->setText(QStringLiteral("Весы"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).value<QWidget*>(), static_cast<QWidget*>(second->lineEditTypeSI));
    QVERIFY(edited.at(0).at(1).toBool());

    emit form.ui.tabWidget_3->tabCloseRequested(0);
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(form.strips->measuring_instrument_pages().size(), std::size_t(1));
    QCOMPARE(form.strips->measuring_instrument_pages().front()->lineEditTypeSI->text(),
             QStringLiteral("Весы"));
    // The last page closed empties the strip: the method may be chosen again.
    emit form.ui.tabWidget_3->tabCloseRequested(0);
    QCOMPARE(form.strips->measuring_instrument_pages().size(), std::size_t(0));
    QVERIFY(form.ui.comboBox->isEnabled());
    QCOMPARE(form.ui.label_24->text(), form_text::tr(form_text::fill_at_least_one));
}

void test_means_pages::formPagesBuiltAndReadBack() {
    bare_form form;
    veltora::form_model model = complete_form();
    model.measuring_instruments = {instrument(QStringLiteral("Весы"), QStringLiteral("1")),
                                   instrument(QStringLiteral("Гиря"), QStringLiteral("2")),
                                   instrument(QStringLiteral("Линейка"), QStringLiteral("3"))};
    QSignalSpy added(&*form.strips, &means_strips::page_added);
    form.strips->rebuild(model);
    // The first page comes from opening the section, the others go in filled.
    QCOMPARE(added.count(), 3);
    QVERIFY(added.at(0).at(1).toBool());
    QVERIFY(!added.at(1).at(1).toBool() && !added.at(2).at(1).toBool());
    veltora::form_model read;
    form.strips->read(read);
    QCOMPARE(read.measuring_instruments.size(), std::size_t(3));
    for (std::size_t page = 0; page < 3; ++page) {
        QCOMPARE(read.measuring_instruments[page].type, model.measuring_instruments[page].type);
        QCOMPARE(read.measuring_instruments[page].serial_number,
                 model.measuring_instruments[page].serial_number);
    }
    QVERIFY(read.reference_materials.empty());
    // A rebuild replaces the pages; none is left behind.
    model.measuring_instruments.resize(1);
    form.strips->rebuild(model);
    form.strips->read(read);
    QCOMPARE(read.measuring_instruments.size(), std::size_t(1));
}

// A page without its type is titled as incomplete and named under the
// sections; filled, the title is plain, the line goes and the serial number
// written disables the designation.
void test_means_pages::verdictOnTheTabs() {
    bare_form form;
    veltora::form_model model = complete_form();
    model.measuring_instruments = {instrument(QString(), QStringLiteral("1"))};
    form.strips->rebuild(model);
    const auto show = [&] {
        form.strips->show_verdict(model, veltora::judge(model, veltora::form_tab::means));
    };
    show();
    QCOMPARE(form.ui.tabWidget_3->tabText(0),
             form_text::tr(form_text::measuring_instrument_tab_incomplete));
    QVERIFY(!form.ui.label_24->isHidden());
    QCOMPARE(form.ui.label_24->text(), form_text::tr(form_text::check_measuring_instruments));
    QVERIFY(!form.add_button()->isEnabled());

    model.measuring_instruments[0].type = QStringLiteral("Весы");
    form.strips->measuring_instrument_pages().front()->lineEditTypeSI->setText(
        QStringLiteral("Весы"));
    show();
    QCOMPARE(form.ui.tabWidget_3->tabText(0), form_text::tr(form_text::measuring_instrument_tab));
    QVERIFY(form.ui.label_24->isHidden());
    QVERIFY(form.add_button()->isEnabled());
    TabPage_SI* const page = form.strips->measuring_instrument_pages().front();
    QVERIFY(page->lineEditZavNumber->isEnabled());
    QVERIFY(!page->lineEditInventory->isEnabled());
}

QTEST_MAIN(test_means_pages)
#include "test_means_pages.moc"
