// The number-list controls alone, on a stand-in number row: what a list in use
// shows and fixes (the source line, the batch size, the clear button), where the
// stickers come from, and the list dialog's answer taken or left.

#include "modal_boxes.h"
#include "number_list_controls.h"
#include "number_list_dialog.h"
#include "number_table.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// The number row of a window, with the seam the window keeps.
struct stand_in {
    // The window is declared first and the controls last, so on destruction the controls go while
    // the widgets they were given still exist; the window then deletes its child widgets.
    QWidget window;
    QPushButton* open = new QPushButton(QStringLiteral("Номера из списка…"), &window);
    QPushButton* clear = new QPushButton(QStringLiteral("Очистить список"), &window);
    QLabel* source = new QLabel(&window);
    QSpinBox* batch_size = new QSpinBox(&window);
    QCheckBox* sticker_run = new QCheckBox(&window);
    // Empty when the controls are built. dialogAnswer assigns it afterwards and expects the dialog
    // to receive the new value, so a copy taken at construction would not pass.
    std::function<QString()> choose_file;
    std::unique_ptr<number_list_controls> controls;

    stand_in() {
        // The range comes first because a spin box clamps its value to the range. The starting 7
        // differs from every list size used here (2, 3 and 4), so a changed value can only come
        // from a list.
        batch_size->setRange(1, 500000);
        batch_size->setValue(7);
        controls = std::make_unique<number_list_controls>(
            number_list_controls::widgets{&window, open, clear, source, batch_size, sticker_run},
            choose_file);
        // isVisible() is true only when the parent window is shown as well, so the visibility
        // checks depend on this.
        window.show();
    }
};

// Column 0 holds the numbers; callers pass -1 for stickers when the text has numbers alone. The
// first row counts as data: "Б-1\nБ-2\n" gives two numbers.
std::shared_ptr<const veltora::number_list> list_of(const QString& text, int stickers) {
    return std::make_shared<const veltora::number_list>(veltora::make_number_list(
        veltora::read_pasted(text), veltora::list_columns{0, stickers, false}));
}

} // namespace

// QFETCH and addColumn carry the enum through Qt's meta-type system. The macro must stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(veltora::sticker_mode)

class test_number_list_controls : public QObject {
    Q_OBJECT
private slots:
    void listInUseFixesTheBatch_data();
    void listInUseFixesTheBatch();
    void dialogAnswer_data();
    void dialogAnswer();
};

void test_number_list_controls::listInUseFixesTheBatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stickers_column");
    QTest::addColumn<bool>("run_ticked");
    // The mode expected while the list is in use; counter_mode is the one expected after it is
    // cleared.
    QTest::addColumn<veltora::sticker_mode>("listed_mode");
    QTest::addColumn<veltora::sticker_mode>("counter_mode");
    QTest::newRow("numbers alone leave one sticker for all")
        << "А-1\nА-2\nА-3\n"
        << -1 << false << veltora::sticker_mode::single << veltora::sticker_mode::single;
    QTest::newRow("numbers alone leave the run that is ticked")
        << "А-1\nА-2\nА-3\n"
        << -1 << true << veltora::sticker_mode::run << veltora::sticker_mode::run;
    QTest::newRow("a list's stickers outrank the tick, until it is cleared")
        << "А-1\t00000000001\nА-2\t00000000002\nА-3\t00000000003\n"
        << 1 << true << veltora::sticker_mode::from_list << veltora::sticker_mode::run;
}

void test_number_list_controls::listInUseFixesTheBatch() {
    QFETCH(QString, text);
    QFETCH(int, stickers_column);
    QFETCH(bool, run_ticked);
    QFETCH(veltora::sticker_mode, listed_mode);
    QFETCH(veltora::sticker_mode, counter_mode);
    stand_in row;
    row.sticker_run->setChecked(run_ticked);
    QVERIFY(row.source->isHidden() && row.clear->isHidden());
    // Attached before use(), so the count is cumulative: 1 after the list is taken, 2 after it is
    // cleared.
    QSignalSpy changed(row.controls.get(), &number_list_controls::list_changed);

    const auto list = list_of(text, stickers_column);
    QVERIFY(list->usable());
    row.controls->use(list);
    QCOMPARE(changed.count(), 1);
    // Shared pointers compare by address, so this asks for the very same list object, not an equal
    // copy.
    QCOMPARE(row.controls->list(), list);
    QCOMPARE(row.controls->sticker_mode(), listed_mode);
    QVERIFY(row.source->isVisible() && row.clear->isVisible());
    QCOMPARE(row.source->text(), QStringLiteral("Из списка: 3 номера (А-1 … А-3)"));
    QCOMPARE(row.source->toolTip(), row.source->text());
    QCOMPARE(row.batch_size->value(), 3);
    QVERIFY(!row.batch_size->isEnabled());

    QTest::mouseClick(row.clear, Qt::LeftButton);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!row.controls->list());
    QCOMPARE(row.controls->sticker_mode(), counter_mode);
    QVERIFY(row.source->isHidden() && row.clear->isHidden());
    QVERIFY(row.source->text().isEmpty());
    QVERIFY(row.batch_size->isEnabled());
}

// The dialog gets the window's chooser as it is when the dialog opens; only an
// accepted list replaces the one in use.
void test_number_list_controls::dialogAnswer_data() {
    QTest::addColumn<bool>("accepted");
    QTest::newRow("an accepted list is taken") << true;
    QTest::newRow("a cancelled dialog keeps the list in use") << false;
}

void test_number_list_controls::dialogAnswer() {
    QFETCH(bool, accepted);
    stand_in row;
    const auto earlier = list_of(QStringLiteral("Б-1\nБ-2\n"), -1);
    row.controls->use(earlier);
    // Attached only after the earlier list is in use, so that change is not counted and the totals
    // below belong to the dialog alone.
    QSignalSpy changed(row.controls.get(), &number_list_controls::list_changed);
    // Each lambda has a type of its own, so std::function::target finds this one only if the
    // dialog holds this very chooser.
    const auto chooser = [] { return QStringLiteral("/chosen/by/the/test.csv"); };
    row.choose_file = chooser;
    bool chooser_given = false;
    // Must exist before the click on the open button, since that click runs the dialog and the
    // handler answers it from inside. QVERIFY in the handler leaves only the handler, so its
    // finding is carried out in chooser_given and checked afterwards.
    modal_answers answers({[&](QWidget* box) {
        auto* const dialog = qobject_cast<number_list_dialog*>(box);
        QVERIFY(dialog);
        // Compared by its type, not called: the dialog's own chooser would block.
        chooser_given = dialog->choose_file.target<decltype(chooser)>() != nullptr;
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("pasted_text"))
            ->setPlainText(QStringLiteral("В-1\nВ-2\nВ-3\nВ-4\n"));
        auto* const accept = dialog->findChild<QPushButton*>(QStringLiteral("accept"));
        // Checked in both cases, so the cancelled one turns down a list that could have been
        // accepted.
        QVERIFY(accept->isEnabled());
        QTest::mouseClick(accepted ? accept
                                   : dialog->findChild<QPushButton*>(QStringLiteral("cancel")),
                          Qt::LeftButton);
    }});
    QTest::mouseClick(row.open, Qt::LeftButton);
    QVERIFY(answers.all_answered());
    QVERIFY(chooser_given);
    if (accepted) {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row.controls->list()->size(), 4);
        QCOMPARE(row.batch_size->value(), 4);
    } else {
        QCOMPARE(changed.count(), 0);
        // The same object as before, with its size of 2 still in the batch field: the four pasted
        // numbers left no trace.
        QCOMPARE(row.controls->list(), earlier);
        QCOMPARE(row.batch_size->value(), 2);
    }
}

QTEST_MAIN(test_number_list_controls)
#include "test_number_list_controls.moc"
