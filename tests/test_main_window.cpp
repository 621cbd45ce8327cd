// The main window as the operator first meets it, the capture of the form into
// the record, and a generation started from the window.

#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

class test_main_window : public QObject {
    Q_OBJECT

private slots:
    void startState();
    void headerLimits();
    void counterCapture_data();
    void counterCapture();
    void captureFollowsChoicesNotEnabledState();
    void captureValues();
    void generationWritesTypedValues();
    void progressShowsEachFinishedFile();
    void cancelWritesNothing();
    void doneReturnsToReadyAfterTimer();
    void failingDirectoryReportsAndStaysUsable();
    void separatorInTypeWritesNothing();
    void alertLinesStandOverTheirTabs();
};

void test_main_window::startState() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Велтора"));
    QCOMPARE(window.tabWidget->currentIndex(), 0);
    QCOMPARE(window.tabWidget->count(), 4);
    QCOMPARE(window.spinBox_3->value(), 1);
    QCOMPARE(window.spinBox_4->value(), 1);
    QVERIFY(!window.pushButton->isEnabled());
    QCOMPARE(window.pushButton->text(), QStringLiteral("Создать xml-файл"));
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{window.line, window.line_2, window.line_3, window.line_4,
                                         window.label_43, window.label_24})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        QVERIFY2(!is_marked(field), qPrintable(field->objectName()));
    QCOMPARE(window.tabWidget_2->count(), 0);
    QCOMPARE(window.tabWidget_3->count(), 0);
    QVERIFY(window.statusbar->currentMessage().isEmpty());
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.spinBox->text(), QStringLiteral("-"));

    // Pressing the disabled button does nothing.
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
    QCOMPARE(window.pushButton->text(), QStringLiteral("Создать xml-файл"));
    QVERIFY(window.tabWidget->isEnabled());
}

void test_main_window::headerLimits() {
    main_window window;
    window.spinBox_3->setValue(600000);
    QCOMPARE(window.spinBox_3->value(), 500000);
    window.spinBox_3->setValue(0);
    QCOMPARE(window.spinBox_3->value(), 1);
    window.spinBox_4->setValue(5001);
    QCOMPARE(window.spinBox_4->value(), 5000);
    window.spinBox_4->setValue(0);
    QCOMPARE(window.spinBox_4->value(), 1);
    window.spinBox->setValue(2300);
    QCOMPARE(window.spinBox->value(), 2200);
}

void test_main_window::counterCapture_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number"); // empty: does not convert
    QTest::addColumn<int>("width");

    QTest::newRow("zeros and a space on each side") << " 0012 "
                                                    << "12" << 4;
    QTest::newRow("plus sign counts in the width") << "+0012"
                                                   << "12" << 5;
    QTest::newRow("negative") << "-5"
                              << "-5" << 2;
    QTest::newRow("underscore between digits") << "1_000"
                                               << "1000" << 5;
    QTest::newRow("pasted tab counts in the width") << "12\t"
                                                    << "12" << 3;
    QTest::newRow("letter") << "12a"
                            << "" << 3;
    QTest::newRow("decimal point") << "1.0"
                                   << "" << 3;
    QTest::newRow("space after the sign") << "- 5"
                                          << "" << 3;
    QTest::newRow("only spaces") << "   "
                                 << "" << 0;
    QTest::newRow("64 digits") << QString(64, QLatin1Char('9')) << QString(64, QLatin1Char('9'))
                               << 64;
}

void test_main_window::counterCapture() {
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QFETCH(int, width);

    main_window window;
    window.lineEdit_27->setText(typed);
    unmark(window.lineEdit_27);
    window.update_data();

    QCOMPARE(window.record.zav_len, width);
    QCOMPARE(window.record.counter_zav_number.has_value(), !number.isEmpty());
    if (!number.isEmpty())
        QCOMPARE(window.record.counter_zav_number->decimal(), number);
    QCOMPARE(is_marked(window.lineEdit_27), number.isEmpty());
    QVERIFY(!is_marked(window.lineEdit_29));
}

void test_main_window::captureFollowsChoicesNotEnabledState() {
    main_window window;
    window.lineEdit->setText(QStringLiteral("registry"));
    window.lineEdit_2->setText(QStringLiteral("title"));
    window.lineEdit_27->setText(QStringLiteral("12a"));
    window.lineEdit_5->setText(QStringLiteral("A-"));
    window.lineEdit_6->setText(QStringLiteral("B-"));
    window.lineEdit_29->setText(QStringLiteral("7"));
    window.radioButton_2->setChecked(true);
    window.radioButton_5->setChecked(true);
    // The capture must follow the buttons even where enabled states disagree.
    window.lineEdit_2->setEnabled(false);
    window.lineEdit_29->setEnabled(false);
    unmark(window.lineEdit_27);

    window.update_data();
    QCOMPARE(window.record.mitypeNumber, QStringLiteral("title"));
    QCOMPARE(window.record.prefix_zav_number, QStringLiteral("B-"));
    QVERIFY(window.record.counter_zav_number.has_value());
    QCOMPARE(window.record.counter_zav_number->decimal(), QStringLiteral("7"));
    QVERIFY(!is_marked(window.lineEdit_27)); // the unchosen counter is not read
}

void test_main_window::captureValues() {
    main_window window;
    window.spinBox->setValue(1901);
    window.lineEdit_7->setText(QStringLiteral("ab12 шфр"));
    window.checkBox_2->setChecked(true);
    window.radioButton_9->setChecked(true); // disables checkBox_2, which is still read
    window.comboBox->setCurrentIndex(3);
    window.textEdit_2->setPlainText(QStringLiteral("первая\nвторая"));
    window.lineEdit_9->setText(QStringLiteral("01.01.2020"));

    window.update_data();
    QCOMPARE(window.record.manufactureYear, std::optional<int>(1901));
    QCOMPARE(window.record.signCipher, QStringLiteral("AB12 ШФР"));
    QVERIFY(!window.checkBox_2->isEnabled());
    QVERIFY(window.record.signPass);
    QCOMPARE(window.record.oMethod, 3);
    QCOMPARE(window.record.structure, QStringLiteral("первая\nвторая"));
    QVERIFY(window.record.vrfDate.isEmpty()); // dates are stored only by their own handlers

    window.spinBox->setValue(1900);
    window.update_data();
    QVERIFY(!window.record.manufactureYear.has_value());
}

namespace {

QStringList application_files(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool well_formed(const QString& path) {
    return QProcess::execute(QStringLiteral(XMLLINT_PATH), {QStringLiteral("--noout"), path}) == 0;
}

} // namespace

void test_main_window::generationWritesTypedValues() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    main_window window;
    window.show();
    fill_complete_form(window);
    type_into(window.lineEdit_5, QStringLiteral(" A "));
    type_into(window.lineEdit_25, QStringLiteral(" z "));
    window.spinBox_3->setValue(3);
    window.spinBox_4->setValue(2);
    window.choose_directory = [&] { return directory.path(); };

    window.create();

    const QStringList files = application_files(directory.path());
    QCOMPARE(files.size(), 2);
    QVERIFY(files[0].endsWith(QStringLiteral("_12345-67_part_1_notes_2_cifer_АБВ.xml")));
    QVERIFY(files[1].endsWith(QStringLiteral("_12345-67_part_2_notes_1_cifer_АБВ.xml")));
    const QByteArray first = read_all(directory.filePath(files[0]));
    const QByteArray second = read_all(directory.filePath(files[1]));
    QVERIFY(first.contains("<kvel:manufactureNum>A 0098 z</kvel:manufactureNum>\r\n"));
    QVERIFY(first.contains("<kvel:manufactureNum>A 0099 z</kvel:manufactureNum>\r\n"));
    QVERIFY(second.contains("<kvel:manufactureNum>A 0100 z</kvel:manufactureNum>\r\n"));
    QVERIFY(first.contains("<kvel:miOwner>ООО \"Ромашка\"</kvel:miOwner>\r\n"));
    QVERIFY(first.contains("<kvel:vrfDate>2020-06-01</kvel:vrfDate>\r\n"));
    QVERIFY(first.contains("<kvel:signCipher>АБВ</kvel:signCipher>\r\n"));
    for (const QString& file : files)
        QVERIFY2(well_formed(directory.filePath(file)), qPrintable(file));

    // The counter field keeps its typed value for the next generation.
    QCOMPARE(window.lineEdit_27->text(), QStringLiteral("0098"));
}

void test_main_window::progressShowsEachFinishedFile() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    window.spinBox_3->setValue(10);
    window.spinBox_4->setValue(3);
    window.choose_directory = [&] { return directory.path(); };

    // Sample what the bar holds each time the writer lets events through.
    QList<int> painted;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, &window, [&] {
        if (window.progressBar && window.progressBar->isVisible())
            painted << window.progressBar->value();
    });
    sampler.start(0);
    window.create();
    sampler.stop();

    QCOMPARE(painted, (QList<int>{0, 30, 60, 90}));
    QCOMPARE(application_files(directory.path()).size(), 4);
}

void test_main_window::cancelWritesNothing() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    QString text_while_choosing;
    bool tabs_enabled_while_choosing = true;
    window.choose_directory = [&] {
        text_while_choosing = window.pushButton->text();
        tabs_enabled_while_choosing = window.tabWidget->isEnabled();
        return QString();
    };

    QTest::mouseClick(window.pushButton, Qt::LeftButton);

    QCOMPARE(text_while_choosing, QStringLiteral("Подготовка данных"));
    QVERIFY(!tabs_enabled_while_choosing);
    QVERIFY(application_files(directory.path()).isEmpty());
    QVERIFY(window.tabWidget->isEnabled());
    QVERIFY(window.pushButton->isEnabled());
    QVERIFY(window.pushButton->isVisible());
    QCOMPARE(window.pushButton->text(), QStringLiteral("Создать xml-файл"));
    QVERIFY(window.statusbar->currentMessage().isEmpty());
}

void test_main_window::doneReturnsToReadyAfterTimer() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    window.choose_directory = [&] { return directory.path(); };

    QTest::mouseClick(window.pushButton, Qt::LeftButton);

    QCOMPARE(window.statusbar->currentMessage(), QStringLiteral("Формирование файлов завершено!"));
    QCOMPARE(window.pushButton->text(), QStringLiteral("Файл создан"));
    QVERIFY(!window.pushButton->isEnabled());
    QVERIFY(window.pushButton->isVisible());
    QVERIFY(!window.tabWidget->isEnabled());
    QTRY_VERIFY(!window.progressBar);

    QTRY_VERIFY_WITH_TIMEOUT(window.tabWidget->isEnabled(), 5000);
    QVERIFY(window.statusbar->currentMessage().isEmpty());
    QVERIFY(window.pushButton->isEnabled());
    QCOMPARE(window.pushButton->text(), QStringLiteral("Создать xml-файл"));
}

void test_main_window::failingDirectoryReportsAndStaysUsable() {
    QTemporaryDir directory;
    // A path below a regular file cannot hold files, whatever the user's rights.
    QFile blocker(directory.filePath(QStringLiteral("not-a-directory")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    main_window window;
    window.show();
    fill_complete_form(window);
    window.choose_directory = [&] { return blocker.fileName() + QStringLiteral("/inside"); };

    const next_modal box;
    QTest::mouseClick(window.pushButton, Qt::LeftButton);

    QVERIFY(box.appeared());
    QVERIFY2(box.text().contains(QStringLiteral("not-a-directory")), qPrintable(box.text()));
    QVERIFY(box.text().contains(QStringLiteral("part_1")));
    QVERIFY(window.tabWidget->isEnabled());
    QVERIFY(window.pushButton->isEnabled());
    QVERIFY(window.pushButton->isVisible());
    QCOMPARE(window.pushButton->text(), QStringLiteral("Создать xml-файл"));
    QTRY_VERIFY(!window.progressBar);
    QVERIFY(window.statusbar->currentMessage().isEmpty());
}

void test_main_window::separatorInTypeWritesNothing() {
    QTemporaryDir directory;
    main_window window;
    window.show();
    fill_complete_form(window);
    type_into(window.lineEdit, QStringLiteral("../up"));
    window.choose_directory = [&] { return directory.path(); };

    const next_modal box;
    QTest::mouseClick(window.pushButton, Qt::LeftButton);

    QVERIFY(box.appeared());
    QCOMPARE(box.text(), QStringLiteral("Тип СИ содержит недопустимый в имени файла символ «/»"));
    QVERIFY(QDir(directory.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
    QVERIFY(window.tabWidget->isEnabled());
    QVERIFY(window.pushButton->isVisible() && window.pushButton->isEnabled());
}

void test_main_window::alertLinesStandOverTheirTabs() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTabBar* bar = window.tabWidget->tabBar();
    const QFrame* lines[] = {window.line, window.line_2, window.line_3, window.line_4};
    for (int tab = 0; tab < 4; ++tab) {
        const QRect title = bar->tabRect(tab);
        const QPoint left = bar->mapTo(window.centralwidget, title.topLeft());
        const QRect alert = lines[tab]->geometry();
        QVERIFY2(alert.left() >= left.x() && alert.right() <= left.x() + title.width(),
                 qPrintable(lines[tab]->objectName()));
        QVERIFY(alert.bottom() <= left.y() + 8);
        QVERIFY(alert.top() >= window.widget_header->geometry().bottom() - 8);
    }
}

QTEST_MAIN(test_main_window)
#include "test_main_window.moc"
