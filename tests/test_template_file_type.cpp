// A file manager must tell the templates the program saves from other JSON and
// open them with the program: the type installed with the package is found for
// a saved template by its content, while other JSON stays plain JSON. Qt's
// MIME database reads the type's XML beside the system's database (the test's
// XDG_DATA_DIRS), as a desktop does once the package put it in place.
#include "form_model.h"
#include "template_file.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltora;

namespace {
const QString template_type = QStringLiteral("application/x-veltora-template");

QString write_file(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}
} // namespace

class test_template_file_type : public QObject {
    Q_OBJECT
private slots:
    void type_of_file_data();
    void type_of_file();
    void desktop_entry_opens_the_type();
};

void test_template_file_type::type_of_file_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::newRow("a template the program saves")
        << "партия.json" << template_bytes(form_model{}) << template_type;
    QFile sample(QStringLiteral(EXAMPLES_DIR "/verification_batch.json"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QTest::newRow("the sample template")
        << "verification_batch.json" << sample.readAll() << template_type;
    QTest::newRow("other JSON") << "settings.json" << QByteArray("{\"format\": \"other\"}\n")
                                << QStringLiteral("application/json");
    QTest::newRow("a template's words in another key's value")
        << "notes.json" << QByteArray("{\"comment\": \"see veltora-template\"}\n")
        << QStringLiteral("application/json");
}

void test_template_file_type::type_of_file() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = write_file(folder, name, bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QMimeDatabase().mimeTypeForFile(path).name(), type);
}

void test_template_file_type::desktop_entry_opens_the_type() {
    QSettings entry(QStringLiteral(DESKTOP_ENTRY), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QVERIFY(entry.value(QStringLiteral("Exec")).toString().contains(QLatin1String("%f")));
    // QSettings reads "a;b;" as a list; one type gives a one-element list or text.
    const QStringList types = entry.value(QStringLiteral("MimeType"))
                                  .toString()
                                  .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QCOMPARE(types, QStringList{template_type});
}

QTEST_GUILESS_MAIN(test_template_file_type)
#include "test_template_file_type.moc"
