// Qt's own texts in Russian: the catalogue the program installs at start-up
// translates the standard buttons of the close confirmation and the buttons and
// captions of Qt's file choosers, and leaves the program's own texts alone.

#include "main_window.h"
#include "modal_boxes.h"
#include "qt_translation.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class test_qt_translation : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void withoutCatalogueQtStaysEnglish_data();
    void withoutCatalogueQtStaysEnglish();
    void closeConfirmationInRussian();
    void fileChoosersInRussian_data();
    void fileChoosersInRussian();

private:
    QTranslator* installed = nullptr;
};

namespace {

// What a file chooser showed: its buttons and its labels.
struct seen_chooser {
    bool file_dialog = false;
    QStringList buttons;
    QStringList labels;
};

modal_answers::answer look_and_cancel(seen_chooser& seen) {
    return [&seen](QWidget* modal) {
        seen.file_dialog = qobject_cast<QFileDialog*>(modal) != nullptr;
        for (const QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->isVisible())
                seen.buttons << button->text();
        for (const QLabel* label : modal->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                seen.labels << label->text();
        // Rejected here rather than by a caption, so that a wrong caption fails
        // the comparison below instead of leaving the chooser open.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    };
}

bool shown_active(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

seen_box close_confirmation() {
    main_window window;
    if (!shown_active(window))
        return {};
    modal_answers boxes({close_box()});
    window.close();
    if (!boxes.all_answered() || boxes.seen.size() != 1)
        return {};
    return boxes.seen.front();
}

} // namespace

void test_qt_translation::cleanup() {
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
}

// Installs the system's catalogue; skips the test, naming the package, when
// the system has none. A macro, so that the skip and the failure end the test.
#define INSTALL_SYSTEM_CATALOGUE()                                                                 \
    do {                                                                                           \
        const QString directory = QLibraryInfo::location(QLibraryInfo::TranslationsPath);          \
        if (!QFile::exists(QDir(directory).filePath(QStringLiteral("qtbase_ru.qm"))))              \
            QSKIP(qPrintable(                                                                      \
                QStringLiteral("no qtbase_ru.qm in %1: install "                                   \
                               "qttranslations5-l10n (scripts/install_dependencies.sh)")           \
                    .arg(directory)));                                                             \
        installed = veltora::install_qt_translation(*qApp);                                        \
        QVERIFY2(installed, "qtbase_ru.qm is there but was not installed");                        \
    } while (false)

void test_qt_translation::withoutCatalogueQtStaysEnglish_data() {
    QTest::addColumn<QByteArray>("catalogue"); // the bytes of qtbase_ru.qm, or null: no file
    QTest::newRow("no catalogue in the directory") << QByteArray();
    QTest::newRow("a catalogue that is not one") << QByteArray("not a Qt message file");
}

void test_qt_translation::withoutCatalogueQtStaysEnglish() {
    QFETCH(QByteArray, catalogue);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    if (!catalogue.isNull()) {
        QFile file(directory.filePath(QStringLiteral("qtbase_ru.qm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(catalogue);
    }
    installed = veltora::install_qt_translation(*qApp, directory.path());
    QVERIFY(!installed);

    const seen_box box = close_confirmation();
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
}

// The buttons stay the standard Yes and No, with Qt's Russian captions; the
// program's own texts are not Qt's to translate.
void test_qt_translation::closeConfirmationInRussian() {
    INSTALL_SYSTEM_CATALOGUE();
    const seen_box box = close_confirmation();
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    QCOMPARE(box.default_button, QStringLiteral("&Да"));
    QCOMPARE(box.title, QStringLiteral("Предупреждение"));
    QCOMPARE(box.text, QStringLiteral("Закрыть приложение?"));
}

enum chooser_kind { directory_chooser, open_chooser, save_chooser };

void test_qt_translation::fileChoosersInRussian_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QStringList>("labels");
    const QString look_in = QStringLiteral("Перейти к:");
    const QString types = QStringLiteral("Типы файлов:");
    QTest::newRow("a directory to write into")
        << int(directory_chooser) << QStringLiteral("&Выбрать")
        << QStringList{look_in, QStringLiteral("Каталог:"), types};
    QTest::newRow("a template to open")
        << int(open_chooser) << QStringLiteral("&Открыть")
        << QStringList{look_in, QStringLiteral("&Имя файла:"), types};
    QTest::newRow("a template to save")
        << int(save_chooser) << QStringLiteral("&Сохранить")
        << QStringList{look_in, QStringLiteral("&Имя файла:"), types};
}

// Qt's own chooser, as a desktop without a native one shows it.
void test_qt_translation::fileChoosersInRussian() {
    QFETCH(int, kind);
    QFETCH(QString, accept);
    QFETCH(QStringList, labels);
    INSTALL_SYSTEM_CATALOGUE();
    QWidget parent;
    QVERIFY(shown_active(parent));
    seen_chooser seen;
    modal_answers boxes({look_and_cancel(seen)});
    const QString caption = QStringLiteral("Выбор");
    const QString start = QDir::tempPath();
    const auto options = QFileDialog::DontUseNativeDialog;
    switch (kind) {
    case directory_chooser:
        QFileDialog::getExistingDirectory(&parent, caption, start,
                                          options | QFileDialog::ShowDirsOnly);
        break;
    case open_chooser:
        QFileDialog::getOpenFileName(&parent, caption, start, QString(), nullptr, options);
        break;
    case save_chooser:
        QFileDialog::getSaveFileName(&parent, caption, start, QString(), nullptr, options);
        break;
    }
    QVERIFY2(boxes.all_answered(), "no file chooser appeared");
    QVERIFY(seen.file_dialog);
    QCOMPARE(seen.buttons, (QStringList{accept, QStringLiteral("Отмена")}));
    QCOMPARE(seen.labels, labels);
}

QTEST_MAIN(test_qt_translation)
#include "test_qt_translation.moc"
