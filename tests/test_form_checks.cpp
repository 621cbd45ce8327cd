// Live validation: the tab checks, the marks, the alert lines, the mode
// switches, typed dates and the generation gate, driven through real widgets.

#include "window_fixture.h"

#include "means_strip.h"
#include "tab_pages.h"
#include "window_widgets.h"

#include <QCalendarWidget>
#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Drives a real main window through its widgets and compares what the operator would see: red
// marks, alert lines, messages, tab captions and the state of the create button, which serves as
// the gate. Each run gets its own window from init(), destroyed in cleanup(), so nothing carries
// over between data rows. Many tests first call fill_complete_form(), so that the button then
// depends only on the one thing the test spoils. The private helpers bring the window into the
// needed state: leaving a tab has it judged whole, while a plain edit judges only the edited field
// until then.
class test_form_checks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedDates_data();
    void typedDates();
    void firstKeystrokeClosesTheGate();
    void senderOnlyUntilTheTabIsLeft();
    void malformedCounterKeepsTabIncomplete_data();
    void malformedCounterKeepsTabIncomplete();
    void spacesKeepTheTabIncompleteAndAreMarked();
    void blankRequiredTextKeepsTheGateClosed_data();
    void blankRequiredTextKeepsTheGateClosed();
    void dateConflicts_data();
    void dateConflicts();
    void incompleteTabKeepsDateMessage();
    void verdictSwitch();
    void methodWithoutMeans();
    void reducedScope();
    void switchingToEmptyAlternativeClosesGate_data();
    void switchingToEmptyAlternativeClosesGate();
    void serialModeSwitchMovesTheMark();
    void referenceMaterialTabs();
    void measuringInstrumentTabs();
    void failingMaterialOutlastsAnAcceptedInstrument();
    void addTabAloneIsNoMeans();
    void noMeansMessageAfterFailingTabGoes();
    void closingAMeansTabChecksTabThreeOnce_data();
    void closingAMeansTabChecksTabThreeOnce();
    void completeFormOpensGateAndWrites();
    void oneReadAndOneJudgementPerKeystroke_data();
    void oneReadAndOneJudgementPerKeystroke();

private:
    // Owned by the fixture: created in init(), deleted in cleanup(), null in between. A test must
    // not keep widget pointers beyond its own run, because they die with the window.
    main_window* window = nullptr;

    void leave_tab(int tab);
    // Returns null instead of asserting, since QVERIFY would only leave the helper and not the
    // test. Callers therefore check the result before they touch the page.
    template <typename Page> Page* add_means_tab(QTabWidget* strip, int section);
    void put_bare_add_tab(QTabWidget* strip);
};

// Qt Test runs this before each test function and again before each data row, so marks, accepted
// dates and the record of tabs already left start afresh for every row.
void test_form_checks::init() {
    window = new main_window;
    window->show();
    // Showing a window is asynchronous on most platforms; later steps send mouse clicks and keys
    // to its widgets, so the test waits until it is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Runs after each data row as well, so the window, and with it all pages added to its strips,
// lives for one row only.
void test_form_checks::cleanup() {
    delete window;
    window = nullptr;
}

// Switches away from `tab` as the operator does, so that it is checked whole.
void test_form_checks::leave_tab(int tab) {
    // Selecting the tab first makes the next line a real departure. Without it, a test standing on
    // another page would never leave the tab it wants judged.
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(tab);
    // Tab 0 is left for tab 1, any other for tab 0: leave_tab(3) ends on tab 0. A test that goes
    // on working in the left tab has to select it again.
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(tab == 0 ? 1 : 0);
}

// Adds a data tab as the operator does: the first by opening the strip's
// section, the next ones with the add button on the strip's last tab.
template <typename Page> Page* test_form_checks::add_means_tab(QTabWidget* strip, int section) {
    // The strips and their add buttons sit on the third main tab, which has to be the current one
    // for the mouse click below to reach a visible button.
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(2);
    // An empty strip has no add tab yet, so there is no button to press; opening its toolbox
    // section creates the first data tab. This needs the section to change, as selecting the
    // current one signals nothing.
    if (strip->count() == 0) {
        widget_named<QToolBox>(*window, "toolBox")->setCurrentIndex(section);
    } else {
        // The button is disabled while a page of the strip fails its check, so a test must fill
        // the pages it has before it asks for another. Otherwise it gets null here.
        QToolButton* const add_button = means_strip::add_button_of(strip);
        if (!add_button || !add_button->isEnabled())
            return nullptr;
        QTest::mouseClick(add_button, Qt::LeftButton);
    }
    // The add tab stays last, so the newest data page is next to last: one page gives a count of 2
    // and index 0, two pages give 3 and index 1. If nothing was added to an empty strip, the index
    // is -2, the widget is null and so is the cast.
    return qobject_cast<Page*>(strip->widget(strip->count() - 2));
}

// A strip left with its add tab alone, a shape the strip itself passes
// through only inside a close; built by hand to pin what the check makes of it.
void test_form_checks::put_bare_add_tab(QTabWidget* strip) {
    // Expects an empty strip: the new tab then has index 0, which the next line relies on when it
    // places the button. The strip takes the page over as its child.
    strip->addTab(new QWidget, QString());
    strip->tabBar()->setTabButton(0, QTabBar::RightSide, new QToolButton);
}

// Each row gives the text typed and the three places its outcome shows: the field, the stored date
// and the calendar. A refused text falls back to the date accepted before it, or to an empty field
// if there was none.
void test_form_checks::typedDates_data() {
    QTest::addColumn<QString>("stored_before"); // typed and accepted first, empty for none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("selected"); // the calendar's selection after; null for today

    QTest::newRow("one-digit day and month") << ""
                                             << "1.2.2021"
                                             << "01.02.2021"
                                             << "2021-02-01" << QDate(2021, 2, 1);
    // The day does not exist, so the field returns to 15.01.2021 and both the stored date and the
    // calendar's selection stay there, as if nothing had been typed.
    QTest::newRow("31 February, a date kept") << "15.01.2021"
                                              << "31.02.2021"
                                              << "15.01.2021"
                                              << "2021-01-15" << QDate(2021, 1, 15);
    QTest::newRow("31 February, nothing kept") << ""
                                               << "31.02.2021"
                                               << ""
                                               << "" << QDate();
    // A two-digit year is refused rather than completed, so 01.01.21 can end up neither in 1921
    // nor in 2021.
    QTest::newRow("two-digit year") << ""
                                    << "01.01.21"
                                    << ""
                                    << "" << QDate();
    QTest::newRow("leap day") << ""
                              << "29.02.2020"
                              << "29.02.2020"
                              << "2020-02-29" << QDate(2020, 2, 29);
    QTest::newRow("no leap day") << ""
                                 << "29.02.2021"
                                 << ""
                                 << "" << QDate();
    // Together with the next row this pins an asymmetry: a space after the date makes the text
    // unacceptable, while one before a one-digit day is tolerated and the date is rewritten as
    // 01.02.2021.
    QTest::newRow("trailing space") << ""
                                    << "1.2.2021 "
                                    << ""
                                    << "" << QDate();
    QTest::newRow("space before a one-digit day") << ""
                                                  << " 1.2.2021"
                                                  << "01.02.2021"
                                                  << "2021-02-01" << QDate(2021, 2, 1);
    // Emptying the field is a valid outcome, not a refusal: the earlier date is dropped from the
    // field and the form instead of being restored. Only the calendar still points to 1 March
    // 2021.
    QTest::newRow("empty clears the date") << "01.03.2021"
                                           << ""
                                           << ""
                                           << "" << QDate(2021, 3, 1);
    // The year keeps its leading zero in both notations, 05.03.0999 in the field and 0999-03-05 in
    // the form, so the stored text has four year digits here too.
    QTest::newRow("before the year 1000") << ""
                                          << "5.3.0999"
                                          << "05.03.0999"
                                          << "0999-03-05" << QDate(999, 3, 5);
}

void test_form_checks::typedDates() {
    QFETCH(QString, stored_before);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(QDate, selected);
    // Where no date was ever accepted, the calendar still has its initial selection, the current
    // day. The data row cannot name that day as a constant, so a null date stands for it.
    if (selected.isNull())
        selected = QDate::currentDate();

    // Both date fields go through the same rows, so they have to agree on which texts they accept.
    // They differ only in the marks compared after the loop.
    for (QLineEdit* field : {widget_named<QLineEdit>(*window, "lineEdit_9"),
                             widget_named<QLineEdit>(*window, "lineEdit_10")}) {
        // Reads the date from a newly taken form model and not from the widget, so a field that
        // shows the right text but stores something else is caught.
        const auto date = [&] {
            const veltora::form_model form = window->current_form();
            return field == widget_named<QLineEdit>(*window, "lineEdit_9") ? form.vrfDate
                                                                           : form.validDate;
        };
        // The earlier date goes through the same typing path, so it is really accepted and stored.
        // Setting the field's text alone would not prove that there is a date to fall back on.
        if (!stored_before.isEmpty())
            type_date(field, stored_before);
        // The caption may already be the closed one from an earlier step. Blanking it makes the
        // later comparison prove that this date ran the gate again, even when the text was refused
        // and nothing changed.
        widget_named<QPushButton>(*window, "pushButton")->setText(QString());
        type_date(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(date(), stored);
        // Only an accepted date moves the calendar's selection.
        QCOMPARE(calendar_popup_of(field).calendar->selectedDate(), selected);
        // Every outcome re-checks tab 2, which runs the gate.
        QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
                 QStringLiteral("Заполните форму"));
    }
    // A verification date left empty is marked by the check; the other never.
    QCOMPARE(is_marked(widget_named<QLineEdit>(*window, "lineEdit_9")), shown.isEmpty());
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_10")));
}

void test_form_checks::firstKeystrokeClosesTheGate() {
    // A new window shows the open caption although its fields are empty, because the caption
    // changes only with a judgement. This is the state that the single keystroke below has to end.
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
    QTest::keyClicks(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("x"));
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Заполните форму"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_form_checks::senderOnlyUntilTheTabIsLeft() {
    // Typing a character and deleting it leaves the field as empty as its untouched neighbour. The
    // only difference is that it has been edited, and that alone earns it a mark.
    QTest::keyClicks(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("x"));
    QTest::keyClick(widget_named<QLineEdit>(*window, "lineEdit_4"), Qt::Key_Backspace);
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_4")));
    QVERIFY(!is_marked(
        widget_named<QLineEdit>(*window, "lineEdit"))); // never touched, so not judged yet
    QVERIFY(widget_named<QFrame>(*window, "line")->isHidden());

    // Leaving the tab judges it whole: fields never touched are now marked and the alert line
    // appears. From here on the alert line also follows single edits, as the steps below show.
    leave_tab(0);
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit")));
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
    QVERIFY(!widget_named<QFrame>(*window, "line")->isHidden());
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(0);

    // The three missing fields are filled one after another, the counter last. The alert line must
    // outlast the first two and go with the third, so it stands for the whole tab and not for the
    // field just edited.
    type_into(widget_named<QLineEdit>(*window, "lineEdit"), QStringLiteral("T"));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("M"));
    QVERIFY(!widget_named<QFrame>(*window, "line")->isHidden()); // the counter is still missing
    type_into(widget_named<QLineEdit>(*window, "lineEdit_27"), QStringLiteral("1"));
    QVERIFY(widget_named<QFrame>(*window, "line")->isHidden());
    leave_tab(0); // the whole tab judged complete: still no alert line
    QVERIFY(widget_named<QFrame>(*window, "line")->isHidden());
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit")) &&
            !is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
}

void test_form_checks::malformedCounterKeepsTabIncomplete_data() {
    QTest::addColumn<QString>("counter");
    // Neither text is empty, so a check for mere presence would accept both. The counter has to be
    // rejected for its content: a letter after digits in one row, nothing but spaces in the other.
    QTest::newRow("letter") << "12a";
    QTest::newRow("spaces") << "   ";
}

void test_form_checks::malformedCounterKeepsTabIncomplete() {
    QFETCH(QString, counter);
    fill_complete_form(*window); // every other tab complete: the gate shows tab 1's verdict
    type_into(widget_named<QLineEdit>(*window, "lineEdit"), QStringLiteral("T"));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("M"));
    // The bad counter is entered last, so the verdict right after it comes from the counter's own
    // edit. The edit of another field further down then shows that the fault is not forgotten.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_27"), counter);
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));

    // Editing another field keeps the mark and the verdict.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("M2"));
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// A type of only spaces would be written as an empty element and leave the file
// name without its type: the tab stays incomplete, as its red mark says.
void test_form_checks::spacesKeepTheTabIncompleteAndAreMarked() {
    fill_complete_form(*window); // every other tab complete: the gate shows tab 1's verdict
    type_into(widget_named<QLineEdit>(*window, "lineEdit"), QStringLiteral("   "));
    type_into(widget_named<QLineEdit>(*window, "lineEdit_4"), QStringLiteral("M"));
    // Leading zeros are allowed in the counter: 007 is not marked below, which leaves the type of
    // three spaces as the only reason for the closed gate.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_27"), QStringLiteral("007"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit")));
    QVERIFY(widget_named<QFrame>(*window, "line")
                ->isHidden()); // sender-only checking shows no alert line

    // The second half repeats the checks after a full judgement of the tab. The mark and the
    // closed gate stay as they were; what is new is the alert line.
    leave_tab(0);
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit")));
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
    QVERIFY(!widget_named<QFrame>(*window, "line")->isHidden());
}

// Each row names a required text, the tab it is on and, where needed, the choice that makes it
// required. The tab number also selects the alert line to watch, so it must match the field's real
// place.
void test_form_checks::blankRequiredTextKeepsTheGateClosed_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("field");  // object name, or a member of a new means tab
    QTest::addColumn<QString>("choice"); // clicked first to make the field required
    QTest::addColumn<QString>("blank");

    QTest::newRow("tab 1, registry type") << 0 << "lineEdit"
                                          << ""
                                          << "   ";
    QTest::newRow("tab 1, modification") << 0 << "lineEdit_4"
                                         << ""
                                         << "  ";
    QTest::newRow("tab 1, chosen title") << 0 << "lineEdit_2"
                                         << "radioButton_2"
                                         << " ";
    QTest::newRow("tab 2, cipher") << 1 << "lineEdit_7"
                                   << ""
                                   << "   ";
    QTest::newRow("tab 2, owner") << 1 << "lineEdit_8"
                                  << ""
                                  << " ";
    QTest::newRow("tab 2, method") << 1 << "lineEdit_11"
                                   << ""
                                   << "  ";
    QTest::newRow("tab 2, reasons when unfit") << 1 << "lineEdit_13"
                                               << "radioButton_9"
                                               << " ";
    QTest::newRow("tab 3, instrument type") << 2 << "lineEditTypeSI"
                                            << ""
                                            << "  ";
    QTest::newRow("tab 4, temperature") << 3 << "lineEdit_19"
                                        << ""
                                        << " ";
    QTest::newRow("tab 4, humidity") << 3 << "lineEdit_21"
                                     << ""
                                     << "    ";
    // The only row with a multi-line field, hence the line break in the blank text: spaces and
    // breaks mixed must count as empty too.
    QTest::newRow("tab 4, description of a reduced scope") << 3 << "textEdit_3"
                                                           << "checkBox_4"
                                                           << " \n ";
}

// A required text of only white space is marked and keeps its tab, and so the
// create button, closed: first while the tab is checked by its sender only,
// then after the operator has left it; a real text opens the gate again.
void test_form_checks::blankRequiredTextKeepsTheGateClosed() {
    QFETCH(int, tab);
    QFETCH(QString, field);
    QFETCH(QString, choice);
    QFETCH(QString, blank);

    fill_complete_form(*window);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(tab);
    QWidget* widget = nullptr;
    // This name belongs to a page that exists only once a tab has been added, so the page is
    // created here. Its number is filled in at once, which leaves the type as the only thing that
    // can keep the tab closed.
    if (field == QLatin1String("lineEditTypeSI")) {
        auto* page = add_means_tab<TabPage_SI>(widget_named<QTabWidget>(*window, "tabWidget_3"), 4);
        QVERIFY(page);
        type_into(page->lineEditZavNumber, QStringLiteral("1"));
        widget = page->lineEditTypeSI;
    } else {
        widget = window->findChild<QWidget*>(field);
    }
    QVERIFY(widget);
    // Has to come before the blank text: until the button is clicked, the field is not required
    // and a blank in it would rightly be accepted.
    if (!choice.isEmpty())
        click_choice(window->findChild<QAbstractButton*>(choice));

    // Enters text into either kind of field. The cast to QTextEdit is unchecked and holds only
    // while the data rows name line edits and text edits; a row with another kind of widget would
    // break it.
    const auto type = [&](const QString& text) {
        if (auto* line_edit = qobject_cast<QLineEdit*>(widget))
            type_into(line_edit, text);
        else
            static_cast<QTextEdit*>(widget)->setPlainText(text);
    };
    QFrame* const alert_lines[] = {
        widget_named<QFrame>(*window, "line"), widget_named<QFrame>(*window, "line_2"),
        widget_named<QFrame>(*window, "line_3"), widget_named<QFrame>(*window, "line_4")};
    // Indexed by the row's tab number, 0 to 3, so a row for tab 3 watches line_4.
    QFrame* const alert_line = alert_lines[tab];

    type(blank);
    QVERIFY(is_marked(widget));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Заполните форму"));

    // After the departure the tab is judged whole, which brings up its alert line. The test then
    // returns to it, so that the real text below is typed where an operator would type it.
    leave_tab(tab);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(tab);
    QVERIFY(is_marked(widget));
    QVERIFY(!alert_line->isHidden());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // A text every rule of the registry takes, the cipher's included.
    type(QStringLiteral("Ж"));
    QVERIFY(!is_marked(widget));
    QVERIFY(alert_line->isHidden());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));
}

// The dates are set against the verification date of the complete form. With 01.06.2020 taken as
// equal, 31.05.2020 is one day too early and 02.06.2020 one day later, so the rows cover both
// sides of the limit.
void test_form_checks::dateConflicts_data() {
    QTest::addColumn<QString>("valid_until");
    QTest::addColumn<QString>("message"); // empty: no conflict

    QTest::newRow("equal dates") << "01.06.2020"
                                 << "Даты не могут быть одинаковыми";
    QTest::newRow("valid-until a day earlier")
        << "31.05.2020"
        << "Окончание действия поверки не может наступать раньше ее проведения";
    QTest::newRow("valid-until later") << "02.06.2020"
                                       << "";
    // An empty valid-until date is allowed and conflicts with nothing, so it must not be compared
    // as if it were an early date.
    QTest::newRow("no valid-until date") << ""
                                         << "";
}

void test_form_checks::dateConflicts() {
    QFETCH(QString, valid_until);
    QFETCH(QString, message);

    fill_complete_form(*window);
    widget_named<QTabWidget>(*window, "tabWidget")
        ->setCurrentIndex(1); // entering tab 2 does not leave it
    type_date(widget_named<QLineEdit>(*window, "lineEdit_10"), valid_until);

    // The label, the alert line and the button all follow from one fact, whether the row expects a
    // message. The alert line shows here without the tab having been left, unlike that of a merely
    // incomplete tab.
    QCOMPARE(!widget_named<QLabel>(*window, "label_43")->isHidden(), !message.isEmpty());
    QCOMPARE(!widget_named<QFrame>(*window, "line_2")->isHidden(), !message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(widget_named<QLabel>(*window, "label_43")->text(), message);
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->isEnabled(), message.isEmpty());
    // A conflict concerns two dates, so it is told by the message alone. The field itself holds a
    // valid date and must not turn red.
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_10")));
}

void test_form_checks::incompleteTabKeepsDateMessage() {
    fill_complete_form(*window);
    // Equal to the verification date, so the conflict message is up before the tab is made
    // incomplete as well.
    type_date(widget_named<QLineEdit>(*window, "lineEdit_10"), QStringLiteral("01.06.2020"));
    QVERIFY(!widget_named<QLabel>(*window, "label_43")->isHidden());

    // Adds a second fault, a missing required field, to the standing conflict. The message must
    // survive both the check of this single field and the full check after the tab is left.
    widget_named<QLineEdit>(*window, "lineEdit_11")->clear();
    QVERIFY(!widget_named<QLabel>(*window, "label_43")->isHidden());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    leave_tab(1);
    QVERIFY(!widget_named<QFrame>(*window, "line_2")->isHidden());
    QVERIFY(!widget_named<QLabel>(*window, "label_43")->isHidden());
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_11")));
}

void test_form_checks::verdictSwitch() {
    fill_complete_form(*window);
    // Ticked only to be followed through the switch: the unfit verdict disables the box, yet it
    // must stay ticked.
    widget_named<QCheckBox>(*window, "checkBox_2")->setChecked(true);
    // Has tab 2 judged whole while it is complete. Because of this, the switch below shows the
    // alert line at once and not only after the next departure.
    leave_tab(1);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // setChecked() emits toggled() but not clicked(), so the window has to react to the change of
    // state itself. The reasons field becomes required at that moment and is marked although
    // nobody has typed in it.
    widget_named<QRadioButton>(*window, "radioButton_9")->setChecked(true);
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_13")));
    QVERIFY(!widget_named<QFrame>(*window, "line_2")->isHidden());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(widget_named<QLineEdit>(*window, "lineEdit_13")->isEnabled() &&
            widget_named<QLabel>(*window, "label_10")->isEnabled());
    QVERIFY(!widget_named<QCheckBox>(*window, "checkBox_2")->isEnabled() &&
            !widget_named<QLineEdit>(*window, "lineEdit_12")->isEnabled());
    QVERIFY(widget_named<QCheckBox>(*window, "checkBox_2")->isChecked());

    type_into(widget_named<QLineEdit>(*window, "lineEdit_13"), QStringLiteral("сломан"));
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    widget_named<QLineEdit>(*window, "lineEdit_13")->clear();
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // The reasons were cleared just before, so the gate opens again only because the field is no
    // longer required. An empty field of the unchosen verdict must not count.
    widget_named<QRadioButton>(*window, "radioButton_8")->setChecked(true);
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_13")));
    QVERIFY(!widget_named<QLineEdit>(*window, "lineEdit_13")->isEnabled());
    QVERIFY(widget_named<QFrame>(*window, "line_2")->isHidden());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_form_checks::methodWithoutMeans() {
    fill_complete_form(*window);
    // Removes the one means the complete form lists. Tab 3 then has neither a means nor a method
    // that does without one, which is what the message asks for.
    widget_named<QLineEdit>(*window, "lineEdit_15")->clear();
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(!widget_named<QLabel>(*window, "label_24")->isHidden());
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral("Необходимо заполнить хотя бы одно поле"));
    QVERIFY(widget_named<QComboBox>(*window, "comboBox")->isEnabled());

    // Item 0 means that no such method is chosen; each of the items 1 to 4 replaces the list of
    // means. With any of them the toolbox is disabled and the tab is complete without an entry.
    for (int item = 1; item <= 4; ++item) {
        widget_named<QComboBox>(*window, "comboBox")->setCurrentIndex(item);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by
        // the user, so the test sends it by hand.
        emit widget_named<QComboBox>(*window, "comboBox")->activated(item);
        QVERIFY(!widget_named<QToolBox>(*window, "toolBox")->isEnabled());
        QVERIFY(widget_named<QLabel>(*window, "label_24")->isHidden() &&
                widget_named<QFrame>(*window, "line_3")->isHidden());
        QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    }

    // Going back to item 0 makes a means required again, so the gate closes without any field
    // having been edited and the same message returns.
    widget_named<QComboBox>(*window, "comboBox")->setCurrentIndex(0);
    emit widget_named<QComboBox>(*window, "comboBox")->activated(0);
    QVERIFY(widget_named<QToolBox>(*window, "toolBox")->isEnabled());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(!widget_named<QFrame>(*window, "line_3")->isHidden());
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral("Необходимо заполнить хотя бы одно поле"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // A means entered disables the choice of a method.
    type_into(widget_named<QLineEdit>(*window, "lineEdit_18"), QStringLiteral("ДРГ.1"));
    // The two ways to complete the tab exclude each other: a method disables the toolbox, and an
    // entered means disables the list of methods.
    QVERIFY(!widget_named<QComboBox>(*window, "comboBox")->isEnabled());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_form_checks::reducedScope() {
    fill_complete_form(*window);
    // The tab is left once while complete and opened again, so it counts as judged whole. The tick
    // below can then raise the alert line straight away.
    leave_tab(3);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(3);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    click_choice(widget_named<QCheckBox>(*window, "checkBox_4"));
    QVERIFY(widget_named<QTextEdit>(*window, "textEdit_3")->isEnabled() &&
            widget_named<QLabel>(*window, "label_30")->isEnabled());
    QVERIFY(is_marked(widget_named<QTextEdit>(*window, "textEdit_3")));
    QVERIFY(!widget_named<QFrame>(*window, "line_4")->isHidden());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // Two line breaks make a text that is not empty but has nothing to read. The field stays
    // marked and the tab stays closed, exactly as with no text at all.
    widget_named<QTextEdit>(*window, "textEdit_3")->setPlainText(QStringLiteral("\n\n"));
    QVERIFY(
        is_marked(widget_named<QTextEdit>(*window, "textEdit_3"))); // line breaks only are blank
    QVERIFY(!widget_named<QFrame>(*window, "line_4")->isHidden());  // and keep the tab incomplete
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    widget_named<QTextEdit>(*window, "textEdit_3")->setPlainText(QStringLiteral("только давление"));
    QVERIFY(!is_marked(widget_named<QTextEdit>(*window, "textEdit_3")));

    // Unticking also wipes the text instead of only disabling the field. A description entered
    // earlier therefore cannot stay behind in a form that no longer declares a reduced scope.
    click_choice(widget_named<QCheckBox>(*window, "checkBox_4"));
    QVERIFY(widget_named<QTextEdit>(*window, "textEdit_3")->toPlainText().isEmpty());
    QVERIFY(!widget_named<QTextEdit>(*window, "textEdit_3")->isEnabled() &&
            !widget_named<QLabel>(*window, "label_30")->isEnabled());
    QVERIFY(!is_marked(widget_named<QTextEdit>(*window, "textEdit_3")));
    QVERIFY(widget_named<QFrame>(*window, "line_4")->isHidden());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

void test_form_checks::switchingToEmptyAlternativeClosesGate_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("other_field");
    QTest::newRow("type name") << "radioButton_2"
                               << "lineEdit_2";
    QTest::newRow("type before 1993") << "radioButton_3"
                                      << "lineEdit_3";
    QTest::newRow("designations") << "radioButton_5"
                                  << "lineEdit_29";
}

// Switches from a filled alternative to an empty one and back. The verdict has to follow the
// chosen alternative only, so the switch closes the gate and the way back opens it.
void test_form_checks::switchingToEmptyAlternativeClosesGate() {
    QFETCH(QString, button);
    QFETCH(QString, other_field);
    fill_complete_form(*window);
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    auto* choice = window->findChild<QRadioButton*>(button);
    click_choice(choice);
    QVERIFY(choice->isChecked());
    QVERIFY(window->findChild<QLineEdit*>(other_field)->isEnabled());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Заполните форму"));

    // The designations button is paired with radioButton_4, the two type buttons with radioButton.
    // Nothing is retyped, so the reopened gate also shows that the first alternative kept its
    // text.
    click_choice(button == QLatin1String("radioButton_5")
                     ? widget_named<QRadioButton>(*window, "radioButton_4")
                     : widget_named<QRadioButton>(*window, "radioButton"));
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QVERIFY(!window->findChild<QLineEdit*>(other_field)->isEnabled());
}

void test_form_checks::serialModeSwitchMovesTheMark() {
    type_into(widget_named<QLineEdit>(*window, "lineEdit_27"), QStringLiteral("12a"));
    // Entered while its mode is not chosen. setText() works on a disabled field too, where keys
    // would not, and the text must stay unjudged until the mode is switched.
    widget_named<QLineEdit>(*window, "lineEdit_29")->setText(QStringLiteral("x"));
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));

    // Both fields hold unacceptable text throughout, so only the mode decides which one is marked.
    // The mark leaves the field that is being disabled and appears on the other without an edit.
    widget_named<QRadioButton>(*window, "radioButton_5")->setChecked(true);
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
    QVERIFY(!widget_named<QLineEdit>(*window, "lineEdit_27")->isEnabled());
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_29")));

    // The counter still holds 12a, so its mark has to come back with its mode, again without any
    // typing.
    widget_named<QRadioButton>(*window, "radioButton_4")->setChecked(true);
    QVERIFY(!is_marked(widget_named<QLineEdit>(*window, "lineEdit_29")));
    QVERIFY(is_marked(widget_named<QLineEdit>(*window, "lineEdit_27")));
}

void test_form_checks::referenceMaterialTabs() {
    fill_complete_form(*window);
    // With the other means removed, the two pages added below alone decide whether tab 3 is
    // complete.
    widget_named<QLineEdit>(*window, "lineEdit_15")->clear();
    QTabWidget* strip = widget_named<QTabWidget>(*window, "tabWidget_2");
    auto* first = add_means_tab<TabPage_SO>(strip, 2);
    QVERIFY(first);
    type_into(first->lineEditType, QStringLiteral("ГСО 1"));
    // Possible only because the first page has just been filled: an empty page disables the add
    // button and the helper would return null. The first page is emptied again afterwards, to have
    // two failing pages at once.
    auto* second = add_means_tab<TabPage_SO>(strip, 2);
    QVERIFY(second);
    first->lineEditType->clear();

    QToolButton* const add_button = means_strip::add_button_of(strip);
    // Exclamation marks around the caption flag the page that failed. The check stops at the first
    // failure, so with both pages empty only the first is flagged and only its field is marked.
    QCOMPARE(strip->tabText(0), QStringLiteral("!Образец!"));
    // Not visited after the first failure, although empty as well.
    QCOMPARE(strip->tabText(1), QStringLiteral("Образец"));
    QVERIFY(is_marked(first->lineEditType) && !is_marked(second->lineEditType));
    QVERIFY(!add_button->isEnabled());
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral(
                 "Необходимо проверить вкладку Стандартные образцы, применяемые при поверке"));
    QVERIFY(!widget_named<QComboBox>(*window, "comboBox")->isEnabled());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // With the first page repaired, the check gets as far as the second one and the flag moves
    // there. Filling that as well clears the message, the alert line and the disabled add button
    // together.
    type_into(first->lineEditType, QStringLiteral("ГСО 1"));
    QCOMPARE(strip->tabText(0), QStringLiteral("Образец"));
    QCOMPARE(strip->tabText(1), QStringLiteral("!Образец!"));
    type_into(second->lineEditType, QStringLiteral("ГСО 2"));
    QVERIFY(add_button->isEnabled());
    QVERIFY(widget_named<QLabel>(*window, "label_24")->isHidden() &&
            widget_named<QFrame>(*window, "line_3")->isHidden());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// With both strips failing, the instruments' message is the one shown.
void test_form_checks::measuringInstrumentTabs() {
    fill_complete_form(*window);
    auto* page = add_means_tab<TabPage_SI>(widget_named<QTabWidget>(*window, "tabWidget_3"), 4);
    QVERIFY(page);
    type_into(page->lineEditTypeSI, QStringLiteral("12345-01"));
    type_into(page->lineEditZavNumber, QStringLiteral("1"));
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    // The new material page is empty and therefore fails at once. The instrument is spoiled after
    // it, so the message compared below must win by the order of the strips and not by which fault
    // came first.
    auto* material = add_means_tab<TabPage_SO>(widget_named<QTabWidget>(*window, "tabWidget_2"), 2);
    QVERIFY(material);
    page->lineEditTypeSI->clear();
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral("Необходимо проверить вкладку СИ, применяемые при поверке"));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_2")->tabText(0),
             QStringLiteral("!Образец!"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// An instrument accepted after a failing reference material hides nothing: the
// material's message and the alert line stand, and the gate stays closed.
void test_form_checks::failingMaterialOutlastsAnAcceptedInstrument() {
    fill_complete_form(*window);
    auto* material = add_means_tab<TabPage_SO>(widget_named<QTabWidget>(*window, "tabWidget_2"), 2);
    QVERIFY(material);
    auto* instrument =
        add_means_tab<TabPage_SI>(widget_named<QTabWidget>(*window, "tabWidget_3"), 4);
    QVERIFY(instrument);
    // This edit belongs to the instrument, but the check it starts covers both strips. If it
    // looked at the instrument alone, accepting it would hide the material's message.
    type_into(instrument->lineEditTypeSI, QStringLiteral("12345-01"));
    type_into(instrument->lineEditZavNumber, QStringLiteral("1"));

    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_3")->tabText(0), QStringLiteral("СИ"));
    QCOMPARE(widget_named<QTabWidget>(*window, "tabWidget_2")->tabText(0),
             QStringLiteral("!Образец!"));
    QVERIFY(!widget_named<QLabel>(*window, "label_24")->isHidden() &&
            !widget_named<QFrame>(*window, "line_3")->isHidden());
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral(
                 "Необходимо проверить вкладку Стандартные образцы, применяемые при поверке"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    type_into(material->lineEditType, QStringLiteral("ГСО 1"));
    QVERIFY(widget_named<QLabel>(*window, "label_24")->isHidden() &&
            widget_named<QFrame>(*window, "line_3")->isHidden());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// A strip holding only its add tab lists no means: the method without means
// stays available and the gate stays closed.
void test_form_checks::addTabAloneIsNoMeans() {
    fill_complete_form(*window);
    put_bare_add_tab(widget_named<QTabWidget>(*window, "tabWidget_2"));
    put_bare_add_tab(widget_named<QTabWidget>(*window, "tabWidget_3"));
    // Done after both strips are built, because this change of text is what starts the check of
    // tab 3. Here it finds no filled field and, in each strip, only the add tab.
    widget_named<QLineEdit>(*window, "lineEdit_15")->clear();
    QVERIFY(widget_named<QComboBox>(*window, "comboBox")->isEnabled());
    QVERIFY(!widget_named<QLabel>(*window, "label_24")->isHidden() &&
            !widget_named<QFrame>(*window, "line_3")->isHidden());
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton")->isEnabled());
}

// Once the failing tab is gone and nothing is entered, the message is the
// form's own again, not the closed tab's.
void test_form_checks::noMeansMessageAfterFailingTabGoes() {
    fill_complete_form(*window);
    auto* material = add_means_tab<TabPage_SO>(widget_named<QTabWidget>(*window, "tabWidget_2"), 2);
    QVERIFY(material);
    // A new page's field is already empty, and clearing an empty field signals nothing. Typing a
    // space first makes the clearing a real change, which is then checked.
    type_into(material->lineEditType, QStringLiteral(" "));
    material->lineEditType->clear();
    QVERIFY(widget_named<QLabel>(*window, "label_24")
                ->text()
                .startsWith(QStringLiteral("Необходимо проверить вкладку")));

    // The strip emptied without its close handler, so only the check speaks.
    widget_named<QTabWidget>(*window, "tabWidget_2")->clear();
    // Removes the last means and runs the check over the emptied strip. The message must be worked
    // out anew here, as the old one names a tab that no longer exists.
    widget_named<QLineEdit>(*window, "lineEdit_15")->clear();
    QVERIFY(!widget_named<QLabel>(*window, "label_24")->isHidden());
    QCOMPARE(widget_named<QLabel>(*window, "label_24")->text(),
             QStringLiteral("Необходимо заполнить хотя бы одно поле"));
}

// The expected gate follows from what is left: closing one of two filled pages leaves a means and
// the gate open, closing the only one leaves nothing and the gate closed.
void test_form_checks::closingAMeansTabChecksTabThreeOnce_data() {
    QTest::addColumn<bool>("instruments"); // else reference materials
    QTest::addColumn<int>("pages");        // data tabs before the close
    QTest::addColumn<bool>("gate_after");

    QTest::newRow("the only reference material, nothing else entered") << false << 1 << false;
    QTest::newRow("one of two reference materials") << false << 2 << true;
    QTest::newRow("the only measuring instrument, nothing else entered") << true << 1 << false;
    QTest::newRow("one of two measuring instruments") << true << 2 << true;
}

// Every tab-3 check walks all pages of both strips, so a close, even one that
// empties its strip, runs it once; each check ends in one verdict of the gate.
void test_form_checks::closingAMeansTabChecksTabThreeOnce() {
    QFETCH(bool, instruments);
    QFETCH(int, pages);
    QFETCH(bool, gate_after);

    fill_complete_form(*window);
    widget_named<QLineEdit>(*window, "lineEdit_15")->clear();
    QTabWidget* const strip = instruments ? widget_named<QTabWidget>(*window, "tabWidget_3")
                                          : widget_named<QTabWidget>(*window, "tabWidget_2");
    // Each page is filled before the next is added, as an unfinished page would block the add
    // button. All pages are thus accepted, and the gate is open before the close.
    for (int page = 0; page < pages; ++page) {
        QWidget* added = instruments ? static_cast<QWidget*>(add_means_tab<TabPage_SI>(strip, 4))
                                     : static_cast<QWidget*>(add_means_tab<TabPage_SO>(strip, 2));
        QVERIFY(added);
        if (auto* const instrument = qobject_cast<TabPage_SI*>(added)) {
            type_into(instrument->lineEditTypeSI, QStringLiteral("12345-01"));
            type_into(instrument->lineEditZavNumber, QStringLiteral("1"));
        } else {
            type_into(qobject_cast<TabPage_SO*>(added)->lineEditType, QStringLiteral("ГСО 1"));
        }
    }
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());

    QTabBar* const bar = strip->tabBar();
    // The style decides on which side of a tab its close button sits, and the other side yields
    // null, so both sides are tried.
    QWidget* close = bar->tabButton(0, QTabBar::RightSide);
    if (!close)
        close = bar->tabButton(0, QTabBar::LeftSide);
    QVERIFY(close);
    // Created just before the click, so that the judgements made while the pages were filled are
    // not counted.
    QSignalSpy gate_verdicts(window, &main_window::form_judged);
    QTest::mouseClick(close, Qt::LeftButton);
    // The count includes the add tab. With two pages there are three tabs and two remain, a page
    // and the add tab; with one page there are two and none remain, because the add tab goes with
    // the last page.
    QCOMPARE(strip->count(), pages == 1 ? 0 : pages);
    QCOMPARE(gate_verdicts.count(), 1);
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->isEnabled(), gate_after);
}

void test_form_checks::completeFormOpensGateAndWrites() {
    QTemporaryDir directory;
    fill_complete_form(*window);
    // Each selection leaves the tab before it, and the return to tab 0 afterwards leaves the last
    // one. All four tabs are thus judged whole before the alert lines are read.
    for (int tab : {0, 1, 2, 3})
        widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(tab);
    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(0);
    QVERIFY(widget_named<QFrame>(*window, "line")->isHidden() &&
            widget_named<QFrame>(*window, "line_2")->isHidden() &&
            widget_named<QFrame>(*window, "line_3")->isHidden() &&
            widget_named<QFrame>(*window, "line_4")->isHidden());
    QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    QCOMPARE(widget_named<QPushButton>(*window, "pushButton")->text(),
             QStringLiteral("Создать xml-файл"));

    // Stands in for the directory dialog, which would otherwise wait for an operator. It refers to
    // the temporary directory, so that has to exist until the generation has ended.
    window->choose_directory = [&] { return directory.path(); };
    widget_named<QSpinBox>(*window, "spinBox_3")->setValue(5);
    stickers_in_a_run(*window);
    widget_named<QSpinBox>(*window, "spinBox_4")->setValue(5);
    QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    // Has to precede the look into the directory: the files are counted only once the generation
    // is known to have ended.
    QVERIFY(generation_ended(*window));
    QCOMPARE(QDir(directory.path()).entryList({QStringLiteral("*.xml")}).size(), 1);
}

// The rows take fields with different handling, such as a counter, a date and a field on an added
// page, to show that the number of rounds does not depend on where the key lands. The last text is
// given as a code point because it is a Cyrillic letter.
void test_form_checks::oneReadAndOneJudgementPerKeystroke_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("the serial number's counter") << QStringLiteral("lineEdit_27") << "4";
    QTest::newRow("a date being typed") << QStringLiteral("lineEdit_9") << "7";
    QTest::newRow("a field of tab 1") << QStringLiteral("lineEdit") << "8";
    QTest::newRow("a field of a means page") << QStringLiteral("lineEditTypeSI") << "9";
    QTest::newRow("a field only the registry limits")
        << QStringLiteral("lineEdit_14") << QString(QChar(0x0416));
}

// Each keystroke is one round: the form is read once and judged once, and the
// marks, the gate, the size hint and the title's unsaved star all come from it.
// The form is complete, so that the size hint has a batch to measure.
void test_form_checks::oneReadAndOneJudgementPerKeystroke() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    fill_complete_form(*window);
    // The page is added in every row, not only in the one that types into it, so all rows measure
    // the same form.
    auto* const instrument =
        add_means_tab<TabPage_SI>(widget_named<QTabWidget>(*window, "tabWidget_3"), 4);
    QVERIFY(instrument);
    type_into(instrument->lineEditTypeSI, QStringLiteral("12345-01"));
    type_into(instrument->lineEditZavNumber, QStringLiteral("1"));
    // Found by its object name. While this timer is active, a pass is still due, so the test uses
    // it to tell when the round started by an edit is over.
    auto* const pass = window->findChild<QTimer*>(QStringLiteral("size_hint_pass"));
    QVERIFY(pass);
    QTRY_VERIFY(!pass->isActive());

    QWidget* const typed = field == QLatin1String("lineEditTypeSI")
                               ? instrument->lineEditTypeSI
                               : widget_named<QWidget>(*window, qPrintable(field));
    // A date field takes keys only while the pointer is over it, and the typed
    // date filled it to its length.
    QEvent pointer_over(QEvent::Enter);
    // sendEvent() delivers the event before it returns, so the field already takes the pointer to
    // be over it when the first key arrives.
    QApplication::sendEvent(typed, &pointer_over);
    if (field == QLatin1String("lineEdit_9"))
        widget_named<QLineEdit>(*window, "lineEdit_9")->clear();
    // Clearing the date started a round of its own. It has to be over before the spies exist, or
    // it would be counted as part of the first keystroke.
    QTRY_VERIFY(!pass->isActive());
    QSignalSpy reads(window, &main_window::form_read);
    QSignalSpy judgements(window, &main_window::form_judged);
    // The counts run on, so after the second key both must be exactly 2. A round that read the
    // form twice would show 2 already at the first key.
    for (int keystroke = 1; keystroke <= 3; ++keystroke) {
        type_text(typed, text);
        // The pass must be pending right after the key and is then waited out. A further read or
        // judgement made during the pass is thus caught by the counts below, and the next key
        // starts a separate round.
        QVERIFY(pass->isActive());
        QTRY_VERIFY(!pass->isActive());
        QCOMPARE(reads.count(), keystroke);
        QCOMPARE(judgements.count(), keystroke);
    }
}

// Supplies main() with an application object and runs the private slots as tests. The moc output
// has to be included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(test_form_checks)
#include "test_form_checks.moc"
