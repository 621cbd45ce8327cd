// One round per edit, without the window: a read is one read of the form and
// one judgement, the round stands until a watched value changes, a burst of
// edits ends in one pass, and the pass shows the size hint exactly while the
// form is complete, with the fix button setting the count that fits.

#include "complete_form.h"
#include "edit_rounds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// A form of a few value widgets; the model read is the one the test sets, and
// every read is counted.
struct stand_in {
    QWidget window;
    QLineEdit* text = new QLineEdit(&window);
    QSpinBox* number = new QSpinBox(&window);
    QSpinBox* batch_size = new QSpinBox(&window);
    QSpinBox* per_file = new QSpinBox(&window);
    QGridLayout* header = new QGridLayout(&window);
    veltora::form_model model = complete_form();
    int reads = 0;
    edit_rounds rounds{&window, [this] {
                           ++reads;
                           return model;
                       }};

    stand_in() {
        // The header's rows as the form lays them out: the spin boxes, and the
        // limit captions under them that the hint's warning takes the place of.
        header->addWidget(batch_size, 1, 0);
        header->addWidget(per_file, 1, 1);
        header->addWidget(new QLabel(QStringLiteral("до 500000"), &window), 2, 0);
        header->addWidget(new QLabel(QStringLiteral("до 5000"), &window), 2, 1);
        for (QSpinBox* box : {batch_size, per_file})
            box->setRange(1, 500000);
        batch_size->setValue(model.total_results);
        per_file->setValue(model.results_in_app);
    }
    // The longest texts the registry takes make a record of about 5 kB, so
    // that 1500 records make a file over the limit.
    void big_records(int per_file_count) {
        model.structure = QString(1024, QChar(u'ж'));
        model.additional_info = QString(1024, QChar(u'ж'));
        model.total_results = 1500;
        model.results_in_app = per_file_count;
    }
    QTimer* pass() const { return window.findChild<QTimer*>(QStringLiteral("size_hint_pass")); }
    // Runs the events the edits posted: the pass, if one was asked for.
    void settle() { QCoreApplication::processEvents(); }
};

} // namespace

class test_edit_rounds final : public QObject {
    Q_OBJECT
private slots:
    void roundStandsUntilAnEdit();
    void burstOfEditsEndsInOnePass();
    void sizeHint_data();
    void sizeHint();
    void fixButtonSetsTheFittingCount();
};

void test_edit_rounds::roundStandsUntilAnEdit() {
    stand_in form;
    form.rounds.watch(&form.window);
    QSignalSpy judged(&form.rounds, &edit_rounds::judged);
    const auto first = form.rounds.read();
    QCOMPARE(form.reads, 1);
    QCOMPARE(judged.count(), 1);
    QVERIFY(first->complete());
    // The round stands for those that follow within the same edit.
    QCOMPARE(form.rounds.current(), first);
    QCOMPARE(form.reads, 1);
    // An edit of a watched value ends it; the next asks read again.
    form.model.mitypeNumber.clear();
    form.text->setText(QStringLiteral("x"));
    const auto second = form.rounds.current();
    QVERIFY(second != first);
    QCOMPARE(form.reads, 2);
    QCOMPARE(judged.count(), 2);
    QVERIFY(!second->complete());
    QVERIFY(!second->verdict(veltora::form_tab::instrument).complete());
    QVERIFY(second->verdict(veltora::form_tab::verification).complete());
    // A check always reads afresh; the round it read is kept by whoever holds it.
    const auto third = form.rounds.read();
    QCOMPARE(form.reads, 3);
    QVERIFY(third != second);
    form.rounds.forget();
    QVERIFY(form.rounds.current() != third);
    QCOMPARE(form.reads, 4);
}

// However many values one action changes, one pass ends the round; a value
// under no watched root changes nothing.
void test_edit_rounds::burstOfEditsEndsInOnePass() {
    stand_in form;
    QLineEdit unwatched;
    form.rounds.watch(&form.window);
    form.settle(); // the pass that watching asks for
    QSignalSpy ended(&form.rounds, &edit_rounds::round_ended);
    QVERIFY(form.pass());
    form.text->setText(QStringLiteral("a"));
    form.number->setValue(7);
    form.text->setText(QStringLiteral("ab"));
    QCOMPARE(ended.count(), 0); // not before the events of the action have run
    form.settle();
    QCOMPARE(ended.count(), 1);
    unwatched.setText(QStringLiteral("b"));
    form.settle();
    QCOMPARE(ended.count(), 1);
    form.rounds.pass_later();
    form.settle();
    QCOMPARE(ended.count(), 2);
}

void test_edit_rounds::sizeHint_data() {
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("records_per_file");
    QTest::addColumn<bool>("hint_shown");
    QTest::addColumn<bool>("warning_shown");
    QTest::newRow("an incomplete form shows no size") << false << 1 << false << false;
    QTest::newRow("a small file is shown without a warning") << true << 1 << true << false;
    QTest::newRow("a file over the registry's limit is warned of") << true << 1500 << true << true;
}

void test_edit_rounds::sizeHint() {
    QFETCH(bool, complete);
    QFETCH(int, records_per_file);
    QFETCH(bool, hint_shown);
    QFETCH(bool, warning_shown);
    stand_in form;
    form.big_records(records_per_file);
    if (!complete)
        form.model.signCipher.clear();
    form.rounds.show_hint_in(form.header, {form.batch_size, form.per_file}, form.per_file);
    form.window.show();
    form.rounds.pass_later();
    form.settle();
    auto* const size = form.window.findChild<QLabel*>(QStringLiteral("size_label"));
    QVERIFY(size);
    QCOMPARE(size->isVisibleTo(&form.window), hint_shown);
    auto* const fix = form.window.findChild<QToolButton*>(QStringLiteral("fix_button"));
    QVERIFY(fix);
    QCOMPARE(fix->isVisibleTo(&form.window), warning_shown);
}

// The fix button sets the largest count whose files keep within the limit,
// and the pass that follows the change takes the warning down.
void test_edit_rounds::fixButtonSetsTheFittingCount() {
    stand_in form;
    form.big_records(1500);
    form.rounds.show_hint_in(form.header, {form.batch_size, form.per_file}, form.per_file);
    form.window.show();
    form.rounds.pass_later();
    form.settle();
    auto* const fix = form.window.findChild<QToolButton*>(QStringLiteral("fix_button"));
    QVERIFY(fix && fix->isVisible());
    const int reads = form.reads;
    fix->click();
    QVERIFY(form.per_file->value() > 0);
    QVERIFY(form.per_file->value() < 1500);
    // The header's boxes end the round: the next pass reads the form again.
    form.model.results_in_app = form.per_file->value();
    form.settle();
    QVERIFY(form.reads > reads);
    QVERIFY(!fix->isVisible());
}

QTEST_MAIN(test_edit_rounds)
#include "test_edit_rounds.moc"
