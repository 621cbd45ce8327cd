// Readable fields: every field of the form, means pages included, has a
// tooltip with its label and rule, and the number fields' captions stand over
// their columns, whole, without hovering and without moving what is above.

#include "window_fixture.h"

#include "registry_rules.h"
#include "window_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// Opens both means sections as the operator does, each giving its first page.
void open_means_sections(main_window& window) {
    window.show();
    widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(2);
    const auto titles =
        widget_named<QToolBox>(window, "toolBox")
            ->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
    for (QAbstractButton* title : titles)
        QTest::mouseClick(title, Qt::LeftButton);
}

} // namespace

class test_readable_fields : public QObject {
    Q_OBJECT
private slots:
    void everyFieldHasATooltip();
    void tooltipsCarryLabelAndRule_data();
    void tooltipsCarryLabelAndRule();
    void tooltipComesBackAfterAnAlert();
    void captionsOverTheNumberColumns();
};

void test_readable_fields::everyFieldHasATooltip() {
    main_window window;
    open_means_sections(window);
    QVERIFY(window.findChild<QWidget*>(QStringLiteral("lineEditType")));
    QVERIFY(window.findChild<QWidget*>(QStringLiteral("lineEditTypeSI")));
    QStringList missing;
    const auto check = [&](QWidget* field) {
        // A spin box's own line edit shows its box's tooltip.
        if (qobject_cast<QSpinBox*>(field->parentWidget()))
            return;
        // The calendar pop-ups' own editors are Qt's, not the form's.
        if (field->objectName().startsWith(QLatin1String("qt_")))
            return;
        if (field->toolTip().isEmpty())
            missing << field->objectName();
    };
    for (QWidget* root : {static_cast<QWidget*>(widget_named<QTabWidget>(window, "tabWidget")),
                          widget_named<QWidget>(window, "widget_header")}) {
        for (QLineEdit* field : root->findChildren<QLineEdit*>())
            check(field);
        for (QTextEdit* field : root->findChildren<QTextEdit*>())
            check(field);
        for (QSpinBox* field : root->findChildren<QSpinBox*>())
            check(field);
        for (QComboBox* field : root->findChildren<QComboBox*>())
            check(field);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void test_readable_fields::tooltipsCarryLabelAndRule_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("rule");
    QTest::addColumn<QString>("wrong");
    QTest::newRow("the cipher: its label on screen, the registry's rule")
        << "lineEdit_7"
        << "Условный шифр знака поверки" << QStringList{"от 1 до 3 заглавных русских букв А–Я"}
        << "";
    QTest::newRow("the sticker, from the rules table")
        << "lineEdit_12"
        << "Номер наклейки" << QStringList{"ровно 11 цифр"} << "";
    QTest::newRow("the verifier's label on screen")
        << "lineEdit_14"
        << "ФИО поверителя" << QStringList{"не длиннее 128 знаков"} << "";
    QTest::newRow("the serial prefix says where it stands and the number's limit")
        << "lineEdit_5"
        << "Заводской №: начало номера"
        << QStringList{"перед изменяемой частью", "не длиннее 128 знаков"} << "";
    QTest::newRow("the serial counter names its piece and the number's limit")
        << "lineEdit_27"
        << "Заводской №: изменяемая часть номера" << QStringList{"не длиннее 128 знаков"} << "";
    QTest::newRow("the designation's tail")
        << "lineEdit_26"
        << "Буквенно-цифровое обозначение: конец номера"
        << QStringList{"после изменяемой части", "128 знаков"} << "";
    QTest::newRow("the date of verification") << "lineEdit_9"
                                              << "Дата поверки" << QStringList{"ДД.ММ.ГГГГ"} << "*";
    QTest::newRow("the year, with its dash")
        << "spinBox"
        << "Год выпуска" << QStringList{"1900 — год выпуска не указан"} << "";
    QTest::newRow("records per file") << "spinBox_4"
                                      << "Поверок в одном файле" << QStringList{"5000"} << "";
    QTest::newRow("a reference material's type on its page")
        << "lineEditType"
        << "№ типа СО по реестру" << QStringList{"не длиннее 128 знаков"} << "";
    QTest::newRow("a reference material's year has its own range and no dash")
        << "spinBoxManufYear"
        << "Год выпуска" << QStringList{"от 1917 до 2060"} << "1900";
    QTest::newRow("a means instrument's designation names itself")
        << "lineEditInventory"
        << "Буквенно-цифровое обозначение" << QStringList{"не длиннее 128 знаков"} << "";
}

void test_readable_fields::tooltipsCarryLabelAndRule() {
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QStringList, rule);
    QFETCH(QString, wrong);
    main_window window;
    open_means_sections(window);
    const QWidget* const widget = window.findChild<QWidget*>(field);
    QVERIFY(widget);
    const QString tip = widget->toolTip();
    QVERIFY2(tip.startsWith(label + QLatin1Char('\n')), qPrintable(tip));
    for (const QString& words : rule)
        QVERIFY2(tip.contains(words), qPrintable(tip));
    if (!wrong.isEmpty())
        QVERIFY2(!tip.contains(wrong), qPrintable(tip));
}

// An amber field shows the registry's alert instead; once its value holds, the
// field's own tooltip is back, not an empty one.
void test_readable_fields::tooltipComesBackAfterAnAlert() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fill_complete_form(window);
    widget_named<QTabWidget>(window, "tabWidget")->setCurrentIndex(1);
    QLineEdit* const cipher = widget_named<QLineEdit>(window, "lineEdit_7");
    const QString readable = cipher->toolTip();
    QVERIFY2(readable.startsWith(QStringLiteral("Условный шифр знака поверки\n")),
             qPrintable(readable));
    type_into(cipher, QStringLiteral("гс1"));
    QVERIFY2(cipher->toolTip().endsWith(QStringLiteral("иначе реестр не примет файл")),
             qPrintable(cipher->toolTip()));
    // Through an empty field, whose red mark replaces the amber one.
    type_into(cipher, QStringLiteral("ГС"));
    QCOMPARE(cipher->toolTip(), readable);
    // Straight from amber to a value that holds.
    type_text(cipher, QStringLiteral("1"));
    QVERIFY(cipher->toolTip() != readable);
    QTest::keyClick(cipher, Qt::Key_Backspace);
    QCOMPARE(cipher->text(), QStringLiteral("ГС"));
    QCOMPARE(cipher->toolTip(), readable);
}

void test_readable_fields::captionsOverTheNumberColumns() {
    main_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList expected{"Начало номера", "Изменяемая часть *", "Конец номера"};
    QLineEdit* const columns[] = {widget_named<QLineEdit>(window, "lineEdit_5"),
                                  widget_named<QLineEdit>(window, "lineEdit_27"),
                                  widget_named<QLineEdit>(window, "lineEdit_25")};
    for (int index = 0; index < 3; ++index) {
        const auto* caption =
            window.findChild<QLabel*>(QStringLiteral("number_caption_%1").arg(index + 1));
        QVERIFY(caption);
        QCOMPARE(caption->text(), expected.at(index));
        QVERIFY(caption->isVisible());
        // Whole, without an ellipsis or a cut.
        QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(caption->text()));
        // Over its own column, between the row above and the number's row.
        QCOMPARE(caption->x(), columns[index]->x());
        QVERIFY(caption->geometry().bottom() < columns[index]->y());
        QVERIFY(caption->y() > widget_named<QLineEdit>(window, "lineEdit_4")->geometry().bottom());
    }
    // The designation's row keeps its fields under the same columns.
    QCOMPARE(widget_named<QLineEdit>(window, "lineEdit_29")->x(),
             widget_named<QLineEdit>(window, "lineEdit_27")->x());
    QVERIFY(widget_named<QLineEdit>(window, "lineEdit_29")->y() >
            widget_named<QLineEdit>(window, "lineEdit_27")->geometry().bottom());
    // The page still holds all of its rows at the designed size.
    QVERIFY(widget_named<QWidget>(window, "tab")->minimumSizeHint().height() <=
            widget_named<QWidget>(window, "tab")->height());
}

QTEST_MAIN(test_readable_fields)
#include "test_readable_fields.moc"
