// Templates in the window, driven through the menu's own actions with the file
// choosers replaced: a whole form saved and opened into a fresh window, an
// incomplete template opened over a filled form, and bad templates that must
// leave the form exactly as it was and name every problem.

#include "field_values.h"
#include "paged_form.h"
#include "window_fixture.h"

#include "calendar.h"
#include "means_strip.h"
#include "tab_pages.h"
#include "template_file.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Drives a real main_window through its widgets, found by object name, and compares what comes out
// in three forms: the model from current_form, the text snapshot from what_the_operator_sees, and
// the files on disk. Each test takes a window from show_window, whose choosers fail the test when
// called, and then replaces just the choosers it needs, directly or through save and open. Message
// boxes are answered by a modal_answers object that has to exist before the action that raises
// them. Tests share nothing but the temporary directory, which is made anew for each test and each
// data row. The free functions at the top fill forms, reach pages and count widgets for the test
// class below them.
bool write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening for writing truncates an existing file but creates no directories. Comparing the
    // written count with the size turns a short write into a failure, and the destructor closes
    // the file before the caller opens the path again.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Clicks a section's title in the tool box, as the operator opens a strip.
void open_section(main_window& window, int section) {
    // Qt gives each title button of a QToolBox this internal object name. The lookup relies on the
    // buttons being found in the order their sections were added; at() does not accept an index
    // beyond the last section.
    const QList<QAbstractButton*> titles =
        widget_named<QToolBox>(window, "toolBox")
            ->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
    // A real click is used rather than setCurrentIndex, so whatever the window ties to the
    // operator opening a section runs as well.
    QTest::mouseClick(titles.at(section), Qt::LeftButton);
}

// Gives null when the index has no page or the page is of another type. Callers use the result at
// once, so they have to ask for the type that belongs to the strip and for a page that already
// exists.
template <typename Page> Page* page_at(const QTabWidget* strip, int index) {
    return qobject_cast<Page*>(strip->widget(index));
}

// Everything the operator sees of the form: each field's text, enabled state,
// check and mark, in the order the widgets were made, then the strips' and
// sections' titles, the alert lines, the tab-3 message, the gate and the date
// calendars' selections.
QStringList what_the_operator_sees(const main_window& window) {
    // The lines hold class names, object names and values but no addresses, so snapshots taken
    // from two different windows can be compared, as roundTrip and openingReplacesAFilledForm do.
    // A failed comparison of the lists points to the first differing line.
    QStringList seen;
    // Class and object name go in through one two-argument arg call, and the callers append field
    // text with + afterwards. A percent sign typed into a field is therefore never taken for a
    // placeholder.
    const auto state = [](const QWidget* widget) {
        return QStringLiteral("%1 %2 enabled=%3 marked=%4")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
            .arg(widget->isEnabled())
            .arg(is_marked(widget));
    };
    // findChildren goes down through all levels, so fields inside the pages of both strips are
    // included, also while their section or tab is closed.
    for (const QWidget* widget :
         widget_named<QWidget>(window, "centralwidget")->findChildren<QWidget*>()) {
        // A tab bar's scroll arrows follow its past widths, not the form.
        if (widget->objectName().startsWith(QLatin1String("Scroll")))
            continue;
        // Widgets that match none of these casts, such as labels and frames, leave no line here;
        // the ones that carry messages are added further down. The inner editor of a spin box is a
        // QLineEdit too and so gets a line of its own beside that of its spin box.
        if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            seen << state(field) + QStringLiteral(" text=") + field->text();
        else if (const auto* text = qobject_cast<const QTextEdit*>(widget))
            seen << state(text) + QStringLiteral(" text=") + text->toPlainText();
        else if (const auto* number = qobject_cast<const QSpinBox*>(widget))
            seen << state(number) + QStringLiteral(" text=") + number->text();
        else if (const auto* choice = qobject_cast<const QComboBox*>(widget))
            seen << state(choice) + QStringLiteral(" index=%1").arg(choice->currentIndex());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            seen << state(button) + QStringLiteral(" checked=%1 text=%2")
                                        .arg(button->isChecked())
                                        .arg(button->text());
    }
    // Tab titles are painted by the tab bar and belong to no child widget, so the loop above can't
    // see them. They matter because a page with a problem shows it in its title, as in
    // "!Образец!".
    for (const QTabWidget* strip : {widget_named<QTabWidget>(window, "tabWidget_2"),
                                    widget_named<QTabWidget>(window, "tabWidget_3")})
        for (int index = 0; index < strip->count(); ++index)
            seen << QStringLiteral("%1 tab %2: %3")
                        .arg(strip->objectName())
                        .arg(index)
                        .arg(strip->tabText(index));
    for (int section = 0; section < widget_named<QToolBox>(window, "toolBox")->count(); ++section)
        seen << QStringLiteral("section %1: %2")
                    .arg(section)
                    .arg(widget_named<QToolBox>(window, "toolBox")->itemText(section));
    // The casts give frames and labels one common pointer type, which the braced list needs.
    // isHidden reads the widget's own flag, so an alert counts as shown even while it lies on a
    // tab that isn't the current one.
    for (const QWidget* alert :
         {static_cast<const QWidget*>(widget_named<QFrame>(window, "line")),
          static_cast<const QWidget*>(widget_named<QFrame>(window, "line_2")),
          static_cast<const QWidget*>(widget_named<QFrame>(window, "line_3")),
          static_cast<const QWidget*>(widget_named<QFrame>(window, "line_4")),
          static_cast<const QWidget*>(widget_named<QLabel>(window, "label_43")),
          static_cast<const QWidget*>(widget_named<QLabel>(window, "label_24"))})
        seen << QStringLiteral("%1 hidden=%2").arg(alert->objectName()).arg(alert->isHidden());
    seen << QStringLiteral("label_24 ") + widget_named<QLabel>(window, "label_24")->text()
         << QStringLiteral("label_43 ") + widget_named<QLabel>(window, "label_43")->text();
    // A calendar's selection is kept apart from the text of its field, so a calendar left on the
    // old form's date would go unnoticed if the texts alone were compared.
    seen << QStringLiteral("calendars %1 %2")
                .arg(calendar_popup_of(widget_named<QLineEdit>(window, "lineEdit_9"))
                         .calendar->selectedDate()
                         .toString(Qt::ISODate),
                     calendar_popup_of(widget_named<QLineEdit>(window, "lineEdit_10"))
                         .calendar->selectedDate()
                         .toString(Qt::ISODate));
    return seen;
}

// A complete form with every kind of value: the other type variant, the year,
// a valid-until date, the unfit verdict with its reasons, two pages in each strip
// and the reduced scope with its description.
void fill_rich_form(main_window& window) {
    // Starts from a form that is already complete and then changes it. The result has to stay
    // complete, because roundTrip and badTemplates go on to check that the generate button is
    // enabled.
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(12);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(5);
    type_into(widget_named<QLineEdit>(window, "lineEdit_5"), QStringLiteral("ЗВ-"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_25"), QStringLiteral("-Б"));
    widget_named<QSpinBox>(window, "spinBox")->setValue(2019);
    type_date(widget_named<QLineEdit>(window, "lineEdit_10"), QStringLiteral("31.5.2021"));
    click_choice(widget_named<QRadioButton>(window, "radioButton_7"));
    click_choice(widget_named<QRadioButton>(window, "radioButton_9"));
    // The text values from here on contain a double space, a line break, a dash and a plus-minus
    // sign beside the Cyrillic, so a round trip that trimmed or re-encoded text would have
    // something to damage.
    type_into(widget_named<QLineEdit>(window, "lineEdit_13"),
              QStringLiteral("не соответствует  МП"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_14"), QStringLiteral("Иванов И. И."));
    widget_named<QTextEdit>(window, "textEdit_2")->setPlainText(QStringLiteral("две\nстроки"));
    click_choice(widget_named<QCheckBox>(window, "checkBox_4"));
    widget_named<QTextEdit>(window, "textEdit_3")
        ->setPlainText(QStringLiteral("только диапазон 1–10 В"));

    // The section is opened first, because its fields and add button take typed keys and mouse
    // clicks, which are meant for widgets on view.
    open_section(window, 2);
    auto* material = page_at<TabPage_SO>(widget_named<QTabWidget>(window, "tabWidget_2"), 0);
    type_into(material->lineEditType, QStringLiteral("ГСО 1234-80"));
    material->spinBoxManufYear->setValue(2020);
    type_into(material->lineEditSerialNumber, QStringLiteral("п. 7"));
    QTest::mouseClick(means_strip::add_button_of(widget_named<QTabWidget>(window, "tabWidget_2")),
                      Qt::LeftButton);
    // The add button put the new page at index 1, so the pointer has to be fetched again; the old
    // one still refers to the first page. Each page leaves some fields untouched, so empty values
    // travel through the template too.
    material = page_at<TabPage_SO>(widget_named<QTabWidget>(window, "tabWidget_2"), 1);
    type_into(material->lineEditType, QStringLiteral("ГСО 99-2001"));
    type_into(material->lineEditSpecifications, QStringLiteral("±0,5 %"));

    // The same steps for the other strip, whose pages are TabPage_SI. Each strip ends up with two
    // pages, which roundTrip sees as a tab count of 3, since a strip with pages has one tab more
    // than it has pages.
    open_section(window, 4);
    auto* instrument = page_at<TabPage_SI>(widget_named<QTabWidget>(window, "tabWidget_3"), 0);
    type_into(instrument->lineEditTypeSI, QStringLiteral("Вольтметр В7-78"));
    type_into(instrument->lineEditZavNumber, QStringLiteral("1187"));
    QTest::mouseClick(means_strip::add_button_of(widget_named<QTabWidget>(window, "tabWidget_3")),
                      Qt::LeftButton);
    instrument = page_at<TabPage_SI>(widget_named<QTabWidget>(window, "tabWidget_3"), 1);
    type_into(instrument->lineEditTypeSI, QStringLiteral("Термометр ТЛ-4"));
    type_into(instrument->lineEditInventory, QStringLiteral("ИНВ-22"));
    // Goes back to the first section, so the helper always leaves the tool box in the same state.
    open_section(window, 0);
}

// Counts the widgets made with the window as their parent: every means page is one.
class widgets_made final : public QObject {
public:
    // Never goes down: a page moved from the window into its strip after it was made stays
    // counted.
    int count = 0;

protected:
    // Sees only direct children of the object it is installed on; widgets built inside a page go
    // to the page and are not counted. Qt announces a widget child once it is constructed far
    // enough for isWidgetType to answer correctly.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count;
        // The base class returns false, so the window still receives the event and behaves as it
        // would without the counter.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each one, or each data row where a function of the same name ending in _data exists. The
// helpers stand under a plain private label so that they are not run as tests.
class test_form_templates final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuEntries();
    void roundTrip();
    void everyFieldShowsAndReadsBack_data();
    void everyFieldShowsAndReadsBack();
    void openingReplacesAFilledForm();
    void cancelledChoosersChangeNothing();
    void badTemplates_data();
    void badTemplates();
    void failedSaveIsReported();
    void noTemplateOpensDuringAGeneration();
    void typedDateCountsBeforeLeavingItsField_data();
    void typedDateCountsBeforeLeavingItsField();
    void manyPagesOpenWithWorkInProportion();

private:
    std::unique_ptr<main_window> show_window();
    void save(main_window& window, const QString& path);
    void open(main_window& window, const QString& path);

    // Held by pointer so that init can replace it. Tests build their template paths from it and
    // may check that it is empty, so nothing else should be written there.
    std::unique_ptr<QTemporaryDir> directory;
};

void test_form_templates::init() {
    directory = std::make_unique<QTemporaryDir>();
    QVERIFY(directory->isValid());
}

// Also runs after a failed test. Destroying the object removes the directory with everything saved
// in it, so no template reaches the next test or row.
void test_form_templates::cleanup() {
    directory.reset();
}

// Returns null when the window does not appear in time, so every caller has to check the pointer
// before using it. The choosers are replaced before the window is shown, so at no point can a
// native dialog block the run.
std::unique_ptr<main_window> test_form_templates::show_window() {
    auto window = std::make_unique<main_window>();
    // A generation or a chooser reached by mistake fails instead of waiting.
    window->choose_directory = [] {
        // qFail records the failure but does not leave the function, so a value still has to be
        // returned. An empty path has the meaning of a cancelled chooser, which lets the action
        // end quietly.
        QTest::qFail("unexpected directory chooser", __FILE__, __LINE__);
        return QString();
    };
    // Both template choosers get the failing version. save and open each replace one of them, so a
    // save that wrongly asked for a file to open would still be caught.
    window->choose_template_to_open = window->choose_template_to_save = [] {
        QTest::qFail("unexpected template chooser", __FILE__, __LINE__);
        return QString();
    };
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Goes through "save as", so the chooser is asked each time even if the form already has a file.
// The replacement holds its own copy of the path because it stays in the window after this call
// and serves later saves too.
void test_form_templates::save(main_window& window, const QString& path) {
    window.choose_template_to_save = [path] { return path; };
    widget_named<QAction>(window, "action_save_template_as")->trigger();
}

// The action runs to its end inside trigger, including any message box, so a test that expects a
// box has to prepare its answer before calling this. A disabled action ignores trigger.
void test_form_templates::open(main_window& window, const QString& path) {
    window.choose_template_to_open = [path] { return path; };
    widget_named<QAction>(window, "action_open_template")->trigger();
}

// The form's entries stand before the separator, with the keys of an office program.
void test_form_templates::menuEntries() {
    const auto window = show_window();
    QVERIFY(window);
    QStringList entries;
    // Separators have no text to compare, so a marker stands in for them; that way the check
    // covers their position as well as the entries and their order.
    for (const QAction* action : widget_named<QMenu>(*window, "menu")->actions())
        entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
    QCOMPARE(entries, QStringList({"Инструкция", "О программе", "Новая форма", "Открыть шаблон…",
                                   "Последние шаблоны", "Сохранить шаблон", "Сохранить шаблон как…",
                                   "Журнал…", "Журнал: расположение…", "Проверить файлы…",
                                   "Проверить папку…", "---", "Выход"}));
    QCOMPARE(widget_named<QAction>(*window, "action_new_form")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+N")));
    // Written out as a key sequence, while Open and Save below are compared with Qt's standard
    // keys, which take their value from the platform.
    QCOMPARE(widget_named<QAction>(*window, "action_save_template_as")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(widget_named<QAction>(*window, "action_open_template")->shortcut(),
             QKeySequence(QKeySequence::Open));
    QCOMPARE(widget_named<QAction>(*window, "action_save_template")->shortcut(),
             QKeySequence(QKeySequence::Save));

    // The shortcut reaches the action through the window's own key handling.
    QString asked;
    // In a fresh window plain Save asks for a path, so the call of this chooser proves that the
    // key arrived. The empty answer cancels the save, and no file is written.
    window->choose_template_to_save = [&asked] {
        asked = QStringLiteral("save");
        return QString();
    };
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence::Save);
    QCOMPARE(asked, QStringLiteral("save"));
}

// Save, open into a fresh window, save again: the same widgets, the same model,
// the same template bytes and the same files written.
void test_form_templates::roundTrip() {
    // This window stays open to the end, because the second one is compared with it and both
    // generate files.
    const auto typed = show_window();
    QVERIFY(typed);
    fill_rich_form(*typed);
    QVERIFY(widget_named<QPushButton>(*typed, "pushButton")->isEnabled());
    const QString path = directory->filePath(QStringLiteral("весы.json"));
    save(*typed, path);
    const QByteArray saved = written::contents(path);
    // Fixes the start of the file byte for byte, indentation included. The "cut" row of
    // badTemplates relies on this layout for the line and column it expects.
    QVERIFY(saved.startsWith("{\n    \"format\": \"veltora-template\""));

    const auto opened = show_window();
    QVERIFY(opened);
    open(*opened, path);
    // Compares the models first and then the widgets, since a model that reads back correctly
    // could still leave a wrong mark, title or alert on the screen.
    QVERIFY(opened->current_form() == typed->current_form());
    QCOMPARE(what_the_operator_sees(*opened), what_the_operator_sees(*typed));
    QCOMPARE(widget_named<QTabWidget>(*opened, "tabWidget_2")->count(), 3);
    QCOMPARE(widget_named<QTabWidget>(*opened, "tabWidget_3")->count(), 3);
    QCOMPARE(widget_named<QPushButton>(*opened, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
    QVERIFY(widget_named<QPushButton>(*opened, "pushButton")->isEnabled());

    const QString again = directory->filePath(QStringLiteral("again"));
    // The path has no suffix and the file is then read with ".json" added, so this also checks
    // that saving completes the name. Equal bytes show that opening and saving lose nothing and
    // keep the order of the keys.
    save(*opened, again);
    QCOMPARE(written::contents(again + QStringLiteral(".json")), saved);

    QTemporaryDir by_typed;
    QTemporaryDir by_opened;
    typed->choose_directory = [&by_typed] { return by_typed.path(); };
    opened->choose_directory = [&by_opened] { return by_opened.path(); };
    // Both generations are started before either is waited for; each writes into its own
    // directory, so they can't mix their files.
    QTest::mouseClick(widget_named<QPushButton>(*typed, "pushButton"), Qt::LeftButton);
    QTest::mouseClick(widget_named<QPushButton>(*opened, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(*typed));
    QVERIFY(generation_ended(*opened));
    const auto files = written::files_in(by_typed.path());
    // Without the count, two directories that had both stayed empty would pass the comparison on
    // the next line.
    QCOMPARE(files.size(), 3);
    QCOMPARE(written::files_in(by_opened.path()), files);
    for (const QString& name : QDir(by_opened.path()).entryList(QDir::Files))
        QVERIFY2(written::well_formed(QDir(by_opened.path()).filePath(name)), qPrintable(name));
}

// An incomplete template over a filled form: the old pages are gone, and every
// tab shows its verdict at once, as after the operator has visited it.
void test_form_templates::everyFieldShowsAndReadsBack_data() {
    QTest::addColumn<int>("index");
    // The rows come from the form's own table and are named by key, so a field added to the table
    // is tested without a change here, and a failure names the field.
    const std::vector<veltora::field_row>& rows = veltora::form_fields();
    for (int index = 0; index < int(rows.size()); ++index)
        QTest::newRow(rows[std::size_t(index)].key) << index;
}

// Each row of the form's table reaches a widget of the form that keeps its value,
// whether the choice that makes it count is made or not.
void test_form_templates::everyFieldShowsAndReadsBack() {
    QFETCH(int, index);
    const veltora::field_row& row = veltora::form_fields()[std::size_t(index)];
    // Starts from a default model with one field changed, so each row tests its field without the
    // others that normally go with it. The model goes straight to show_form; no template file is
    // involved.
    veltora::form_model model;
    change_value(row, model);
    // A list in use sets the batch size to its length.
    if (model.numbers.list)
        model.total_results = model.numbers.list->size();

    const auto window = show_window();
    QVERIFY(window);
    window->show_form(model);
    QVERIFY(window->current_form() == model);
    // Guards the check above: if change_value had left the model at its defaults, a widget that
    // ignores its value would pass unnoticed.
    QVERIFY(!(window->current_form() == veltora::form_model()));
}

void test_form_templates::openingReplacesAFilledForm() {
    // Each value has a verdict to provoke: the two equal dates raise the label_43 message, the
    // material type made of three spaces marks its tab, no instruments leave the other strip
    // empty, and of the environment fields only the temperature is given.
    veltora::form_model incomplete;
    incomplete.mitypeNumber = QStringLiteral("12345-67");
    incomplete.serial_counter = QStringLiteral("1");
    incomplete.vrfDate = QStringLiteral("2024-03-15");
    incomplete.validDate = QStringLiteral("2024-03-15");
    incomplete.method = QStringLiteral("МП");
    incomplete.signCipher = QStringLiteral("абв");
    incomplete.miOwner = QStringLiteral("ООО");
    incomplete.reference_materials = {{QStringLiteral("   "), 1990, {}, {}}};
    incomplete.temperature = QStringLiteral("20");
    const QString path = directory->filePath(QStringLiteral("incomplete.json"));
    // save_template returns something that tests true on failure, hence the negation. An
    // incomplete form is accepted as a template; completeness matters for generating files, not
    // for saving.
    QVERIFY(!veltora::save_template(path, incomplete));

    const auto filled = show_window();
    QVERIFY(filled);
    fill_rich_form(*filled);
    QVERIFY(widget_named<QPushButton>(*filled, "pushButton")->isEnabled());
    // The typed form was never saved: the operator is asked, and agrees.
    modal_answers answers({click_button(QStringLiteral("Открыть без сохранения"))});
    open(*filled, path);
    QVERIFY(answers.all_answered());

    QVERIFY(filled->current_form() == incomplete);
    // One page from the template gives a count of 2. The filled form had two pages and a count of
    // 3, so a page left over would show here.
    QCOMPARE(widget_named<QTabWidget>(*filled, "tabWidget_2")->count(), 2);
    QCOMPARE(widget_named<QTabWidget>(*filled, "tabWidget_2")->tabText(0),
             QStringLiteral("!Образец!"));
    // With no instruments in the template the strip is emptied altogether, without even the extra
    // tab. That is not reported as a problem: the label_24 message below names only the section of
    // reference materials.
    QCOMPARE(widget_named<QTabWidget>(*filled, "tabWidget_3")->count(), 0);
    QCOMPARE(widget_named<QToolBox>(*filled, "toolBox")->itemText(4),
             QStringLiteral("СИ, применяемые при поверке"));
    QVERIFY(is_marked(widget_named<QLineEdit>(*filled, "lineEdit_4")));
    QVERIFY(!is_marked(widget_named<QLineEdit>(*filled, "lineEdit")));
    QVERIFY(widget_named<QFrame>(*filled, "line")->isVisibleTo(filled.get()));
    QCOMPARE(widget_named<QLabel>(*filled, "label_43")->text(),
             QStringLiteral("Даты не могут быть одинаковыми"));
    QVERIFY(
        !widget_named<QLabel>(*filled, "label_43")->isHidden()); // on tab 2, behind the current tab
    QVERIFY(widget_named<QFrame>(*filled, "line_3")->isVisibleTo(filled.get()));
    QCOMPARE(widget_named<QLabel>(*filled, "label_24")->text(),
             QStringLiteral("Необходимо проверить вкладку Стандартные образцы, применяемые при "
                            "поверке"));
    // The template gave the temperature and nothing else of this group, so these two fields are
    // marked and lineEdit_19 is not.
    QVERIFY(is_marked(widget_named<QLineEdit>(*filled, "lineEdit_20")));
    QVERIFY(is_marked(widget_named<QLineEdit>(*filled, "lineEdit_21")));
    QVERIFY(!is_marked(widget_named<QLineEdit>(*filled, "lineEdit_19")));
    QVERIFY(widget_named<QFrame>(*filled, "line_4")->isVisibleTo(filled.get()));
    QCOMPARE(widget_named<QPushButton>(*filled, "pushButton")->text(),
             QStringLiteral("Заполните форму"));
    QVERIFY(!widget_named<QPushButton>(*filled, "pushButton")->isEnabled());
    // The template stores 2024-03-15, the field shows 15.03.2024, and the calendar has to follow
    // the same date.
    QCOMPARE(widget_named<QLineEdit>(*filled, "lineEdit_9")->text(), QStringLiteral("15.03.2024"));
    QCOMPARE(
        calendar_popup_of(widget_named<QLineEdit>(*filled, "lineEdit_9")).calendar->selectedDate(),
        QDate(2024, 3, 15));

    // What a fresh window shows for the same template: nothing of the old form
    // is left over.
    const auto fresh = show_window();
    QVERIFY(fresh);
    open(*fresh, path);
    QCOMPARE(what_the_operator_sees(*filled), what_the_operator_sees(*fresh));
}

void test_form_templates::cancelledChoosersChangeNothing() {
    const auto window = show_window();
    QVERIFY(window);
    fill_complete_form(*window);
    // An empty path is how a chooser reports a cancel. No answer to a message box is prepared, so
    // the test also counts on a cancelled open ending before any question about the unsaved form.
    const QStringList before = what_the_operator_sees(*window);
    save(*window, QString());
    open(*window, QString());
    QCOMPARE(what_the_operator_sees(*window), before);
    // A cancelled save must not leave even an empty file behind.
    QVERIFY(QDir(directory->path()).isEmpty());
}

void test_form_templates::badTemplates_data() {
    QTest::addColumn<QString>("change"); // what is done to a good template
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("not JSON") << "cut"
                              << QStringList{"не является JSON: текст в кавычках не "
                                             "закрыт (строка 2, столбец 13)"};
    QTest::newRow("another format")
        << "format"
        << QStringList{
               "не шаблон программы: «Формат шаблона» (format) должен быть «veltora-template»"};
    QTest::newRow("newer version")
        << "version"
        << QStringList{"шаблон версии 2 создан более новой программой; эта читает версии до 1"};
    // Six faults in one file have to give six lines, not just the first. They are expected in the
    // order of the sections and keys, which differs from the order in which badTemplates makes the
    // changes.
    QTest::newRow("missing key, unknown key, wrong kind, out of range, too long, no such date")
        << "many"
        << QStringList{"«Поверок в одном файле» (batch.records_per_file): число 5001 вне "
                       "допустимого диапазона от 1 до "
                       "5000",
                       "«Модификация» (instrument.modification): ключ отсутствует",
                       "«Сведения о поверке» (verification.colour): неизвестный ключ",
                       "«Условный шифр знака поверки» (verification.mark_cipher): текст длиннее 32 "
                       "знаков (33)",
                       "«Владелец СИ» (verification.owner): ожидается текст в кавычках",
                       "«Дата поверки» (verification.verification_date): «2021-02-31» не является "
                       "датой вида "
                       "ГГГГ-ММ-ДД"};
    QStringList first_fifty;
    for (int key = 0; key < 50; ++key)
        first_fifty << QStringLiteral(
                           "«Сведения о поверке» (verification.\\u001b[2J%1): неизвестный ключ")
                           .arg(key + 10);
    QTest::newRow("sixty unknown keys holding an escape sequence")
        << "sixty" << first_fifty + QStringList{QStringLiteral("и ещё 10")};
    // The array holds the number 5 where a page object belongs. Pages are numbered from 1 in the
    // message, so the first element appears as .1.
    QTest::newRow("page of the wrong kind")
        << "page"
        << QStringList{
               "«Первая страница «Образец»» (means.reference_materials.1): ожидается объект { … }"};
    QTest::newRow("no such file")
        << "absent"
        << QStringList{"не удалось открыть: нет такого файла или каталога (No such file or "
                       "directory)"};
}

// A bad template changes nothing of the form, and one box names the file and
// every problem.
void test_form_templates::badTemplates() {
    QFETCH(QString, change);
    QFETCH(QStringList, problems);

    const auto window = show_window();
    QVERIFY(window);
    fill_rich_form(*window);
    const QString good = directory->filePath(QStringLiteral("good.json"));
    // Besides giving a good file to alter, this leaves the form saved, so the later open raises no
    // question about unsaved changes and the single prepared answer goes to the error box.
    save(*window, good);
    QJsonObject root = QJsonDocument::fromJson(written::contents(good)).object();
    // Parsing a missing or broken file gives an empty object; without this check the rows would
    // fail later for reasons that have nothing to do with their change.
    QVERIFY(!root.isEmpty());
    // toObject returns a copy, so the altered section has to be put back into root to take effect.
    // An undefined value removes the key, which is how the "many" row gets its missing
    // modification.
    const auto set = [&root](const char* section, const char* key, const QJsonValue& value) {
        QJsonObject object = root.value(QLatin1String(section)).toObject();
        if (value.isUndefined())
            object.remove(QLatin1String(key));
        else
            object.insert(QLatin1String(key), value);
        root.insert(QLatin1String(section), object);
    };
    QByteArray bytes;
    if (change == QLatin1String("cut")) {
        bytes = written::contents(good).left(14);
    } else {
        if (change == QLatin1String("format"))
            root.insert(QStringLiteral("format"), QStringLiteral("something-else"));
        else if (change == QLatin1String("version"))
            root.insert(QStringLiteral("version"), 2);
        else if (change == QLatin1String("page"))
            set("means", "reference_materials", QJsonArray{5});
        else if (change == QLatin1String("sixty")) {
            // Two-digit numbers throughout make the text order of the keys the same as their
            // numeric order, which the expected list depends on.
            for (int key = 10; key < 70; ++key)
                set("verification", qPrintable(QStringLiteral("\x1b[2J%1").arg(key)), 1);
        } else if (change == QLatin1String("many")) {
            set("batch", "records_per_file", 5001);
            set("instrument", "modification", QJsonValue::Undefined);
            set("verification", "owner", 5);
            set("verification", "verification_date", QStringLiteral("2021-02-31"));
            set("verification", "mark_cipher", QString(33, QLatin1Char('A')));
            set("verification", "colour", QStringLiteral("red"));
        }
        bytes = QJsonDocument(root).toJson();
    }
    const QString path = directory->filePath(QStringLiteral("плохой.json"));
    if (change != QLatin1String("absent"))
        QVERIFY(write_all(path, bytes));

    // Taken after the good save and just before the open, so any difference found afterwards comes
    // from the bad template alone.
    const veltora::form_model before = window->current_form();
    const QStringList seen_before = what_the_operator_sees(*window);
    modal_answers boxes({close_box()});
    open(*window, path);
    QVERIFY(boxes.all_answered());
    // Compares the whole text, so an extra or missing problem fails as well. Path and problems are
    // put in by one arg call, which keeps a percent sign in either from being replaced.
    QCOMPARE(boxes.seen.front().text,
             QStringLiteral("Шаблон\n%1\nне открыт, форма не изменена.\n\n%2")
                 .arg(QDir::toNativeSeparators(path), problems.join('\n')));
    QVERIFY(window->current_form() == before);
    QCOMPARE(what_the_operator_sees(*window), seen_before);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// A save that fails says where and why, and leaves the former template whole.
void test_form_templates::failedSaveIsReported() {
    const auto window = show_window();
    QVERIFY(window);
    // The directory "absent" does not exist, so the file can't be created there. The form is still
    // at its defaults, so completeness plays no part in the failure.
    const QString path = directory->filePath(QStringLiteral("absent/t.json"));
    modal_answers boxes({close_box()});
    save(*window, path);
    QVERIFY(boxes.all_answered());
    const QString& text = boxes.seen.front().text;
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось сохранить шаблон\n%1\n\nПричина: ")
                                 .arg(QDir::toNativeSeparators(path))),
             qPrintable(text));
    // Only the text up to "Причина: " is fixed, because the reason itself comes from the system;
    // the longer size proves that some reason follows. Native separators don't change the length,
    // so the plain path serves here.
    QVERIFY(text.size() >
            QStringLiteral("Не удалось сохранить шаблон\n%1\n\nПричина: ").arg(path).size());
    // A failed save must neither create the missing directory nor leave a temporary file in the
    // one that exists.
    QVERIFY(QDir(directory->path()).isEmpty());
}

// While a generation runs the tabs are locked, and so is opening a template,
// from Open or from the recent templates: it would rewrite the form under the
// batch. Saving stays possible. Looked at while the operator is asked for the
// directory and while the batch is written.
void test_form_templates::noTemplateOpensDuringAGeneration() {
    const auto window = show_window();
    QVERIFY(window);
    fill_complete_form(*window);
    const QString recent_path = directory->filePath(QStringLiteral("recent.json"));
    // Saving puts the template among the recent ones, so there is an entry to trigger later.
    save(*window, recent_path);
    QMenu* const recent = window->findChild<QMenu*>(QStringLiteral("recent_menu"));
    QVERIFY(recent);
    // The menu is never popped up in this test, so the signal that precedes showing it is sent by
    // hand; the entries are expected to be there afterwards.
    emit recent->aboutToShow();
    QVERIFY(recent->isEnabled());
    QVERIFY(!recent->actions().isEmpty());
    // The recent template differs from the form, so an open that slipped through
    // would show in the form.
    widget_named<QLineEdit>(*window, "lineEdit_8")->setText(QStringLiteral("ООО \"Другое\""));
    const veltora::form_model before = window->current_form();

    // The defaults are the opposite of what the test expects, so if one of the two looks never
    // happened, the checks at the end fail instead of passing on untouched values. held_state
    // starts at ready for the same reason.
    struct locks {
        bool open = true;
        bool save = false;
        bool recent = true;
    };
    const auto locks_now = [&] {
        return locks{widget_named<QAction>(*window, "action_open_template")->isEnabled(),
                     widget_named<QAction>(*window, "action_save_template")->isEnabled(),
                     recent->isEnabled()};
    };
    locks while_choosing;
    locks while_writing;
    generation_machine::state held_state = generation_machine::state::ready;
    QTemporaryDir batch;
    std::unique_ptr<generation_machine::hold> held;
    window->set_completion_interval(1);
    // Runs inside the click on the generate button, while the window waits for a directory. The
    // chooser for opening is still the failing one from show_window, so a Ctrl+O that got through
    // would fail the test here.
    window->choose_directory = [&] {
        while_choosing = locks_now();
        window->activateWindow();
        QTest::keySequence(window.get(), QKeySequence::Open);
        // Taken before the directory is returned, so the batch can't run to its end before the
        // timer below has looked at it.
        held = window->hold_generation();
        // With a delay of zero this runs when control returns to the event loop, which is after
        // the chooser has given its answer. The state is recorded and checked at the end to prove
        // that the look really fell into the writing.
        QTimer::singleShot(0, window.get(), [&] {
            held_state = window->generation_state();
            while_writing = locks_now();
            // A recent entry reached all the same (a stale pointer, a key) opens nothing.
            for (QAction* entry : recent->actions())
                entry->trigger();
            // Lets the batch go on; generation_ended below waits for that.
            held.reset();
        });
        return batch.path();
    };
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(*window));
    QCOMPARE(held_state, generation_machine::state::writing);
    for (const locks& seen : {while_choosing, while_writing}) {
        QVERIFY(!seen.open);
        QVERIFY(seen.save);
        QVERIFY(!seen.recent);
    }
    // The form differs from the recent template in lineEdit_8, so equality here means that neither
    // the shortcut nor the triggered entries loaded anything.
    QVERIFY(window->current_form() == before);
    // Back in the ready state, both ways of opening are offered again.
    QTRY_VERIFY(widget_named<QAction>(*window, "action_open_template")->isEnabled());
    QVERIFY(recent->isEnabled());
    QVERIFY(widget_named<QTabWidget>(*window, "tabWidget")->isEnabled());
}

void test_form_templates::typedDateCountsBeforeLeavingItsField_data() {
    // The key column is used by the saving rows only, to find the date in the written file; the
    // opening rows never look at it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("saving"); // else opening
    QTest::newRow("a verification date still being typed is saved by Ctrl+S")
        << "lineEdit_9"
        << "verification_date" << true;
    QTest::newRow("a valid-until date still being typed is saved by Ctrl+S")
        << "lineEdit_10"
        << "valid_until" << true;
    QTest::newRow("a verification date still being typed makes Ctrl+O ask first")
        << "lineEdit_9"
        << "verification_date" << false;
    QTest::newRow("a valid-until date still being typed makes Ctrl+O ask first")
        << "lineEdit_10"
        << "valid_until" << false;
}

// A date field takes a typed date when editing ends; the keys of the menu's
// commands leave the focus in the field, so they must take it themselves.
void test_form_templates::typedDateCountsBeforeLeavingItsField() {
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(bool, saving);
    const auto window = show_window();
    QVERIFY(window);
    // Shortcuts are delivered to the active window, so the keys sent below would do nothing
    // without this.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QString path = directory->filePath(QStringLiteral("dated.json"));
    auto* const date_field = widget_named<QLineEdit>(*window, qPrintable(field));
    // Types without Enter and without moving the focus, so editing has not ended when the command
    // arrives. The single-digit month shows whether the date was taken: taken, it reads 15.03.2024
    // in the field and 2024-03-15 in the template.
    QTest::keyClicks(date_field, QStringLiteral("15.3.2024"));

    if (saving) {
        window->choose_template_to_save = [path] { return path; };
        QTest::keySequence(date_field, QKeySequence::Save);
        const QJsonObject saved = QJsonDocument::fromJson(written::contents(path)).object();
        QCOMPARE(saved.value(QStringLiteral("verification")).toObject().value(key).toString(),
                 QStringLiteral("2024-03-15"));
        // The field shows the date as leaving it would have.
        QCOMPARE(date_field->text(), QStringLiteral("15.03.2024"));
        return;
    }
    // The file to open has to exist and be valid, so that the box which appears is the question
    // about unsaved changes and not an error about the template.
    QVERIFY(!veltora::save_template(path, veltora::form_model()));
    window->choose_template_to_open = [path] { return path; };
    // The question itself is the proof: unless the typed date is taken first, the form still
    // equals an untouched one and there is nothing to ask about.
    modal_answers answers({click_button(QStringLiteral("Отмена"))});
    QTest::keySequence(date_field, QKeySequence::Open);
    QVERIFY(answers.all_answered());
    // Cancelled: the typed date stays, taken as the form's own.
    QCOMPARE(date_field->text(), QStringLiteral("15.03.2024"));
    QVERIFY(!(window->current_form() == veltora::form_model()));
}

// Opening builds each page once and judges the whole form a fixed number of
// times, however many pages there are: every judgement walks every page, so one
// per page would grow with the square of the pages. Counted, not timed, at a
// quarter of the page limit and at the limit (the time is bench_template_open's).
void test_form_templates::manyPagesOpenWithWorkInProportion() {
    // The value -1 marks an opening that failed. The lambda below returns a value and so can't use
    // QVERIFY, which leaves by a plain return; it hands back these defaults, and the test checks
    // them afterwards.
    struct work {
        int judgements = -1;
        int widgets = -1;
    };
    const auto opening = [this](int pages) -> work {
        const veltora::form_model form = veltora::form_with_pages(pages);
        const QString path = directory->filePath(QStringLiteral("pages_%1.json").arg(pages));
        if (veltora::save_template(path, form))
            return {};
        const auto window = show_window();
        if (!window)
            return {};
        // Spy and filter are attached after the window is shown, so what is judged and built
        // during start-up stays out of the counts.
        QSignalSpy judged(window.get(), &main_window::form_judged);
        widgets_made made;
        window->installEventFilter(&made);
        open(*window, path);
        window->removeEventFilter(&made);
        // Counts from a wrong result would mean nothing, so the form must match, be ready to
        // generate and have one tab more than pages in each strip before they are returned.
        if (!(window->current_form() == form) ||
            !widget_named<QPushButton>(*window, "pushButton")->isEnabled() ||
            widget_named<QTabWidget>(*window, "tabWidget_2")->count() != pages + 1 ||
            widget_named<QTabWidget>(*window, "tabWidget_3")->count() != pages + 1)
            return {};
        return {int(judged.count()), made.count};
    };
    const int quarter = veltora::template_pages_max / 4;
    const work few = opening(quarter);
    const work many = opening(veltora::template_pages_max);
    QVERIFY(few.judgements >= 0 && many.judgements >= 0);
    // Must be equal, not merely close: one additional judgement per page would already set the two
    // apart.
    QCOMPARE(many.judgements, few.judgements);
    // Two pages (one per strip) for each page count, and the same few others.
    QVERIFY2(many.widgets >= 2 * veltora::template_pages_max &&
                 many.widgets - few.widgets == 2 * (veltora::template_pages_max - quarter),
             qPrintable(QStringLiteral("%1 widgets for 2 x %2 pages, %3 for 2 x %4")
                            .arg(many.widgets)
                            .arg(veltora::template_pages_max)
                            .arg(few.widgets)
                            .arg(quarter)));
}

// Creates the application object the widgets need and runs the slots. The moc file has to be
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(test_form_templates)
#include "test_form_templates.moc"
