// Numbers from a list in the window: the list dialog driven through its own
// controls (pasted text, a file through the chooser seam, the column choices,
// the header box), the number row and the locked batch size while a list is in
// use, the way back to the counter, the sticker numbers of tab 2, a template
// that keeps the list, and the bytes the window writes for a list. A file is
// read on a worker: a read that never ends leaves the dialog live and can be
// abandoned, and a row thousands of cells wide shows only its first columns.

#include "window_fixture.h"

#include "batch_job.h"
#include "number_list_dialog.h"
#include "template_file.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Widget> Widget* control(QWidget* dialog, const char* name) {
    return dialog->findChild<Widget*>(QLatin1String(name));
}

// Pastes the text as the operator does: the clipboard, then Ctrl+V in the box.
void paste_into(QWidget* dialog, const QString& text) {
    auto* const box = control<QPlainTextEdit>(dialog, "pasted_text");
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Clicks the header box when it does not already say `header`: the dialog
// opens with its own guess, and the operator corrects it.
void set_header(QWidget* dialog, bool header) {
    auto* const box = control<QCheckBox>(dialog, "header_row");
    if (box->isChecked() != header)
        click_choice(box);
    QCOMPARE(box->isChecked(), header);
}

// Steps a closed combo box down to `index` with the arrow key.
void choose(QComboBox* combo, int index) {
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Whether the dialog shows a file being read.
bool reading(QWidget* dialog) {
    const auto* row = control<QWidget>(dialog, "reading");
    return row && !row->isHidden();
}

// Opens the file the chooser seam gives and waits, within a bound, for its table.
bool open_chosen_file(QWidget* dialog) {
    QTest::mouseClick(control<QPushButton>(dialog, "open_file"), Qt::LeftButton);
    return QTest::qWaitFor([dialog] { return !reading(dialog); }, 10000);
}

// Whether every reading thread has ended and is gone, within a bound.
bool workers_done() {
    return QTest::qWaitFor([] { return number_list_dialog::reads_running() == 0; }, 10000);
}

// A named pipe that nobody writes to: opening it for reading waits for a writer,
// so a read of it never ends on its own.
class stuck_pipe final {
    const QByteArray name;

public:
    explicit stuck_pipe(const QString& path)
        : name(QFile::encodeName(path))
        , made(::mkfifo(name.constData(), 0600) == 0) {}
    ~stuck_pipe() { release(); }
    stuck_pipe(const stuck_pipe&) = delete;
    stuck_pipe& operator=(const stuck_pipe&) = delete;

    bool made;

    // Runs `act`, which must return at once. Should it wait on the pipe instead,
    // the pipe is written after a bound so that it returns and the test fails
    // rather than hangs; the answer is then false.
    bool returns_at_once(const std::function<void()>& act) {
        std::promise<void> returned;
        std::atomic<bool> released{false};
        std::thread watchdog([this, &released, done = returned.get_future()] {
            if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
                return;
            while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
                if (write_once({}))
                    released = true;
        });
        act();
        returned.set_value();
        watchdog.join();
        return !released;
    }

    // Plays the writer for every reader that waits on the pipe, within a bound,
    // until no reading thread is left: writes `bytes` to it and closes it.
    void release(const QByteArray& bytes = {}) {
        QElapsedTimer waited;
        waited.start();
        while (number_list_dialog::reads_running() > 0 && waited.elapsed() < 10000) {
            write_once(bytes);
            QTest::qWait(1);
        }
    }

private:
    // Gives the bytes to a reader waiting on the pipe, if there is one.
    bool write_once(const QByteArray& bytes) {
        const int end = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (end < 0)
            return false;
        if (!bytes.isEmpty() && ::write(end, bytes.constData(), std::size_t(bytes.size())) < 0)
            qWarning("could not write the pipe: %d", errno);
        ::close(end);
        return true;
    }
};

// A slow file: reading any file named "slow.csv" waits until release(), then
// gives four numbers; any other file is read as usual. It stands for a read
// that takes as long as the test likes, whatever the core's readers refuse.
class held_read final {
public:
    held_read() = default;
    ~held_read() { release(); }
    held_read(const held_read&) = delete;
    held_read& operator=(const held_read&) = delete;

    std::function<veltora::number_table(const QString&)> reader() const {
        return [gate = opened](const QString& path) {
            if (!path.endsWith(QLatin1String("slow.csv")))
                return veltora::read_table_file(path);
            gate.wait();
            return veltora::read_pasted(QStringLiteral("Ж-1\nЖ-2\nЖ-3\nЖ-4\n"));
        };
    }
    void release() {
        if (!released.exchange(true))
            gate.set_value();
    }

    // Runs `act`, which must return without the read's data: the answer is
    // whether it returned before anything was written to the pipe. Should it
    // wait for the read instead, the pipe is written after a generous bound,
    // only so that the test fails rather than hangs.
    bool returns_at_once(const std::function<void()>& act) {
        std::promise<void> returned;
        std::atomic<bool> waited{false};
        std::thread watchdog([this, &waited, done = returned.get_future()] {
            if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
                waited = true;
                release();
            }
        });
        act();
        returned.set_value();
        watchdog.join();
        return !waited;
    }

private:
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> released{false};
};

// A CSV file of `rows` rows of `columns` cells each, the cell of column c in row r
// being "r.c" (both from 1).
void write_wide_table(const QString& path, int rows, int columns) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int row = 1; row <= rows; ++row) {
        QByteArray line;
        for (int column = 1; column <= columns; ++column)
            line += (column > 1 ? ";" : "") + QByteArray::number(row) + '.' +
                    QByteArray::number(column);
        file.write(line + "\n");
    }
}

QStringList problems_of(QWidget* dialog) {
    QStringList lines;
    const auto* list = control<QListWidget>(dialog, "problems");
    for (int row = 0; row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

// Three serial numbers with their stickers, copied from a spreadsheet with its header.
const QString pasted_table = QStringLiteral("Номер\tНаклейка\n"
                                            "ЗВ-1\t12345678901\n"
                                            "ЗВ-2\t12345678902\n"
                                            "ЗВ-3\t12345678903\n");

// Opens the list dialog from its button, lets `drive` work its controls, and
// answers it with the button named `button` ("accept" or "cancel").
bool through_dialog(main_window& window, const std::function<void(QWidget*)>& drive,
                    const char* button = "accept") {
    modal_answers answers({[&drive, button](QWidget* dialog) {
        drive(dialog);
        QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
    }});
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton_number_list"), Qt::LeftButton);
    return answers.all_answered();
}

// The pasted table with its header and the stickers column chosen.
void take_pasted_table(QWidget* dialog) {
    paste_into(dialog, pasted_table);
    set_header(dialog, true);
    choose(control<QComboBox>(dialog, "stickers_column"), 2);
}

} // namespace

class test_number_list_window final : public QObject {
    Q_OBJECT
private slots:
    void dialogReadsWhatIsPasted_data();
    void dialogReadsWhatIsPasted();
    void dialogOpensAFile();
    void dialogProposesTheLayout();
    void operatorsChoiceSurvivesMending();
    void listInUseLocksTheBatchSize();
    void cancelledDialogChangesNothing();
    void windowWritesTheListBatch();
    void stickerRunBeyondTheLastIsRefused();
    void templateKeepsTheList();
    void readingIsAbandoned_data();
    void readingIsAbandoned();
    void closingWhileReadingIsSafe();
    void wideRowShowsItsFirstColumns_data();
    void wideRowShowsItsFirstColumns();
    void failedReadIsShown_data();
    void failedReadIsShown();
    void wholeListProblemsComeFirst();
    void listStaysWhileABatchIsWritten();
};

void test_number_list_window::dialogReadsWhatIsPasted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("stickers"); // the stickers combo's index, 0 for none
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("one number a line, a blank line skipped")
        << "А-1\n\nА-2\n А-3 \n"
        << false << 0 << "Из списка: 3 номера (А-1 … А-3)"
        << QStringList{"Строка 2: нет номера, строка пропущена"} << true;
    QTest::newRow("a spreadsheet's columns with a header and stickers")
        << pasted_table << true << 2 << "Из списка: 3 номера (ЗВ-1 … ЗВ-3)" << QStringList{}
        << true;
    QTest::newRow("the header read as a number when not marked")
        << pasted_table << false << 0 << "Из списка: 4 номера (Номер … ЗВ-3)" << QStringList{}
        << true;
    QTest::newRow("the header's title as a sticker")
        << pasted_table << false << 2 << "Список нельзя использовать: исправьте ошибки в нём"
        << QStringList{"Строка 1: номер наклейки «Наклейка» не из 11 цифр"} << false;
    QTest::newRow("a duplicate keeps the list from use")
        << "5\n6\n5\n"
        << false << 0 << "Список нельзя использовать: исправьте ошибки в нём"
        << QStringList{"Строка 3: номер «5» повторяет строку 1"} << false;
    QTest::newRow("twenty-one numbers")
        <<
        [] {
            QString text;
            for (int number = 1; number <= 21; ++number)
                text += QString::number(number) + QLatin1Char('\n');
            return text;
        }()
        << false << 0 << "Из списка: 21 номер (1 … 21)"
        << QStringList{"Номера от 1 до 21 подряд — похоже на № п/п, а не на заводские номера"}
        << true;
}

void test_number_list_window::dialogReadsWhatIsPasted() {
    QFETCH(QString, text);
    QFETCH(bool, header);
    QFETCH(int, stickers);
    QFETCH(QString, summary);
    QFETCH(QStringList, problems);
    QFETCH(bool, accepted);

    number_list_dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    paste_into(&dialog, text);
    set_header(&dialog, header);
    choose(control<QComboBox>(&dialog, "stickers_column"), stickers);

    QCOMPARE(control<QLabel>(&dialog, "summary")->text(), summary);
    QCOMPARE(problems_of(&dialog), problems);
    QCOMPARE(control<QPushButton>(&dialog, "accept")->isEnabled(), accepted);
    QCOMPARE(dialog.list() && dialog.list()->usable(), accepted);
    // The preview shows the first rows as read, the header included.
    const auto* preview = control<QTableWidget>(&dialog, "preview");
    QCOMPARE(preview->rowCount(), std::min(text.count(QLatin1Char('\n')), 10));
    QCOMPARE(preview->item(0, 0)->text(),
             text.section(QLatin1Char('\n'), 0, 0).section('\t', 0, 0));
}

// A file comes through the chooser seam and replaces the pasted text; the
// column of numbers is chosen, and the preview names its rows as the file does.
void test_number_list_window::dialogOpensAFile() {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("поставка.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF"
                   "п/п;Заводской номер\r\n");
        for (int row = 1; row <= 12; ++row)
            file.write(QStringLiteral("%1;\"W-%2; серия\"\r\n")
                           .arg(row)
                           .arg(row, 3, 10, QLatin1Char('0'))
                           .toUtf8());
    }
    number_list_dialog dialog;
    dialog.choose_file = [&path] { return path; };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    paste_into(&dialog, QStringLiteral("старое\n"));
    QVERIFY(open_chosen_file(&dialog));

    QCOMPARE(control<QLabel>(&dialog, "source")->text(), QStringLiteral("Файл: поставка.csv"));
    QVERIFY(control<QPlainTextEdit>(&dialog, "pasted_text")->toPlainText().isEmpty());
    const auto* preview = control<QTableWidget>(&dialog, "preview");
    QCOMPARE(preview->rowCount(), number_list_dialog::preview_rows);
    QCOMPARE(preview->columnCount(), 2);
    QCOMPARE(preview->item(1, 1)->text(), QStringLiteral("W-001; серия"));
    QCOMPARE(preview->model()->headerData(9, Qt::Vertical).toString(), QStringLiteral("10"));
    QCOMPARE(preview->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("2"));

    // Opened with the caption row as its header and the serial numbers, not the
    // running index, as its numbers.
    QVERIFY(control<QCheckBox>(&dialog, "header_row")->isChecked());
    auto* const numbers = control<QComboBox>(&dialog, "numbers_column");
    QCOMPARE(numbers->itemText(1), QStringLiteral("Столбец 2 (Заводской номер)"));
    QCOMPARE(numbers->currentIndex(), 1);
    QCOMPARE(control<QLabel>(&dialog, "summary")->text(),
             QStringLiteral("Из списка: 12 номеров (W-001; серия … W-012; серия)"));
    QVERIFY(control<QPushButton>(&dialog, "accept")->isEnabled());

    // A chooser cancelled keeps what was read.
    dialog.choose_file = [] { return QString(); };
    QVERIFY(open_chosen_file(&dialog));
    QCOMPARE(dialog.list()->size(), 12);

    // A workbook that cannot be read says why, shows nothing and cannot be used.
    const QString broken = directory.filePath(QStringLiteral("broken.xlsx"));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 not really a workbook");
    }
    dialog.choose_file = [&broken] { return broken; };
    QVERIFY(open_chosen_file(&dialog));
    QVERIFY(!dialog.list());
    QVERIFY(!control<QPushButton>(&dialog, "accept")->isEnabled());
    QCOMPARE(preview->rowCount(), 0);
    QCOMPARE(control<QLabel>(&dialog, "summary")->text(),
             *veltora::read_table_file(broken).failure);
}

// A delivery note with captions and a running index opens with its header and
// serial column chosen; the accept button names the ends of what will be
// written, and one column is never taken for both numbers and stickers.
void test_number_list_window::dialogProposesTheLayout() {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("накладная.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("№ п/п;Заводской номер;Номер наклейки\r\n");
        for (int row = 1; row <= 40; ++row)
            file.write(QStringLiteral("%1;ЗВ-%2;123456789%3\r\n")
                           .arg(row)
                           .arg(row, 3, 10, QLatin1Char('0'))
                           .arg(row, 2, 10, QLatin1Char('0'))
                           .toUtf8());
    }
    number_list_dialog dialog;
    dialog.choose_file = [&path] { return path; };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(open_chosen_file(&dialog));

    auto* const numbers = control<QComboBox>(&dialog, "numbers_column");
    auto* const stickers = control<QComboBox>(&dialog, "stickers_column");
    auto* const accept = control<QPushButton>(&dialog, "accept");
    QVERIFY(control<QCheckBox>(&dialog, "header_row")->isChecked());
    QCOMPARE(numbers->currentText(), QStringLiteral("Столбец 2 (Заводской номер)"));
    QCOMPARE(stickers->currentText(), QStringLiteral("Столбец 3 (Номер наклейки)"));
    QCOMPARE(problems_of(&dialog), QStringList());
    QVERIFY(accept->isEnabled());
    QCOMPARE(accept->text(), QStringLiteral("Использовать список: ЗВ-001 … ЗВ-040"));

    // The running index taken for numbers is usable, with a warning and its ends shown.
    choose(numbers, 0);
    QCOMPARE(problems_of(&dialog),
             QStringList{"Номера от 1 до 40 подряд — похоже на № п/п, а не на заводские номера"});
    QCOMPARE(accept->text(), QStringLiteral("Использовать список: 1 … 40"));

    // The stickers' column chosen for the numbers too: refused, and said why.
    choose(numbers, 2);
    QVERIFY(!accept->isEnabled());
    QCOMPARE(accept->text(), QStringLiteral("Использовать список"));
    QCOMPARE(
        problems_of(&dialog).first(),
        QStringLiteral("Столбец 3 выбран и для номеров СИ, и для наклеек: у наклейки свой номер"));
    QCOMPARE(control<QLabel>(&dialog, "summary")->text(),
             QStringLiteral("Список нельзя использовать: исправьте ошибки в нём"));
    QVERIFY(!dialog.list()->usable());
}

// The layout is proposed for a new list, not again while the operator mends
// the rows under its first one.
void test_number_list_window::operatorsChoiceSurvivesMending() {
    number_list_dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    paste_into(&dialog, QStringLiteral("Номер\n000123\n000124\n"));
    QVERIFY(control<QCheckBox>(&dialog, "header_row")->isChecked());
    QCOMPARE(control<QPushButton>(&dialog, "accept")->text(),
             QStringLiteral("Использовать список: 000123 … 000124"));
    set_header(&dialog, false);
    auto* const box = control<QPlainTextEdit>(&dialog, "pasted_text");
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("000125"));
    QVERIFY(!control<QCheckBox>(&dialog, "header_row")->isChecked());
    QCOMPARE(dialog.list()->size(), 4);
    QCOMPARE(control<QPushButton>(&dialog, "accept")->text(),
             QStringLiteral("Использовать список: Номер … 000125"));
    // Another list is proposed afresh.
    paste_into(&dialog, QStringLiteral("Заводской номер\tНаклейка\nА-1\t12345678901\n"));
    QVERIFY(control<QCheckBox>(&dialog, "header_row")->isChecked());
    QCOMPARE(control<QComboBox>(&dialog, "stickers_column")->currentIndex(), 2);
    QCOMPARE(control<QPushButton>(&dialog, "accept")->text(),
             QStringLiteral("Использовать список: А-1"));
}

void test_number_list_window::listInUseLocksTheBatchSize() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    type_into(widget_named<QLineEdit>(window, "lineEdit_27"),
              QStringLiteral("12a")); // a counter that does not convert
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(40);
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QVERIFY(!widget_named<QLabel>(window, "label_number_list")->isVisible());
    QVERIFY(!widget_named<QPushButton>(window, "pushButton_clear_list")->isVisible());

    QVERIFY(through_dialog(window, take_pasted_table));

    QCOMPARE(widget_named<QLabel>(window, "label_number_list")->text(),
             QStringLiteral("Из списка: 3 номера (ЗВ-1 … ЗВ-3)"));
    QVERIFY(widget_named<QLabel>(window, "label_number_list")->isVisible());
    QVERIFY(widget_named<QPushButton>(window, "pushButton_clear_list")->isVisible());
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 3);
    QVERIFY(!widget_named<QSpinBox>(window, "spinBox_3")->isEnabled());
    // The list stands for the number: the unconverted counter waits, unmarked.
    for (QLineEdit* field : {widget_named<QLineEdit>(window, "lineEdit_5"),
                             widget_named<QLineEdit>(window, "lineEdit_27"),
                             widget_named<QLineEdit>(window, "lineEdit_25")})
        QVERIFY(!field->isEnabled());
    QVERIFY(!is_marked(widget_named<QLineEdit>(window, "lineEdit_27")));
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    // The list's stickers are used: the sticker field and its run are out of use.
    QVERIFY(!widget_named<QLineEdit>(window, "lineEdit_12")->isEnabled());
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_12")->placeholderText(),
             QStringLiteral("Номера наклеек из списка"));
    QVERIFY(!widget_named<QCheckBox>(window, "checkBox_sticker_run")->isEnabled());
    // Nor are they shown greyed in their old mode: the row tells the list's stickers.
    QVERIFY(widget_named<QLineEdit>(window, "lineEdit_12")->isHidden());
    QVERIFY(widget_named<QCheckBox>(window, "checkBox_sticker_run")->isHidden());
    QVERIFY(!widget_named<QLabel>(window, "stickers_listed")->isHidden());
    QCOMPARE(widget_named<QLabel>(window, "stickers_listed")->text(),
             QStringLiteral("Номера наклеек из списка: с 12345678901 по 12345678903"));
    // Switching the kind of number moves the list to designations.
    click_choice(widget_named<QRadioButton>(window, "radioButton_5"));
    QVERIFY(!widget_named<QLineEdit>(window, "lineEdit_29")->isEnabled());
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QVERIFY(!window.current_form().serial_numbers);
    QCOMPARE(window.current_form().numbers.list->size(), 3);
    click_choice(widget_named<QRadioButton>(window, "radioButton_4"));

    // Back to the counter: everything as before the list, the bad counter marked again.
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton_clear_list"), Qt::LeftButton);
    QVERIFY(!widget_named<QLabel>(window, "label_number_list")->isVisible());
    QVERIFY(!widget_named<QPushButton>(window, "pushButton_clear_list")->isVisible());
    QVERIFY(widget_named<QSpinBox>(window, "spinBox_3")->isEnabled());
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 3);
    QVERIFY(widget_named<QLineEdit>(window, "lineEdit_27")->isEnabled() &&
            widget_named<QLineEdit>(window, "lineEdit_5")->isEnabled());
    QVERIFY(is_marked(widget_named<QLineEdit>(window, "lineEdit_27")));
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QVERIFY(widget_named<QLineEdit>(window, "lineEdit_12")->isEnabled() &&
            widget_named<QCheckBox>(window, "checkBox_sticker_run")->isEnabled());
    QVERIFY(!widget_named<QLineEdit>(window, "lineEdit_12")->isHidden() &&
            !widget_named<QCheckBox>(window, "checkBox_sticker_run")->isHidden());
    QVERIFY(widget_named<QLabel>(window, "stickers_listed")->isHidden());
    QVERIFY(!window.current_form().numbers.list);
    QCOMPARE(window.current_form().numbers.stickers, veltora::sticker_mode::single);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(7);
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 7);
}

void test_number_list_window::cancelledDialogChangesNothing() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(9);
    QVERIFY(through_dialog(window, take_pasted_table, "cancel"));
    QVERIFY(!widget_named<QLabel>(window, "label_number_list")->isVisible());
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 9);
    QVERIFY(widget_named<QSpinBox>(window, "spinBox_3")->isEnabled());
    QVERIFY(!window.current_form().numbers.list);
}

// The window writes the list batch the core writes for that list: each record
// its listed number and its own sticker, across files.
void test_number_list_window::windowWritesTheListBatch() {
    QTemporaryDir by_window;
    QTemporaryDir by_core;
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    QVERIFY(through_dialog(window, take_pasted_table));
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    window.choose_directory = [&by_window] { return by_window.path(); };
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QTRY_COMPARE(widget_named<QStatusBar>(window, "statusbar")->currentMessage(),
                 QStringLiteral("Формирование файлов завершено!"));

    veltora::form_model model = window.current_form();
    model.numbers.list = std::make_shared<const veltora::number_list>(veltora::listed_entries(
        {QStringLiteral("ЗВ-1"), QStringLiteral("ЗВ-2"), QStringLiteral("ЗВ-3")},
        {QStringLiteral("12345678901"), QStringLiteral("12345678902"),
         QStringLiteral("12345678903")}));
    model.total_results = 40; // the list decides the batch's size
    const auto job = veltora::batch_job::of(model);
    QVERIFY(job);
    QVERIFY(!job->writer().write(by_core.path(), job->plan));

    const auto written = written::files_in(by_window.path());
    QCOMPARE(written.size(), 2);
    QCOMPARE(written, written::files_in(by_core.path()));
    QVERIFY(written.first().contains("<kvel:manufactureNum>ЗВ-2</kvel:manufactureNum>"));
    QVERIFY(written.first().contains("<kvel:stickerNum>12345678902</kvel:stickerNum>"));
    QVERIFY(written.last().contains("<kvel:manufactureNum>ЗВ-3</kvel:manufactureNum>"));
    QVERIFY(!written.first().contains("0098"));
    for (const QString& name : QDir(by_window.path()).entryList(QDir::Files))
        QVERIFY(written::well_formed(QDir(by_window.path()).filePath(name)));
}

// "по порядку" makes the sticker field the first of a run; a run past
// 99999999999 marks the field, says why and keeps the batch from being written.
void test_number_list_window::stickerRunBeyondTheLastIsRefused() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    QTabBar* const tabs = widget_named<QTabWidget>(window, "tabWidget")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(3);
    type_into(widget_named<QLineEdit>(window, "lineEdit_12"), QStringLiteral("99999999998"));
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    QVERIFY(!widget_named<QLabel>(window, "label_sticker_problem")->isVisible());

    click_choice(widget_named<QCheckBox>(window, "checkBox_sticker_run"));
    QVERIFY(widget_named<QLabel>(window, "label_sticker_problem")->isVisible());
    QCOMPARE(widget_named<QLabel>(window, "label_sticker_problem")->text(),
             QStringLiteral("Номера наклеек с 99999999998 на 3 СИ выходят за 99999999999"));
    QVERIFY(is_marked(widget_named<QLineEdit>(window, "lineEdit_12")));
    QVERIFY(widget_named<QFrame>(window, "line_2")->isVisible());
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());

    // Two instruments reach the last sticker exactly.
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(2);
    QVERIFY(!widget_named<QLabel>(window, "label_sticker_problem")->isVisible());
    QVERIFY(!is_marked(widget_named<QLineEdit>(window, "lineEdit_12")));
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    // A first sticker that is not 11 digits.
    type_into(widget_named<QLineEdit>(window, "lineEdit_12"), QStringLiteral("123"));
    QCOMPARE(widget_named<QLabel>(window, "label_sticker_problem")->text(),
             QStringLiteral("Номер первой наклейки должен состоять из 11 цифр"));
    QVERIFY(!widget_named<QPushButton>(window, "pushButton")->isEnabled());
    // An unfit verdict carries no sticker: nothing to refuse.
    click_choice(widget_named<QRadioButton>(window, "radioButton_9"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_13"), QStringLiteral("брак"));
    QVERIFY(!widget_named<QLabel>(window, "label_sticker_problem")->isVisible());
    QVERIFY(!widget_named<QCheckBox>(window, "checkBox_sticker_run")->isEnabled());
    click_choice(widget_named<QRadioButton>(window, "radioButton_8"));
    QVERIFY(widget_named<QLabel>(window, "label_sticker_problem")->isVisible());

    type_into(widget_named<QLineEdit>(window, "lineEdit_12"), QStringLiteral("09999999999"));
    QVERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    window.choose_directory = [&directory] { return directory.path(); };
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QTRY_COMPARE(widget_named<QStatusBar>(window, "statusbar")->currentMessage(),
                 QStringLiteral("Формирование файлов завершено!"));
    // One record per file: the run goes on across the files.
    const auto written = written::files_in(directory.path());
    QCOMPARE(written.size(), 2);
    QVERIFY(written.first().contains("<kvel:stickerNum>09999999999</kvel:stickerNum>"));
    QVERIFY(written.last().contains("<kvel:stickerNum>10000000000</kvel:stickerNum>"));
}

// A template keeps the list and the sticker mode, and opens with the list in use.
void test_number_list_window::templateKeepsTheList() {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("список.json"));
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    QVERIFY(through_dialog(window, [](QWidget* dialog) { paste_into(dialog, "A-7\nA-8\n"); }));
    click_choice(widget_named<QCheckBox>(window, "checkBox_sticker_run"));
    type_into(widget_named<QLineEdit>(window, "lineEdit_12"), QStringLiteral("00000000005"));
    window.choose_template_to_save = [&path] { return path; };
    widget_named<QAction>(window, "action_save_template")->trigger();
    const QByteArray saved = written::contents(path);
    QVERIFY(saved.contains("\"sticker_numbers\": \"run\""));
    QVERIFY(saved.contains("\"A-8\""));

    main_window opened;
    opened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opened));
    opened.choose_template_to_open = [&path] { return path; };
    widget_named<QAction>(opened, "action_open_template")->trigger();
    QVERIFY(widget_named<QLabel>(opened, "label_number_list")->isVisible());
    QCOMPARE(widget_named<QLabel>(opened, "label_number_list")->text(),
             QStringLiteral("Из списка: 2 номера (A-7 … A-8)"));
    QVERIFY(!widget_named<QSpinBox>(opened, "spinBox_3")->isEnabled());
    QCOMPARE(widget_named<QSpinBox>(opened, "spinBox_3")->value(), 2);
    QVERIFY(widget_named<QCheckBox>(opened, "checkBox_sticker_run")->isChecked());
    QVERIFY(opened.current_form() == window.current_form());
    QVERIFY(widget_named<QPushButton>(opened, "pushButton")->isEnabled());

    // A template without a list, opened over a list in use, brings the counter back.
    veltora::form_model plain = window.current_form();
    plain.numbers = {};
    plain.serial_counter = QStringLiteral("0098");
    QVERIFY(!veltora::save_template(path, plain));
    widget_named<QAction>(opened, "action_open_template")->trigger();
    QVERIFY(!widget_named<QLabel>(opened, "label_number_list")->isVisible());
    QVERIFY(widget_named<QSpinBox>(opened, "spinBox_3")->isEnabled());
    QVERIFY(widget_named<QLineEdit>(opened, "lineEdit_27")->isEnabled());
    QVERIFY(!widget_named<QCheckBox>(opened, "checkBox_sticker_run")->isChecked());
    QVERIFY(opened.current_form() == plain);
}

void test_number_list_window::readingIsAbandoned_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("summary");

    QTest::newRow("by its cancel button: the list read before stays")
        << "cancel"
        << "Вставленный текст"
        << "Из списка: 3 номера (А-1 … А-3)";
    QTest::newRow("by another file, read meanwhile") << "another file"
                                                     << "Файл: другой.csv"
                                                     << "Из списка: 2 номера (Д-1 … Д-2)";
    QTest::newRow("by a pasted text") << "paste"
                                      << "Вставленный текст"
                                      << "Из списка: 2 номера (Б-1 … Б-2)";
}

// A read that never ends on its own leaves the dialog live: the click returns
// at once, the busy row names the file, and the list shown waits, unusable,
// until the read is abandoned. The abandoned read's table, when it comes at
// last, is not taken.
void test_number_list_window::readingIsAbandoned() {
    QFETCH(QString, how);
    QFETCH(QString, source);
    QFETCH(QString, summary);

    QTemporaryDir directory;
    held_read slow;
    const QString other = directory.filePath(QStringLiteral("другой.csv"));
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Д-1\nД-2\n");
    }
    number_list_dialog dialog;
    dialog.read_file = slow.reader();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    paste_into(&dialog, QStringLiteral("А-1\nА-2\nА-3\n"));
    const auto before = dialog.list();
    QVERIFY(before && before->usable());
    auto* const accept = control<QPushButton>(&dialog, "accept");
    auto* const numbers = control<QComboBox>(&dialog, "numbers_column");
    auto* const summary_label = control<QLabel>(&dialog, "summary");
    auto* const source_label = control<QLabel>(&dialog, "source");

    dialog.choose_file = [&directory] { return directory.filePath(QStringLiteral("slow.csv")); };
    QVERIFY(slow.returns_at_once([&dialog] {
        QTest::mouseClick(control<QPushButton>(&dialog, "open_file"), Qt::LeftButton);
    }));
    QVERIFY(reading(&dialog));
    QCOMPARE(control<QLabel>(&dialog, "reading_label")->text(),
             QStringLiteral("Чтение файла slow.csv…"));
    const auto* bar = control<QProgressBar>(&dialog, "reading_bar");
    QVERIFY(bar->isVisible() && bar->minimum() == 0 && bar->maximum() == 0);
    QVERIFY(control<QPushButton>(&dialog, "cancel_reading")->isVisible());
    QVERIFY(!accept->isEnabled());
    QVERIFY(!numbers->isEnabled());
    QCOMPARE(summary_label->text(), QStringLiteral("Из списка: 3 номера (А-1 … А-3)"));
    QCOMPARE(source_label->text(), QStringLiteral("Вставленный текст"));
    QCOMPARE(control<QPlainTextEdit>(&dialog, "pasted_text")->toPlainText(),
             QStringLiteral("А-1\nА-2\nА-3\n"));
    QCOMPARE(control<QTableWidget>(&dialog, "preview")->item(2, 0)->text(), QStringLiteral("А-3"));

    if (how == QLatin1String("cancel")) {
        QTest::mouseClick(control<QPushButton>(&dialog, "cancel_reading"), Qt::LeftButton);
    } else if (how == QLatin1String("another file")) {
        dialog.choose_file = [&other] { return other; };
        QVERIFY(open_chosen_file(&dialog));
    } else {
        paste_into(&dialog, QStringLiteral("Б-1\nБ-2\n"));
    }
    QVERIFY(!reading(&dialog));
    QCOMPARE(source_label->text(), source);
    QCOMPARE(summary_label->text(), summary);
    QVERIFY(accept->isEnabled());
    QVERIFY(numbers->isEnabled());
    if (how == QLatin1String("cancel"))
        QCOMPARE(dialog.list(), before);

    slow.release();
    QVERIFY(workers_done());
    QCOMPARE(source_label->text(), source);
    QCOMPARE(summary_label->text(), summary);
}

// A named pipe nobody writes to never hangs the dialog: the click returns at
// once, whether the read waits on the pipe or the pipe is refused, and the
// dialog closes at once with the window's form as it was. A dialog destroyed
// while a read runs is not reached by the read that ends afterwards.
void test_number_list_window::closingWhileReadingIsSafe() {
    QTemporaryDir directory;
    stuck_pipe pipe(directory.filePath(QStringLiteral("stuck.csv")));
    QVERIFY(pipe.made);
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(9);
    window.choose_number_file = [&directory] {
        return directory.filePath(QStringLiteral("stuck.csv"));
    };
    bool returned = false;
    QVERIFY(through_dialog(
        window,
        [&](QWidget* dialog) {
            returned = pipe.returns_at_once([dialog] {
                QTest::mouseClick(control<QPushButton>(dialog, "open_file"), Qt::LeftButton);
            });
        },
        "cancel"));
    QVERIFY(returned);
    QVERIFY(!widget_named<QLabel>(window, "label_number_list")->isVisible());
    QCOMPARE(widget_named<QSpinBox>(window, "spinBox_3")->value(), 9);

    pipe.release();
    QVERIFY(workers_done());

    held_read slow;
    {
        number_list_dialog dialog;
        dialog.read_file = slow.reader();
        dialog.choose_file = [&directory] {
            return directory.filePath(QStringLiteral("slow.csv"));
        };
        QVERIFY(slow.returns_at_once([&dialog] {
            QTest::mouseClick(control<QPushButton>(&dialog, "open_file"), Qt::LeftButton);
        }));
        QVERIFY(reading(&dialog));
    }
    QCOMPARE(number_list_dialog::reads_running(), 1);
    slow.release();
    QVERIFY(workers_done());
    QVERIFY(!window.current_form().numbers.list);
}

void test_number_list_window::wideRowShowsItsFirstColumns_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("note");

    QTest::newRow("as many columns as are shown") << 100 << 100 << QString();
    QTest::newRow("one column more") << 101 << 100
                                     << "Показаны первые 100 столбцов из 101: столбцы правее не "
                                        "показываются и не выбираются";
    // The reader keeps a row's first 256 columns; the list's warning names the row.
    QTest::newRow("ten thousand columns") << 10000 << 100
                                          << "Показаны первые 100 столбцов из более чем 256: "
                                             "столбцы правее не показываются и не выбираются";
}

// A row as wide as a spreadsheet's costs the dialog only the columns it shows:
// the preview and both choosers stop at columns_shown, and a note says so. The
// last column shown can still be the list's.
void test_number_list_window::wideRowShowsItsFirstColumns() {
    QFETCH(int, columns);
    QFETCH(int, shown);
    QFETCH(QString, note);
    QCOMPARE(number_list_dialog::columns_shown, 100);

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("wide.csv"));
    write_wide_table(path, 12, columns);
    number_list_dialog dialog;
    dialog.choose_file = [&path] { return path; };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(open_chosen_file(&dialog));

    const auto* preview = control<QTableWidget>(&dialog, "preview");
    QCOMPARE(preview->columnCount(), shown);
    QCOMPARE(preview->rowCount(), number_list_dialog::preview_rows);
    QCOMPARE(preview->item(9, shown - 1)->text(), QStringLiteral("10.%1").arg(shown));
    QCOMPARE(preview->model()->headerData(shown - 1, Qt::Horizontal).toString(),
             QString::number(shown));
    auto* const numbers = control<QComboBox>(&dialog, "numbers_column");
    QCOMPARE(numbers->count(), shown);
    QCOMPARE(control<QComboBox>(&dialog, "stickers_column")->count(), shown + 1);
    const auto* note_label = control<QLabel>(&dialog, "columns_note");
    QCOMPARE(note_label->text(), note);
    QCOMPARE(note_label->isVisible(), !note.isEmpty());

    choose(numbers, shown - 1);
    QCOMPARE(control<QLabel>(&dialog, "summary")->text(),
             QStringLiteral("Из списка: 12 номеров (1.%1 … 12.%1)").arg(shown));
}

void test_number_list_window::failedReadIsShown_data() {
    QTest::addColumn<bool>("out_of_memory");
    QTest::addColumn<QString>("summary");

    QTest::newRow("memory runs out") << true << "Не хватает памяти, чтобы прочитать файл big.csv";
    QTest::newRow("anything else thrown") << false << "Не удалось прочитать файл big.csv";
}

// Whatever the reader throws on its thread comes back as words in the dialog,
// never through the event loop, which would end the program and the form.
void test_number_list_window::failedReadIsShown() {
    QFETCH(bool, out_of_memory);
    QFETCH(QString, summary);

    number_list_dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    paste_into(&dialog, QStringLiteral("А-1\n"));
    dialog.choose_file = [] { return QStringLiteral("/nowhere/big.csv"); };
    dialog.read_file = [out_of_memory](const QString&) -> veltora::number_table {
        if (out_of_memory)
            throw std::bad_alloc();
        throw std::runtime_error("unexpected");
    };
    QVERIFY(open_chosen_file(&dialog));
    QCOMPARE(control<QLabel>(&dialog, "summary")->text(), summary);
    QCOMPARE(control<QLabel>(&dialog, "source")->text(), QStringLiteral("Файл: big.csv"));
    QVERIFY(!dialog.list());
    QVERIFY(!control<QPushButton>(&dialog, "accept")->isEnabled());
    QCOMPARE(control<QTableWidget>(&dialog, "preview")->rowCount(), 0);
    QVERIFY(workers_done());
}

// A problem of the whole list is shown first, however many row problems come
// before it: here the list is one number too long for a batch, after more
// skipped rows than the dialog lists.
void test_number_list_window::wholeListProblemsComeFirst() {
    const int skipped = number_list_dialog::problems_shown + 5;
    const int numbers = veltora::form_limits::total_results_max + 1;
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("long.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text;
        for (int row = 0; row < skipped; ++row)
            text += " \n";
        for (int number = 1; number <= numbers; ++number)
            text += 'N' + QByteArray::number(number) + '\n';
        file.write(text);
    }
    number_list_dialog dialog;
    dialog.choose_file = [&path] { return path; };
    QVERIFY(open_chosen_file(&dialog));

    const QStringList shown = problems_of(&dialog);
    QCOMPARE(shown.size(), 1 + number_list_dialog::problems_shown + 1);
    QCOMPARE(shown.first(),
             QStringLiteral("В списке 500001 номер, в партии может быть не больше 500000"));
    QCOMPARE(shown.at(1), QStringLiteral("Строка 1: нет номера, строка пропущена"));
    QCOMPARE(shown.last(), QStringLiteral("… и ещё замечаний: 5"));
    QVERIFY(!control<QPushButton>(&dialog, "accept")->isEnabled());
}

// While a batch is written the list's buttons are out of reach with the rest of
// the form, so the list under the batch cannot change; the batch writes it whole.
void test_number_list_window::listStaysWhileABatchIsWritten() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    QVERIFY(through_dialog(window, take_pasted_table));
    auto* const open_list = widget_named<QPushButton>(window, "pushButton_number_list");
    auto* const clear_list = widget_named<QPushButton>(window, "pushButton_clear_list");

    std::unique_ptr<generation_machine::hold> held;
    bool reachable = true;
    bool list_kept = false;
    window.choose_directory = [&] {
        held = window.hold_generation();
        QTimer::singleShot(0, this, [&] {
            reachable = open_list->isEnabled() || clear_list->isEnabled();
            QTest::mouseClick(clear_list, Qt::LeftButton);
            list_kept = window.current_form().numbers.list != nullptr;
            held.reset();
        });
        return directory.path();
    };
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));
    QVERIFY(!reachable);
    QVERIFY(list_kept);
    const QByteArray written = written::files_in(directory.path()).values().join();
    for (const char* number : {"ЗВ-1", "ЗВ-2", "ЗВ-3"})
        QVERIFY(written.contains(QByteArray("<kvel:manufactureNum>") + number +
                                 "</kvel:manufactureNum>"));
}

QTEST_MAIN(test_number_list_window)
#include "test_number_list_window.moc"
