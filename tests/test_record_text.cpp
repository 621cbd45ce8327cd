/*
 * Checks how a filled form becomes the text of a record and then the bytes of a file. The first
 * tests pin the text rules one by one: trimming, blankness, dropped characters, escaping, lists
 * and line breaks. The later ones pass a form through collecting_data, which gives the pieces
 * around the number, then whole_record and file_bytes, and compare the result with golden files or
 * have xmllint parse it. The build has to define GOLDEN_DIR and XMLLINT_PATH.
 */
#include "numbering.h"
#include "record_forms.h"
#include "record_text.h"
#include "text_rules.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltora;

// Lets a test table hold a whole form as a column. The macro has to stand outside any namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(veltora::form_model)
using form_change = std::function<void(veltora::form_model&)>;
// Lets a row hold a function that edits the plain form, so the row states only what differs from
// it.
Q_DECLARE_METATYPE(form_change)

namespace {

// Gives an empty array when the file cannot be opened, which golden_records takes as a failure of
// its own.
QByteArray read_golden(const QString& name) {
    QFile file(QStringLiteral(GOLDEN_DIR "/") + name);
    // Opened without QIODevice::Text, so that the CR LF pairs reach the comparison as they are
    // stored.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Built from a length, so that an embedded U+0000 does not end the text.
template <int size> QString utf16(const char16_t (&units)[size]) {
    return QString(reinterpret_cast<const QChar*>(units), size - 1);
}

// Splits only at CR LF, so a lone LF stays inside its line and shows up as a difference there.
QStringList lines_of(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
}

} // namespace

// Qt runs the slots in the order declared here, from small text rules to whole records, so a
// broken rule is reported by its own name before the records built on it fail.
class test_record_text final : public QObject {
    Q_OBJECT

private slots:
    void trimming_data();
    void trimming();
    void is_blank_data();
    void is_blank();
    void xml_escaped_data();
    void xml_escaped();
    void written_text_data();
    void written_text();
    void list_items_data();
    void list_items();
    void file_bytes_data();
    void file_bytes();
    void element_bytes_in_one_pass_data();
    void element_bytes_in_one_pass();

    void golden_records_data();
    void golden_records();
    void pieces_meet_at_the_number_data();
    void pieces_meet_at_the_number();
    void numbering_keeps_the_places_of_number_and_sticker_data();
    void numbering_keeps_the_places_of_number_and_sticker();
    void hostile_values_stay_well_formed();
    void blank_input_writes_no_empty_element_data();
    void blank_input_writes_no_empty_element();
};

// Each row gives one text and what the three functions make of it. Only U+0020 is taken off; all
// other white space counts as content and stops the trimming.
void test_record_text::trimming_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("no_leading");
    QTest::addColumn<QString>("no_trailing");

    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("only spaces") << "   "
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("spaces both ends") << "  a b  "
                                      << "a b"
                                      << "a b  "
                                      << "  a b";
    QTest::newRow("inner spaces stay") << "a  b"
                                       << "a  b"
                                       << "a  b"
                                       << "a  b";
    // A tab stands at each end, so none of the three functions reaches the spaces behind it.
    QTest::newRow("tabs stay at the ends") << "\t a \t"
                                           << "\t a \t"
                                           << "\t a \t"
                                           << "\t a \t";
    QTest::newRow("space outside a tab goes") << " \ta\t "
                                              << "\ta\t"
                                              << "\ta\t "
                                              << " \ta\t";
    // QString::trimmed() would take the no-break space away as well, so it cannot replace these
    // functions.
    QTest::newRow("no-break space stays")
        << QString(QChar(0x00A0)) + "a " << QString(QChar(0x00A0)) + "a"
        << QString(QChar(0x00A0)) + "a " << QString(QChar(0x00A0)) + "a";
    QTest::newRow("line breaks stay") << " \na\n "
                                      << "\na\n"
                                      << "\na\n "
                                      << " \na\n";
}

void test_record_text::trimming() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(QString, no_leading);
    QFETCH(QString, no_trailing);

    QCOMPARE(trimmed_spaces(text), trimmed);
    QCOMPARE(without_leading_spaces(text), no_leading);
    QCOMPARE(without_trailing_spaces(text), no_trailing);
}

// Blankness is wider than trimming: a tab is blank here, though trimming would leave it in place.
// Code that asks whether a value is empty after trimming gets another answer than is_blank gives.
void test_record_text::is_blank_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("spaces") << "   " << true;
    QTest::newRow("tab and line breaks") << "\t\r\n" << true;
    QTest::newRow("no-break space") << QString(QChar(0x00A0)) << true;
    QTest::newRow("ideographic space") << QString(QChar(0x3000)) << true;
    QTest::newRow("one letter among spaces") << " \tя\n " << false;
    // A lone separator is not blank, though list_items finds no item in it; whether a list is
    // empty has to be judged by its items.
    QTest::newRow("separator is not white space") << " ; " << false;
    QTest::newRow("zero") << "0" << false;
}

void test_record_text::is_blank() {
    QFETCH(QString, text);
    QFETCH(bool, blank);

    // The qualifier is needed because inside the class the slot of the same name hides the
    // function. The same goes for xml_escaped, written_text, list_items and file_bytes below.
    QCOMPARE(veltora::is_blank(text), blank);
}

void test_record_text::xml_escaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The two halves of the emoji above in UTF-16, so the rows can set them apart, reverse them or
    // put one before a whole pair.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));

    QTest::newRow("plain") << "ГЭТ 1-2018"
                           << "ГЭТ 1-2018";
    QTest::newRow("three entities") << "a&b<c>d"
                                    << "a&amp;b&lt;c&gt;d";
    // Text that looks like an entity gets no special treatment: a reader of the XML gets back the
    // "&amp;" that was typed, not a bare "&".
    QTest::newRow("entity text is escaped again") << "&amp;"
                                                  << "&amp;amp;";
    // Quotes need escaping only inside attribute values, and these texts stand between tags.
    QTest::newRow("quotes and apostrophes stay") << "\"x\" 'y'"
                                                 << "\"x\" 'y'";
    QTest::newRow("tab and line breaks stay") << "a\tb\nc\rd"
                                              << "a\tb\nc\rd";
    // Below U+0020, XML 1.0 allows only tab, LF and CR. The others may not appear even as
    // character references, so dropping them is the way to keep the record readable.
    QTest::newRow("forbidden controls dropped")
        << utf16(u"a\u0000b\u0001\u0008c\u000B\u000Cd\u000E\u001Fe") << "abcde";
    // XML 1.0 does allow these, so the drop must not be widened to all control characters.
    QTest::newRow("delete and C1 controls stay")
        << utf16(u"a\u007F\u0085b") << utf16(u"a\u007F\u0085b");
    QTest::newRow("U+FFFE and U+FFFF dropped") << utf16(u"a\uFFFE\uFFFFb") << "ab";
    QTest::newRow("U+FFFD stays") << utf16(u"\uFFFD") << utf16(u"\uFFFD");
    QTest::newRow("surrogate pair stays") << "<" + emoji + ">"
                                          << "&lt;" + emoji + "&gt;";
    // Half a pair is no character and has no valid UTF-8 form.
    QTest::newRow("lone high surrogate dropped") << "a" + QString(high) + "b"
                                                 << "ab";
    QTest::newRow("lone low surrogate dropped") << "a" + QString(low) + "b"
                                                << "ab";
    // Nothing follows the high half, so the search for its partner has to stop at the end of the
    // text.
    QTest::newRow("high surrogate at the end dropped") << "a" + QString(high) << "a";
    QTest::newRow("reversed pair dropped") << QString(low) + QString(high) << "";
    // After the lone half is dropped, the next unit has to be looked at afresh as the start of a
    // pair. Taking it as the failed partner would lose the emoji too.
    QTest::newRow("lone high before a pair") << QString(high) + emoji << emoji;
}

void test_record_text::xml_escaped() {
    QFETCH(QString, text);
    QFETCH(QString, escaped);

    QCOMPARE(veltora::xml_escaped(text), escaped);
}

void test_record_text::written_text_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    // Counted in code points of the written text, not in UTF-16 units of the value typed.
    QTest::addColumn<int>("characters");

    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("plain text stays") << "ГЭТ 1"
                                      << "ГЭТ 1" << 5;
    QTest::newRow("only dropped characters write nothing")
        << utf16(u"\u0001\u0000\uFFFE\uFFFF\u001F") << "" << 0;
    QTest::newRow("lone surrogate halves write nothing")
        << QString(QChar(char16_t(0xDC00))) + QChar(char16_t(0xD800)) << "" << 0;
    // Dropping comes before trimming. The other way round, the control characters would shield the
    // spaces, and " a " would be written.
    QTest::newRow("a space behind a dropped character is trimmed")
        << utf16(u"\u0001 a \u0002") << "a" << 1;
    QTest::newRow("inner dropped characters go, inner spaces stay")
        << utf16(u"a \u0008 b") << "a  b" << 4;
    // Once the control character is gone, CR and LF are neighbours and make one break: a, LF and b
    // are the 3 characters.
    QTest::newRow("CR LF with a dropped character between is one line break")
        << utf16(u"a\r\u0001\nb") << "a\nb" << 3;
    // Inside the program a line break is a single LF, whatever form it was typed in; CR LF comes
    // in only with file_bytes.
    QTest::newRow("a lone CR and the separators are line breaks")
        << utf16(u"a\rb\u2028c\u2029d") << "a\nb\nc\nd" << 7;
    // Three UTF-16 units but two characters, so QString::size() would give too high a count.
    QTest::newRow("a surrogate pair is one character") << "x" + emoji << "x" + emoji << 2;
    // The outer spaces go, then the tab and the no-break space stop the trimming; with the letter
    // they make 3.
    QTest::newRow("tabs and no-break spaces at the ends stay")
        << utf16(u" \t\u00A0a ") << utf16(u"\t\u00A0a") << 3;
}

// The text every check judges is the text the record holds.
void test_record_text::written_text() {
    QFETCH(QString, value);
    QFETCH(QString, written);
    QFETCH(int, characters);

    QCOMPARE(veltora::written_text(value), written);
    QCOMPARE(code_point_count(veltora::written_text(value)), characters);
    // Asked of the raw value, it has to give the same answer as cleaning the value first and
    // testing the result. A lone control character is blank as written, though it is not white
    // space.
    QCOMPARE(blank_as_written(value), veltora::is_blank(written));
    // The element the writer makes of it holds the same text, escaped.
    form_model form = plain_record_form();
    // This field's element is written even when the cleaned text is empty, so the rows that write
    // nothing can be checked through it too.
    form.modification = value;
    const QString part = collecting_data(form).body_part_3;
    QVERIFY2(part.contains("<kvel:modification>" + veltora::xml_escaped(written) +
                           "</kvel:modification>"),
             qPrintable(part));
}

// A list is cut at semicolons, each piece is cleaned as a written text is, and pieces left blank
// are no items.
void test_record_text::list_items_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one value") << "ГЭТ 4-91" << QStringList{"ГЭТ 4-91"};
    // Cuts into four pieces; the one of spaces and a tab and the empty one after the last
    // semicolon fall away, leaving two.
    QTest::newRow("blank item and trailing separator")
        << " ГЭТ 1 ; \t ;ГЭТ 2;" << QStringList{"ГЭТ 1", "ГЭТ 2"};
    QTest::newRow("leading separators") << ";;a" << QStringList{"a"};
    QTest::newRow("only spaces") << "   " << QStringList();
    QTest::newRow("only separators") << ";;" << QStringList();
    QTest::newRow("tab kept inside an item") << " \ta\t ;b" << QStringList{"\ta\t", "b"};
    // Items are neither sorted nor merged, so the record repeats what the operator entered in the
    // same order.
    QTest::newRow("order kept, duplicates kept") << "b;a;b" << QStringList{"b", "a", "b"};
    // The pieces are judged after the drop: neither U+0001 nor U+FFFF is white space, yet nothing
    // of them would be written.
    QTest::newRow("an item of dropped characters is no item")
        << utf16(u"a;\u0001\u0002; \uFFFF ;b") << QStringList{"a", "b"};
    QTest::newRow("items as written")
        << utf16(u"\u0001 a\u0000;b \u000B ") << QStringList{"a", "b"};
}

void test_record_text::list_items() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);

    QCOMPARE(veltora::list_items(text), items);
}

// The last step before the file: line breaks become CR LF and the text becomes UTF-8. Nothing is
// escaped here, since the text already holds its tags.
void test_record_text::file_bytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("every line feed") << "a\n\nb\n" << QByteArray("a\r\n\r\nb\r\n");
    // The bytes start straight with D0 AF; a byte-order mark would put EF BB BF ahead of them.
    QTest::newRow("utf-8 without byte-order mark") << "Я\n" << QByteArray("\xD0\xAF\r\n");
    // Three bytes, a break of two and two bytes more: positions in the text and in the bytes drift
    // apart, so neither can serve as an index into the other.
    QTest::newRow("multi-byte characters around line feeds")
        << utf16(u"\u20AC\n\u0100") << QByteArray("\xE2\x82\xAC\r\n\xC4\x80");
    // A pasted CR, alone or before an LF, is the one line break it stood for.
    QTest::newRow("CR LF is one line break") << "a\r\nb\r\n" << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CR is one line break") << "a\rb\r" << QByteArray("a\r\nb\r\n");
    // The first CR has no LF right after it and is a break of its own; the second joins the LF.
    QTest::newRow("CR CR LF is two line breaks") << "a\r\r\nb" << QByteArray("a\r\n\r\nb");
    // Only CR followed by LF is a pair; in this order each one counts alone.
    QTest::newRow("LF CR is two line breaks") << "a\n\rb" << QByteArray("a\r\n\r\nb");
    // Shift+Enter in a multi-line field and a template's separators: line breaks too.
    QTest::newRow("line separator is a line break") << utf16(u"a\u2028b") << QByteArray("a\r\nb");
    QTest::newRow("paragraph separator is a line break")
        << utf16(u"a\u2029b") << QByteArray("a\r\nb");
    // Just an LF can join a CR, so the separator after it makes a second break.
    QTest::newRow("CR before a line separator is two line breaks")
        << utf16(u"a\r\u2028b") << QByteArray("a\r\n\r\nb");
    // The line and paragraph separators are E2 80 A8 and E2 80 A9. The ellipsis and the dash share
    // their first two bytes, so the third has to be compared as well.
    QTest::newRow("other characters after E2 80 stay")
        << utf16(u"\u2026\u2013\u00a0") << QByteArray("\xE2\x80\xA6\xE2\x80\x93\xC2\xA0");
}

void test_record_text::file_bytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(veltora::file_bytes(text), bytes);
}

// The one-pass encoder of list entries must give exactly what escaping and
// then encoding give, on every path: entities, drops, each kind of line break,
// and the sequences of one to four bytes.
void test_record_text::element_bytes_in_one_pass_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));

    QTest::newRow("empty") << "" << QByteArray();
    // The expected bytes come straight from the literal, which holds only while the source is
    // compiled as UTF-8.
    QTest::newRow("a listed number") << "ЗВ-0000001-Б" << QByteArray("ЗВ-0000001-Б");
    QTest::newRow("entities, twice over")
        << "a&b<c>d&amp;" << QByteArray("a&amp;b&lt;c&gt;d&amp;amp;");
    // Takes the edges between lengths: U+07FF is the last character of two bytes, U+0800 the first
    // of three, and the emoji turns two units into four bytes.
    QTest::newRow("one, two, three and four bytes")
        << utf16(u"a\u00A0\u0100\u07FF\u0800\u20AC\uFFFD") + emoji
        << QByteArray("a\xC2\xA0\xC4\x80\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD"
                      "\xF0\x9F\x98\x80");
    QTest::newRow("forbidden controls, U+FFFE and U+FFFF dropped")
        << utf16(u"a\u0000b\u0001\u001Fc\uFFFE\uFFFFd") << QByteArray("abcd");
    // The last high half stands right before a whole pair: it alone goes, and the pair after it is
    // kept.
    QTest::newRow("lone halves dropped, a pair kept")
        << "a" + QString(high) + "b" + QString(low) + QString(low) + QString(high) + emoji
        << QByteArray("ab\xF0\x9F\x98\x80");
    QTest::newRow("every kind of line break as CR LF")
        << utf16(u"a\nb\r\nc\rd\u2028e\u2029f") << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf");
    QTest::newRow("CR CR LF and LF CR are two breaks")
        << "a\r\r\nb\n\rc" << QByteArray("a\r\n\r\nb\r\n\r\nc");
    // A dropped character writes nothing, so the encoder has to remember the CR across it;
    // otherwise the LF would count as a second break.
    QTest::newRow("CR, a dropped character, LF: one break")
        << utf16(u"a\r\u0001\nb") + "\r" + QString(low) + "\n"
        << QByteArray("a\r\nb\r\n");
    // Here something is written between CR and LF, so the remembered CR no longer applies and the
    // LF is a break of its own.
    QTest::newRow("CR, an entity, LF: two breaks") << "\r&\n" << QByteArray("\r\n&amp;\r\n");
    QTest::newRow("CR before a line separator: two breaks")
        << utf16(u"\r\u2028") << QByteArray("\r\n\r\n");
    QTest::newRow("tab and C1 controls stay")
        << utf16(u"\t\u0085\u007F") << QByteArray("\t\xC2\x85\x7F");
}

void test_record_text::element_bytes_in_one_pass() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    // The two-step way is held to the same expected bytes first, so a failure here means the row
    // or the old path, not the one-pass encoder.
    QCOMPARE(veltora::file_bytes(veltora::xml_escaped(text)), bytes);
    // The size is told without writing, and a buffer is made from it, so it has to count entities,
    // drops and joined line breaks just as the writing does.
    QCOMPARE(veltora::written_size(text), bytes.size());
    // Exactly the bytes told, not one past them.
    QByteArray block(int(bytes.size()) + 1, '#');
    // The block is one byte longer than needed and filled with '#'. The call returns the place
    // after its last byte, and for an empty text that is the start of the block.
    char* const end = veltora::write_element_bytes(text, block.data());
    QCOMPARE(end - block.constData(), bytes.size());
    // The last '#' has to survive: not even a closing null may follow the written bytes.
    QCOMPARE(block, bytes + '#');
}

// Each row pairs a form and a number with the file holding the expected record. Each form lives in
// its own braces, so no value carries over from one row to the next.
void test_record_text::golden_records_data() {
    QTest::addColumn<form_model>("form");
    QTest::addColumn<QString>("serial_number");
    QTest::addColumn<QString>("golden");

    {
        form_model form;
        form.mitypeNumber = QStringLiteral("  12345-67  ");
        form.modification = QStringLiteral(" ИМ-2 исп. 1 ");
        form.manufactureYear = 2021;
        form.signCipher = QStringLiteral("ГСЧ");
        // Quotes, an ampersand and angle brackets in one value, so a whole record meets the
        // escaping and not only its own test.
        form.miOwner = QStringLiteral("ООО \"Рога & Копыта\" <филиал>");
        form.vrfDate = QStringLiteral("2024-03-15");
        form.validDate = QStringLiteral("2025-03-14");
        form.stickerNum = QStringLiteral(" 77-А ");
        form.signPass = true;
        form.reasons = QStringLiteral("не пишется при годном");
        form.method = QStringLiteral("МП 207-001-2020");
        form.metrologist = QStringLiteral("Иванов И. И.");
        form.npe_number = QStringLiteral("ГЭТ 4-91");
        form.uve_number = QStringLiteral("3.1.ZZT.0001.2019; 3.1.ZZT.0002.2019");
        form.mieta_number = QStringLiteral("1234.56.ОР.00012345");
        form.reagent_number = QStringLiteral("ГСО 10234-2013");
        form.temperature = QStringLiteral("20,5 °C");
        form.pressure = QStringLiteral("101,2 кПа");
        form.hymidity = QStringLiteral("55 %");
        form.other = QStringLiteral("вибрация отсутствует");
        form.structure = QStringLiteral("Основной блок");
        form.characteristics = QStringLiteral("Только диапазон 0–10 В");
        form.additional_info = QStringLiteral("Примечание: 'кавычки' остаются");
        form.reduced_scope = true;
        form.reference_materials = {{QStringLiteral("ГСО 1234-90"), 2019, QStringLiteral("П-15"),
                                     QStringLiteral("0,5 % ± 0,01")}};
        // The first instrument has a serial number and no designation, the second the reverse, so
        // both kinds of element for an instrument are reached.
        form.measuring_instruments = {
            {QStringLiteral("54321-13"), QStringLiteral("  0042 "), QString()},
            {QStringLiteral("11111-11"), QString(), QStringLiteral(" ИНВ-9 ")}};
        QTest::newRow("every optional element") << form << "SN-0001&<x>"
                                                << "full_record.golden";
    }
    {
        form_model form;
        // The type decides which of the title and number fields is read. The row above leaves it
        // at its default and fills mitypeNumber; this one and the next take the other two
        // variants, each with its own title.
        form.type = type_variant::type_title;
        form.crtmitypeTitle = QStringLiteral("Манометр МП-100");
        form.signCipher = QStringLiteral("АБВ");
        form.miOwner = QStringLiteral("Иванов");
        form.vrfDate = QStringLiteral("2024-01-09");
        form.method = QStringLiteral("МИ 2124-90");
        // Has the record's number written as inventoryNum instead of manufactureNum.
        form.serial_numbers = false;
        form.primary = false;
        QTest::newRow("minimal") << form << "ЦЕХ-7"
                                 << "minimal_record.golden";
    }
    {
        form_model form;
        form.type = type_variant::legacy_title;
        form.milmitypeTitle = QStringLiteral("\tВольтметр Э59 ");
        form.modification = QStringLiteral("М1");
        form.manufactureYear = 1985;
        form.signCipher = QStringLiteral("ВЖЦ");
        form.miOwner = QStringLiteral("ЗАО Завод");
        form.vrfDate = QStringLiteral("2023-12-31");
        form.calibration = true;
        form.stickerNum = QStringLiteral("12");
        form.signPass = true;
        form.signMi = true;
        form.reasons = QStringLiteral("  Погрешность превышает допустимую  ");
        form.method = QStringLiteral("ГОСТ 8.497-83");
        form.metrologist = QStringLiteral("   ");
        form.npe_number = QStringLiteral("ГЭТ 13-2001");
        form.temperature = QStringLiteral("21 °C");
        form.pressure = QStringLiteral("99 кПа");
        form.hymidity = QStringLiteral("60 %");
        form.other = QStringLiteral("   ");
        // The value reads "not written without the reduced scope", and this form leaves
        // reduced_scope untouched. Should it reach the record, the differing line explains itself.
        form.characteristics = QStringLiteral("не пишется без сокращённого объёма");
        form.primary = false;
        form.fit = false;
        QTest::newRow("unfit verdict") << form << "000123"
                                       << "unfit_record.golden";
    }
    {
        form_model form = plain_record_form();
        // All kinds of means are filled in below, so what the golden file shows comes from the
        // method chosen and not from empty input.
        form.oMethod = 2;
        form.npe_number = QStringLiteral("ГЭТ 1");
        form.uve_number = QStringLiteral("У 2");
        form.mieta_number = QStringLiteral("М 3");
        form.reagent_number = QStringLiteral("Р 4");
        form.reference_materials = {
            {QStringLiteral("ГСО 1"), 2020, QStringLiteral("1"), QStringLiteral("х")}};
        form.measuring_instruments = {{QStringLiteral("1-1"), QStringLiteral("2"), QString()}};
        QTest::newRow("method without means") << form << "7"
                                              << "method_without_means.golden";
    }
    {
        form_model form = plain_record_form();
        // Two items with a blank one between them and a separator at the end. The next two fields,
        // one of spaces and one of separators, hold no item at all.
        form.npe_number = QStringLiteral(" ГЭТ 1-2018 ; \t ;ГЭТ 2-2010;");
        form.uve_number = QStringLiteral("   ");
        form.mieta_number = QStringLiteral(";;");
        form.reference_materials = {
            {QStringLiteral(" ГСО 5-90 "), 2020, QStringLiteral("   "), QStringLiteral("  ")},
            {QStringLiteral("ГСО 6-91"), 2015, QString(), QStringLiteral(" ± 1 % ")}};
        // The four cases of a serial number and designation: both given, the number only spaces,
        // the number empty, and neither given.
        form.measuring_instruments = {
            {QStringLiteral("54321-13"), QStringLiteral("0042"), QStringLiteral("ИНВ-1")},
            {QStringLiteral("54321-14"), QStringLiteral("   "), QStringLiteral("ИНВ-2")},
            {QStringLiteral("54321-15"), QString(), QStringLiteral(" ИНВ-3 ")},
            {QStringLiteral(" 54321-16 "), QString(), QString()}};
        QTest::newRow("list and page rules") << form << "8"
                                             << "list_and_page_rules.golden";
    }
    {
        form_model form = plain_record_form();
        // The values hold plain LF; the CR LF of the golden file comes from file_bytes, which
        // treats breaks inside a value like those between elements.
        form.structure = QStringLiteral("  Блок измерительный\nДатчик ДД-1  ");
        form.characteristics = QStringLiteral("Канал 1\nКанал 2");
        form.additional_info = QStringLiteral("Строка\n");
        form.reduced_scope = true;
        QTest::newRow("values of several lines") << form << "9"
                                                 << "multiline_structure.golden";
    }
    {
        // An optional text of only white space writes nothing; the sticker number
        // and the characteristics are written as the form gives them (the gate
        // and the registry's rules judge those).
        form_model form = plain_record_form();
        form.stickerNum = QStringLiteral("  ");
        form.metrologist = QStringLiteral("   ");
        form.other = QStringLiteral(" ");
        form.structure = QStringLiteral("   ");
        form.characteristics = QStringLiteral(" ");
        form.additional_info = QStringLiteral("    ");
        form.reduced_scope = true;
        QTest::newRow("optional values of only spaces") << form << "10"
                                                        << "spaces_only_optionals.golden";
    }
}

void test_record_text::golden_records() {
    QFETCH(form_model, form);
    QFETCH(QString, serial_number);
    QFETCH(QString, golden);

    const QByteArray expected = read_golden(golden);
    // Stops here with the file's name, since a golden file that cannot be read would otherwise
    // look like a record whose lines are all wrong.
    QVERIFY2(!expected.isEmpty(), qPrintable("cannot read golden file " + golden));

    // Runs the whole path: the form gives the pieces, whole_record sets the number between them,
    // and file_bytes makes the bytes.
    const QByteArray actual =
        veltora::file_bytes(whole_record(collecting_data(form), serial_number));
    // Lines first, so a mismatch names the line; then the bytes, CR LF included.
    QCOMPARE(lines_of(actual), lines_of(expected));
    QCOMPARE(actual, expected);
}

// The number's line is given with its closing line feed, as the piece has it. The line after it is
// given without one, because section() leaves the separator out.
void test_record_text::pieces_meet_at_the_number_data() {
    QTest::addColumn<bool>("with_year");
    QTest::addColumn<bool>("serial_numbers");
    QTest::addColumn<QString>("number_line");
    QTest::addColumn<QString>("first_line_after");

    QTest::newRow("serial number, year")
        << true << true << "<kvel:manufactureNum>A&amp;1</kvel:manufactureNum>\n"
        << "<kvel:manufactureYear>2001</kvel:manufactureYear>";
    // With no year set its element is left out, and the modification follows the number directly.
    QTest::newRow("designation, no year")
        << false << false << "<kvel:inventoryNum>A&amp;1</kvel:inventoryNum>\n"
        << "<kvel:modification>ИМ-2</kvel:modification>";
}

// The writer joins the pieces around a number it builds itself, so every line
// must sit in the right piece, not merely in the right order.
void test_record_text::pieces_meet_at_the_number() {
    QFETCH(bool, with_year);
    QFETCH(bool, serial_numbers);
    QFETCH(QString, number_line);
    QFETCH(QString, first_line_after);

    form_model form = plain_record_form();
    if (with_year)
        form.manufactureYear = 2001;
    form.serial_numbers = serial_numbers;
    const record_text text = collecting_data(form);

    // The first piece ends with the line feed after the type, so the number's element can be
    // joined on without a break being added.
    QCOMPARE(text.body_part_1, QStringLiteral("<kvel:result>\n<kvel:miInfo>\n<kvel:singleMI>\n"
                                              "<kvel:mitypeNumber>12345-67</kvel:mitypeNumber>\n"));
    // The number goes in raw: this function escapes it and puts the element around it, so a caller
    // that escaped first would write "&amp;amp;".
    QCOMPARE(body_part_2(text, QStringLiteral("A&1")), number_line);
    QCOMPARE(text.body_part_3.section(QLatin1Char('\n'), 0, 0), first_line_after);
    // The closing tag has a line of its own and ends in a line feed, so records can be written one
    // after another.
    QVERIFY(text.body_part_3.endsWith(QLatin1String("\n</kvel:result>\n")));
}

void test_record_text::numbering_keeps_the_places_of_number_and_sticker_data() {
    QTest::addColumn<bool>("serial_numbers");
    QTest::addColumn<bool>("listed");
    // Held as int, since only form_model and form_change are declared to Qt as metatypes here; the
    // test casts it back to sticker_mode.
    QTest::addColumn<int>("stickers");

    QTest::newRow("serial numbers from a list") << true << true << int(sticker_mode::single);
    QTest::newRow("designations from a list") << false << true << int(sticker_mode::single);
    QTest::newRow("numbers and stickers from a list")
        << true << true << int(sticker_mode::from_list);
    QTest::newRow("a sticker run after the counter") << true << false << int(sticker_mode::run);
}

// A list's numbers and stickers, and a sticker run, stand where the counter's
// number and the sticker field's line stand: the numbering leaves the record
// text as the counter's, though it leaves the counter and the sticker field unjudged.
void test_record_text::numbering_keeps_the_places_of_number_and_sticker() {
    QFETCH(bool, serial_numbers);
    QFETCH(bool, listed);
    QFETCH(int, stickers);

    form_model counted = plain_record_form();
    counted.serial_numbers = serial_numbers;
    counted.stickerNum = QStringLiteral("12345678901");
    // Copied only after the kind of number and the sticker are set, so the two forms differ in
    // nothing but the numbering.
    form_model numbered = counted;
    if (listed)
        numbered.numbers.list = std::make_shared<const number_list>(
            listed_entries({QStringLiteral("А-1"), QStringLiteral("А-2")},
                           {QStringLiteral("00000000001"), QStringLiteral("00000000002")}));
    numbered.numbers.stickers = sticker_mode(stickers);

    const record_text expected = collecting_data(counted);
    const record_text actual = collecting_data(numbered);
    QCOMPARE(actual.number_element,
             QLatin1String(serial_numbers ? "kvel:manufactureNum" : "kvel:inventoryNum"));
    QCOMPARE(actual.body_part_1, expected.body_part_1);
    QCOMPARE(actual.number_element, expected.number_element);
    QCOMPARE(actual.body_part_3, expected.body_part_3);
    // Needed before the comparison: two records that both lack a place for the sticker would agree
    // with each other and prove nothing.
    QVERIFY(actual.sticker_at > 0);
    QCOMPARE(actual.sticker_at, expected.sticker_at);
    // The position and length mark the stretch that another sticker is to replace; a wrong length
    // would cut into the text after it or leave old digits behind.
    QCOMPARE(actual.sticker_length, expected.sticker_length);
}

// Whatever the operator pastes, one record inside a root element must parse.
void test_record_text::hostile_values_stay_well_formed() {
    const QString hostile = utf16(u"\"x\" & 'y' <z/> ]]> &amp; \u0001\u0008\u000B"
                                  u"\u000C\u001B\uFFFE\uFFFF \xD800 \xDC00 ") +
                            QString::fromUcs4(U"\U0001F600");

    form_model form = every_text(hostile + QStringLiteral("\n") + hostile);
    // The semicolon inside "&amp;" also splits, so this list has four items, not two.
    const QString list = hostile + QStringLiteral(";") + hostile;
    form.npe_number = list;
    form.uve_number = list;
    form.mieta_number = list;
    form.reagent_number = list;
    form.reduced_scope = true;
    form.reference_materials = {{hostile, 2000, hostile, hostile}};
    // The second instrument has no serial number, so its designation is written and gets the
    // hostile text too.
    form.measuring_instruments = {{hostile, hostile, hostile}, {hostile, QString(), hostile}};

    // The root declares the kvel prefix; without it xmllint would complain about the namespace of
    // each element.
    QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                      "<kvel:application xmlns:kvel=\"urn://test/module\">\n");
    // Both verdicts go into the one document, so the texts written for only one of them are parsed
    // as well. The hostile text also serves as the number.
    for (const bool fit : {true, false}) {
        form.fit = fit;
        document += whole_record(collecting_data(form), hostile);
    }
    document += QStringLiteral("</kvel:application>\n");

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("record.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(veltora::file_bytes(document));
    // Closing flushes the buffered bytes; xmllint reads the file from another process and might
    // otherwise see only part of it.
    file.close();

    QProcess xmllint;
    xmllint.start(QStringLiteral(XMLLINT_PATH), {QStringLiteral("--noout"), path});
    // Also false when the program could not be started, so a wrong path fails here and not as a
    // complaint about the XML.
    QVERIFY(xmllint.waitForFinished(30000));
    const QByteArray complaints = xmllint.readAllStandardError();
    // The exit status comes first, because an exit code means nothing after a crash.
    QVERIFY2(xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0,
             complaints.constData());
    // xmllint can print a warning and still exit with 0, so silence is required too.
    QVERIFY2(complaints.isEmpty(), complaints.constData());
}

// QProcess needs an application object, but no window is opened. The two functions after the moc
// include are ordinary members, so their place in the file does not matter.
QTEST_GUILESS_MAIN(test_record_text)
#include "test_record_text.moc"

void test_record_text::blank_input_writes_no_empty_element_data() {
    // Each row changes one thing in the plain form, so whatever differs in the record comes from
    // that change.
    QTest::addColumn<form_change>("change");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    using change = form_change;

    // `before`: the bytes the registry refused; `after`: what is written instead
    // (nothing, when empty).
    QTest::newRow("verifier of only spaces writes no element")
        << change([](form_model& r) { r.metrologist = "   "; })
        << "<kvel:metrologist></kvel:metrologist>\r\n"
        << "";
    // Trimming takes off the space and leaves the tab, so a test for an empty trimmed text would
    // still write the element; blankness has to decide.
    QTest::newRow("other factors of a tab and a space write no element")
        << change([](form_model& r) { r.other = "\t "; }) << "<kvel:other>\t</kvel:other>\r\n"
        << "";
    QTest::newRow("composition of line breaks writes no element")
        << change([](form_model& r) { r.structure = " \n "; })
        << "<kvel:structure>\r\n</kvel:structure>\r\n"
        << "";
    // The literal is UTF-8, so fromUtf8 is what turns its bytes C2 A0 into single no-break spaces;
    // the test encodes them again to search the record.
    QTest::newRow("additional information of no-break spaces writes no element")
        << change([](form_model& r) { r.additional_info = QString(2, QChar(0x00A0)); })
        << QString::fromUtf8("<kvel:additional_info>\u00a0\u00a0</kvel:additional_info>\r\n") << "";
    // The text ";;" is not blank, so whether the container is written has to depend on the items
    // found.
    QTest::newRow("a list of separators writes no container")
        << change([](form_model& r) { r.mieta_number = ";;"; })
        << "<kvel:mieta>\r\n</kvel:mieta>\r\n"
        << "";
    QTest::newRow("a list of spaces writes no container")
        << change([](form_model& r) { r.reagent_number = "  "; })
        << "<kvel:reagent>\r\n</kvel:reagent>\r\n"
        << "";
    // The designation is expected right after the type, which also shows that nothing was written
    // for the number between them.
    QTest::newRow("instrument page: serial number of spaces gives way to the designation")
        << change([](form_model& c) {
               c.measuring_instruments = {{"1-1", "   ", "ИНВ-7"}};
           })
        << "<kvel:manufactureNum></kvel:manufactureNum>\r\n"
        << QString::fromUtf8("<kvel:typeNum>1-1</kvel:typeNum>\r\n"
                             "<kvel:inventoryNum>ИНВ-7</kvel:inventoryNum>\r\n");
    // The closing tag directly after the type shows that both elements are gone, while the
    // instrument itself stays in the record.
    QTest::newRow("instrument page: number and designation of spaces write neither")
        << change([](form_model& c) {
               c.measuring_instruments = {{"1-1", "  ", " "}};
           })
        << "<kvel:inventoryNum></kvel:inventoryNum>\r\n"
        << "<kvel:mi>\r\n<kvel:typeNum>1-1</kvel:typeNum>\r\n</kvel:mi>\r\n";
}

void test_record_text::blank_input_writes_no_empty_element() {
    QFETCH(form_change, change);
    QFETCH(QString, before);
    QFETCH(QString, after);
    form_model form = plain_record_form();
    change(form);
    // Both searches run on the final bytes, which is why the rows write their line breaks as CR
    // LF.
    const QByteArray bytes = veltora::file_bytes(whole_record(collecting_data(form), "1"));
    QVERIFY2(!bytes.contains(before.toUtf8()), bytes.constData());
    // An empty text is found in everything, so such a row relies on the check above and the one
    // below.
    if (!after.isEmpty())
        QVERIFY2(bytes.contains(after.toUtf8()), bytes.constData());
    // Whatever the blank input, no element of the record is left empty but the
    // ones the form requires (which the gate keeps filled).
    QVERIFY(!bytes.contains("></kvel:"));
}
