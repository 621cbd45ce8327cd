// The means strips of tab 3, driven only through what the operator touches:
// the section titles of the tool box, the add buttons and the close buttons.
// The window's own wiring carries every effect.

#include "window_fixture.h"

#include "means_strip.h"
#include "tab_pages.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

namespace {

// What tells the two strips apart in these tests.
struct strip_case {
    // Index of the section in the tool box. It picks the title button to click and is compared
    // with the tool box's currentIndex().
    int section;
    const char* strip; // the strip's object name
    QString title;
    // Text of the strip's add button. The next field is that button's object name, which also
    // starts the row names in the data functions below.
    QString add_text;
    QString add_name;
    // Title of a data tab whose page passes. A failing page has it between exclamation marks, so
    // "СИ" becomes "!СИ!".
    QString data_title;
};

// The test rows keep the address of this object and not a copy, so it has to live at namespace
// scope and outlast the whole run.
const strip_case reference_materials{2,
                                     "tabWidget_2",
                                     QStringLiteral("Стандартные образцы, применяемые при поверке"),
                                     QStringLiteral("Добавить СО"),
                                     QStringLiteral("nb_SO"),
                                     QStringLiteral("Образец")};
const strip_case measuring_instruments{4,
                                       "tabWidget_3",
                                       QStringLiteral("СИ, применяемые при поверке"),
                                       QStringLiteral("Добавить СИ"),
                                       QStringLiteral("nb_SI"),
                                       QStringLiteral("СИ")};

// The field whose emptiness fails a data tab, and filling a tab completely.
QLineEdit* type_field(QWidget* page) {
    // The page must be a data page. The add tab's page is of neither type, so callers leave the
    // last index of a strip out.
    if (auto* material = qobject_cast<TabPage_SO*>(page))
        return material->lineEditType;
    return qobject_cast<TabPage_SI*>(page)->lineEditTypeSI;
}

// Fills just what the page needs to pass. A reference material is content with its type, while an
// instrument also needs a serial number, so type "A" brings the serial number "N-A".
void fill_tab(QWidget* page, const QString& type) {
    type_into(type_field(page), type);
    if (auto* instrument = qobject_cast<TabPage_SI*>(page))
        type_into(instrument->lineEditZavNumber, QStringLiteral("N-") + type);
}

} // namespace

// Lets QtTest carry the pointer in a data column and hand it back through QFETCH. The macro has to
// stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(const strip_case*)

class test_means_strips : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each test function, and around each row of a
    // function with data, so no row sees the tabs or texts another one left.
    void init();
    void cleanup();

    // QtTest finds a data function by its name: the test's own name with _data added. Renaming one
    // without the other leaves the test without its rows, and QFETCH then fails.
    void firstOpening_data();
    void firstOpening();
    void addingWaitsForFilledTabs_data();
    void addingWaitsForFilledTabs();
    void closingMakesLastDataTabCurrent_data();
    void closingMakesLastDataTabCurrent();
    void closingTheOnlyTab_data();
    void closingTheOnlyTab();
    void serialNumberOrDesignation();
    void pageWidgetsAreNamed();
    void pagesFollowTheirTable();
    void addingAndClosingDoesNotGrow();
    void generationWritesMeansInTabOrder();

private:
    main_window* window = nullptr;

    // Looks the strip up by its object name in the current window, so the result is good only
    // until cleanup() deletes that window.
    QTabWidget* strip(const strip_case& which) const {
        return widget_named<QTabWidget>(*window, which.strip);
    }
    void open_section(int section);
    QToolButton* add_button(const strip_case& which) const;
    // Opens both sections; their first pages, null where a page is missing.
    std::pair<TabPage_SO*, TabPage_SI*> open_first_pages();
    void click_add(const strip_case& which);
    void click_close(const strip_case& which, int index);
    static void add_strip_columns();
};

void test_means_strips::init() {
    // A real, shown window is needed because the tests send mouse clicks, move the focus and ask
    // isVisible(), which is false for a child of a hidden window.
    window = new main_window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Brings up the third tab, which holds the tool box and the strips. On a tab that is not
    // current, the isVisible() checks of the message label would fail whatever the verdict.
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(2);
}

void test_means_strips::cleanup() {
    // Deleting the window takes its child widgets along. The pointer is then cleared so that it
    // does not dangle until the next init().
    delete window;
    window = nullptr;
}

// Shared by the tests that run the same steps on both strips. It has to be called from a _data
// function, where QtTest accepts columns and rows.
void test_means_strips::add_strip_columns() {
    QTest::addColumn<const strip_case*>("which");
    QTest::newRow("reference materials") << &reference_materials;
    QTest::newRow("measuring instruments") << &measuring_instruments;
}

// Clicks the section's title in the tool box.
void test_means_strips::open_section(int section) {
    // Qt gives the title buttons of a QToolBox this internal object name. The list follows the
    // order in which the buttons became children, and the index is used as the section number on
    // that ground.
    const auto titles =
        widget_named<QToolBox>(*window, "toolBox")
            ->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
    // Guards the indexing below. By default a failed QVERIFY returns from this helper only: the
    // failure is recorded, but the calling test goes on.
    QVERIFY(section < titles.size());
    QTest::mouseClick(titles[section], Qt::LeftButton);
    // Confirms that the click on the title really switched the section, so that a wrong button is
    // reported here and not as a missing page later.
    QCOMPARE(widget_named<QToolBox>(*window, "toolBox")->currentIndex(), section);
}

// Opening the second section leaves the first strip's page in place, so both pointers stay good
// together. widget(0) of an empty strip is null, and the cast passes the null on to the caller's
// check.
std::pair<TabPage_SO*, TabPage_SI*> test_means_strips::open_first_pages() {
    open_section(reference_materials.section);
    open_section(measuring_instruments.section);
    return {qobject_cast<TabPage_SO*>(widget_named<QTabWidget>(*window, "tabWidget_2")->widget(0)),
            qobject_cast<TabPage_SI*>(widget_named<QTabWidget>(*window, "tabWidget_3")->widget(0))};
}

QToolButton* test_means_strips::add_button(const strip_case& which) const {
    return means_strip::add_button_of(strip(which));
}

void test_means_strips::click_add(const strip_case& which) {
    QToolButton* const button = add_button(which);
    // A disabled button ignores mouse clicks, so without this check a closed gate would only show
    // later as a wrong tab count.
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

void test_means_strips::click_close(const strip_case& which, int index) {
    QTabBar* const bar = strip(which)->tabBar();
    // The style decides on which side of the tab the close button sits, so the right side is tried
    // first and the left side next.
    QWidget* close = bar->tabButton(index, QTabBar::RightSide);
    if (!close)
        close = bar->tabButton(index, QTabBar::LeftSide);
    QVERIFY(close);
    // Clicks the real button instead of emitting tabCloseRequested, so the path from the tab bar
    // to the window is tested too.
    QTest::mouseClick(close, Qt::LeftButton);
}

void test_means_strips::firstOpening_data() {
    add_strip_columns();
}

void test_means_strips::firstOpening() {
    QFETCH(const strip_case*, which);
    // The strip starts with no tabs at all, not even the add tab. The first opening of the section
    // brings both the data tab and the add tab.
    QCOMPARE(strip(*which)->count(), 0);
    QVERIFY(widget_named<QComboBox>(*window, "comboBox")->isEnabled());

    open_section(which->section);
    QTabWidget* const tabs = strip(*which);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), which->data_title);
    // The add tab has no title text of its own, as its caption is on the button placed in the tab.
    QCOMPARE(tabs->tabText(1), QString());
    QCOMPARE(tabs->currentIndex(), 0);
    QWidget* const first = tabs->widget(0);
    QVERIFY(type_field(first)->text().isEmpty());
    QToolButton* const button = add_button(*which);
    QVERIFY(button);
    QCOMPARE(button->text(), which->add_text);
    QCOMPARE(button->objectName(), which->add_name);
    QVERIFY(button->autoRaise());
    // The first page is still empty, so no further one may be added yet.
    QVERIFY(!button->isEnabled());
    // The add tab carries only its add button: it cannot be closed.
    QVERIFY(!tabs->tabBar()->tabButton(1, QTabBar::LeftSide));
    QCOMPARE(widget_named<QToolBox>(*window, "toolBox")->itemText(which->section),
             QStringLiteral("> ") + which->title);
    // One open page is enough to lock the method's combo box, even while the page is empty. The
    // empty page also holds back generation, as the next two checks show.
    QVERIFY(!widget_named<QComboBox>(*window, "comboBox")->isEnabled());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Заполните форму"));

    // The add tab shows an empty page.
    tabs->tabBar()->setCurrentIndex(1);
    QVERIFY(tabs->widget(1)->children().isEmpty());

    // Leaves the section and comes back. The strip must keep its two tabs, and comparing pointers
    // proves that the page and button are the same objects and not fresh copies.
    open_section(0);
    open_section(which->section);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->widget(0), first);
    QCOMPARE(add_button(*which), button);
}

void test_means_strips::addingWaitsForFilledTabs_data() {
    add_strip_columns();
}

void test_means_strips::addingWaitsForFilledTabs() {
    QFETCH(const strip_case*, which);
    // With the rest of the form complete, the state of pushButton depends on the strip under test
    // alone.
    fill_complete_form(*window);
    open_section(which->section);
    QTabWidget* const tabs = strip(*which);

    // The new tab's fields run the check through the window's own wiring.
    fill_tab(tabs->widget(0), QStringLiteral("11111-11"));
    QVERIFY(add_button(*which)->isEnabled());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    click_add(*which);
    QCOMPARE(tabs->count(), 3);
    // The new page goes in before the add tab: the data tabs are now 0 and 1 and the add tab has
    // moved to 2. The new page also becomes the current one.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), which->data_title); // marked only by the next check
    // An untouched page closes both gates at once, although its title carries no mark yet.
    QVERIFY(!add_button(*which)->isEnabled());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    QWidget* const second = tabs->widget(1);
    // The field is already empty, and clearing an empty QLineEdit signals no change. Putting a
    // space in first makes the clear() a real edit that runs the check.
    type_into(type_field(second), QStringLiteral(" "));
    type_field(second)->clear();
    QVERIFY(is_marked(type_field(second)));
    QCOMPARE(tabs->tabText(1), QStringLiteral("!") + which->data_title + QStringLiteral("!"));
    QVERIFY(!add_button(*which)->isEnabled());

    // Filling the page takes the marks off its title and opens both gates again.
    fill_tab(second, QStringLiteral("22222-22"));
    QCOMPARE(tabs->tabText(1), which->data_title);
    QVERIFY(add_button(*which)->isEnabled());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_means_strips::closingMakesLastDataTabCurrent_data() {
    // The rows start from three data tabs A, B and C at indexes 0, 1 and 2. The column "closed" is
    // the index to close, "left" the types that remain in order, and "current" the type on the tab
    // shown afterwards.
    QTest::addColumn<const strip_case*>("which");
    QTest::addColumn<int>("closed");
    QTest::addColumn<bool>("closed_has_focus");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("current");

    const QStringList b_c{QStringLiteral("B"), QStringLiteral("C")};
    const QStringList a_c{QStringLiteral("A"), QStringLiteral("C")};
    const QStringList a_b{QStringLiteral("A"), QStringLiteral("B")};
    for (const strip_case* which : {&reference_materials, &measuring_instruments}) {
        const QByteArray name = which->add_name.toLatin1();
        // Closing index 1 leaves A and C with C current; closing 0 leaves B and C, again with C
        // current; closing 2 leaves A and B with B current. The last remaining data tab is thus
        // expected in each case, and never the add tab.
        QTest::newRow(name + ": middle") << which << 1 << false << a_c << "C";
        QTest::newRow(name + ": start") << which << 0 << false << b_c << "C";
        QTest::newRow(name + ": end") << which << 2 << false << a_b << "B";
        // The focused rows repeat two closings while a field of the closed page has the keyboard
        // focus, so the focus has to leave a widget that is going away.
        QTest::newRow(name + ": current, focused") << which << 2 << true << a_b << "B";
        QTest::newRow(name + ": middle, focused") << which << 1 << true << a_c << "C";
    }
}

void test_means_strips::closingMakesLastDataTabCurrent() {
    QFETCH(const strip_case*, which);
    QFETCH(int, closed);
    QFETCH(bool, closed_has_focus);
    QFETCH(QStringList, left);
    QFETCH(QString, current);

    fill_complete_form(*window);
    open_section(which->section);
    QTabWidget* const tabs = strip(*which);
    // Opening the section has already made the page for A, so only B and C need the add button.
    // Each page is filled before the next click, because the button stays disabled until then.
    for (const QString& type : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        if (type != QStringLiteral("A"))
            click_add(*which);
        // The add tab is always last here, so the newest data tab is at count() - 2: index 0 of
        // two tabs, index 1 of three.
        fill_tab(tabs->widget(tabs->count() - 2), type);
    }
    // The tab to be closed is made current first, so the strip has to choose a new current tab in
    // each row.
    tabs->setCurrentIndex(closed);
    if (closed_has_focus) {
        type_field(tabs->widget(closed))->setFocus();
        // Focus may arrive only after the window system has activated the window, so the check is
        // retried instead of made once.
        QTRY_VERIFY(type_field(tabs->widget(closed))->hasFocus());
    }

    click_close(*which, closed);
    // Carries out any deletion still pending from deleteLater(), so the checks below meet the
    // window after such objects are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The one extra tab is the add tab. The loop below stops before it for the same reason, since
    // type_field() works on data pages only.
    QCOMPARE(tabs->count(), left.size() + 1);
    QStringList types;
    for (int index = 0; index + 1 < tabs->count(); ++index)
        types << type_field(tabs->widget(index))->text();
    QCOMPARE(types, left);
    QCOMPARE(type_field(tabs->currentWidget())->text(), current);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    // The window still works on what is left.
    type_field(tabs->widget(0))->clear();
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_means_strips::closingTheOnlyTab_data() {
    QTest::addColumn<const strip_case*>("which");
    // With other_means set, lineEdit_15 keeps the text from fill_complete_form() and counts as a
    // means of its own. Otherwise it is cleared, and the strip's page is the only means on the
    // form.
    QTest::addColumn<bool>("other_means"); // a list section still holds means

    for (const strip_case* which : {&reference_materials, &measuring_instruments}) {
        const QByteArray name = which->add_name.toLatin1();
        QTest::newRow(name + ": nothing else") << which << false;
        QTest::newRow(name + ": a list filled") << which << true;
    }
}

void test_means_strips::closingTheOnlyTab() {
    QFETCH(const strip_case*, which);
    QFETCH(bool, other_means);

    fill_complete_form(*window);
    if (!other_means)
        widget_named<QLineEdit>(*window, "lineEdit_15")->clear();
    open_section(which->section);
    QTabWidget* const tabs = strip(*which);
    // An edit fails the empty tab: its message replaces the form's one.
    type_into(type_field(tabs->widget(0)), QStringLiteral(" "));
    // Clearing the space just typed counts as an edit, so the empty page is judged and its message
    // appears under the sections.
    type_field(tabs->widget(0))->clear();
    QVERIFY(widget_named<QLabel>(*window, "label_24")->isVisible());
    QVERIFY(widget_named<QLabel>(*window, "label_24")
                ->text()
                .startsWith(QStringLiteral("Необходимо проверить вкладку")));

    click_close(*which, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing the last data tab takes the add tab away as well, so the count is 0 and not 1.
    QCOMPARE(tabs->count(), 0);
    QCOMPARE(widget_named<QToolBox>(*window, "toolBox")->itemText(which->section), which->title);
    // The emptied section does not stay open: the tool box goes back to section 0, and a new click
    // on the title can open the section again.
    QCOMPARE(widget_named<QToolBox>(*window, "toolBox")->currentIndex(), 0);
    // The text is the same in both rows. When a list is filled, the label holds it but stays
    // hidden, which is why text and visibility are checked apart.
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral("Необходимо заполнить хотя бы одно поле"));
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->isVisible(), !other_means);
    QCOMPARE(widget_named<QFrame>(*window, "line_3")->isVisible(), !other_means);
    // The combo box is free again only when no means are left. With lineEdit_15 filled it stays
    // locked, and generation is allowed instead.
    QCOMPARE(widget_named<QComboBox>(*window, "comboBox")->isEnabled(), !other_means);
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->isEnabled(), other_means);

    // Opening the section again starts afresh.
    open_section(which->section);
    // The reopened strip must have a new empty data page and a new add tab, with the title mark,
    // the lock on the combo box and the disabled add button back in place.
    QCOMPARE(tabs->count(), 2);
    QVERIFY(type_field(tabs->widget(0))->text().isEmpty());
    QCOMPARE(tabs->tabText(0), which->data_title);
    QCOMPARE(widget_named<QToolBox>(*window, "toolBox")->itemText(which->section),
             QStringLiteral("> ") + which->title);
    QVERIFY(!widget_named<QComboBox>(*window, "comboBox")->isEnabled());
    QVERIFY(!add_button(*which)->isEnabled());
}

void test_means_strips::serialNumberOrDesignation() {
    fill_complete_form(*window);
    open_section(measuring_instruments.section);
    auto* const page =
        qobject_cast<TabPage_SI*>(widget_named<QTabWidget>(*window, "tabWidget_3")->widget(0));
    QVERIFY(page);

    // With the type given, an instrument still needs either a serial number or a designation. Both
    // fields are marked while both are empty, and the type is not.
    type_into(page->lineEditTypeSI, QStringLiteral("12345-01"));
    QVERIFY(!is_marked(page->lineEditTypeSI));
    QVERIFY(is_marked(page->lineEditZavNumber) && is_marked(page->lineEditInventory));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_3")->tabText(0), QStringLiteral("!СИ!"));
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral(
                 "Необходимо заполнить либо буквенно-цифровое обозначение, либо заводской номер"));
    QVERIFY(!add_button(measuring_instruments)->isEnabled());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // A serial number of only spaces is none: the registry refuses it empty.
    type_into(page->lineEditZavNumber, QStringLiteral("  "));
    // The designation would be disabled if the two spaces counted as a serial number.
    QVERIFY(page->lineEditInventory->isEnabled());
    QVERIFY(is_marked(page->lineEditZavNumber) && is_marked(page->lineEditInventory));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_3")->tabText(0), QStringLiteral("!СИ!"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // Spaces around a real character do not matter: " 7 " counts as filled, disables the
    // designation and lets the page pass.
    type_into(page->lineEditZavNumber, QStringLiteral(" 7 "));
    QVERIFY(!page->lineEditInventory->isEnabled());
    QVERIFY(!is_marked(page->lineEditZavNumber));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_3")->tabText(0), QStringLiteral("СИ"));
    QVERIFY(add_button(measuring_instruments)->isEnabled());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // Removing the serial number gives the designation back, and the page fails again as at the
    // start.
    page->lineEditZavNumber->clear();
    QVERIFY(page->lineEditInventory->isEnabled());
    QVERIFY(is_marked(page->lineEditZavNumber) && is_marked(page->lineEditInventory));

    // The rule also works the other way round: a designation disables the serial number and is
    // enough for the page to pass.
    type_into(page->lineEditInventory, QStringLiteral("ИНВ-1"));
    QVERIFY(!page->lineEditZavNumber->isEnabled());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_means_strips::pageWidgetsAreNamed() {
    const auto [material, instrument] = open_first_pages();
    QVERIFY(material && instrument);
    // Pairs each widget with the object name it must carry, which is the name of its member.
    // Lookups by name such as findChild() depend on these strings.
    const std::pair<QWidget*, const char*> named[] = {
        {material->labelType, "labelType"},
        {material->labelYearOfIssue, "labelYearOfIssue"},
        {material->labelSerialNumber, "labelSerialNumber"},
        {material->labelSpecifications, "labelSpecifications"},
        {material->lineEditType, "lineEditType"},
        {material->spinBoxManufYear, "spinBoxManufYear"},
        {material->lineEditSerialNumber, "lineEditSerialNumber"},
        {material->lineEditSpecifications, "lineEditSpecifications"},
        {instrument->labelTypeSI, "labelTypeSI"},
        {instrument->labelZavNumber, "labelZavNumber"},
        {instrument->labelInventory, "labelInventory"},
        {instrument->lineEditTypeSI, "lineEditTypeSI"},
        {instrument->lineEditZavNumber, "lineEditZavNumber"},
        {instrument->lineEditInventory, "lineEditInventory"},
    };
    for (const auto& [widget, name] : named)
        QCOMPARE(widget->objectName(), QString::fromLatin1(name));
    // The add buttons must be found from the window itself by their names, which works only while
    // both strips are open.
    QVERIFY(window->findChild<QToolButton*>(QStringLiteral("nb_SO")));
    QVERIFY(window->findChild<QToolButton*>(QStringLiteral("nb_SI")));
    // The year starts at this year, and the texts are not cut to the form's limits.
    QCOMPARE(material->spinBoxManufYear->value(), qMin(QDate::currentDate().year(), 2060));
    const QString long_text(300, u'x');
    type_into(material->lineEditSpecifications, long_text);
    QCOMPARE(material->lineEditSpecifications->text(), long_text);
}

// The captions read exactly as ever, and each page lists one field per row of
// its table, in the table's order, each a widget of its own.
void test_means_strips::pagesFollowTheirTable() {
    const auto [material, instrument] = open_first_pages();
    QVERIFY(material && instrument);
    const std::pair<QLabel*, const char*> captions[] = {
        {material->labelType, "№ типа СО по реестру *"},
        {material->labelYearOfIssue, "Год выпуска *"},
        {material->labelSerialNumber, "Заводской №/№ партии"},
        {material->labelSpecifications, "Метрологические характеристики СО"},
        {instrument->labelTypeSI, "Регистрационный № типа СИ *"},
        {instrument->labelZavNumber, "Заводской номер *"},
        {instrument->labelInventory, "Буквенно-цифровое обозначение *"},
    };
    for (const auto& [label, text] : captions)
        QCOMPARE(label->text(), QString::fromUtf8(text));

    const std::pair<std::vector<means_page_field>, veltora::means_page> pages[] = {
        {material->fields(), veltora::means_page::reference_material},
        {instrument->fields(), veltora::means_page::measuring_instrument},
    };
    for (const auto& [fields, kind] : pages) {
        // Must stay a reference. The loop compares addresses, and the rows of a copied vector
        // would have other addresses than those the page's fields point to.
        const std::vector<veltora::page_field_row>& rows = veltora::page_fields(kind);
        QCOMPARE(fields.size(), rows.size());
        // A set drops duplicates, so two rows sharing one widget would leave it smaller than the
        // table.
        QSet<QWidget*> widgets;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            QCOMPARE(fields[index].row, &rows[index]);
            QVERIFY(fields[index].widget);
            widgets.insert(fields[index].widget);
        }
        QCOMPARE(std::size_t(widgets.size()), rows.size());
    }
}

// Adding and closing many tabs, and emptying and reopening the strips, leaves
// nothing behind: closed tabs, add tabs and their buttons are destroyed.
void test_means_strips::addingAndClosingDoesNotGrow() {
    fill_complete_form(*window);
    // Clears out deletions left from building and filling the form, so they do not inflate the
    // count taken next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // findChildren() searches the whole tree below the window, so an object left at any depth
    // would change the count.
    const int children_before = window->findChildren<QObject*>().size();

    for (int cycle = 0; cycle < 100; ++cycle)
        for (const strip_case* which : {&reference_materials, &measuring_instruments}) {
            open_section(which->section);
            // The first page has to be filled, or the add button would stay disabled and
            // click_add() would fail.
            fill_tab(strip(*which)->widget(0), QStringLiteral("A"));
            click_add(*which);
            // After the click the data tabs are 0 and 1 and the add tab is 2. Closing 1 and then 0
            // empties the strip, so the next cycle builds it anew. One object left behind per
            // cycle would add 100 to the final count.
            click_close(*which, 1);
            click_close(*which, 0);
        }
    // Objects waiting for deletion are still children of the window, so they must go before the
    // count is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_2")->count(), 0);
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_3")->count(), 0);
    QCOMPARE(window->findChildren<QObject*>().size(), children_before);
}

// Two reference materials and two instruments reach the file in tab order.
void test_means_strips::generationWritesMeansInTabOrder() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    fill_complete_form(*window);

    open_section(reference_materials.section);
    // The second material has a serial number of spaces and no characteristics. Neither is
    // required of a reference material, so generation must still be allowed below.
    const struct {
        QString type;
        int year;
        QString serial;
        QString characteristics;
    } materials[] = {
        {QStringLiteral("ГСО 1234-85"), 2019, QStringLiteral(" П-7 "), QStringLiteral("0,5 %")},
        {QStringLiteral("ГСО 5678-90"), 2021, QStringLiteral("  "), QString()},
    };
    for (const auto& material : materials) {
        // Comparing addresses finds the first element, whose page already exists from opening the
        // section. This needs the loop variable to be a reference.
        if (&material != materials)
            click_add(reference_materials);
        // The page just made is the current one, both after the section opens and after a click on
        // the add button.
        auto* const page = qobject_cast<TabPage_SO*>(
            widget_named<QTabWidget>(*window, "tabWidget_2")->currentWidget());
        QVERIFY(page);
        type_into(page->lineEditType, material.type);
        page->spinBoxManufYear->setValue(material.year);
        type_into(page->lineEditSerialNumber, material.serial);
        type_into(page->lineEditSpecifications, material.characteristics);
    }
    open_section(measuring_instruments.section);
    // One instrument is identified by its serial number and the other by its designation, so the
    // file covers both ways.
    const struct {
        QString type;
        QString serial;
        QString designation;
    } instruments[] = {
        {QStringLiteral("11111-11"), QStringLiteral("N 001"), QString()},
        {QStringLiteral("22222-22"), QString(), QStringLiteral("ИНВ-2")},
    };
    for (const auto& instrument : instruments) {
        if (&instrument != instruments)
            click_add(measuring_instruments);
        auto* const page = qobject_cast<TabPage_SI*>(
            widget_named<QTabWidget>(*window, "tabWidget_3")->currentWidget());
        QVERIFY(page);
        type_into(page->lineEditTypeSI, instrument.type);
        // The serial number goes first. "N 001" disables the designation, which then receives only
        // an empty text, while the empty serial number of the second instrument leaves the
        // designation open for "ИНВ-2".
        type_into(page->lineEditZavNumber, instrument.serial);
        type_into(page->lineEditInventory, instrument.designation);
    }
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // The window takes the output directory from this callable. It holds the local directory by
    // reference, so it may be called only while this test is running.
    window->choose_directory = [&] { return directory.path(); };
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    // The file is listed and read only after this holds, since reading during generation could
    // meet an unfinished file.
    QVERIFY(generation_ended(*window));
    const QStringList files =
        QDir(directory.path()).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Exactly one file must be written for the form, and files[0] below relies on it.
    QCOMPARE(files.size(), 1);
    const QString path = directory.filePath(files[0]);
    const QByteArray actual = written::contents(path);
    // GOLDEN_DIR must be defined by the build as a string literal, as it is joined to the file
    // name at compile time. XMLLINT_PATH below is used in the same way.
    const QByteArray expected = written::contents(QStringLiteral(GOLDEN_DIR "/window_means.xml"));
    // A golden file that could not be read gives an empty array. This check names that cause,
    // which a difference in contents would hide.
    QVERIFY2(!expected.isEmpty(), "cannot read the golden file window_means.xml");
    // Lines first, so a mismatch names the line; then the bytes, CR LF included.
    QCOMPARE(QString::fromUtf8(actual).split(QStringLiteral("\r\n")),
             QString::fromUtf8(expected).split(QStringLiteral("\r\n")));
    QCOMPARE(actual, expected);
    // With --noout the tool parses the file and prints no document. Exit code 0 means the XML is
    // well formed, and a tool that cannot be started gives a negative value and fails as well.
    QCOMPARE(QProcess::execute(QStringLiteral(XMLLINT_PATH), {QStringLiteral("--noout"), path}), 0);
}

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(test_means_strips)
#include "test_means_strips.moc"
