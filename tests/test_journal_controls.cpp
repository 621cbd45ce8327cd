// The journal controls alone, with a journal of their own and no window: the
// question before a batch when the journal cannot be opened, a batch the
// journal stops before its first file (repeats put to the operator, any other
// refusal told), and "Следующая" continuing the roll the journal holds.

#include "batch_job.h"
#include "complete_form.h"
#include "journal_controls.h"
#include "journal_fixture.h"
#include "modal_boxes.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

namespace {

// A window's journal row, with the window's seams.
struct stand_in {
    QWidget window;
    QPushButton* next = new QPushButton(&window);
    QLineEdit* sticker_field = new QLineEdit(&window);
    QAction* change_location = new QAction(&window);
    QStatusBar* status = new QStatusBar(&window);
    std::function<QString()> location;
    std::function<QString(const QString&)> ask_location;
    std::unique_ptr<journal_controls> controls;

    explicit stand_in(const QString& journal = QString()) {
        if (!journal.isNull())
            location = [journal] { return journal; };
        controls = std::make_unique<journal_controls>(
            journal_controls::widgets{&window, next, sticker_field, change_location, status},
            location, ask_location);
        window.show();
    }
};

// A file that no journal can open.
QString spoilt_journal(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("spoilt.sqlite"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray("not a journal at all\n").repeated(300)) < 0)
        return QString();
    return path;
}

} // namespace

class test_journal_controls : public QObject {
    Q_OBJECT
private slots:
    void openBeforeBatch_data();
    void openBeforeBatch();
    void stoppedBatch_data();
    void stoppedBatch();
    void nextStickerFollowsTheJournal();
};

void test_journal_controls::openBeforeBatch_data() {
    QTest::addColumn<QString>("journal"); // "spoilt": a file that is no journal
    QTest::addColumn<QString>("answer");  // the question's button; empty: no question
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("without a journal nothing is asked") << QString() << "" << true << false;
    QTest::newRow("a journal that opens is used") << "good"
                                                  << "" << true << true;
    QTest::newRow("a spoilt journal asks, and Создать writes without it")
        << "spoilt"
        << "Создать" << true << false;
    QTest::newRow("a spoilt journal asks, and Отмена stops the batch")
        << "spoilt"
        << "Отмена" << false << false;
}

void test_journal_controls::openBeforeBatch() {
    QFETCH(QString, journal);
    QFETCH(QString, answer);
    QFETCH(bool, proceed);
    QFETCH(bool, recorded);
    QTemporaryDir folder;
    QString location;
    if (journal == QLatin1String("good"))
        location = folder.filePath(QStringLiteral("journal.sqlite"));
    else if (journal == QLatin1String("spoilt"))
        location = spoilt_journal(folder);
    stand_in row(location);
    modal_answers answers(answer.isEmpty()
                              ? std::deque<modal_answers::answer>{close_box()}
                              : std::deque<modal_answers::answer>{click_button(answer)},
                          answer.isEmpty() ? 300 : 5000);
    QString batch_journal = QStringLiteral("stale");
    const generation_machine::answer given = row.controls->open(batch_journal);
    QCOMPARE(answers.all_answered(), !answer.isEmpty());
    if (!answer.isEmpty())
        QCOMPARE(answers.seen.front().title, QStringLiteral("Журнал недоступен"));
    QCOMPARE(given.proceed, proceed);
    QVERIFY(given.failure.isEmpty());
    // Null: the batch is written without a journal.
    QCOMPARE(batch_journal.isNull(), !recorded);
    if (recorded)
        QCOMPARE(batch_journal, location);
}

// The journal holds the batch's sticker already: its steps stop the
// batch before the writer starts, and the operator decides.
void test_journal_controls::stoppedBatch_data() {
    QTest::addColumn<bool>("spoilt");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("write_again");
    QTest::newRow("repeats agreed are written again") << false << "Создать" << true;
    QTest::newRow("repeats declined stop quietly") << false << "Отмена" << false;
    QTest::newRow("a journal spoilt meanwhile is told") << true << "" << false;
}

void test_journal_controls::stoppedBatch() {
    QFETCH(bool, spoilt);
    QFETCH(QString, answer);
    QFETCH(bool, write_again);
    journal_fixture journal;
    QVERIFY2(journal.handle, qPrintable(journal.failure));
    planned_batch earlier;
    earlier.numbers = QStringList{QStringLiteral("ЗВ-98-Б")};
    earlier.single_sticker = QStringLiteral("12345678901");
    QVERIFY(journal.write(QStringLiteral("earlier"), earlier) != 0);
    const QString location = spoilt ? spoilt_journal(journal.folder) : journal.location;

    stand_in row(location);
    const std::optional<veltora::batch_job> job = veltora::batch_job::of(complete_form());
    QVERIFY(job);
    const generation_machine::worker_steps steps =
        row.controls->steps(*job, journal.folder.path(), location, QString(), false);
    QVERIFY(steps.before && steps.after);
    veltora::batch_writer writer = job->writer();
    QVERIFY(!steps.before(writer));

    modal_answers answers(answer.isEmpty()
                              ? std::deque<modal_answers::answer>{close_box()}
                              : std::deque<modal_answers::answer>{click_button(answer)},
                          answer.isEmpty() ? 300 : 5000);
    QString failure = QStringLiteral("stale");
    QCOMPARE(row.controls->repeats_agreed(failure), write_again);
    QCOMPARE(answers.all_answered(), !answer.isEmpty());
    if (!answer.isEmpty())
        QVERIFY(
            answers.seen.front().text.contains(QStringLiteral("наклейка 12345678901 — партия от")));
    QCOMPARE(failure.isEmpty(), !spoilt);
    if (spoilt)
        QVERIFY(failure.startsWith(QStringLiteral("Журнал не принял партию, файлы не записаны.")));
    // The stopped batch is answered once; a box now would be closed and seen.
    modal_answers probe({close_box()}, 300);
    QVERIFY(!row.controls->repeats_agreed(failure));
    QVERIFY(!probe.all_answered());
    QVERIFY(failure.isEmpty());
}

void test_journal_controls::nextStickerFollowsTheJournal() {
    journal_fixture journal;
    QVERIFY2(journal.handle, qPrintable(journal.failure));
    planned_batch roll;
    roll.numbers = numbered(QStringLiteral("Н-"), 1, 3);
    roll.stickers = QStringList{"30000000001", "30000000002", "30000000003"};
    QVERIFY(journal.write(QStringLiteral("roll"), roll) != 0);

    stand_in without;
    stand_in row(journal.location);
    QTRY_COMPARE(row.next->text(), QStringLiteral("Следующая: 30000000004"));
    QVERIFY(!row.next->isHidden());
    QTest::mouseClick(row.next, Qt::LeftButton);
    QCOMPARE(row.sticker_field->text(), QStringLiteral("30000000004"));

    // Read again when asked, not before.
    roll.numbers = numbered(QStringLiteral("Н-"), 4, 5);
    roll.stickers = QStringList{"30000000004", "30000000005"};
    QVERIFY(journal.write(QStringLiteral("more"), roll) != 0);
    QTest::qWait(50);
    QCOMPARE(row.next->text(), QStringLiteral("Следующая: 30000000004"));
    row.controls->show_next_sticker();
    QTRY_COMPARE(row.next->text(), QStringLiteral("Следующая: 30000000006"));

    // Without a journal there is no roll to continue.
    QTest::qWait(50);
    QVERIFY(without.next->isHidden());
}

QTEST_MAIN(test_journal_controls)
#include "test_journal_controls.moc"
