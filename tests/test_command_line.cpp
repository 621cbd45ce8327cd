// The tools' usage errors and help name options and the program as the
// operator types them, in Russian, with or without Qt's Russian catalogue.
#include "command_line.h"
#include "qt_translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

using namespace veltora;

namespace {

// A parser with the kinds of options the tools have: a flag, one taking a
// value with a one-letter form, and a long flag.
struct tool_parser {
    QCommandLineParser parser;
    tool_parser() {
        parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                          QStringLiteral("Каталог."),
                          QStringLiteral("КАТАЛОГ")});
        parser.addOption({QStringLiteral("replace"), QStringLiteral("Заменить.")});
        parser.addOption({QStringLiteral("dry-run"), QStringLiteral("План.")});
        parser.addPositionalArgument(QStringLiteral("ШАБЛОН"), QStringLiteral("Шаблон."));
    }
};

// Qt's Russian catalogue for the life of the object, when asked for.
struct qt_catalogue {
    QTranslator* translator = nullptr;
    explicit qt_catalogue(bool wanted) {
        if (wanted)
            translator = install_qt_translation(*QCoreApplication::instance());
    }
    ~qt_catalogue() {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

} // namespace

class test_command_line : public QObject {
    Q_OBJECT
private slots:
    void refusal_is_told_in_our_words_data();
    void refusal_is_told_in_our_words();
    void help_names_the_program_only();
};

// An unknown option is named as typed, and what is wrong with a value is said
// in the program's words, whatever Qt's catalogue says.
void test_command_line::refusal_is_told_in_our_words_data() {
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    for (const bool catalogue : {false, true}) {
        const char* language = catalogue ? "Qt in Russian" : "Qt in English";
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, language);
        };
        row("unknown long option") << catalogue << QStringList{"tool", "--bogus", "t.json"}
                                   << "неизвестный параметр «--bogus»";
        row("unknown long option with a value")
            << catalogue << QStringList{"tool", "--bogus=1", "t.json"}
            << "неизвестный параметр «--bogus»";
        row("unknown short option")
            << catalogue << QStringList{"tool", "-x", "t.json"} << "неизвестный параметр «-x»";
        row("two unknown options") << catalogue << QStringList{"tool", "--bogus", "-x", "t.json"}
                                   << "неизвестные параметры: «--bogus», «-x»";
        row("value missing") << catalogue << QStringList{"tool", "t.json", "--output"}
                             << "после «--output» нет значения";
        row("short option's value missing")
            << catalogue << QStringList{"tool", "t.json", "-o"} << "после «-o» нет значения";
        row("value to a flag") << catalogue << QStringList{"tool", "t.json", "--replace=yes"}
                               << "параметр «--replace» не принимает значения";
    }
    if (QTranslator* probe = install_qt_translation(*QCoreApplication::instance())) {
        QCoreApplication::removeTranslator(probe);
        delete probe;
    } else {
        qWarning("Qt's Russian catalogue is not installed: its rows test English twice");
    }
}

void test_command_line::refusal_is_told_in_our_words() {
    QFETCH(bool, catalogue);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const qt_catalogue russian(catalogue);
    tool_parser tool;
    QVERIFY(!tool.parser.parse(arguments));
    QCOMPARE(command_line_error(tool.parser, arguments), message);
}

void test_command_line::help_names_the_program_only() {
    tool_parser tool;
    const QString path = QCoreApplication::arguments().constFirst();
    const QString help =
        russian_help(tool.parser.helpText(), path, QStringLiteral("veltora-batch"));
    const QString usage = help.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(usage, QStringLiteral("Использование: veltora-batch [параметры] ШАБЛОН"));
    QVERIFY(!help.contains(path));
    QVERIFY(help.contains(QStringLiteral("\nПараметры:\n")));
    QVERIFY(help.contains(QStringLiteral("\nАргументы:\n")));
}

QTEST_GUILESS_MAIN(test_command_line)
#include "test_command_line.moc"
