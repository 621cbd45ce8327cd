/*
 * Follows a list of instrument numbers from raw bytes to the list a batch writes. format_of picks
 * a format, the readers turn bytes, files, workbooks or pasted text into a number_table, and
 * make_number_list turns chosen columns of that table into numbers, stickers, problems and encoded
 * text. header_in and proposed_layout are tested between the two, as they choose those columns.
 * Expected failures and problems are compared as whole Russian sentences, in order, so a change of
 * wording or of reporting order fails here too. The slots share no state, and each builds its own
 * tables.
 */
#include "number_list.h"
#include "number_list_layout.h"
#include "number_table.h"
#include "text_rules.h"
#include "workbook_fixture.h"

#include <QTextCodec>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace veltora;

using rows_list = QList<QStringList>;
// Test columns travel through Qt's meta-type system. addColumn and QFETCH must name the same type
// for a column, because a mismatch stops the test at run time and not at compile time.
Q_DECLARE_METATYPE(rows_list)
Q_DECLARE_METATYPE(veltora::table_format)

namespace {

// Unpacks the table's row store into plain Qt lists, so that QCOMPARE can set it against literals.
// Each row is bound as a QStringList, which keeps a row with no cells ({}) apart from a row with
// one empty cell ({""}).
rows_list rows_of(const number_table& table) {
    rows_list rows;
    for (const QStringList& row : table.rows)
        rows.append(row);
    return rows;
}

// Fills in rows alone. numeric_cells and failure keep their defaults, so a list made from such a
// table carries no warning about Excel numbers; tests of those build a real workbook instead.
number_table table_of(const rows_list& rows) {
    number_table table;
    for (const QStringList& row : rows)
        table.rows.push_back(row);
    return table;
}

// Renders the problems in the list's own order. Tests compare the whole result, so an extra,
// missing or moved problem fails as surely as a wrong text.
QStringList problem_lines(const number_list& list) {
    QStringList lines;
    for (const list_problem& problem : list.problems)
        lines.append(problem_text(problem));
    return lines;
}

// Gives one byte per character: Ж becomes the single byte C6. In UTF-8 that byte must be followed
// by a continuation byte, so a quote or a line end after it makes the text invalid there, which is
// what the mixed-encoding rows rely on.
QByteArray windows_1251(const QString& text) {
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

// Copies the string's memory as it stands, so the bytes match the FF FE mark on a little-endian
// machine only. size() counts UTF-16 units of two bytes each, hence the doubling: Ю (U+042E) adds
// 2E 04.
QByteArray utf16_with_mark(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// A cell of a sheet row: `type` "s", "inlineStr", "n" (or empty), `style` its s attribute.
QByteArray cell(const QByteArray& reference, const QByteArray& type, const QByteArray& value,
                int style = -1) {
    // The value goes in as it is, without escaping: callers pass finished XML, such as
    // "ЗВ-&amp;3", and wrap inline text in its own <t>. An empty type leaves out the t attribute,
    // which a sheet reads as a number.
    QByteArray attributes = " r=\"" + reference + "\"";
    if (!type.isEmpty())
        attributes += " t=\"" + type + "\"";
    // Zero is a real style index, so a negative number stands for "no s attribute".
    if (style >= 0)
        attributes += " s=\"" + QByteArray::number(style) + "\"";
    // Inline text sits in <is>, while the other types use <v>. For type "s" that <v> holds an
    // index into the shared strings and not the text itself.
    if (type == "inlineStr")
        return "<c" + attributes + "><is>" + value + "</is></c>";
    return "<c" + attributes + "><v>" + value + "</v></c>";
}

// The row number is written explicitly and not counted, so that tests can leave gaps, repeat a row
// or put rows out of order.
QByteArray row(int number, const QByteArray& cells) {
    return "<row r=\"" + QByteArray::number(number) + "\">" + cells + "</row>";
}

// The place %1 takes the count of numbers found, not of rows in the table: three numbers with a
// blank row among them give arg(3).
const QString running_index_warning =
    QStringLiteral("Номера от 1 до %1 подряд — похоже на № п/п, а не на заводские номера");

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per data
// row. Renaming one of the two without the other breaks the pair, and QFETCH then finds no data.
class test_number_list final : public QObject {
    Q_OBJECT
private slots:
    void text_tables_data();
    void text_tables();
    void workbooks_data();
    void workbooks();
    void compact_rows_data();
    void compact_rows();
    void text_columns();
    void pasted_text();
    void lists_data();
    void lists();
    void header_rows_data();
    void header_rows();
    void header_in_the_stickers_column();
    void proposed_layouts_data();
    void proposed_layouts();
    void lost_leading_zeros_data();
    void lost_leading_zeros();
    void too_many_numbers();
    void many_repeats();
    void entries_encoded_once();
    void columns_encoded_data();
    void columns_encoded();
    void numbers_judged_as_written_data();
    void numbers_judged_as_written();
    void doubtful_excel_cells_data();
    void doubtful_excel_cells();
    void workbook_limits_data();
    void workbook_limits();
    void text_limits();
    void only_regular_files_data();
    void only_regular_files();
};

// An empty failure means the text was read. Rows that expect a failure also expect no rows, so a
// partly read table does not pass. The file name is part of the input, because format_of looks at
// it together with the bytes.
void test_number_list::text_tables_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<rows_list>("rows");
    QTest::addColumn<QString>("failure");

    // A blank line becomes a row with one empty cell and not a missing row; this keeps later row
    // numbers true to the file. The last line counts without a line break, and a closing break, as
    // in the next cases, adds no further row.
    QTest::newRow("plain text, LF, last line without a break")
        << QByteArray("А-1\nА-2\n\nА-4") << "numbers.txt"
        << rows_list{{"А-1"}, {"А-2"}, {""}, {"А-4"}} << "";
    QTest::newRow("plain text keeps commas and quotes in the number")
        << QByteArray("12,5\r\n\"7\";8\r\n") << "numbers.txt" << rows_list{{"12,5"}, {"\"7\";8"}}
        << "";
    QTest::newRow("plain text with a byte-order mark and CR line ends")
        << QByteArray("\xEF\xBB\xBFЗВ-1\rЗВ-2\r") << "numbers.txt" << rows_list{{"ЗВ-1"}, {"ЗВ-2"}}
        << "";
    QTest::newRow("plain text in Windows-1251")
        << windows_1251("Счётчик №1\r\nСчётчик №2\r\n") << "numbers.txt"
        << rows_list{{"Счётчик №1"}, {"Счётчик №2"}} << "";
    // Quotes protect the comma in "А,1", and a doubled quote inside them stands for one quote. The
    // sticker 00000000001 stays text, so its zeros survive.
    QTest::newRow("CSV, comma, quotes as RFC 4180")
        << QByteArray("номер,наклейка\r\n\"А,1\",00000000001\r\n\"он сказал \"\"да\"\"\",2\r\n")
        << "list.csv"
        << rows_list{{"номер", "наклейка"}, {"А,1", "00000000001"}, {"он сказал \"да\"", "2"}}
        << "";
    QTest::newRow("CSV, semicolon, a quoted line break stays in its row")
        << QByteArray("1;\"две\nстроки\";x\n2;y;z\n") << "list.csv"
        << rows_list{{"1", "две\nстроки", "x"}, {"2", "y", "z"}} << "";
    // Semicolons stand in three rows and commas in two, with one of each in the first row. A split
    // at the comma would cut the first line into "12" and "5;a".
    QTest::newRow("CSV, semicolon wins over a comma inside numbers")
        << QByteArray("12,5;a\n13,5;b\n14;c\n") << "list.csv"
        << rows_list{{"12,5", "a"}, {"13,5", "b"}, {"14", "c"}} << "";
    // The mark at the start is dropped before the split, so the first field is truly empty. Two
    // delimiters make three fields even when nothing stands between them.
    QTest::newRow("CSV with a byte-order mark, empty fields kept")
        << QByteArray("\xEF\xBB\xBF;a;\n;;\n") << "list.csv"
        << rows_list{{"", "a", ""}, {"", "", ""}} << "";
    QTest::newRow("CSV in Windows-1251")
        << windows_1251("Номер;Наклейка\r\nЖ-1;12345678901\r\n") << "list.csv"
        << rows_list{{"Номер", "Наклейка"}, {"Ж-1", "12345678901"}} << "";
    // The name ends in .txt, yet the tabs split the text into columns. Plain text stays one column
    // per line only while it holds no tab.
    QTest::newRow("TSV saved by Excel as Unicode text")
        << utf16_with_mark("Номер\tНаклейка\r\nЮ-1\t12345678901\r\n") << "list.txt"
        << rows_list{{"Номер", "Наклейка"}, {"Ю-1", "12345678901"}} << "";
    QTest::newRow("TSV, tab wins over commas and semicolons")
        << QByteArray("a,b\tc;d\ne\tf\n") << "list.tsv" << rows_list{{"a,b", "c;d"}, {"e", "f"}}
        << "";
    QTest::newRow("one column without a delimiter, a blank line in between")
        << QByteArray("1\n\n3\n") << "list.csv" << rows_list{{"1"}, {""}, {"3"}} << "";
    // Reading the whole file again as Windows-1251 would succeed, but would turn the valid UTF-8
    // rows into other letters. The reader names the odd row and refuses instead.
    QTest::newRow("UTF-8 with one row in Windows-1251 is refused, not re-decoded")
        << QByteArray("ЗВ-001\r\n") + windows_1251("ЗВ-002") + QByteArray("\r\nЗВ-003\r\n")
        << "list.csv" << rows_list{}
        << "Строка 2: текст не в кодировке UTF-8, хотя в файле есть текст в UTF-8; сохраните "
           "список целиком в одной кодировке";
    // The quoted field spans two lines of text, so the bad byte stands on the third line but in
    // the second row. Messages count table rows.
    QTest::newRow("a quoted UTF-8 row names its own row after a quoted line break")
        << QByteArray("\"А\nБ\";1\r\n\"") + windows_1251("Ж") + QByteArray("\";2\r\n") << "list.csv"
        << rows_list{}
        << "Строка 2: текст не в кодировке UTF-8, хотя в файле есть текст в UTF-8; сохраните "
           "список целиком в одной кодировке";
    // mid(2) takes off the two bytes of the mark, which leaves UTF-16 text with nothing to
    // announce it.
    QTest::newRow("UTF-16 LE without its mark is named")
        << utf16_with_mark("Номер\r\nЮ-1\r\n").mid(2) << "list.csv" << rows_list{}
        << "текст в кодировке UTF-16 LE без метки порядка байтов; сохраните список в UTF-8 или "
           "как «Текст Юникод» Excel";
    // The length 8 is needed because the literal holds NUL bytes, at the first of which QByteArray
    // would otherwise stop. The UTF-32 LE mark FF FE 00 00 also begins with UTF-16 LE's mark FF
    // FE, so a check for the shorter mark alone would misname the file.
    QTest::newRow("UTF-32 with its mark is named")
        << QByteArray("\xFF\xFE\0\0N\0\0\0", 8) << "list.txt" << rows_list{}
        << "текст в кодировке UTF-32 LE; сохраните список в UTF-8";
    // Reading drops a mark at the very start only. The second one stays in the cell as U+FEFF, and
    // make_number_list later reports it as a hidden character.
    QTest::newRow("a byte-order mark in the middle stays in its row")
        << QByteArray("\xEF\xBB\xBFА-1\n\xEF\xBB\xBFА-2\n") << "list.txt"
        << rows_list{{"А-1"}, {QChar(0xFEFF) + QStringLiteral("А-2")}} << "";
    // The message names the row in which the quote opens, not the end of the file where the reader
    // gives up; the open quote swallows the row "5;6" as well.
    QTest::newRow("a quote never closed")
        << QByteArray("1;2\n\"3;4\n5;6\n") << "list.csv" << rows_list{}
        << "Строка 2: кавычка не закрыта до конца файла";
    // Traced field by field: """1""" gives "1" with its quotes, "2"3 gives 23 because text after
    // the closing quote is joined on, """" gives a single quote, and "" gives an empty field.
    QTest::newRow("doubled quotes first, text after a closing quote")
        << QByteArray("\"\"\"1\"\"\";\"2\"3;4\n\"\"\"\";\"\"\n") << "list.csv"
        << rows_list{{"\"1\"", "23", "4"}, {"\"", ""}} << "";
}

void test_number_list::text_tables() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(rows_list, rows);
    QFETCH(QString, failure);

    // The format is derived from name and bytes and not fixed by the test row, so a wrong choice
    // in format_of shows up here as wrong rows.
    const number_table table = read_table(bytes, format_of(file_name, bytes));
    QCOMPARE(table.failure.value_or(QString()), failure);
    QCOMPARE(rows_of(table), rows);
    // numeric_cells marks numbers taken from Excel cells. Text has none, so digits in a text file
    // cannot raise the warnings about lost zeros or lost precision.
    QVERIFY(table.numeric_cells.empty());

    // Read from a file, the table is written over the bytes read: the same table.
    QTemporaryDir directory;
    // The original name is kept on disk, since the format depends on its ending.
    const QString path = directory.filePath(file_name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes. Without it read_table_file could find a shorter file
    // than the one compared with.
    file.close();
    const number_table from_file = read_table_file(path);
    // A failure in the text itself reads the same from a file as from bytes. Failures to open a
    // file are different: they begin with the file's name, as only_regular_files expects.
    QCOMPARE(from_file.failure.value_or(QString()), failure);
    QVERIFY(from_file.rows == table.rows);
}

void test_number_list::workbooks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<rows_list>("rows");
    QTest::addColumn<QList<int>>("numeric"); // row * 10 + column of each numeric cell
    QTest::addColumn<QString>("failure");

    // Three shared strings, referred to by index from 0. The second keeps its outer spaces, since
    // trimming belongs to make_number_list. The third joins its runs "ЗВ" and "-2" and leaves out
    // the phonetic text in rPh.
    const QByteArray shared = "<si><t>Номер</t></si><si><t xml:space=\"preserve\"> ЗВ-1 </t></si>"
                              "<si><r><t>ЗВ</t></r><r><rPr><b/></rPr><t>-2</t></r>"
                              "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh></si>";
    QTest::newRow("shared strings, rich runs without phonetics, inline strings")
        << fixture::workbook(
               {{"sheet1.xml", row(1, cell("A1", "s", "0")) + row(2, cell("A2", "s", "1")) +
                                   row(3, cell("A3", "s", "2")) +
                                   row(4, cell("A4", "inlineStr", "<t>ЗВ-&amp;3</t>"))}},
               shared)
        << rows_list{{"Номер"}, {" ЗВ-1 "}, {"ЗВ-2"}, {"ЗВ-&3"}} << QList<int>{} << "";
    // 12345.0 and 1.2345E4 are the same whole number, so both read as 12345. A fraction, or a
    // value with more digits than a double holds exactly, keeps the spelling stored in the file.
    // The numeric marks count rows and columns from 0: 21 is B3.
    QTest::newRow("numbers: whole ones as integers, others as stored")
        << fixture::workbook(
               {{"sheet1.xml", row(1, cell("A1", "", "12345") + cell("B1", "n", "12345.0")) +
                                   row(2, cell("A2", "", "1.2345E4") + cell("B2", "", "12.5")) +
                                   row(3, cell("A3", "", "98765432109") +
                                              cell("B3", "", "1.2345678901234567E+19"))}})
        << rows_list{{"12345", "12345"},
                     {"12345", "12.5"},
                     {"98765432109", "1.2345678901234567E+19"}}
        << QList<int>{0, 1, 10, 11, 20, 21} << "";
    // 000 must become "0" and not an empty cell. Fifteen digits is the longest whole number
    // rewritten; the sixteen-digit value comes back as stored, so no digit is changed by a
    // conversion.
    QTest::newRow("numbers of up to 15 digits lose only their leading zeros")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "", "007") + cell("B1", "", "0") +
                                                        cell("C1", "", "000") +
                                                        cell("D1", "", "123456789012345") +
                                                        cell("E1", "", "1234567890123456"))}})
        << rows_list{{"7", "0", "0", "123456789012345", "1234567890123456"}}
        << QList<int>{0, 1, 2, 3, 4} << "";
    // The reference decides the place and not the order of writing: A1 after C1 still lands in the
    // first column. C1 is written twice and the later text wins, while B1, never written, is
    // empty.
    QTest::newRow("a cell written again, or left of the last one, keeps its column")
        << fixture::workbook(
               {{"sheet1.xml", row(1, cell("C1", "inlineStr", "<t>c</t>") + cell("A1", "s", "0") +
                                          cell("C1", "inlineStr", "<t>C</t>"))}},
               "<si><t>а</t></si>")
        << rows_list{{"а", "", "C"}} << QList<int>{} << "";
    // Rows 1 and 3 are absent from the sheet but present, with no cells, in the table. Thus index
    // plus one is the row number that Excel shows, which problem messages depend on.
    QTest::newRow("missing rows and cells keep their places")
        << fixture::workbook({{"sheet1.xml", row(2, cell("C2", "inlineStr", "<t>x</t>")) +
                                                 row(4, cell("A4", "", "7"))}})
        << rows_list{{}, {"", "", "x"}, {}, {"7"}} << QList<int>{30} << "";
    // Both parts carry r="2", so C2 is added to the row that A2 began. The empty third row stays
    // in the table; make_number_list is what passes over trailing blank rows.
    QTest::newRow("a row written in two parts is one row, a trailing empty row kept")
        << fixture::workbook(
               {{"sheet1.xml", row(2, cell("A2", "inlineStr", "<t>a</t>")) +
                                   row(2, cell("C2", "inlineStr", "<t>c</t>")) + "<row r=\"3\"/>"}})
        << rows_list{{}, {"a", "", "c"}, {}} << QList<int>{} << "";
    // Rows may skip forward or repeat the current number, but not go back. The table then comes
    // out empty, without the row already read.
    QTest::newRow("a row after a later one is refused")
        << fixture::workbook({{"sheet1.xml", row(3, cell("A3", "inlineStr", "<t>a</t>")) +
                                                 row(2, cell("A2", "inlineStr", "<t>b</t>"))}})
        << rows_list{} << QList<int>{}
        << "Книга Excel повреждена: строка 2 записана после строки 3";
    // The part names run against the workbook's order. Choosing by the lowest file number would
    // read "второй" from sheet1.xml.
    QTest::newRow("several sheets: the first in the workbook's order")
        << fixture::workbook({{"sheet3.xml", row(1, cell("A1", "inlineStr", "<t>первый</t>"))},
                              {"sheet1.xml", row(1, cell("A1", "inlineStr", "<t>второй</t>"))}})
        << rows_list{{"первый"}} << QList<int>{} << "";
    // The signature alone is enough for format_of to call this a workbook; the reader finds out
    // that no archive follows it.
    QTest::newRow("not a workbook") << QByteArray("PK\x03\x04 broken") << rows_list{}
                                    << QList<int>{} << "Файл не является книгой Excel (.xlsx)";
    // The archive is built by hand to hold XML with unclosed elements. The end of the expected
    // message is the XML parser's own English text, so it can change with the parser.
    QTest::newRow("a sheet that does not parse")
        << fixture::zip_archive(
               {{"xl/workbook.xml", "<workbook><sheets><sheet/></sheets></workbook>"},
                {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}})
        << rows_list{} << QList<int>{}
        << "Книга Excel повреждена: xl/worksheets/sheet1.xml, строка 1: Premature end of document.";
    // One shared string exists, so 0 is the only valid index. The cell asks for 5 and the whole
    // book is refused; an empty cell in its place would hide a lost number.
    QTest::newRow("a shared string that does not exist")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "s", "5"))}}, "<si><t>a</t></si>")
        << rows_list{} << QList<int>{}
        << "Книга Excel повреждена: ячейка строки 1 ссылается на несуществующую строку текста";
    QTest::newRow("no sheet at all")
        << fixture::zip_archive({{"xl/workbook.xml", "<workbook/>"}}) << rows_list{} << QList<int>{}
        << "В книге Excel нет листа xl/worksheets/sheet1.xml";
}

void test_number_list::workbooks() {
    QFETCH(QByteArray, bytes);
    QFETCH(rows_list, rows);
    QFETCH(QList<int>, numeric);
    QFETCH(QString, failure);

    // Guards the fixture itself: an archive that failed to build would otherwise look like a
    // reader's failure.
    QVERIFY(!bytes.isEmpty());
    // The name says .csv on purpose. The bytes outrank the ending, so a renamed workbook is still
    // read as one.
    QCOMPARE(format_of(QStringLiteral("numbers.csv"), bytes), table_format::workbook);
    const number_table table = read_table(bytes, table_format::workbook);
    QCOMPARE(table.failure.value_or(QString()), failure);
    QCOMPARE(rows_of(table), rows);
    // Packs each mark into one number, as the data rows do: row 3, column 0 becomes 30. This is
    // unambiguous only below ten columns, so a wider sheet would need another factor.
    QList<int> seen;
    for (const numeric_cell& cell : table.numeric_cells)
        seen.append(cell.row * 10 + cell.column);
    QCOMPARE(seen, numeric);
}

// Each row gives a table and a near twin of it. The twins differ in where cells or rows end, or in
// a single character, so a store that compared joined text alone would take many of them for
// equal.
void test_number_list::compact_rows_data() {
    QTest::addColumn<rows_list>("rows");
    QTest::addColumn<rows_list>("other"); // the same cells' text, cut otherwise
    QTest::newRow("no cells, one empty cell, two")
        << rows_list{{}, {""}, {"", ""}} << rows_list{{""}, {}, {"", ""}};
    QTest::newRow("a cell's end matters") << rows_list{{"ab", "c"}} << rows_list{{"a", "bc"}};
    QTest::newRow("a row's end matters")
        << rows_list{{"a"}, {"b", "c"}} << rows_list{{"a", "b"}, {"c"}};
    // Cells are held as UTF-8, which has no lone surrogate: each must still come
    // back as it was, and unlike any other, for the list to refuse it by its code.
    const QString high = QString(QChar(0xD800));
    // D800 followed by DFFF is a valid pair when both stand in one string. In two neighbouring
    // cells, or in the reverse order, they are lone halves, and an encoder that looked across a
    // cell's end would wrongly join them.
    const QString low = QString(QChar(0xDFFF));
    QTest::newRow("lone halves of a surrogate pair are kept apart")
        << rows_list{{high, low}, {low + high}, {"A" + high + "1"}}
        << rows_list{{high + low}, {high + low}, {"A" + low + "1"}};
    // The characters sit at the edges of each UTF-8 length: U+007F, U+0080 and U+07FF, U+0800 and
    // U+FFFF, U+10000 and U+10FFFF. The twin has U+FFFE and lacks the final NUL, so a cell's end
    // cannot be found by looking for a terminator.
    QTest::newRow("one to four bytes, a byte-order mark, U+FFFF, NUL")
        << rows_list{{QString::fromUtf8("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"),
                      QString::fromUtf8("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
                      QChar(0xFEFF) + QStringLiteral("Ж") + QChar(0)}}
        << rows_list{{QString::fromUtf8("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBE"),
                      QString::fromUtf8("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
                      QChar(0xFEFF) + QStringLiteral("Ж")}};
}

void test_number_list::compact_rows() {
    QFETCH(rows_list, rows);
    QFETCH(rows_list, other);

    // Reads the same rows back in three ways: by iteration, by index and cell by cell.
    number_table table = table_of(rows);
    QCOMPARE(int(table.rows.size()), rows.size());
    QCOMPARE(rows_of(table), rows);
    for (int index = 0; index < rows.size(); ++index) {
        QCOMPARE(table.rows[std::size_t(index)], rows.at(index));
        // The loop runs one column past the row's end on purpose. cell must then give an empty
        // string, as QStringList::value does, because rows of one table may differ in width.
        for (int column = 0; column <= rows.at(index).size(); ++column)
            QCOMPARE(table.cell(index, column), rows.at(index).value(column));
    }
    QVERIFY(table.rows == table_of(rows).rows);
    QVERIFY(table.rows != table_of(other).rows);

    // Taking the last row off leaves the table as if it had never been added.
    rows_list shorter = rows;
    // Needs at least one row in every data set, as removeLast and pop_back have nothing to take
    // from an empty table.
    shorter.removeLast();
    table.rows.pop_back();
    QCOMPARE(rows_of(table), shorter);
    QVERIFY(table.rows == table_of(shorter).rows);
    // Adding after a removal shows that no bytes or offsets of the removed row remain: leftovers
    // would appear in front of the new cell.
    table.rows.push_back(QStringList{QStringLiteral("новая")});
    shorter.append(QStringList{QStringLiteral("новая")});
    QCOMPARE(rows_of(table), shorter);
}

void test_number_list::text_columns() {
    // The last text is a surrogate pair in reverse order, low half first, so it is two lone halves
    // and must come back in that order.
    const QStringList texts{QStringLiteral("ЗВ-1"), QString(), QStringLiteral("0007"),
                            QString(QChar(0xDC00)) + QChar(0xD83D)};
    const text_column column(texts);
    QCOMPARE(column.size(), 4);
    QCOMPARE(column.toStringList(), texts);
    QCOMPARE(column.first(), texts.first());
    QCOMPARE(column.at(1), QString());
    QCOMPARE(column.last(), texts.last());
    QVERIFY(column == text_column(texts));
    QVERIFY(column != text_column(texts.mid(0, 3)));
    // Both columns hold the same joined text "ab" and the same count of two. Only the place where
    // the first entry ends tells them apart.
    QVERIFY(text_column(QStringList{QStringLiteral("ab"), QString()}) !=
            text_column(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(text_column().isEmpty());
}

// Tabs are what a spreadsheet puts between copied cells, so they alone split pasted text into
// columns. The final line break adds no row.
void test_number_list::pasted_text() {
    QCOMPARE(rows_of(read_pasted(QStringLiteral("А-1\t111\nА-2\t222\n"))),
             (rows_list{{"А-1", "111"}, {"А-2", "222"}}));
    // Without tabs a pasted line is one number, commas and all.
    QCOMPARE(rows_of(read_pasted(QStringLiteral("1,5\r\n2;6"))), (rows_list{{"1,5"}, {"2;6"}}));
}

// Columns count from 0, and -1 means no stickers. rows_of_numbers counts from 1 and includes the
// header and blank rows, to match what the operator sees in the file.
void test_number_list::lists_data() {
    QTest::addColumn<rows_list>("rows");
    QTest::addColumn<int>("numbers_column");
    QTest::addColumn<int>("stickers_column");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("stickers");
    QTest::addColumn<QList<int>>("rows_of_numbers");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<bool>("usable");

    QTest::newRow("header skipped, cells trimmed, second column")
        << rows_list{{"x", "Номер"}, {"", " А-1\t"}, {"", "А-2"}} << 1 << -1 << true
        << QStringList{"А-1", "А-2"} << QStringList{} << QList<int>{2, 3} << QStringList{} << true;
    // Rows 2 and 3 are blank with a number after them, so they are named. Rows 5 and 6 end the
    // table and are dropped in silence. The list stays usable, since a skipped row is a warning.
    QTest::newRow("blank rows skipped and named, trailing ones not")
        << rows_list{{"1"}, {"  "}, {}, {"4"}, {""}, {" "}} << 0 << -1 << false
        << QStringList{"1", "4"} << QStringList{} << QList<int>{1, 4}
        << QStringList{"Строка 2: нет номера, строка пропущена",
                       "Строка 3: нет номера, строка пропущена"}
        << true;
    // Cells are trimmed before they are compared, so "А " repeats "А". Row 5 points to row 2 and
    // not to the nearer repeat in row 4.
    QTest::newRow("duplicates name the first row")
        << rows_list{{"Номер"}, {"А"}, {"Б"}, {"А "}, {"А"}} << 0 << -1 << true
        << QStringList{"А", "Б", "А", "А"} << QStringList{} << QList<int>{2, 3, 4, 5}
        << QStringList{"Строка 4: номер «А» повторяет строку 2",
                       "Строка 5: номер «А» повторяет строку 2"}
        << false;
    // 127 letters and one emoji are 128 characters but 129 UTF-16 units, as the emoji takes a
    // surrogate pair. Counting with QString::size() would refuse a number that fits.
    const QString longest = QString(127, u'Ж') + QString::fromUcs4(U"\U0001F600");
    QTest::newRow("128 characters pass, 129 are refused")
        << rows_list{{longest}, {longest + "Ж"}} << 0 << -1 << false
        << QStringList{longest, longest + "Ж"} << QStringList{} << QList<int>{1, 2}
        << QStringList{"Строка 2: номер длиннее 128 символов (129)"} << false;
    // Row 6 has eleven full-width digits, which Unicode counts as digits but which are not 0 to 9,
    // so it is refused. The numbers 1 to 6 also raise the running-index warning, which comes after
    // the problems tied to a row.
    QTest::newRow("stickers: 11 digits or refused")
        << rows_list{{"1", "00000000001"},   {"2", "1234567890"},
                     {"3", "1234567890a"},   {"4", ""},
                     {"5", " 99999999999 "}, {"6", "１２３４５６７８９０１"}}
        << 0 << 1 << false << QStringList{"1", "2", "3", "4", "5", "6"}
        << QStringList{"00000000001",           "1234567890", "1234567890a", "", "99999999999",
                       "１２３４５６７８９０１"}
        << QList<int>{1, 2, 3, 4, 5, 6}
        << QStringList{"Строка 2: номер наклейки «1234567890» не из 11 цифр",
                       "Строка 3: номер наклейки «1234567890a» не из 11 цифр",
                       "Строка 4: нет номера наклейки",
                       "Строка 6: номер наклейки «１２３４５６７８９０１» не из 11 цифр",
                       running_index_warning.arg(6)}
        << false;
    // This order matters when the table is handed over and numbers take their text in place. The
    // first number fills 15 bytes in UTF-8 and the sticker before it 11, so a number moved to the
    // front too early would overwrite a sticker not yet read.
    QTest::newRow("stickers left of the numbers: each read before its number moves")
        << rows_list{{"10000000001", "ЗВ-0000000001"}, {"10000000002", " ЗВ-0000000002 "}} << 1 << 0
        << false << QStringList{"ЗВ-0000000001", "ЗВ-0000000002"}
        << QStringList{"10000000001", "10000000002"} << QList<int>{1, 2} << QStringList{} << true;
    // U+00A0, U+3000, U+0085 and U+2003 are removed at the edges, while Ґ (U+0490) and ӿ (U+04FF),
    // far into the Cyrillic block, are letters and stay.
    QTest::newRow("white space beyond ASCII is trimmed, the Cyrillic block kept")
        << rows_list{{u8"\u00A0А-1\u3000"}, {u8"\u0085Б-2\u2003"}, {u8" Ґ-3 "}, {u8"ӿ-4"}} << 0
        << -1 << false << QStringList{"А-1", "Б-2", u8"Ґ-3", u8"ӿ-4"} << QStringList{}
        << QList<int>{1, 2, 3, 4} << QStringList{} << true;
    // U+0085 is trimmed at the edge of a cell, as the case before shows, but inside a number it
    // blocks the list. The message shows it escaped, since the character itself would not be
    // visible.
    QTest::newRow("a soft hyphen and a C1 control inside a number are hidden")
        << rows_list{{u8"А\u00AD1"}, {u8"Б\u00852"}} << 0 << -1 << false
        << QStringList{u8"А\u00AD1", u8"Б\u00852"} << QStringList{} << QList<int>{1, 2}
        << QStringList{"Строка 1: в номере «А\\u00ad1» невидимый знак U+00AD; исправьте его в "
                       "файле",
                       "Строка 2: в номере «Б\\u00852» управляющий знак U+0085; исправьте его в "
                       "файле"}
        << false;
    // 128 letters Ж take 256 bytes in UTF-8, so a limit counted in bytes would refuse them. The
    // outer spaces go before the count.
    QTest::newRow("Cyrillic counted by characters, spaces around them not")
        << rows_list{{"  " + QString(128, u'Ж') + " "}, {QString(129, u'Ж')}} << 0 << -1 << false
        << QStringList{QString(128, u'Ж'), QString(129, u'Ж')} << QStringList{} << QList<int>{1, 2}
        << QStringList{"Строка 2: номер длиннее 128 символов (129)"} << false;
    QTest::newRow("a header alone is an empty list")
        << rows_list{{"Номер"}} << 0 << -1 << true << QStringList{} << QStringList{} << QList<int>{}
        << QStringList{"В списке нет ни одного номера"} << false;
    // A column beyond the table's width is blank in each row, yet the result is one message about
    // an empty list and not one per row.
    QTest::newRow("a column past the rows is an empty list")
        << rows_list{{"1"}, {"2"}} << 3 << -1 << false << QStringList{} << QStringList{}
        << QList<int>{} << QStringList{"В списке нет ни одного номера"} << false;
    // The check works on trimmed numbers and passes over blank rows, so " 2" continues the run. It
    // only warns, because counters may really be numbered this way.
    QTest::newRow("a running index 1…N under a header is a warning, blank rows aside")
        << rows_list{{"№ п/п"}, {"1"}, {""}, {" 2"}, {"3"}} << 0 << -1 << true
        << QStringList{"1", "2", "3"} << QStringList{} << QList<int>{2, 4, 5}
        << QStringList{"Строка 3: нет номера, строка пропущена", running_index_warning.arg(3)}
        << true;
    QTest::newRow("two numbers 1 and 2 are no running index")
        << rows_list{{"1"}, {"2"}} << 0 << -1 << false << QStringList{"1", "2"} << QStringList{}
        << QList<int>{1, 2} << QStringList{} << true;
    QTest::newRow("zero-filled 001…003 are counter numbers, not an index")
        << rows_list{{"001"}, {"002"}, {"003"}} << 0 << -1 << false
        << QStringList{"001", "002", "003"} << QStringList{} << QList<int>{1, 2, 3} << QStringList{}
        << true;
    QTest::newRow("a run not from 1 is no running index")
        << rows_list{{"2"}, {"3"}, {"4"}} << 0 << -1 << false << QStringList{"2", "3", "4"}
        << QStringList{} << QList<int>{1, 2, 3} << QStringList{} << true;
    // The shared column is the one problem reported, although the values are valid both as numbers
    // and as stickers.
    QTest::newRow("one column for numbers and stickers is refused, even of 11 digits")
        << rows_list{{"12345678901"}, {"12345678902"}} << 0 << 0 << false
        << QStringList{"12345678901", "12345678902"} << QStringList{"12345678901", "12345678902"}
        << QList<int>{1, 2}
        << QStringList{"Столбец 1 выбран и для номеров СИ, и для наклеек: у наклейки свой номер"}
        << false;
}

void test_number_list::lists() {
    QFETCH(rows_list, rows);
    QFETCH(int, numbers_column);
    QFETCH(int, stickers_column);
    QFETCH(bool, header);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, stickers);
    QFETCH(QList<int>, rows_of_numbers);
    QFETCH(QStringList, problems);
    QFETCH(bool, usable);

    // A table kept (the dialog's) and one handed over (the tool's, whose text the
    // numbers then take in place) give the same list.
    const list_columns columns{numbers_column, stickers_column, header};
    // Stays const and is used again for the last comparison, which shows that the copying call
    // changed nothing in the table it read.
    const number_table kept = table_of(rows);
    for (const bool handed_over : {false, true}) {
        // Built anew in each round, because the call that receives it by std::move may take its
        // text apart.
        number_table table = table_of(rows);
        const number_list list = handed_over ? make_number_list(std::move(table), columns)
                                             : make_number_list(kept, columns);
        QCOMPARE(list.numbers.toStringList(), numbers);
        QCOMPARE(list.stickers.toStringList(), stickers);
        QCOMPARE(QList<int>(list.rows.begin(), list.rows.end()), rows_of_numbers);
        QCOMPARE(problem_lines(list), problems);
        QCOMPARE(list.usable(), usable);
        QCOMPARE(list.has_stickers(), stickers_column >= 0);
        // Compares the prepared bytes with the escaped form made here from the expected text, so
        // that the column-wide encoding and the single-string one cannot drift apart.
        for (int index = 0; index < list.size(); ++index)
            QCOMPARE(QByteArray(list.encoded_numbers->data(index),
                                int(list.encoded_numbers->length(index))),
                     file_bytes(xml_escaped(numbers.at(index))));
    }
    QVERIFY(kept.rows == table_of(rows).rows); // a kept table is left as it was
}

// Whether the first row's cell in a column is a header, as the tool refuses to
// guess it: a caption, or letters over values without any.
void test_number_list::header_rows_data() {
    QTest::addColumn<rows_list>("rows");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("header");

    // The values below hold letters too, so the rule of letters over digits does not apply; the
    // known caption decides alone.
    QTest::newRow("a known caption over serial numbers")
        << rows_list{{"Заводской номер"}, {"ЗВ-1"}, {"ЗВ-2"}} << 0 << true;
    QTest::newRow("a known caption alone") << rows_list{{"Номер"}} << 0 << true;
    QTest::newRow("«№ п/п» over a running index")
        << rows_list{{"№ п/п", "x"}, {"1", "a"}, {"2", "b"}} << 0 << true;
    QTest::newRow("sticker caption in another case, with a colon")
        << rows_list{{"A", "НОМЕР НАКЛЕЙКИ:"}, {"B", "12345678901"}} << 1 << true;
    // No known caption matches, so the values decide: the first cell has letters and no digits,
    // and the values under it have no letters. The blank row between them does not count against
    // it.
    QTest::newRow("unknown words over digits")
        << rows_list{{"Прибор учёта"}, {"000123"}, {""}, {"000124"}} << 0 << true;
    QTest::newRow("letters over numbers with letters are numbers too")
        << rows_list{{"АБВ-7"}, {"ЗВ-1"}, {"ЗВ-2"}} << 0 << false;
    QTest::newRow("digits over digits") << rows_list{{"0001"}, {"0002"}} << 0 << false;
    QTest::newRow("a value with digits is no caption, whatever its words")
        << rows_list{{"Тип-5"}, {"Тип-6"}} << 0 << false;
    // Unknown letters need values under them to be judged a header. Only a known caption, like
    // «Номер» alone above, is enough by itself.
    QTest::newRow("letters alone, nothing under them") << rows_list{{"ЗВ"}} << 0 << false;
    // Without its slash and space «№ п/п» shrinks to «пп», which also occurs inside «Группа». The
    // caption must match as a word and not as a part of one.
    QTest::newRow("a word holding «пп» is no index caption")
        << rows_list{{"Группа"}, {"Группа"}} << 0 << false;
    QTest::newRow("a blank first cell") << rows_list{{""}, {"1"}} << 0 << false;
}

void test_number_list::header_rows() {
    QFETCH(rows_list, rows);
    QFETCH(int, column);
    QFETCH(bool, header);
    const number_table table = table_of(rows);
    QCOMPARE(first_row_looks_like_header(table, column), header);
    // The yes-or-no check and the search that also returns the cell must agree, with the numbers
    // column as the only one given.
    const std::optional<header_cell> found = header_in(table, list_columns{column, -1, false});
    QCOMPARE(found.has_value(), header);
    if (found) {
        QCOMPARE(found->column, column);
        // The text found is what the cell says apart from outer spaces: case and a closing colon
        // are kept, so the operator can recognise it.
        QCOMPARE(found->text, rows.first().at(column).trimmed());
    }
}

// The columns the list dialog opens with.
// The tool asks about the stickers' column too: a caption there would be read
// as a sticker of the first instrument.
void test_number_list::header_in_the_stickers_column() {
    // Column 0 starts with ЗВ-0 over similar numbers and is no header. Any header found must
    // therefore come from the sticker column.
    const number_table table =
        table_of(rows_list{{"ЗВ-0", "Наклейка"}, {"ЗВ-1", "12345678901"}, {"ЗВ-2", "12345678902"}});
    // With -1 for the stickers the caption in column 1 is not looked at, even though it is there.
    QVERIFY(!header_in(table, list_columns{0, -1, false}));
    const std::optional<header_cell> found = header_in(table, list_columns{0, 1, false});
    QVERIFY(found);
    QCOMPARE(found->column, 1);
    QCOMPARE(found->text, QStringLiteral("Наклейка"));
    // A column past the table's width is no header.
    QVERIFY(!header_in(table, list_columns{0, 5, false}));
}

void test_number_list::proposed_layouts_data() {
    QTest::addColumn<rows_list>("rows");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<int>("stickers");
    QTest::addColumn<bool>("header");

    // Captions decide here: the index column is passed over by its name, and the other two are
    // matched to numbers and stickers.
    QTest::newRow("a delivery note: index, serial and sticker captions")
        << rows_list{{"№ п/п", "Заводской номер", "Номер наклейки"},
                     {"1", "ЗВ-001", "12345678901"},
                     {"2", "ЗВ-002", "12345678902"},
                     {"3", "ЗВ-003", "12345678903"}}
        << 1 << 2 << true;
    QTest::newRow("no captions: the running index is passed over")
        << rows_list{{"1", "00451"}, {"2", "00452"}, {"3", "00460"}} << 1 << -1 << false;
    // The sticker caption claims column 0, and the numbers fall to the column left over. СГК-4
    // stands there twice: a proposal does not check for duplicates, which make_number_list reports
    // later.
    QTest::newRow("a sticker caption first, numbers after it")
        << rows_list{{"Наклейка", "Тип"}, {"12345678901", "СГК-4"}, {"12345678902", "СГК-4"}} << 1
        << 0 << true;
    // Column 0 is filled in one row of three, too few to be the numbers. Being first does not
    // outweigh that.
    QTest::newRow("a column mostly blank is passed over")
        << rows_list{{"", "A-1"}, {"", "A-2"}, {"x", "A-3"}} << 1 << -1 << false;
    // A running index is avoided while another column exists. Alone it is still proposed, and the
    // list made from it then carries the warning.
    QTest::newRow("only a running index: it is all there is")
        << rows_list{{"1"}, {"2"}, {"3"}} << 0 << -1 << false;
    QTest::newRow("one column of numbers") << rows_list{{"А-1"}, {"А-2"}} << 0 << -1 << false;
    QTest::newRow("an unknown caption over digits")
        << rows_list{{"Прибор"}, {"000123"}, {"000124"}} << 0 << -1 << true;
    QTest::newRow("nothing read") << rows_list{} << 0 << -1 << false;
}

void test_number_list::proposed_layouts() {
    QFETCH(rows_list, rows);
    QFETCH(int, numbers);
    QFETCH(int, stickers);
    QFETCH(bool, header);
    const list_columns layout = proposed_layout(table_of(rows));
    QCOMPARE(layout.numbers, numbers);
    QCOMPARE(layout.stickers, stickers);
    QCOMPARE(layout.header, header);
}

void test_number_list::lost_leading_zeros_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("problems");

    // Style 1 shows numbers with six digits, style 0 as they are.
    const QByteArray styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"000000\"/>"
        "</numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"164\"/></cellXfs>";
    // Excel shows 123 as 000123 under the six-digit format, so three zeros are missing from the
    // stored value. 123456 fills the format and has lost nothing, and 77 has no such format. The
    // numbers are not padded, only warned about.
    QTest::newRow("a zero-filling format shows what the value lost")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "", "123", 1)) +
                                                 row(2, cell("A2", "", "123456", 1)) +
                                                 row(3, cell("A3", "", "77", 0))}},
                             QByteArray(), styles)
        << QStringList{"123", "123456", "77"}
        << QStringList{"Строка 1: число 123 из ячейки Excel показано там с ведущими нулями "
                       "(6 цифр), а записано без них"};
    // No format helps here; the neighbours do. The text 000120 has six characters, so 121 looks
    // cut short, while 100122 already has six digits and passes.
    QTest::newRow("a number among zero-filled texts")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "inlineStr", "<t>000120</t>")) +
                                                 row(2, cell("A2", "", "121")) +
                                                 row(3, cell("A3", "", "100122"))}})
        << QStringList{"000120", "121", "100122"}
        << QStringList{"Строка 2: число 121 из ячейки Excel, возможно, потеряло ведущие нули"};
    QTest::newRow("numbers alone with no sign of zeros")
        << fixture::workbook(
               {{"sheet1.xml", row(1, cell("A1", "", "9")) + row(2, cell("A2", "", "10"))}})
        << QStringList{"9", "10"} << QStringList{};
}

void test_number_list::lost_leading_zeros() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, problems);

    const number_table table = read_workbook(bytes);
    QVERIFY(!table.failure);
    // The defaults take numbers from the first column, with no stickers and no header row.
    const number_list list = make_number_list(table, list_columns{});
    QCOMPARE(list.numbers.toStringList(), numbers);
    QCOMPARE(problem_lines(list), problems);
    QVERIFY(list.usable()); // a warning only
}

void test_number_list::too_many_numbers() {
    number_table table;
    // The numbers differ from one another, so nothing is reported per row: only the running-index
    // warning and the count remain.
    for (int number = 1; number <= 500001; ++number)
        table.rows.push_back(QStringList{QString::number(number)});
    const number_list list = make_number_list(table, list_columns{});
    QCOMPARE(problem_lines(list),
             (QStringList{running_index_warning.arg(500001),
                          "В списке 500001 номер, в партии может быть не больше 500000"}));
    QVERIFY(!list.usable());
    // Exactly 500000 numbers pass. The running-index warning still stands at that size and does
    // not block the list.
    table.rows.pop_back();
    QVERIFY(make_number_list(table, list_columns{}).usable());
}

// Thousands of entries, so that entries meet on the hashes' places: each repeat
// is named with the first row of its number, and nothing else is a repeat.
void test_number_list::many_repeats() {
    rows_list rows;
    QStringList expected;
    // A plain hash keeps the first row of each number and serves as an independent answer to
    // compare the list's own search with.
    QHash<QString, int> first_row;
    for (int row = 1; row <= 3000; ++row) {
        // Rows past 1000 repeat earlier ones in a scattered order; every seventh is new.
        const int value = row <= 1000 || row % 7 == 0 ? row : (row * 389) % 1000 + 1;
        // For example, row 1002 is no multiple of 7, and 1002 × 389 = 389778 gives the value 779,
        // so it repeats row 779. Row 1001 is a multiple of 7 and brings a new number.
        const QString number = QStringLiteral("ЗВ-%1").arg(value);
        rows.append({number});
        if (first_row.contains(number))
            expected.append(QStringLiteral("Строка %1: номер «%2» повторяет строку %3")
                                .arg(row)
                                .arg(number)
                                .arg(first_row.value(number)));
        else
            first_row.insert(number, row);
    }
    const number_list list = make_number_list(table_of(rows), list_columns{});
    QCOMPARE(problem_lines(list), expected);
}

// The writer copies these bytes per record; they are the escaped text with CR LF.
void test_number_list::entries_encoded_once() {
    // The first number needs escaping, the second has an inner space, and the third is a single
    // two-byte letter, so the three encoded lengths are 15, 19 and 2.
    const number_list list = make_number_list(
        table_of({{"a&<b>", "12345678901"}, {"две строки", "12345678902"}, {"ю", "12345678903"}}),
        list_columns{0, 1, false});
    QVERIFY(list.usable());
    const encoded_texts& numbers = *list.encoded_numbers;
    QCOMPARE(numbers.size(), 3);
    QCOMPARE(QByteArray(numbers.data(0), numbers.length(0)), QByteArray("a&amp;&lt;b&gt;"));
    QCOMPARE(QByteArray(numbers.data(1), numbers.length(1)), QByteArray("две строки"));
    QCOMPARE(QByteArray(numbers.data(2), numbers.length(2)), QByteArray("ю"));
    // The arguments are a first entry and a count: two entries from index 1 take 19 + 2 = 21
    // bytes. With three stickers, length_of(0, 3) below covers the whole column, 3 × 11 = 33.
    QCOMPARE(numbers.length_of(1, 2), numbers.length(1) + numbers.length(2));
    QCOMPARE(numbers.shortest(), qsizetype(2));
    QCOMPARE(numbers.longest(), qsizetype(19)); // "две строки" in UTF-8
    QCOMPARE(list.encoded_stickers->length_of(0, 3), qsizetype(33));
    // The summary shows the numbers as they were read, without the escapes used for the file, and
    // names the first and the last.
    QCOMPARE(list.summary(), QStringLiteral("Из списка: 3 номера (a&<b> … ю)"));
}

// A column whose entries need no escaping is written from its own bytes; one
// entry that does, wherever it stands, makes the whole column escaped.
void test_number_list::columns_encoded_data() {
    QTest::addColumn<QStringList>("texts");
    const QString line_break = QStringLiteral("А\r\nБ");
    QTest::newRow("nothing to escape") << QStringList{"ЗВ-1", "", "Ж 2", "1"};
    QTest::newRow("escaped first") << QStringList{"a&b", "ЗВ-1", "2"};
    QTest::newRow("escaped only last") << QStringList{"ЗВ-1", "2", "a<"};
    // The line feed grows into CR LF while U+0001 is dropped, so two bytes held become two
    // different bytes written. A test for "needs no escaping" that compared lengths alone would
    // miss this.
    QTest::newRow("written as long as held, but otherwise")
        << QStringList{"ЗВ-1", QStringLiteral("\n\x01")};
    QTest::newRow("a line break, a dropped control in the middle")
        << QStringList{"1", line_break, "2\x01", "3"};
    QTest::newRow("a lone surrogate is dropped")
        << QStringList{"1", QStringLiteral("2") + QChar(0xD800)};
    // These are also surrogates in a QString, but a matching pair. Dropping by surrogate range
    // without a look at the neighbour would lose the emoji.
    QTest::newRow("a pair of surrogates is kept")
        << QStringList{"1", QString::fromUtf8("\xF0\x9F\x98\x80")};
}

void test_number_list::columns_encoded() {
    QFETCH(QStringList, texts);
    // The whole column is encoded at once and then checked entry by entry, empty ones included, so
    // a wrong offset after a changed entry shows up in the next one.
    const encoded_texts encoded{text_column(texts)};
    QCOMPARE(encoded.size(), texts.size());
    for (int index = 0; index < texts.size(); ++index)
        QCOMPARE(QByteArray(encoded.data(index), int(encoded.length(index))),
                 file_bytes(xml_escaped(texts.at(index))));
}

// The file gets the number as the writer encodes it, which drops what XML cannot
// hold: a number is refused rather than written otherwise than it was read.
void test_number_list::numbers_judged_as_written_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<bool>("stickers");
    QTest::addColumn<QStringList>("problems");

    const QString hidden = QStringLiteral("; исправьте его в файле");
    // The length 12 carries the NUL into the array: five bytes for each number line and two for
    // the line between. If the cell passed, its element in the file would be empty.
    QTest::newRow("a cell of only NUL would be an empty element")
        << QByteArray("А-1\n\0\nА-3\n", 12) << "list.txt" << false
        << QStringList{"Строка 2: в номере «\\u0000» управляющий знак U+0000" + hidden};
    QTest::newRow("a cell of only \x01")
        << QByteArray("А-1\n\x01\n") << "list.csv" << false
        << QStringList{"Строка 2: в номере «\\u0001» управляющий знак U+0001" + hidden};
    // The literal is cut after \0, since \01 would be read as one octal escape. Row 2 gets two
    // problems: it repeats row 1 once the NUL is dropped, and it holds a control character.
    QTest::newRow("A\\0 1 and A1 would both be written A1")
        << QByteArray("A1\nA\0"
                      "1\n",
                      7)
        << "list.txt" << false
        << QStringList{"Строка 2: номер «A\\u00001» повторяет строку 1",
                       "Строка 2: в номере «A\\u00001» управляющий знак U+0000" + hidden};
    // Byte 98 has no character in Windows-1251 and decodes to the control U+0098, so it is caught
    // by the same rule as other controls.
    QTest::newRow("the byte Windows-1251 leaves undefined")
        << windows_1251("Ж-1\r\nж") + QByteArray("\x98\r\n") << "list.txt" << false
        << QStringList{"Строка 2: в номере «ж\\u0098» управляющий знак U+0098" + hidden};
    // Quoting lets a tab or a line break into a cell, but not into a number. «В\r\nГ» has two such
    // characters, and the message names the first, U+000D.
    QTest::newRow("a tab inside a TSV field, a line break inside a quoted CSV field")
        << QByteArray("\"А\tБ\",12345678901\n\"В\r\nГ\",12345678902\n") << "list.csv" << true
        << QStringList{"Строка 1: в номере «А\\u0009Б» управляющий знак U+0009" + hidden,
                       "Строка 2: в номере «В\\u000d\\u000aГ» управляющий знак U+000D" + hidden};
    // The ten bytes are the mark, A, the lone high half D800, the digit 1 and a line feed. The
    // literal is cut before the 1 so that the hex escape does not absorb it.
    QTest::newRow("half a surrogate pair in a UTF-16 file")
        << QByteArray("\xFF\xFE"
                      "A\0"
                      "\x00\xD8"
                      "1\0"
                      "\n\0",
                      10)
        << "list.txt" << false
        << QStringList{"Строка 1: в номере «A\\ud8001» половина суррогатной пары U+D800, "
                       "которую нельзя записать в XML" +
                       hidden};
    // The two numbers look alike on screen, yet row 2 is reported for its hidden character and not
    // as a repeat: U+FEFF can be written to XML, so the two would be different in the file.
    QTest::newRow("two files joined: a byte-order mark hides a duplicate")
        << QByteArray("\xEF\xBB\xBFА-1\n\xEF\xBB\xBFА-1\n") << "list.txt" << false
        << QStringList{"Строка 2: в номере «\\ufeffА-1» невидимый знак U+FEFF" + hidden};
    // The literals are cut because a digit right after \x8B or \xAE would be taken as part of the
    // escape.
    QTest::newRow("zero-width space and a bidi mark")
        << QByteArray("А\xE2\x80\x8B"
                      "1\n\xE2\x80\xAE"
                      "1-А\n")
        << "list.txt" << false
        << QStringList{"Строка 1: в номере «А\\u200b1» невидимый знак U+200B" + hidden,
                       "Строка 2: в номере «\\u202e1-А» невидимый знак U+202E" + hidden};
    // Ten digits and U+001B make eleven characters, so a check of the length alone would let the
    // sticker through.
    QTest::newRow("a sticker with a control character, shown escaped")
        << QByteArray("А-1;1234567890\x1b\n") << "list.csv" << true
        << QStringList{"Строка 1: номер наклейки «1234567890\\u001b» не из 11 цифр"};
    // A number 12,5 in a comma-separated file falls into 12 and 5, and the list would silently
    // take 12. Rows split into nothing but digits give this away; the blank row and the undivided
    // 14 do not cancel the warning.
    QTest::newRow("decimal commas split into digits: a warning")
        << QByteArray("12,5\n13,5\n\n14\n") << "list.csv" << false
        << QStringList{"Строка 3: нет номера, строка пропущена",
                       "Разделитель «,» делит каждую строку на части из одних цифр: если в "
                       "файле дробные числа (12,5), номера взяты не целиком"};
    QTest::newRow("digits split by a semicolon are columns")
        << QByteArray("12;5\n13;5\n") << "list.csv" << false << QStringList{};
    // One row with letters is enough to show that the comma separates columns, so А-13 silences
    // the warning for the whole table.
    QTest::newRow("a row with text is no decimal comma")
        << QByteArray("12,5\nА-13,5\n") << "list.csv" << false << QStringList{};
    QTest::newRow("decimal commas under a header: a warning")
        << QByteArray("Номер\n12,5\n13,5\n") << "list.csv" << false
        << QStringList{"Разделитель «,» делит каждую строку на части из одних цифр: если в "
                       "файле дробные числа (12,5), номера взяты не целиком"};
    // These rows are digits on both sides as well, but the right part has the eleven digits of a
    // sticker, which no decimal fraction here is taken to have.
    QTest::newRow("numbers and 11-digit stickers are columns")
        << QByteArray("12345,20000000001\n12346,20000000002\n") << "list.csv" << false
        << QStringList{};
}

void test_number_list::numbers_judged_as_written() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(bool, stickers);
    QFETCH(QStringList, problems);

    const number_table table = read_table(bytes, format_of(file_name, bytes));
    QVERIFY2(!table.failure, qPrintable(table.failure.value_or(QString())));
    // The header flag is false in each case, so a caption in the data is read as an ordinary
    // number; the case with «Номер» in its first row depends on that.
    const number_list list = make_number_list(table, list_columns{0, stickers ? 1 : -1, false});
    QCOMPARE(problem_lines(list), problems);
    // Works out from the problems themselves whether the list may be used, which ties usable() to
    // is_blocking: warnings alone must leave it true.
    bool blocking = false;
    for (const list_problem& problem : list.problems)
        blocking = blocking || is_blocking(problem.kind);
    QCOMPARE(list.usable(), !blocking);
    // Whatever is accepted is written as it was read: never empty, nothing dropped.
    if (list.usable()) {
        // The bytes are compared with plain UTF-8 and not with the escaped form. An accepted
        // number in the data above must therefore hold no &, < or >, or this check would fail for
        // a correct list.
        for (int index = 0; index < list.size(); ++index) {
            const QByteArray written(list.encoded_numbers->data(index),
                                     int(list.encoded_numbers->length(index)));
            QCOMPARE(written, list.numbers.at(index).toUtf8());
        }
    }
}

void test_number_list::doubtful_excel_cells_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stickers");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<bool>("usable");

    // Styles: 0 general, 1 built-in date 14, 2 custom date, 3 custom time in
    // brackets, 4 a colour and quoted text that only look like dates.
    const QByteArray styles =
        "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[Red]0&quot; шт. d&quot;\\d\"/></numFmts>"
        "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/></cellXfs>";
    // Style 4 contains the letter d three times: in the colour name, in the quoted text and after
    // a backslash. None is a date code, so 45003 is not reported. 45004 has the general format,
    // and its size alone proves nothing.
    QTest::newRow("dates and times are warnings naming the row")
        << fixture::workbook(
               {{"sheet1.xml",
                 row(1, cell("A1", "", "45000", 1)) + row(2, cell("A2", "", "45001", 2)) +
                     row(3, cell("A3", "", "2", 3)) + row(4, cell("A4", "", "45003", 4)) +
                     row(5, cell("A5", "", "45004", 0))}},
               QByteArray(), styles)
        << -1 << QStringList{"45000", "45001", "2", "45003", "45004"}
        << QStringList{"Строка 1: ячейка Excel показана как дата или время, а записано её число "
                       "45000",
                       "Строка 2: ячейка Excel показана как дата или время, а записано её число "
                       "45001",
                       "Строка 3: ячейка Excel показана как дата или время, а записано её число 2"}
        << true;
    // Digits are counted as the number would be written out: 1E+15 is a 1 with 15 zeros, sixteen
    // digits in all, and is reported. The leading zero of 0.12345678901234567 does not matter, as
    // 17 digits follow it.
    QTest::newRow("more than 15 digits are a warning")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "", "1.2345678901234567E+18")) +
                                                 row(2, cell("A2", "", "123456789012345")) +
                                                 row(3, cell("A3", "", "0.12345678901234567")) +
                                                 row(4, cell("A4", "", "1E+15"))}})
        << -1
        << QStringList{"1.2345678901234567E+18", "123456789012345", "0.12345678901234567", "1E+15"}
        << QStringList{"Строка 1: число 1.2345678901234567E+18 из ячейки Excel длиннее 15 цифр: "
                       "Excel хранит только 15, остальные могли потеряться",
                       "Строка 3: число 0.12345678901234567 из ячейки Excel длиннее 15 цифр: "
                       "Excel хранит только 15, остальные могли потеряться",
                       "Строка 4: число 1E+15 из ячейки Excel длиннее 15 цифр: Excel хранит "
                       "только 15, остальные могли потеряться"}
        << true;
    // The error's text stays in the list as if it were a number, so that the message can quote it,
    // and the problem blocks the list.
    QTest::newRow("an error cell refuses the list")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "inlineStr", "<t>А-1</t>")) +
                                                 row(2, cell("A2", "e", "#N/A"))}})
        << -1 << QStringList{"А-1", "#N/A"}
        << QStringList{"Строка 2: в ячейке Excel ошибка «#N/A» вместо номера"} << false;
    // C1 holds an error as well, but that column is chosen for nothing. Columns outside the layout
    // do not affect the list.
    QTest::newRow("an error among the stickers refuses it too, one elsewhere does not")
        << fixture::workbook(
               {{"sheet1.xml", row(1, cell("A1", "inlineStr", "<t>А-1</t>") +
                                          cell("B1", "e", "#REF!") + cell("C1", "e", "#DIV/0!"))}})
        << 1 << QStringList{"А-1"}
        << QStringList{"Строка 1: в ячейке Excel ошибка «#REF!» вместо номера"} << false;
}

void test_number_list::doubtful_excel_cells() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, stickers);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, problems);
    QFETCH(bool, usable);

    const number_table table = read_workbook(bytes);
    QVERIFY2(!table.failure, qPrintable(table.failure.value_or(QString())));
    const number_list list = make_number_list(table, list_columns{0, stickers, false});
    QCOMPARE(list.numbers.toStringList(), numbers);
    QCOMPARE(problem_lines(list), problems);
    QCOMPARE(list.usable(), usable);
}

void test_number_list::workbook_limits_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");

    // Row 3 comes after the impossible row and would itself be out of order. The failure names row
    // 1048577, so the reader stops there and does not skip it or take it for the end.
    QTest::newRow("a row past Excel's last ends nothing quietly")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "", "1")) +
                                                 row(1048577, cell("A1048577", "", "2")) +
                                                 row(3, cell("A3", "", "3"))}})
        << "Книга Excel повреждена: строка 1048577 за последней строкой листа Excel (1048576)";
    // The text is 1048576 bytes, four times the limit of 262144, and is refused while its part is
    // read, before it could become a cell.
    QTest::newRow("a cell of a million characters")
        << fixture::workbook(
               {{"sheet1.xml",
                 row(1, cell("A1", "inlineStr", "<t>" + QByteArray(1 << 20, 'x') + "</t>"))}})
        << "Книга Excel не прочитана: часть xl/worksheets/sheet1.xml — в ней текст длиннее "
           "262144 байт, а в ячейке Excel не больше 32767 знаков";
    // The loop runs up to and including the limit, which makes one string too many. They are empty
    // and the sheet uses only the first: the count is what refuses the book.
    QByteArray many;
    for (int item = 0; item <= shared_strings_max; ++item)
        many += "<si/>";
    QTest::newRow("more shared strings than any list")
        << fixture::workbook({{"sheet1.xml", row(1, cell("A1", "s", "0"))}}, many)
        << "В книге Excel больше 1048576 строк текста — больше, чем нужно любому списку номеров";
}

void test_number_list::workbook_limits() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);

    const number_table table = read_workbook(bytes);
    QCOMPARE(table.failure.value_or(QString()), failure);
    // A failure leaves nothing behind, not even the first row, which was read without trouble in
    // the case of the row past Excel's last.
    QVERIFY(table.rows.empty());
    QVERIFY(table.numeric_cells.empty());
}

// Rows and columns of a text stop at what a list can hold, in time linear in
// the text, and say so.
void test_number_list::text_limits() {
    // Each line break ends one empty line, so this is exactly one row more than the limit. The
    // same bytes without the last break are accepted below.
    const QByteArray lines(workbook_rows_max + 1, '\n');
    const number_table too_long = read_table(lines, table_format::plain_text);
    QCOMPARE(too_long.failure.value_or(QString()),
             QStringLiteral("в файле больше 1048576 строк — больше, чем Excel держит на листе; "
                            "это не список номеров"));
    QVERIFY(too_long.rows.empty());
    QVERIFY(!read_table(lines.left(workbook_rows_max), table_format::plain_text).failure);

    // A hundred thousand columns in the first row: the cells right of the last
    // kept are skipped, and the list names the row.
    QByteArray wide = "А-1";
    // 100000 semicolons make 100001 cells in the first row, of which 256 are kept. The short
    // second row must still be read whole, so skipping has to stop at the line's end.
    wide += QByteArray(100000, ';') + "\nА-2;x\n";
    const number_table table = read_table(wide, table_format::delimited);
    QVERIFY(!table.failure);
    QCOMPARE(table.columns(), table_columns_max);
    QCOMPARE(rows_of(table).at(1), (QStringList{"А-2", "x"}));
    const number_list list = make_number_list(table, list_columns{});
    // The cut is a warning tied to the row. The number stands in the first column and is complete,
    // so the list can still be used.
    QCOMPARE(problem_lines(list), QStringList{"Строка 1: столбцы правее 256-го не прочитаны"});
    QVERIFY(list.usable());
}

// The kind is a word that tells the test what to create, or else a path to use as it is, as with
// /dev/zero. The failure is the part of the message that follows the file's name.
void test_number_list::only_regular_files_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");

    QTest::newRow("a FIFO, which would wait for a writer") << "fifo"
                                                           << "не является обычным файлом";
    QTest::newRow("a directory") << "directory"
                                 << "не является обычным файлом";
    QTest::newRow("a device that never ends") << "/dev/zero"
                                              << "не является обычным файлом";
    QTest::newRow("a file larger than any list, refused before it is read")
        << "large"
        << "больше 167772160 байт; список номеров не может быть так велик";
    QTest::newRow("a file that does not exist") << "missing"
                                                << "не удалось открыть";
}

void test_number_list::only_regular_files() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and devices are POSIX");
#else
    QFETCH(QString, kind);
    QFETCH(QString, failure);

    QTemporaryDir directory;
    QString path = directory.filePath(QStringLiteral("list.csv"));
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading blocks until someone opens it for writing. A reader that
        // opened the path before looking at its type would hang this test instead of failing it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("list.csv")));
    } else if (kind == QLatin1String("large")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit is enough. The size must be judged from the file's metadata,
        // since reading it would first take in the whole content.
        QVERIFY(file.resize(list_file_bytes_max + 1)); // sparse: nothing to read
    } else if (kind != QLatin1String("missing")) {
        // Not a kind to create, so the word itself is the path. For "missing" the path is left
        // with nothing behind it.
        path = kind;
    }
    const number_table table = read_table_file(path);
    QVERIFY(table.failure);
    // Only the beginning is compared, because the text after it may carry the system's own reason
    // for a failed open. The message gives the bare file name, "zero" for /dev/zero, and not the
    // full path.
    QVERIFY2(table.failure->startsWith(
                 QStringLiteral("Файл %1: %2").arg(QFileInfo(path).fileName(), failure)),
             qPrintable(*table.failure));
    QVERIFY(table.rows.empty());
#endif
}

// Runs without an application object, as nothing here needs an event loop or a window. The moc
// output is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_APPLESS_MAIN(test_number_list)
#include "test_number_list.moc"
