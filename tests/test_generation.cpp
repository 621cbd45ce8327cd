// A generation's states as the window shows them, and what each event the
// operator can cause does in each: only Return in Done and the events of Ready
// change anything; everything else is ignored while a generation runs.

#include "window_fixture.h"
#include "window_widgets.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <optional>

namespace {

// The states a row of the table can name; each has its expected screen in screen_of and its own
// way in, set up by eventsInEachState.
enum class shown_state { ready, asking, writing, flushing, done };
// The two refused events open a confirmation that the test answers with No, so they cover a close
// that is asked for and then taken back.
enum class operator_event {
    return_key,
    escape_refused,
    close_refused,
    about_box,
    template_open,
    create
};

// What the operator sees of a generation: the tabs, the two template actions,
// the button, the progress bar and the status line, one line each.
QStringList screen(const main_window& window) {
    // Shown as words so that a failed comparison of two screens reads as text.
    const auto on = [](bool enabled) {
        return enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    };
    const QPushButton* button = widget_named<QPushButton>(window, "pushButton");
    // The order of these six lines must match screen_of, because the lists are compared position
    // by position. The button's text and enabled state count only while it is visible, and a
    // missing progress bar reads the same as a hidden one.
    return {QStringLiteral("tabs ") +
                on(widget_named<QTabWidget>(window, "tabWidget")->isEnabled()),
            QStringLiteral("open template ") +
                on(widget_named<QAction>(window, "action_open_template")->isEnabled()),
            QStringLiteral("save template ") +
                on(widget_named<QAction>(window, "action_save_template")->isEnabled()),
            QStringLiteral("button ") +
                (button->isVisible()
                     ? on(button->isEnabled()) + QStringLiteral(" «") + button->text() + "»"
                     : QStringLiteral("hidden")),
            QStringLiteral("bar ") + (progress_bar(window) && progress_bar(window)->isVisible()
                                          ? QString::number(progress_bar(window)->value())
                                          : QStringLiteral("none")),
            QStringLiteral("status «") +
                widget_named<QStatusBar>(window, "statusbar")->currentMessage() + "»"};
}

// The screen of each state, for a batch of 3 files of one record, held in
// Writing after its first file.
QStringList screen_of(shown_state in) {
    switch (in) {
    case shown_state::ready:
        return {"tabs enabled",
                "open template enabled",
                "save template enabled",
                "button enabled «Создать xml-файл»",
                "bar none",
                "status «»"};
    case shown_state::asking:
        return {"tabs disabled",
                "open template disabled",
                "save template enabled",
                "button enabled «Подготовка данных»",
                "bar none",
                "status «»"};
    case shown_state::writing:
        // One file of three is written, so the bar stands at 100 / 3, cut to the whole number 33.
        // A different batch size needs another number here and in the wait of eventsInEachState.
        return {"tabs disabled",
                "open template disabled",
                "save template enabled",
                "button hidden",
                "bar 33",
                "status «»"};
    case shown_state::flushing:
        return {"tabs disabled",
                "open template disabled",
                "save template enabled",
                "button hidden",
                "bar 100",
                "status «Сохранение файлов на диск...»"};
    case shown_state::done:
        return {"tabs disabled",
                "open template disabled",
                "save template enabled",
                "button disabled «3 файла созданы»",
                "bar none",
                "status «Формирование файлов завершено!»"};
    }
    // Reached only by a value outside the enumerators; the empty list then matches no real screen.
    return {};
}

// `lines` in place of the lines of `screen` that start with the same word.
QStringList with(QStringList screen, const QStringList& lines) {
    // The first word is the key, so it has to stay unique among the lines: tabs, open, save,
    // button, bar, status. For instance "button enabled «Создать xml-файл»" replaces "button
    // disabled «3 файла созданы»" and leaves the other five alone. A line whose first word is not
    // on the screen is dropped without notice.
    for (const QString& line : lines)
        for (QString& shown : screen)
            if (shown.section(QLatin1Char(' '), 0, 0) == line.section(QLatin1Char(' '), 0, 0))
                shown = line;
    return screen;
}

// The window shown and active, its form complete for a batch of three files of
// one record each.
bool ready_for_three_files(main_window& window) {
    window.show();
    window.activateWindow();
    // The tests send keys and a shortcut, which need an active window, so a window that does not
    // become active in time ends the preparation with false.
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    fill_complete_form(window);
    // The 3 here and the 1 below make the batch of three files of one record that the expected
    // "bar 33" and "3 файла созданы" rest on.
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(3);
    stickers_in_a_run(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(1);
    // An enabled button is the sign that the form was accepted as complete; callers must check
    // this result before they click.
    return widget_named<QPushButton>(window, "pushButton")->isEnabled();
}

} // namespace

// QTest::addColumn and QFETCH carry values through the meta-type system, which has to know both
// enums. The macro must stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(shown_state)
Q_DECLARE_METATYPE(operator_event)

class test_generation final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the next slot by the _data suffix, runs it first and then calls
    // eventsInEachState once for each row it made.
    void eventsInEachState_data();
    void eventsInEachState();
    void closeConfirmedDuringAFlushWaitsForIt();
};

// Crosses 5 states with 6 events into 30 rows. A row expects no change and no chooser unless one
// of three exceptions applies, so a new state or event is expected to be ignored until it gets an
// exception here.
void test_generation::eventsInEachState_data() {
    QTest::addColumn<shown_state>("in");
    QTest::addColumn<operator_event>("happens");
    QTest::addColumn<QStringList>("changes"); // lines of the screen that change
    QTest::addColumn<int>("directory_asks");  // directory choosers the event opens
    QTest::addColumn<int>("template_asks");   // template choosers the event opens

    const std::pair<shown_state, const char*> states[] = {{shown_state::ready, "Ready"},
                                                          {shown_state::asking, "Asking"},
                                                          {shown_state::writing, "Writing"},
                                                          {shown_state::flushing, "Flushing"},
                                                          {shown_state::done, "Done"}};
    const std::pair<operator_event, const char*> events[] = {
        {operator_event::return_key, "Return"},
        {operator_event::escape_refused, "Escape, then No"},
        {operator_event::close_refused, "a close request, then No"},
        {operator_event::about_box, "the about box"},
        {operator_event::template_open, "opening a template"},
        {operator_event::create, "a click on create"}};
    for (const auto& [in, state_name] : states) {
        for (const auto& [happens, event_name] : events) {
            QStringList changes;
            int directory_asks = 0;
            int template_asks = 0;
            // Ready answers a click and opening a template, whose choosers are
            // cancelled here; Done gives the button back on Return.
            if (in == shown_state::ready && happens == operator_event::create)
                directory_asks = 1;
            if (in == shown_state::ready && happens == operator_event::template_open)
                template_asks = 1;
            // Just the button line changes: the tabs stay disabled and the status line keeps its
            // final message after Return.
            if (in == shown_state::done && happens == operator_event::return_key)
                changes << QStringLiteral("button enabled «Создать xml-файл»");
            // Gives names such as "Done: Return is answered" or "Writing: Escape, then No changes
            // nothing", which identify the failing pair in the test log.
            const QString name = QStringLiteral("%1: %2 %3")
                                     .arg(QLatin1String(state_name), QLatin1String(event_name),
                                          changes.isEmpty() && !directory_asks && !template_asks
                                              ? QStringLiteral("changes nothing")
                                              : QStringLiteral("is answered"));
            QTest::newRow(qPrintable(name))
                << in << happens << changes << directory_asks << template_asks;
        }
    }
}

// Brings a fresh window into the row's state, lets act send the event between two pictures of the
// screen, then compares both with the table and lets the batch run out.
void test_generation::eventsInEachState() {
    QFETCH(shown_state, in);
    QFETCH(operator_event, happens);
    QFETCH(QStringList, changes);
    QFETCH(int, directory_asks);
    QFETCH(int, template_asks);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    QVERIFY(ready_for_three_files(window));
    window.set_completion_interval(60000);
    int templates_asked = 0;
    // Counts every request from here on, while the directory chooser below counts only those made
    // after in_state is set, since starting a batch needs that chooser itself.
    window.choose_template_to_open = [&] {
        ++templates_asked;
        return QString();
    };

    // Each state's own way in; the chooser of a batch counts as asked only when
    // the event opens it.
    int directories_asked = 0;
    // Set by act. It tells the chooser that starts the batch from one opened by the event, and at
    // the end proves that the event was sent at all.
    bool in_state = false;
    std::unique_ptr<generation_machine::hold> hold_after_first_file;
    // True from the start only for Flushing rows; in the others the flush passes straight through.
    // It is atomic because the waiting loop has to run on another thread than the test, which goes
    // on processing events and clears the flag later.
    std::atomic<bool> flush_held{in == shown_state::flushing};
    window.run_flush = [&flush_held](const std::function<std::optional<QString>()>& flush) {
        while (flush_held)
            QThread::msleep(2);
        return flush();
    };
    QStringList before, after;
    // Must run exactly once per row, at the moment the window is in the wanted state. It sets
    // in_state before anything else, so a chooser opened by the event is counted and cancelled.
    const auto act = [&] {
        in_state = true;
        before = screen(window);
        switch (happens) {
        case operator_event::return_key:
            QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key_Return);
            break;
        case operator_event::escape_refused: {
            // The answer has to be lined up before the key is sent, because the confirmation opens
            // and is answered inside the keyClick call.
            modal_answers boxes({click_button(QStringLiteral("&No"))});
            QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key_Escape);
            QVERIFY2(boxes.all_answered(), "no close confirmation");
            break;
        }
        case operator_event::close_refused: {
            modal_answers boxes({click_button(QStringLiteral("&No"))});
            window.close();
            QVERIFY2(boxes.all_answered(), "no close confirmation");
            break;
        }
        case operator_event::about_box: {
            modal_answers boxes({click_button(QStringLiteral("Закрыть"))});
            widget_named<QAction>(window, "action_2")->trigger();
            QVERIFY2(boxes.all_answered(), "no about box");
            break;
        }
        case operator_event::template_open:
            // The shortcut goes through the active window, so activation is asked for again just
            // before it is sent.
            window.activateWindow();
            QTest::keySequence(&window, QKeySequence::Open);
            break;
        case operator_event::create:
            // A click that reaches the handler whatever the button shows.
            emit widget_named<QPushButton>(window, "pushButton")->clicked();
            break;
        }
        after = screen(window);
    };
    // Serves three purposes: after in_state it counts and cancels, for Asking it is the state
    // itself, and otherwise it supplies the directory that starts the batch.
    window.choose_directory = [&]() -> QString {
        if (in_state) {
            ++directories_asked;
            return QString();
        }
        switch (in) {
        case shown_state::asking:
            // The event is sent while the chooser is still open, which is what Asking means. A
            // create event that opened a second chooser would come back into this function and
            // take the counting branch above.
            act();
            return QString();
        case shown_state::writing:
            // The hold is taken before the directory is returned, as writing can begin only after
            // that; taken later, it could miss the first file.
            hold_after_first_file = window.hold_generation();
            return directory.path();
        default:
            return directory.path();
        }
    };

    if (in == shown_state::ready) {
        act();
    } else {
        // For Asking the whole event happens inside this click, through choose_directory. The
        // other states are reached by the waits below, which keep the event loop running.
        QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
        if (in == shown_state::writing)
            QTRY_VERIFY(progress_bar(window) && progress_bar(window)->value() == 33);
        if (in == shown_state::flushing)
            QTRY_COMPARE(widget_named<QStatusBar>(window, "statusbar")->currentMessage(),
                         QStringLiteral("Сохранение файлов на диск..."));
        if (in == shown_state::done)
            QVERIFY(generation_ended(window));
        // Asking has already sent its event from the chooser; a second call would overwrite both
        // pictures.
        if (in != shown_state::asking)
            act();
    }
    QVERIFY(in_state);
    // Checked before the result of the event, so a row that never reached its state fails here and
    // is not mistaken for a wrong reaction.
    QCOMPARE(before, screen_of(in));
    QCOMPARE(after, with(screen_of(in), changes));
    QCOMPARE(directories_asked, directory_asks);
    QCOMPARE(templates_asked, template_asks);

    // The batch ends as it would have without the event: every file, and Done
    // with the button of Done.
    hold_after_first_file.reset();
    // Both holds have to be released before the wait below, or a batch held in Writing or Flushing
    // could not end.
    flush_held = false;
    QVERIFY(generation_ended(window));
    // Only these rows were interrupted in the middle of a batch. Ready and Asking wrote no files,
    // and in Done the Return row has changed the button on purpose.
    if (in == shown_state::writing || in == shown_state::flushing) {
        QCOMPARE(screen(window), screen_of(shown_state::done));
        QCOMPARE(QDir(directory.path()).entryList({QStringLiteral("*.xml")}, QDir::Files).size(),
                 3);
    }
}

// A close confirmed while the files are being put on disk hides the window at
// once; the program ends, with status 0, only after the flush has returned.
void test_generation::closeConfirmedDuringAFlushWaitsForIt() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    QVERIFY(ready_for_three_files(window));
    window.choose_directory = [&] { return directory.path(); };
    std::atomic<bool> flush_held{true};
    std::atomic<bool> flushed{false};
    window.run_flush = [&](const std::function<std::optional<QString>()>& flush) {
        while (flush_held)
            QThread::msleep(2);
        const auto result = flush();
        // Set after the real flush has returned, so a program that ended without waiting would
        // leave it false.
        flushed = true;
        return result;
    };

    modal_answers boxes({click_button(QStringLiteral("&Yes"))}, 20000);
    bool asked = false;
    bool hidden_while_flushing = false;
    QTimer operator_actions;
    // Polls until the status line announces the flush, then acts as the operator. The timer is
    // needed because the test function itself is blocked in exec.
    connect(&operator_actions, &QTimer::timeout, this, [&] {
        if (asked || widget_named<QStatusBar>(window, "statusbar")->currentMessage() !=
                         QStringLiteral("Сохранение файлов на диск..."))
            return;
        // Later ticks can find the same status line while the flush is held, and they must not
        // send a second Escape.
        asked = true;
        QTest::keyClick(widget_named<QSpinBox>(window, "spinBox_3"), Qt::Key_Escape);
        // Taken right after the answer Yes, with the flush still held: the window must be gone
        // while the generation is still running.
        hidden_while_flushing = window.isHidden() && window.generating();
        // Keeps the flush held for another 300 ms, time in which a program that does not wait
        // would quit and fail the check of flushed.
        QTimer::singleShot(300, this, [&] { flush_held = false; });
    });
    operator_actions.start(5);
    // Queued so that the click is handled inside exec; a quit requested before the loop runs would
    // have no effect on it.
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If the program never ends by itself, this stops the loop after 30 seconds with 99, and the
    // comparison with 0 fails instead of the test hanging.
    connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    guard.start(30000);

    QCOMPARE(QApplication::exec(), 0);
    operator_actions.stop();
    // One box in all: the confirmed close must not ask again when the flush is over.
    QCOMPARE(boxes.seen.size(), size_t(1));
    QCOMPARE(boxes.seen.front().text, QStringLiteral("Закрыть приложение?"));
    QVERIFY(hidden_while_flushing);
    QVERIFY(flushed);
    QVERIFY(window.isHidden());
    // All three files are there, so closing during the flush did not cost the batch any of them.
    QCOMPARE(QDir(directory.path()).entryList({QStringLiteral("*.xml")}, QDir::Files).size(), 3);
}

// Supplies main with an application object and runs the slots. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(test_generation)
#include "test_generation.moc"
