// A failed file operation is told in Russian words whatever the system's
// language, with the system's own text kept after them.
#include "system_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace veltora;

// The same function is tested through both overloads: one takes an error number, the other the
// message text a QFile has already made.
class test_system_error : public QObject {
    Q_OBJECT
private slots:
    void error_number_data();
    void error_number();
    void text_of_a_failed_open_data();
    void text_of_a_failed_open();
    void unknown_text_comes_back();
};

// Each row pairs an errno value with only the Russian words; the test adds the system's own text
// itself, since that depends on the machine's locale.
void test_system_error::error_number_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("words");
    QTest::newRow("missing") << ENOENT << "нет такого файла или каталога";
    QTest::newRow("no rights") << EACCES << "нет прав доступа";
    QTest::newRow("disk full") << ENOSPC << "на диске нет места";
    QTest::newRow("read-only") << EROFS << "файловая система только для чтения";
}

// The system's text follows in brackets unless it is Russian already (a
// machine with Russian locales installed).
void test_system_error::error_number() {
    QFETCH(int, error);
    QFETCH(QString, words);
    const QString system_text = qt_error_string(error);
    // With an English locale ENOENT gives "нет такого файла или каталога (No such file or
    // directory)"; one Cyrillic letter in the system's text is enough to expect the words alone.
    const QString expected =
        system_text.contains(QRegularExpression(QStringLiteral("\\p{Cyrillic}")))
            ? words
            : QStringLiteral("%1 (%2)").arg(words, system_text);
    QCOMPARE(system_error_text(error), expected);
}

void test_system_error::text_of_a_failed_open_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words");
    // The parent folder has to be missing too: opening for ReadWrite creates an absent file, so a
    // bare file name would open and the test would fail.
    QTest::newRow("a missing file") << "нет/такого.json"
                                    << "нет такого файла или каталога";
    QTest::newRow("a folder") << "."
                              << "это каталог";
}

void test_system_error::text_of_a_failed_open() {
    QFETCH(QString, name);
    QFETCH(QString, words);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(name));
    QVERIFY(!file.open(QIODevice::ReadWrite));
    const QString text = system_error_text(file.errorString());
    // Only the beginning is compared, because what follows the words may vary with the system.
    QVERIFY2(text.startsWith(words), qPrintable(text));
}

void test_system_error::unknown_text_comes_back() {
    const QString text = QStringLiteral("Unknown error");
    QCOMPARE(system_error_text(text), text);
    // No errno has this value, so the system's text is expected unchanged, without Russian words
    // or brackets.
    QCOMPARE(system_error_text(-12345), qt_error_string(-12345));
}

QTEST_GUILESS_MAIN(test_system_error)
#include "test_system_error.moc"
