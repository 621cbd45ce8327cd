// The window writing through the journal, on a SQLite file of the test's own:
// every batch recorded with its files, a repeat put to the operator before
// anything is written, a journal that cannot be opened asked about, the sticker
// roll continued, and the journal's location chosen from the menu.

#include "journal.h"
#include "journal_location.h"
#include "main_window.h"
#include "window_fixture.h"
#include "window_widgets.h"
#include "written_files.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString verifier = QStringLiteral("Иванова И. И.");

QStringList xml_files(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

std::unique_ptr<veltora::journal> opened(const QString& location) {
    veltora::journal::opened journal = veltora::journal::open(location);
    if (!journal.failure.isEmpty())
        qWarning() << journal.failure;
    return std::move(journal.handle);
}

} // namespace

class test_window_journal final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void batchRecordedWithItsFiles();
    void repeatsAskedBeforeWriting_data();
    void repeatsAskedBeforeWriting();
    void unreachableJournalAsked_data();
    void unreachableJournalAsked();
    void refusedOtherwiseToldAndNothingWritten();
    void journalFailingDuringTheBatchKeepsTheFiles();
    void nextStickerContinuesTheRoll();
    void journalLocationFromTheMenu_data();
    void journalLocationFromTheMenu();

private:
    // A batch of 12 records, 5 to a file, stickers 20000000100… by the run.
    void fill_batch_of_twelve() {
        fill_complete_form(*window);
        type_into(widget_named<QLineEdit>(*window, "lineEdit_14"), verifier);
        type_into(widget_named<QLineEdit>(*window, "lineEdit_12"), QStringLiteral("20000000100"));
        click_choice(widget_named<QCheckBox>(*window, "checkBox_sticker_run"));
        widget_named<QSpinBox>(*window, "spinBox_3")->setValue(12);
        widget_named<QSpinBox>(*window, "spinBox_4")->setValue(5);
        QVERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    }
    // Clicks create with `directory` to be chosen; returns once the batch ended
    // or stopped, with the answers given to the boxes it opened.
    void create_into(const QString& directory) {
        target = directory;
        QTest::mouseClick(widget_named<QPushButton>(*window, "pushButton"), Qt::LeftButton);
    }
    void expect_ready() const {
        QVERIFY(generation_ended(*window));
        QTRY_VERIFY(widget_named<QTabWidget>(*window, "tabWidget")->isEnabled());
        QTRY_VERIFY(widget_named<QPushButton>(*window, "pushButton")->isEnabled());
    }

    QTemporaryDir settings;
    QTemporaryDir work;
    int journals = 0;
    QString journal_path;
    QString target;
    std::unique_ptr<main_window> window;
};

void test_window_journal::initTestCase() {
    // Never the operator's own journal nor settings.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(settings.isValid());
    QVERIFY(work.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
}

void test_window_journal::init() {
    veltora::configure_journal(QString());
    journal_path = work.filePath(QStringLiteral("journal_%1.sqlite").arg(++journals));
    window = std::make_unique<main_window>();
    window->set_completion_interval(50);
    window->journal_location = [this] { return journal_path; };
    window->choose_directory = [this] { return target; };
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void test_window_journal::cleanup() {
    window.reset();
}

// The entry is "записана" with the form's facts, each file as it lies in the
// folder (name, size, SHA-256 of its bytes) and each record found in its file.
void test_window_journal::batchRecordedWithItsFiles() {
    fill_batch_of_twelve();
    const QString directory = work.filePath(QStringLiteral("recorded"));
    QVERIFY(QDir().mkpath(directory));
    create_into(directory);
    expect_ready();
    const QStringList files = xml_files(directory);
    QCOMPARE(files.size(), 3);

    const auto journal = opened(journal_path);
    QVERIFY(journal);
    const auto batches = journal->list_batches();
    QCOMPARE(int(batches.batches.size()), 1);
    const veltora::journal_batch& batch = batches.batches.front();
    QCOMPARE(batch.status, veltora::batch_status::written);
    QCOMPARE(veltora::status_text(batch.status), QStringLiteral("записана"));
    QCOMPARE(batch.verifier, verifier);
    QCOMPARE(batch.type_number, QStringLiteral("12345-67"));
    QCOMPARE(batch.record_count, qint64(12));
    QCOMPARE(batch.allow_repeats, false);
    QCOMPARE(batch.template_name, QString());

    const auto recorded = journal->files_of(batch.id);
    QCOMPARE(int(recorded.files.size()), 3);
    for (int i = 0; i < 3; ++i) {
        const veltora::journal_file& file = recorded.files.at(std::size_t(i));
        const QByteArray bytes = written::contents(QDir(directory).filePath(files.at(i)));
        QCOMPARE(file.name, files.at(i));
        QCOMPARE(file.folder, QDir::toNativeSeparators(directory));
        QCOMPARE(file.size, qint64(bytes.size()));
        QCOMPARE(file.sha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(file.record_count, qint64(i < 2 ? 5 : 2));
    }
    // The twelfth sticker: the second record of the third file.
    const auto found = journal->find(QStringLiteral("20000000111"));
    QCOMPARE(int(found.hits.size()), 1);
    QCOMPARE(found.hits.front().file, files.at(2));
    QCOMPARE(found.hits.front().position_in_file, qint64(2));
}

void test_window_journal::repeatsAskedBeforeWriting_data() {
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("by_escape");
    QTest::newRow("Отмена writes nothing") << false << false;
    QTest::newRow("Escape writes nothing") << false << true;
    QTest::newRow("Создать writes, the entry allowing repeats") << true << false;
}

// The same batch again: the box names the first repeats with the earlier batch's
// date, verifier and file and counts the rest; nothing is written unless the
// operator says "Создать", and then the entry says repeats were allowed.
void test_window_journal::repeatsAskedBeforeWriting() {
    QFETCH(bool, create);
    QFETCH(bool, by_escape);
    fill_batch_of_twelve();
    const QString first = work.filePath(QStringLiteral("first_%1").arg(journals));
    const QString second = work.filePath(QStringLiteral("second_%1").arg(journals));
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(second));
    create_into(first);
    expect_ready();
    const QStringList first_files = xml_files(first);
    QCOMPARE(first_files.size(), 3);

    modal_answers boxes(
        {by_escape ? press_key(Qt::Key_Escape)
                   : click_button(create ? QStringLiteral("Создать") : QStringLiteral("Отмена"))});
    create_into(second);
    QVERIFY(boxes.all_answered());
    expect_ready();

    QCOMPARE(int(boxes.seen.size()), 1);
    const seen_box& box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Предупреждение"));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Создать"), QStringLiteral("Отмена")}));
    QCOMPARE(box.default_button, QStringLiteral("Отмена"));
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    // 12 stickers and 12 instruments repeat; the box names the first five.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.first(), QStringLiteral("Эти номера уже записаны:"));
    const auto journal = opened(journal_path);
    QVERIFY(journal);
    const QString earlier_date =
        QDateTime::fromString(journal->list_batches().batches.back().started_utc, Qt::ISODateWithMs)
            .toLocalTime()
            .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    QCOMPARE(lines.at(1),
             QStringLiteral("наклейка 20000000100 — партия от %1, поверитель %2, "
                            "файл %3")
                 .arg(earlier_date, verifier,
                      QDir::toNativeSeparators(first + QLatin1Char('/') + first_files.first())));
    QVERIFY2(lines.at(5).startsWith(QStringLiteral("наклейка 20000000104 — ")),
             qPrintable(lines.at(5)));
    QCOMPARE(lines.last(), QStringLiteral("и ещё 19"));

    const auto batches = journal->list_batches().batches;
    if (!create) {
        QVERIFY(written::entries(second).isEmpty());
        QCOMPARE(int(batches.size()), 1);
        return;
    }
    QCOMPARE(xml_files(second).size(), 3);
    QCOMPARE(int(batches.size()), 2);
    QCOMPARE(batches.front().status, veltora::batch_status::written);
    QVERIFY(batches.front().allow_repeats);
    QCOMPARE(int(journal->files_of(batches.front().id).files.size()), 3);
}

void test_window_journal::unreachableJournalAsked_data() {
    QTest::addColumn<bool>("create");
    QTest::newRow("Отмена writes nothing") << false;
    QTest::newRow("Создать writes without the journal") << true;
}

// A file that is no journal is named in the question and left as it is,
// whatever the answer.
void test_window_journal::unreachableJournalAsked() {
    QFETCH(bool, create);
    const QByteArray spoilt = QByteArray("not a journal at all\n").repeated(300);
    // A file of its own: the window may have read its first journal already.
    journal_path = work.filePath(QStringLiteral("spoilt_%1.sqlite").arg(journals));
    {
        QFile file(journal_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(spoilt), qint64(spoilt.size()));
    }
    fill_batch_of_twelve();
    const QString directory = work.filePath(QStringLiteral("unreachable_%1").arg(journals));
    QVERIFY(QDir().mkpath(directory));

    modal_answers boxes(
        {click_button(create ? QStringLiteral("Создать") : QStringLiteral("Отмена"))});
    create_into(directory);
    QVERIFY(boxes.all_answered());
    expect_ready();

    const seen_box& box = boxes.seen.front();
    QCOMPARE(box.title, QStringLiteral("Журнал недоступен"));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(journal_path)), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(QStringLiteral("\n\nСоздать без журнала?")), qPrintable(box.text));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Создать"), QStringLiteral("Отмена")}));
    QCOMPARE(box.default_button, QStringLiteral("Отмена"));
    QCOMPARE(xml_files(directory).size(), create ? 3 : 0);
    QCOMPARE(written::contents(journal_path), spoilt);
}

// The journal opens, yet will not take the batch (a table of it spoilt by
// another program): the operator is told why, nothing is written, and the
// window is usable.
void test_window_journal::refusedOtherwiseToldAndNothingWritten() {
    QVERIFY(opened(journal_path));
    {
        QSqlDatabase spoiler =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoiler"));
        spoiler.setDatabaseName(journal_path);
        QVERIFY(spoiler.open());
        QVERIFY(QSqlQuery(spoiler).exec(QStringLiteral("DROP TABLE segments")));
        QVERIFY(QSqlQuery(spoiler).exec(QStringLiteral("CREATE TABLE segments (spoilt TEXT)")));
        spoiler.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spoiler"));
    fill_batch_of_twelve();
    const QString directory = work.filePath(QStringLiteral("refused"));
    QVERIFY(QDir().mkpath(directory));

    modal_answers boxes({press_key(Qt::Key_Return)});
    create_into(directory);
    QVERIFY(boxes.all_answered());
    expect_ready();
    QCOMPARE(boxes.seen.front().title, QStringLiteral("Файлы не сформированы"));
    QVERIFY2(boxes.seen.front().text.startsWith(
                 QStringLiteral("Журнал не принял партию, файлы не записаны.\n\nЖурнал ") +
                 QDir::toNativeSeparators(journal_path)),
             qPrintable(boxes.seen.front().text));
    QVERIFY(written::entries(directory).isEmpty());
    const auto journal = opened(journal_path);
    QVERIFY(journal);
    QVERIFY(journal->list_batches().batches.empty());
}

// The journal loses the batch while it is written (its entry changed under
// it): the files are all there, and the operator is told that the journal
// lacks them.
void test_window_journal::journalFailingDuringTheBatchKeepsTheFiles() {
    fill_batch_of_twelve();
    const QString directory = work.filePath(QStringLiteral("gap"));
    QVERIFY(QDir().mkpath(directory));
    const QString location = journal_path;
    window->run_flush = [location](const std::function<std::optional<QString>()>& flush) {
        {
            QSqlDatabase spoiler =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoiler"));
            spoiler.setDatabaseName(location);
            if (spoiler.open())
                QSqlQuery(spoiler).exec(QStringLiteral("UPDATE batches SET status = 'aborted'"));
            spoiler.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("spoiler"));
        return flush();
    };
    modal_answers boxes({press_key(Qt::Key_Return)});
    create_into(directory);
    QVERIFY(boxes.all_answered());
    expect_ready();
    QCOMPARE(xml_files(directory).size(), 3);
    QCOMPARE(boxes.seen.front().title, QStringLiteral("Журнал не дополнен"));
    QVERIFY2(boxes.seen.front().text.contains(QStringLiteral("не пишется")),
             qPrintable(boxes.seen.front().text));
}

// Hidden while the journal holds no sticker of this workstation; after a batch
// it offers the sticker after the run's last and types it into the field.
void test_window_journal::nextStickerContinuesTheRoll() {
    QPushButton* const next = widget_named<QPushButton>(*window, "pushButton_next_sticker");
    QTest::qWait(20);
    QVERIFY(next->isHidden());

    fill_batch_of_twelve();
    const QString directory = work.filePath(QStringLiteral("roll"));
    QVERIFY(QDir().mkpath(directory));
    create_into(directory);
    expect_ready();

    widget_named<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
    QTRY_COMPARE(next->text(), QStringLiteral("Следующая: 20000000112"));
    QVERIFY(next->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(widget_named<QLineEdit>(*window, "lineEdit_12")->text(),
             QStringLiteral("20000000112"));

    // A new window finds the roll in the journal it is given.
    window = std::make_unique<main_window>();
    window->journal_location = [this] { return journal_path; };
    window->show();
    QTRY_COMPARE(widget_named<QPushButton>(*window, "pushButton_next_sticker")->text(),
                 QStringLiteral("Следующая: 20000000112"));
    QVERIFY(!widget_named<QPushButton>(*window, "pushButton_next_sticker")->isHidden());
}

void test_window_journal::journalLocationFromTheMenu_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a file") << "/srv/lab/journal.sqlite"
                            << "/srv/lab/journal.sqlite"
                            << "";
    QTest::newRow("a server, blanks around") << "  host=db.lab dbname=veltora "
                                             << "host=db.lab dbname=veltora"
                                             << "";
    QTest::newRow("empty: the default file") << ""
                                             << ""
                                             << "";
    QTest::newRow("an unknown keyword refused") << "host=db.lab colour=red"
                                                << "/before"
                                                << "неизвестный параметр подключения «colour»";
    QTest::newRow("cancelled") << QString() << "/before"
                               << "";
}

// The entry shows the saved location and saves what the operator gives, as the
// tool reads it; a location that names nothing usable is refused with why.
void test_window_journal::journalLocationFromTheMenu() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QString, refusal);
    veltora::configure_journal(QStringLiteral("/before"));
    QString shown;
    window->ask_journal_location = [&](const QString& current) {
        shown = current;
        return typed;
    };
    modal_answers boxes({press_key(Qt::Key_Return)}, refusal.isEmpty() ? 300 : 5000);
    widget_named<QAction>(*window, "action_journal_location")->trigger();
    QCOMPARE(shown, QStringLiteral("/before"));
    QCOMPARE(veltora::configured_journal(), saved);
    if (refusal.isEmpty()) {
        QVERIFY(!boxes.all_answered());
        QVERIFY(boxes.seen.empty());
        return;
    }
    QVERIFY(boxes.all_answered());
    QCOMPARE(boxes.seen.front().title, QStringLiteral("Журнал не изменён"));
    QVERIFY2(boxes.seen.front().text.contains(refusal), qPrintable(boxes.seen.front().text));
}

QTEST_MAIN(test_window_journal)
#include "test_window_journal.moc"
