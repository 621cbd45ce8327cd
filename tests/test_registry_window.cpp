// The registry's rules as the operator meets them: an amber field and an amber
// alert line naming the rule while typing, and the warning box before the
// directory chooser.

#include "main_window.h"
#include "style.h"
#include "tab_pages.h"
#include "window_fixture.h"
#include "window_widgets.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

// Drives a real main_window the way an operator would and checks how it reacts to values the
// registry refuses. Before a test runs, init() builds a fresh window, replaces the directory
// chooser with one that counts its calls, and empties the temporary directory. The tests then fill
// a complete form, break or mend a rule, and read the marks, tooltips, alert lines, warning box
// and written files. Answers for a box have to be queued before the create button is clicked,
// because the box is dealt with inside that click. The helpers at the end measure tooltip
// legibility from painted pixels.
class test_registry_window final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void brokenRuleIsAmberAndAsked_data();
    void brokenRuleIsAmberAndAsked();
    void meansPageFieldIsAmber_data();
    void meansPageFieldIsAmber();
    void redStaysRedOverAmber();
    void batchSizeLengthensTheNumbers();
    void createWritesAnyway();
    void escapeCancels();
    void noBoxWhenEveryRuleHolds();
    void oneStickerOnManyIsAmberAndRunsInOneClick();
    void redLineSaysWhatIsMissing();
    void tooltipsReadOnEveryMark_data();
    void tooltipsReadOnEveryMark();

private:
    // Returns bare file names, not paths, so callers join them to the directory again before
    // opening or removing anything.
    QStringList files_in(const QString& directory) const {
        return QDir(directory).entryList({QStringLiteral("*.xml")}, QDir::Files);
    }
    // The state a cancelled creation must leave behind: form and button usable, and the caption
    // back to its idle text. A failed check here returns from this helper alone; the calling test
    // is recorded as failed but keeps running.
    void expect_ready() const {
        QVERIFY(widget_named<QTabWidget>(*window, "tabWidget")->isEnabled());
        QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
        QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isVisible());
        QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
                 QStringLiteral("Создать xml-файл"));
    }

    // Owned per test: init() creates it and cleanup() destroys it, so marks and tab history never
    // carry over from one data row to the next.
    std::unique_ptr<main_window> window;
    // Zero after a cancelled box proves that the question comes before the chooser; one after a
    // creation proves that the chooser was asked once.
    int chooser_calls = 0;
    // Lives as long as the test object, not one test, which is why init() has to delete the files
    // left in it.
    QTemporaryDir directory;
};

void test_registry_window::init() {
    window = std::make_unique<main_window>();
    // Long enough to read the end of a batch once the worker is done.
    window->set_completion_interval(200);
    chooser_calls = 0;
    // Stands in for the real dialog, which would block the test waiting for a person. It captures
    // this, so the counter and the directory must outlive the window; cleanup() sees to that by
    // destroying the window first.
    window->choose_directory = [this] {
        ++chooser_calls;
        return directory.path();
    };
    // Tests compare the number of files with exactly 0 or 1, so an earlier test's output would
    // make them fail.
    for (const QString& name : files_in(directory.path()))
        QFile::remove(QDir(directory.path()).filePath(name));
    window->show();
    // The tests ask isVisible(), which is true only if the window itself is shown, and send mouse
    // clicks to it. If this check fails, Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void test_registry_window::cleanup() {
    window.reset();
}

// The tab column is zero-based and picks both the page and its alert line. The alert column is the
// tooltip, with the consequence at its end; the line column is what the warning box prints, with
// the tab's name in front and no consequence.
void test_registry_window::brokenRuleIsAmberAndAsked_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("line");

    // One character past the limit of 128, so the row also fixes where the limit lies.
    QTest::newRow("modification of 129 characters")
        << 0 << "lineEdit_4" << QString(129, QChar(u'м'))
        << "Модификация: не длиннее 128 знаков — иначе реестр не примет файл"
        << "Сведения о СИ — Модификация: не длиннее 128 знаков";
    QTest::newRow("cipher with a digit")
        << 1 << "lineEdit_7"
        << "гс1"
        << "Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я — иначе реестр не примет "
           "файл"
        << "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я";
    // A Latin C looks exactly like the Russian one: the place says which to retype.
    QTest::newRow("cipher with a Latin C")
        << 1 << "lineEdit_7"
        << "ГCЧ"
        << "Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я (латинская буква C на "
           "месте 2) — иначе реестр не примет файл"
        << "Сведения о поверке — Шифр знака поверки: от 1 до 3 заглавных русских букв А–Я "
           "(латинская буква C на месте 2)";
    QTest::newRow("sticker number of three digits")
        << 1 << "lineEdit_12"
        << "123"
        << "Номер наклейки: для пригодного СИ обязателен, ровно 11 цифр — иначе реестр не "
           "примет файл"
        << "Сведения о поверке — Номер наклейки: для пригодного СИ обязателен, ровно 11 цифр";
    // The limit applies to an entry, not to the whole list. The semicolon splits the text into a
    // first entry of 5 characters, which passes, and a second of 33, one more than the 32 allowed.
    QTest::newRow("primary standard of 33 characters")
        << 2 << "lineEdit_15" << QStringLiteral("ГЭТ 1;") + QString(33, QChar(u'э'))
        << "Эталоны ГПЭ: каждый номер списка не длиннее 32 знаков — иначе реестр не примет "
           "файл"
        << "Средства поверки — Эталоны ГПЭ: каждый номер списка не длиннее 32 знаков";
    QTest::newRow("other factors of 129 characters")
        << 3 << "lineEdit_28" << QString(129, QChar(u'ф'))
        << "Другие влияющие факторы: не длиннее 128 знаков — иначе реестр не примет файл"
        << "Прочие сведения — Другие влияющие факторы: не длиннее 128 знаков";
    // The one row whose field is a QTextEdit, so it goes through the other branch of the type
    // lambda in the test.
    QTest::newRow("additional information of 1025 characters")
        << 3 << "textEdit_4" << QString(1025, QChar(u'д'))
        << "Дополнительные сведения: не длиннее 1024 знаков — иначе реестр не примет файл"
        << "Прочие сведения — Дополнительные сведения: не длиннее 1024 знаков";
}

// Typed live: the field turns amber, not red, the tab's alert line turns amber
// and names the rule, the gate stays open; the create button then asks, and
// Отмена writes nothing and leaves the window ready. A value the registry takes
// clears both marks.
void test_registry_window::brokenRuleIsAmberAndAsked() {
    QFETCH(int, tab);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, alert);
    QFETCH(QString, line);

    fill_complete_form(*window);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(tab);
    // Looked up as a plain QWidget because the rows name both line edits and a text edit; a wrong
    // name gives null and stops the test at the next check.
    QWidget* const widget = window->findChild<QWidget*>(field);
    QVERIFY(widget);
    // In the order of the tabs, so the row's tab number indexes it directly: tab 2 gives line_3.
    QFrame* const alert_lines[] = {
        widget_named<QFrame>(*window, "line"), widget_named<QFrame>(*window, "line_2"),
        widget_named<QFrame>(*window, "line_3"), widget_named<QFrame>(*window, "line_4")};
    QFrame* const alert_line = alert_lines[tab];
    // Shows that the complete form breaks nothing on this tab, so a mark seen later comes from the
    // typed value.
    QVERIFY(alert_line->isHidden());

    // Kept so that the end of the test can put back a value known to pass. A text edit gets an
    // empty string here, and being emptied is enough to satisfy its length rule.
    const QString original =
        qobject_cast<QLineEdit*>(widget) ? qobject_cast<QLineEdit*>(widget)->text() : QString();
    // The static_cast is unchecked: it holds because the rows name nothing but QLineEdit and
    // QTextEdit fields. A row with another kind of widget would need its own branch.
    const auto type = [&](const QString& value) {
        if (auto* const line_edit = qobject_cast<QLineEdit*>(widget))
            type_into(line_edit, value);
        else
            static_cast<QTextEdit*>(widget)->setPlainText(value);
    };
    type(text);
    // The two marks are separate states, so the test asks for the registry's mark and for the
    // absence of the ordinary one.
    QVERIFY(is_registry_marked(widget));
    QVERIFY(!is_marked(widget));
    QCOMPARE(widget->toolTip(), alert);
    QVERIFY(!alert_line->isHidden());
    QCOMPARE(alert_colour_of(alert_line), veltora::alert_colour::amber);
    QCOMPARE(alert_line->toolTip(), alert);
    // An amber mark warns but does not block. Compare redStaysRedOverAmber, where a missing value
    // disables this button.
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // Must exist before the click: the box opens and closes within mouseClick, which returns only
    // after the answer has been given.
    modal_answers boxes({click_button(QStringLiteral("Отмена"))});
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    QVERIFY(boxes.all_answered());
    QCOMPARE(int(boxes.seen.size()), 1);
    const seen_box& box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Предупреждение"));
    // A single rule is broken, so a single line follows the heading; a second line would mean that
    // some other field was judged broken too.
    QCOMPARE(box.text, QStringLiteral("Реестр не примет эти файлы:\n") + line);
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Создать"), QStringLiteral("Отмена")}));
    // The cancelling button is the default, so pressing Enter without reading does not create
    // files the registry would refuse.
    QCOMPARE(box.default_button, QStringLiteral("Отмена"));
    QCOMPARE(chooser_calls, 0);
    QVERIFY(files_in(directory.path()).isEmpty());
    expect_ready();

    // The sticker row types a literal number of 11 digits; the other rows restore what the field
    // held before.
    type(field == QLatin1String("lineEdit_12") ? QStringLiteral("12345678901") : original);
    QVERIFY(!is_registry_marked(widget));
    QVERIFY(!is_marked(widget));
    QVERIFY(alert_line->isHidden());
}

// The section column is the tool box index, and the amber column lists the object names of all
// fields expected to be marked, which may be more than the one typed into.
void test_registry_window::meansPageFieldIsAmber_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("amber");
    QTest::addColumn<QString>("alert");

    QTest::newRow("a reference material's type of 129 characters")
        << 2 << "lineEditType" << 129 << QStringList{"lineEditType"}
        << "Первая страница «Образец», № типа СО по реестру: не длиннее 128 знаков — иначе реестр "
           "не примет файл";
    QTest::newRow("a reference material's serial number of 129 characters")
        << 2 << "lineEditSerialNumber" << 129 << QStringList{"lineEditSerialNumber"}
        << "Первая страница «Образец», Заводской номер (номер партии) СО: не длиннее 128 знаков — "
           "иначе реестр не примет файл";
    QTest::newRow("a reference material's characteristics of 1025 characters")
        << 2 << "lineEditSpecifications" << 1025 << QStringList{"lineEditSpecifications"}
        << "Первая страница «Образец», Метрологические характеристики СО: не длиннее 1024 знаков — "
           "иначе реестр не примет файл";
    QTest::newRow("an instrument's type of 33 characters")
        << 4 << "lineEditTypeSI" << 33 << QStringList{"lineEditTypeSI"}
        << "Первая страница «СИ», Регистрационный № типа СИ: не длиннее 32 знаков — "
           "иначе реестр не примет файл";
    // One rule covers the serial number and the designation together, so breaking it through
    // either field marks both.
    QTest::newRow("an instrument's designation of 129 characters marks both numbers")
        << 4 << "lineEditInventory" << 129 << QStringList{"lineEditZavNumber", "lineEditInventory"}
        << "Первая страница «СИ», Заводской номер или буквенно-цифровое обозначение: "
           "не длиннее 128 знаков — иначе реестр не примет файл";
}

// A field of a means page under the registry's rule is amber, with its page's
// name in the alert; the other fields of the page stay plain.
void test_registry_window::meansPageFieldIsAmber() {
    QFETCH(int, section);
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(QStringList, amber);
    QFETCH(QString, alert);

    fill_complete_form(*window);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(2);
    widget_named<QToolBox>(*window, "toolBox")->setCurrentIndex(section);
    // Section 2 holds its pages in tabWidget_2, and the other section used here, 4, in
    // tabWidget_3. Page 0 is the one the alerts call the first page.
    QWidget* const page =
        widget_named<QTabWidget>(*window, section == 2 ? "tabWidget_2" : "tabWidget_3")->widget(0);
    QVERIFY(page);
    // The page filled as the check wants it, then the one field too long.
    if (auto* const material = qobject_cast<TabPage_SO*>(page))
        type_into(material->lineEditType, QStringLiteral("ГСО 1"));
    if (auto* const instrument = qobject_cast<TabPage_SI*>(page)) {
        type_into(instrument->lineEditTypeSI, QStringLiteral("12345-01"));
        // A designation is written only while the serial number is blank.
        if (field != QLatin1String("lineEditInventory"))
            type_into(instrument->lineEditZavNumber, QStringLiteral("1"));
    }
    auto* const edit = page->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    type_into(edit, QString(length, QChar(u'н')));

    // findChildren descends the whole page and also returns the editor inside a spin box, which is
    // no form field; its parent being a QSpinBox gives it away.
    for (QLineEdit* const each : page->findChildren<QLineEdit*>()) {
        if (qobject_cast<QSpinBox*>(each->parentWidget()))
            continue;
        // The comparison works both ways: a listed field without a mark fails, and so does an
        // unlisted field with one. The object name is printed because the loop hides which field
        // it was.
        QVERIFY2(is_registry_marked(each) == amber.contains(each->objectName()),
                 qPrintable(each->objectName()));
        QVERIFY2(!is_marked(each), qPrintable(each->objectName()));
    }
    QCOMPARE(edit->toolTip(), alert);
    QVERIFY(!widget_named<QFrame>(*window, "line_3")->isHidden());
    QCOMPARE(alert_colour_of(widget_named<QFrame>(*window, "line_3")),
             veltora::alert_colour::amber);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// A value that is missing keeps its red mark and the red alert line, even when
// another field of the tab breaks a registry rule; once it is filled, the tab's
// line turns amber.
void test_registry_window::redStaysRedOverAmber() {
    fill_complete_form(*window);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    // One digit instead of 11 breaks the sticker rule and gives the amber mark that the red one
    // must later outrank.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_12"), QStringLiteral("1"));
    widget_named<QTabWidget>(*window, "tabWidget")
        ->setCurrentIndex(0); // full-tab checking of tab 2 from now on
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    // Emptying a required field is what turns the line red. The sticker keeps its amber mark
    // meanwhile, so only the line has to choose between the two colours.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_8"), QString());
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_8")));
    QVERIFY(is_registry_marked(widget_named<QLineEdit>(*window, "lineEdit_12")));
    QVERIFY(!widget_named<QFrame>(*window, "line_2")->isHidden());
    QCOMPARE(alert_colour_of(widget_named<QFrame>(*window, "line_2")), veltora::alert_colour::red);
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // With the red cause gone the line must not disappear but fall back to amber, since the
    // sticker is still too short.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_8"), QStringLiteral("ООО"));
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_8")));
    QCOMPARE(alert_colour_of(widget_named<QFrame>(*window, "line_2")),
             veltora::alert_colour::amber);
    QVERIFY(!widget_named<QFrame>(*window, "line_2")->isHidden());
}

// The number rule judges the run's last number too, so the batch size in the
// header alone can break it.
void test_registry_window::batchSizeLengthensTheNumbers() {
    // The rule measures prefix, number and suffix joined, with a limit of 128. The next steps
    // bring the total exactly to the limit, then let the batch size push it over.
    fill_complete_form(*window);
    type_into(widget_named<QLineEdit>(*window, "lineEdit_5"), QString(64, QChar(u'П')));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_25"),
              QString(60, QChar(u'Х'))); // 64 + 4 + 60 = 128
    QVERIFY(!is_registry_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
    QVERIFY(widget_named<QFrame>(*window, "line")->isHidden());

    // By the figures given, the run starts at 98: 98 + 10000 - 1 = 10097. The last number needs
    // five digits, and 64 + 5 + 60 = 129 is one too many.
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(10000); // up to 10097: five digits
    // The length belongs to the three pieces together and shortening any of them would help, so
    // all three are marked.
    for (QWidget* const piece : {widget_named<QLineEdit>(*window, "lineEdit_5"),
                                 widget_named<QLineEdit>(*window, "lineEdit_27"),
                                 widget_named<QLineEdit>(*window, "lineEdit_25")})
        QVERIFY(is_registry_marked(piece));
    QVERIFY(!widget_named<QFrame>(*window, "line")->isHidden());

    // 98 + 1902 - 1 = 1999 is still four digits, so the total is 128 again and the marks must go
    // without any text being edited.
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(1902); // up to 1999
    QVERIFY(!is_registry_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
    QVERIFY(widget_named<QFrame>(*window, "line")->isHidden());
}

// The other answer to the box: choosing to create carries on to the chooser and the file although
// a rule is still broken. An empty sticker on a fit instrument is such a rule, and it leaves the
// button enabled.
void test_registry_window::createWritesAnyway() {
    fill_complete_form(*window);
    type_into(widget_named<QLineEdit>(*window, "lineEdit_12"), QString());
    modal_answers boxes({click_button(QStringLiteral("Создать"))});
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    QVERIFY(boxes.all_answered());
    // Files are written by a worker, so the directory is not read until the generation has ended.
    QVERIFY(generation_ended(*window));
    QCOMPARE(chooser_calls, 1);
    QCOMPARE(files_in(directory.path()).size(), 1);
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Формирование файлов завершено!"));
    // The caption may come back later than the files, so this polls instead of comparing once.
    QTRY_COMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
                 QStringLiteral("Создать xml-файл"));
}

// Closing the box from the keyboard must count as a refusal, with the same result as its cancel
// button: no chooser, no file, window ready.
void test_registry_window::escapeCancels() {
    fill_complete_form(*window);
    type_into(widget_named<QLineEdit>(*window, "lineEdit_7"), QStringLiteral("abc"));
    modal_answers boxes({press_key(Qt::Key_Escape)});
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    QVERIFY(boxes.all_answered());
    QCOMPARE(chooser_calls, 0);
    QVERIFY(files_in(directory.path()).isEmpty());
    expect_ready();
}

// A box that appeared would be answered, and seen; none must be.
void test_registry_window::noBoxWhenEveryRuleHolds() {
    fill_complete_form(*window);
    // Queued in the expectation that it stays unused. If a box did open, the answer would cancel
    // it rather than leave the test hanging, and the checks on the box and the file would fail.
    modal_answers boxes({click_button(QStringLiteral("Отмена"))}, 500);
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    QVERIFY(!boxes.all_answered());
    QVERIFY(boxes.seen.empty());
    QVERIFY(generation_ended(*window));
    QCOMPARE(chooser_calls, 1);
    QCOMPARE(files_in(directory.path()).size(), 1);
}

// The registry takes one sticker on every fit instrument, yet a sticker goes on
// one: the field is amber with the reason, the box asks, and one click makes
// the field the first of a run, which every record then follows.
void test_registry_window::oneStickerOnManyIsAmberAndRunsInOneClick() {
    fill_complete_form(*window);
    // The tab has to be the current one, because isVisible() on the sticker row is false while its
    // page is in the background.
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    auto* const sticker = widget_named<QLineEdit>(*window, "lineEdit_12");
    QVERIFY(!is_registry_marked(sticker)); // one instrument, one sticker

    // With 40 instruments the same valid number becomes a fault: the text of the field has not
    // changed, so the mark must follow the batch size.
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(40);
    // The reason and the advice are kept apart because they appear in different places: the
    // field's tooltip and the box show both, while the label and the alert line show the reason
    // alone.
    const QString shared = QStringLiteral("Номер наклейки 12345678901 — один на все пригодные СИ "
                                          "партии (40 шт.), а наклейка клеится на один СИ");
    const QString advice =
        QStringLiteral(". Отметьте «по порядку», и каждый СИ получит свой номер, начиная с этого.");
    QVERIFY(is_registry_marked(sticker));
    QCOMPARE(sticker->toolTip(), shared + advice);
    QVERIFY(widget_named<QWidget>(*window, "shared_sticker_row")->isVisible());
    QCOMPARE(widget_named<QLabel>(*window, "shared_sticker_label")->text(), shared);
    QFrame* const line = widget_named<QFrame>(*window, "line_2");
    QVERIFY(!line->isHidden());
    QCOMPARE(alert_colour_of(line), veltora::alert_colour::amber);
    QCOMPARE(line->toolTip(), shared);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    {
        // The inner scope ends these answers before the second set is created further down, so the
        // two never wait for a box at the same time.
        modal_answers boxes({click_button(QStringLiteral("Отмена"))});
        QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
        QVERIFY(boxes.all_answered());
        // Unlike a broken format rule, this case has no heading about refused files; the box holds
        // just the reason and the advice.
        QCOMPARE(boxes.seen.front().text, shared + advice);
    }
    QCOMPARE(chooser_calls, 0);
    expect_ready();

    // The button switches the run on and leaves the typed number in place as the first of it,
    // which is enough to clear the amber mark and hide the row.
    QTest::mouseClick(widget_named<QToolButton>(*window, "shared_sticker_button"), Qt::LeftButton);
    QVERIFY(widget_named<QCheckBox>(*window, "checkBox_sticker_run")->isChecked());
    QCOMPARE(sticker->text(), QStringLiteral("12345678901"));
    QVERIFY(!is_registry_marked(sticker));
    QVERIFY(!is_marked(sticker));
    QVERIFY(!widget_named<QWidget>(*window, "shared_sticker_row")->isVisible());
    QVERIFY(line->isHidden());

    // Matches the batch size so that all 40 records land in one file, which the counts below
    // depend on.
    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(40);
    modal_answers none({click_button(QStringLiteral("Отмена"))}, 500);
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    QVERIFY(!none.all_answered());
    QVERIFY(generation_ended(*window));
    const QStringList files = files_in(directory.path());
    QCOMPARE(files.size(), 1);
    QFile written(QDir(directory.path()).filePath(files.front()));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // One element for each of the 40 records. The last number is 12345678901 + 39 = 12345678940,
    // which shows that the run advances by one and starts at the typed value.
    QCOMPARE(bytes.count("<kvel:stickerNum>"), 40);
    QVERIFY(bytes.contains("<kvel:stickerNum>12345678940</kvel:stickerNum>"));

    // An unfit verdict carries no sticker: nothing shared, nothing amber.
    click_choice(widget_named<QCheckBox>(*window, "checkBox_sticker_run"));
    // Switching the run off brings the shared sticker back, so the later disappearance of the mark
    // is due to the verdict alone.
    QVERIFY(is_registry_marked(sticker));
    click_choice(widget_named<QRadioButton>(*window, "radioButton_9"));
    QVERIFY(!is_registry_marked(sticker));
    QVERIFY(!widget_named<QWidget>(*window, "shared_sticker_row")->isVisible());
}

// The red line over a tab tells in its tooltip what keeps the tab incomplete.
void test_registry_window::redLineSaysWhatIsMissing() {
    fill_complete_form(*window);
    auto* const tabs = widget_named<QTabWidget>(*window, "tabWidget");
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0); // tab 2 judged whole from now on
    tabs->setCurrentIndex(1);
    type_into(widget_named<QLineEdit>(*window, "lineEdit_8"), QString());
    // A single space counts as not filled in, so this field is reported just like the emptied one.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_11"), QStringLiteral(" "));
    QFrame* const line = widget_named<QFrame>(*window, "line_2");
    QVERIFY(!line->isHidden());
    QCOMPARE(alert_colour_of(line), veltora::alert_colour::red);
    // One reason per line. The order is not that of the edits: the owner was cleared first, yet
    // the document is listed before it.
    QCOMPARE(line->toolTip().split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("«Документ на методику поверки»: не заполнено"),
                          QStringLiteral("«Владелец СИ»: не заполнено")}));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_11"), QStringLiteral("МП 1-2020"));
    QCOMPARE(line->toolTip(), QStringLiteral("«Владелец СИ»: не заполнено"));
}

namespace {

// The contrast of two colours as WCAG measures it, from 1 to 21.
double contrast(QColor a, QColor b) {
    // Relative luminance: the channels are made linear and then weighted, the weights adding up to
    // 1. White gives 1 and black 0.
    const auto luminance = [](QColor colour) {
        const auto channel = [](double value) {
            value /= 255.0;
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
               0.0722 * channel(colour.blue());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // The 0.05 keeps the division defined for black. White against black gives 1.05 / 0.05 = 21,
    // and two equal colours give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

// The tooltip shown for `widget` as painted: its most frequent colour is the
// background, the one farthest from it the text.
double tooltip_contrast(QWidget* widget) {
    // The widget is passed along so that the tooltip is styled as it would be for that widget; a
    // style sheet meant for the mark could otherwise colour the tip unnoticed.
    QToolTip::showText(widget->mapToGlobal(QPoint(2, 2)), widget->toolTip(), widget);
    QWidget* tip = nullptr;
    // QTipLabel is private to Qt and cannot be named as a type, so the tip is found by class name
    // among the visible top-level widgets.
    for (QWidget* const shown : QApplication::topLevelWidgets())
        if (shown->inherits("QTipLabel") && shown->isVisible())
            tip = shown;
    // No tip counts as contrast 0, below any real ratio, so the caller's threshold fails instead
    // of passing on nothing.
    if (!tip)
        return 0;
    const QImage image = tip->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The starting colour need not occur in the image: value() gives 0 for an absent key, so the
    // first colour counted replaces it.
    QRgb background = 0;
    for (auto each = counts.cbegin(); each != counts.cend(); ++each)
        if (each.value() > counts.value(background))
            background = each.key();
    // Smoothed letter edges are blends lying nearer the background, so the maximum picks the full
    // text colour. A tip of one colour stays at 1 and fails.
    double best = 1;
    for (auto each = counts.cbegin(); each != counts.cend(); ++each)
        best = std::max(best, contrast(QColor(background), QColor(each.key())));
    QToolTip::hideText();
    return best;
}

} // namespace

// The row's text steers the test: a leading "red" selects the missing-value case, and the rest
// tells the field from the alert line.
void test_registry_window::tooltipsReadOnEveryMark_data() {
    QTest::addColumn<QString>("mark");
    QTest::newRow("amber field") << "field";
    QTest::newRow("amber line") << "line";
    QTest::newRow("red field") << "red field";
    QTest::newRow("red line") << "red line";
}

// Dark words on a light tooltip whatever the mark's colour: at least the 4.5 to
// 1 that ordinary text needs to be read.
void test_registry_window::tooltipsReadOnEveryMark() {
    QFETCH(QString, mark);
    fill_complete_form(*window);
    auto* const tabs = widget_named<QTabWidget>(*window, "tabWidget");
    tabs->setCurrentIndex(1);
    QWidget* shown = nullptr;
    if (mark.startsWith(QLatin1String("red"))) {
        // Leaving the tab and coming back makes it judged as a whole, without which the emptied
        // field would not be sure to turn red.
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        type_into(widget_named<QLineEdit>(*window, "lineEdit_8"), QString());
        QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_8")));
        shown = mark == QLatin1String("red line") ? widget_named<QWidget>(*window, "line_2")
                                                  : widget_named<QWidget>(*window, "lineEdit_8");
    } else {
        type_into(widget_named<QLineEdit>(*window, "lineEdit_7"), QStringLiteral("ГCЧ"));
        QVERIFY(is_registry_marked(widget_named<QLineEdit>(*window, "lineEdit_7")));
        shown = mark == QLatin1String("line") ? widget_named<QWidget>(*window, "line_2")
                                              : widget_named<QWidget>(*window, "lineEdit_7");
    }
    // Qt shows no tip for an empty text, so this separates a missing tooltip from an illegible
    // one.
    QVERIFY(!shown->toolTip().isEmpty());
    const double measured = tooltip_contrast(shown);
    QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured)));
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(test_registry_window)
#include "test_registry_window.moc"
