// Files checked from the window: the menu's "Проверить файлы…" lists every
// problem in a table whose folder opens through the window's seam, and finds
// nothing wrong with the batch the window has just written.

#include "batch_report.h"
#include "check_files_fixture.h"
#include "check_files_view.h"
#include "window_fixture.h"
#include "window_widgets.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

class test_check_window final : public QObject {
    Q_OBJECT
private slots:
    void menuListsEveryProblem();
    void batchJustWrittenPassesTheCheck();
};

namespace {

check_files_view* finished_view(const main_window& window) {
    auto* view = window.findChild<check_files_view*>();
    if (!view)
        return nullptr;
    QSignalSpy finished(view, &check_files_view::check_finished);
    if (view->progress->isVisible() && !finished.wait(60000))
        return nullptr;
    return view;
}

QStringList row_texts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

void test_check_window::menuListsEveryProblem() {
    QTemporaryDir folder;
    const QString clean = folder.filePath(QStringLiteral("clean.xml"));
    const QString broken = folder.filePath(QStringLiteral("broken.xml"));
    QVERIFY(write_bytes(
        clean,
        application_text(checked_record_text(QStringLiteral("К-1"), sticker_of(1))).toUtf8()));
    QVERIFY(write_bytes(
        broken,
        application_text(with_element(checked_record_text(QStringLiteral("К-2"), sticker_of(1)),
                                      QStringLiteral("signCipher"), QStringLiteral("ГС1")))
            .toUtf8()));
    main_window window;
    window.show();
    QList<QUrl> opened;
    widget_named<batch_report>(window, "batch_report")->open_url = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    window.ask_files_to_check = [&] { return QStringList{clean, broken}; };
    auto* action = window.findChild<QAction*>(QStringLiteral("action_check_files"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Проверить файлы…"));
    action->trigger();

    check_files_view* view = finished_view(window);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(!view->progress->isVisible());
    QCOMPARE(view->summary->text(),
             QStringLiteral("Файлов: 2, записей: 2, ошибок: 2, не прочитано: 0."));
    QTableWidget* table = view->problems;
    QVERIFY(table->isVisible());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(row_texts(table, 0),
             (QStringList{QStringLiteral("broken.xml"), QStringLiteral("12"), QStringLiteral("1"),
                          QStringLiteral("Шифр знака поверки"),
                          QStringLiteral("не соответствует схеме реестра: от 1 до 3 заглавных "
                                         "русских букв А–Я")}));
    QCOMPARE(row_texts(table, 1).mid(0, 4),
             (QStringList{QStringLiteral("broken.xml"), QStringLiteral("3"), QStringLiteral("1"),
                          QStringLiteral("Номер наклейки")}));
    QVERIFY2(row_texts(table, 1).at(4).endsWith(QStringLiteral("(clean.xml:3)")),
             qPrintable(row_texts(table, 1).at(4)));

    // The folder of the selected row's file.
    table->selectRow(1);
    QVERIFY(view->open_folder->isEnabled());
    QTest::mouseClick(view->open_folder, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
}

// The window's own batch passes the registry's check, folder and all.
void test_check_window::batchJustWrittenPassesTheCheck() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    widget_named<QSpinBox>(window, "spinBox_3")->setValue(5);
    widget_named<QSpinBox>(window, "spinBox_4")->setValue(2);
    window.choose_directory = [&] { return directory.path(); };
    QTRY_VERIFY(widget_named<QPushButton>(window, "pushButton")->isEnabled());
    stickers_in_a_run(window);
    QTest::mouseClick(widget_named<QPushButton>(window, "pushButton"), Qt::LeftButton);
    QVERIFY(generation_ended(window));
    window.ask_files_to_check = [&] { return QStringList{directory.path()}; };
    window.findChild<QAction*>(QStringLiteral("action_check_files"))->trigger();

    check_files_view* view = finished_view(window);
    QVERIFY(view);
    QCOMPARE(view->summary->text(),
             QStringLiteral("Файлов: 3, записей: 5 — ошибок нет, реестр их примет."));
    QVERIFY(!view->problems->isVisible());
}

QTEST_MAIN(test_check_window)
#include "test_check_window.moc"
